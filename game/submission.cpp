// Score submission: the player profile, the pending score of each finished game, the
// spoken send-score dialogue and the remote top ten that the top-ten menu speaks.
#include "game/frmMain.h"
#include "scoreboard/brindleScore.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The values of a file written as a comma- or line-separated list, where a value may
// stand in double quotes (which are removed) and spaces around a value do not count.
std::vector<std::string> readListValues(std::istream& in) {
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> values;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            value = text.substr(i + 1, (close == std::string::npos ? text.size() : close) - i - 1);
            i = close == std::string::npos ? text.size() : close + 1;
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') ++i;
        } else {
            const size_t start = i;
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') ++i;
            value = text.substr(start, i - start);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        }
        values.push_back(value);
        // One separator ends the value; a line end may be CR LF.
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && (text[i] == ',' || text[i] == '\n')) ++i;
    }
    return values;
}

}  // namespace

std::string frmMain::statsUploadPath() {
    const std::string folder = strSystemFolder.empty() ? platform.systemFolder() : strSystemFolder;
    return plat::joinPath(folder, "brindleclatterboxstats");
}

// Start-up's profile check; once it passes, the scoreboard client is created and unlocked
// for the rest of the run.
void frmMain::checkProfile() {
    std::error_code error;
    if (!std::filesystem::exists(plat::joinPath(platform.programFolder(), "config.dat"), error)) {
        strMode = kModePlaySound;
        playAndWait("sayConfigFirst");
        throw ProgramExit{};
    }
    if (!objScore) {
        objScore = std::make_unique<brindleScore>(platform);
        objScore->init();
    }
}

void frmMain::readProfile() {
    if (!objScore) return;
    std::ifstream file(plat::joinPath(platform.programFolder(), "config.dat"), std::ios::binary);
    std::vector<std::string> values = readListValues(file);
    values.resize(3);
    objScore->userName(values[0]);
    objScore->useremail(values[1]);
    objScore->usercountry(values[2]);
}

void frmMain::storeGameScore() {
    if (!objScore) return;
    objScore->storeScore(statsUploadPath(), lngScore, lngDifficulty, lngLevel, strStats, lngCheatsUsed != 0);
}

bool frmMain::waitForYesOrNo() {
    WaitingLoop loop(*this);
    while (!blnMenuYes && !blnMenuNo) loop.doEvents();
    return blnMenuYes;
}

void frmMain::sendScoreMenu(bool automatic) {
    blnMenuYes = false;
    blnMenuNo = false;
    if (!objScore) return;

    const int32_t valid = objScore->validateScore(1000);
    if (valid == brindleScore::kNothingPending || valid == brindleScore::kBelowCutoff) {
        playBreakable("sayNotEnough", 0);
        strMode = kModeMenu;
        return;
    }
    if (!objScore->Online()) {
        playBreakable("sayNotConnected", 0);
        strMode = kModeMenu;
        return;
    }

    bool uploadStats = blnAutoStats;
    if (!automatic) {
        playSound("checkConnected");
        strMode = kModeMenu;
        if (!waitForYesOrNo()) return;
        blnMenuYes = false;
        blnMenuNo = false;
        playSound("sendStatsToo");
        strMode = kModeMenu;
        uploadStats = waitForYesOrNo();
    }

    playSound("sendingScore");
    readProfile();
    if (objScore->sendScore(0) != brindleScore::kDone) {
        playBreakable("errorSending", 0);
        strMode = kModeMenu;
        return;
    }

    waitSeconds(4);
    const int32_t position = objScore->checkScore(10);
    // Only places 1 to 10 have recordings; anything else from the server did not place.
    const bool placed = position >= 1 && position <= 10;
    if (uploadStats && placed) {
        objScore->sendStats(statsUploadPath());
        waitSeconds(3);
    }
    objScore->wackScore(statsUploadPath());

    if (!placed) {
        playBreakable("sayNotEnough", 0);
        return;
    }
    playBreakable("youMadeIt", 0);
    playBreakable(std::to_string(position), 0);
    strMode = kModeMenu;
}

bool frmMain::fetchRemoteTop10() {
    if (!objScore || !objScore->Online() || objScore->obtainRemoteData(10, static_cast<int16_t>(lngDifficulty)) == -1) {
        playBreakable("sayNotConnected", 0);
        strMode = kModeMenu;
        return false;
    }
    return true;
}

int32_t frmMain::remoteTopScore(int16_t position) {
    return objScore ? objScore->obtainScore(position) : 0;
}

int32_t frmMain::remoteTopLevel(int16_t position) {
    return objScore ? objScore->obtainLevel(position) : 0;
}
