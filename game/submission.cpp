// Score submission: the player profile, the pending score of each finished game, the
// spoken send-score dialogue and the remote top ten that the top-ten menu speaks.
#include "game/frmMain.h"
#include "scoreboard/brindleScore.h"

#include <filesystem>

// The stats path is the stored system folder when one is set, otherwise the platform's system
// folder. storeGameScore, sendStats and wackScore are all handed this same path.
std::string frmMain::statsUploadPath() {
    const std::string folder = strSystemFolder.empty() ? platform.systemFolder() : strSystemFolder;
    return plat::joinPath(folder, "brindleclatterboxstats");
}

// Start-up's profile check; once it passes, the scoreboard client is created and unlocked
// for the rest of the run.
void frmMain::checkProfile() {
    // This overload reports a failed check through the error code instead of throwing. A check
    // that fails counts as a missing profile, so it also ends the run.
    std::error_code error;
    if (!std::filesystem::exists(plat::joinPath(platform.programFolder(), gamefiles::kProfileFile), error)) {
        strMode = Mode::PlaySound;
        playAndWait("sayConfigFirst");
        throw ProgramExit{};
    }
    // The client is created and initialised only once. Later calls keep the existing client and do
    // not call init again.
    if (!objScore) {
        objScore = std::make_unique<brindleScore>(platform);
        objScore->init();
    }
}

void frmMain::readProfile() {
    if (!objScore) return;
    // A profile file that cannot be read is parsed as empty text. The values set below are then
    // whatever parseProfileText makes of "".
    const gamefiles::Profile profile = gamefiles::parseProfileText(readProgramFile(gamefiles::kProfileFile).value_or(""));
    objScore->userName(profile.name);
    objScore->useremail(profile.email);
    objScore->usercountry(profile.country);
}

void frmMain::storeGameScore() {
    if (!objScore) return;
    // The last argument marks a game in which any cheat was used. strStats is passed as it stands.
    objScore->storeScore(statsUploadPath(), lngScore, lngDifficulty, lngLevel, strStats, lngCheatsUsed != 0);
}

bool frmMain::waitForYesOrNo() {
    // Runs the event loop until either answer flag is set. Callers must clear both flags first, or
    // an earlier answer returns at once.
    WaitingLoop loop(*this);
    while (!blnMenuYes && !blnMenuNo) loop.doEvents();
    return blnMenuYes;
}

void frmMain::sendScoreMenu(bool automatic) {
    // Both flags are cleared before any early return, so a stale answer never reaches the next
    // waitForYesOrNo.
    blnMenuYes = false;
    blnMenuNo = false;
    if (!objScore) return;

    const int32_t valid = objScore->validateScore(1000);
    if (valid == brindleScore::kNothingPending || valid == brindleScore::kBelowCutoff) {
        playBreakable("sayNotEnough", 0);
        strMode = Mode::Menu;
        return;
    }
    if (!objScore->Online()) {
        playBreakable("sayNotConnected", 0);
        strMode = Mode::Menu;
        return;
    }

    // In automatic mode no question is asked, and the stored auto-stats choice decides.
    bool uploadStats = blnAutoStats;
    if (!automatic) {
        playSound("checkConnected");
        strMode = Mode::Menu;
        if (!waitForYesOrNo()) return;
        // The flags still hold the first "yes", so they are cleared before the second question.
        blnMenuYes = false;
        blnMenuNo = false;
        playSound("sendStatsToo");
        strMode = Mode::Menu;
        uploadStats = waitForYesOrNo();
    }

    playSound("sendingScore");
    // The profile is read again before each send, so the name, email and country sent match the
    // profile file as it is now.
    readProfile();
    if (objScore->sendScore(0) != brindleScore::kDone) {
        playBreakable("errorSending", 0);
        strMode = Mode::Menu;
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
    // Runs after every successful send, whether or not the score placed.
    objScore->wackScore(statsUploadPath());

    if (!placed) {
        playBreakable("sayNotEnough", 0);
        return;
    }
    playBreakable("youMadeIt", 0);
    // The place is spoken by playing the recording named by its number, "1" to "10".
    playBreakable(std::to_string(position), 0);
    strMode = Mode::Menu;
}

bool frmMain::fetchRemoteTop10() {
    // Short-circuit order: obtainRemoteData is asked only when a client exists and is online. A
    // result of -1 is treated like being offline.
    if (!objScore || !objScore->Online() || objScore->obtainRemoteData(10, static_cast<int16_t>(lngDifficulty)) == -1) {
        playBreakable("sayNotConnected", 0);
        strMode = Mode::Menu;
        return false;
    }
    return true;
}

int32_t frmMain::remoteTopScore(int16_t position) {
    // Without a client, both score and level read as 0.
    return objScore ? objScore->obtainScore(position) : 0;
}

int32_t frmMain::remoteTopLevel(int16_t position) {
    return objScore ? objScore->obtainLevel(position) : 0;
}
