// The end of a game and the local top ten per difficulty ("highscor.dat").
#include "game/frmMain.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

std::string highScorePath(plat::Platform& platform) {
    return plat::joinPath(platform.programFolder(), "highscor.dat");
}

// The 60 values of the file, or nothing when it holds fewer or something that is not a
// whole number. Commas and line ends separate values alike, so both layouts read the same.
std::vector<int32_t> readSixtyValues(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<int32_t> values;
    std::string token;
    auto takeToken = [&]() -> bool {
        // Spaces around a value are allowed; an empty field between two commas is not.
        const auto first = token.find_first_not_of(" \t");
        if (first == std::string::npos) return false;
        const auto last = token.find_last_not_of(" \t");
        const std::string text = token.substr(first, last - first + 1);
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (errno != 0 || end != text.c_str() + text.size() || value < INT32_MIN || value > INT32_MAX)
            return false;
        values.push_back(static_cast<int32_t>(value));
        return true;
    };
    char c;
    bool afterComma = false;
    while (values.size() < 60 && in.get(c)) {
        if (c == ',') {
            if (!takeToken()) return {};
            token.clear();
            afterComma = true;
        } else if (c == '\r' || c == '\n') {
            // A line end closes a value; the blank "line" between CR and LF is no value.
            if (token.find_first_not_of(" \t") != std::string::npos || afterComma) {
                if (!takeToken()) return {};
            }
            token.clear();
            afterComma = false;
        } else {
            token += c;
            if (token.size() > 32) return {};   // no number is that long
        }
    }
    if (values.size() < 60 && token.find_first_not_of(" \t") != std::string::npos) {
        if (!takeToken()) return {};
    }
    if (values.size() < 60) return {};
    return values;
}

}  // namespace

void frmMain::createHighScoreFile() {
    const std::string path = highScorePath(platform);
    if (fileExists(path)) return;
    std::string contents;
    for (int i = 0; i < 30; ++i) contents += "0,0\r\n";
    plat::writeFileAtomic(path, contents);
}

void frmMain::readHighScores() {
    arrHighScores = {};
    const std::vector<int32_t> values = readSixtyValues(highScorePath(platform));
    if (values.empty()) return;   // missing, short or damaged: an empty table
    size_t next = 0;
    for (int d = 1; d <= 3; ++d)
        for (int position = 1; position <= 10; ++position)
            for (int field = 1; field <= 2; ++field)
                arrHighScores[position][field][d] = values[next++];
}

void frmMain::writeHighScores() {
    std::string contents;
    for (int d = 1; d <= 3; ++d)
        for (int position = 1; position <= 10; ++position)
            for (int field = 1; field <= 2; ++field)
                contents += std::to_string(arrHighScores[position][field][d]) + "\r\n";
    plat::writeFileAtomic(highScorePath(platform), contents);
}

void frmMain::fileHighScore() {
    intFiledPosition = 0;
    const int32_t d = lngDifficulty;
    if (d < 1 || d > 3) return;
    arrHighScores[11][1][d] = lngScore;
    arrHighScores[11][2][d] = lngLevel;
    int position = 11;   // where this game's score stands while it rises
    // The comparison is strict: a score equal to one already filed goes below it.
    for (int i = 1; i <= 10; ++i) {
        for (int j = 1; j <= 11 - i; ++j) {
            if (arrHighScores[j][1][d] < arrHighScores[j + 1][1][d]) {
                std::swap(arrHighScores[j][1][d], arrHighScores[j + 1][1][d]);
                std::swap(arrHighScores[j][2][d], arrHighScores[j + 1][2][d]);
                if (position == j + 1) position = j;
                else if (position == j) position = j + 1;
            }
        }
    }
    arrHighScores[11][1][d] = 0;
    arrHighScores[11][2][d] = 0;
    if (position <= 10) intFiledPosition = static_cast<int16_t>(position);
}

void frmMain::gameOver() {
    strMode = kModePlaySound;
    setMusic(false);
    setPauseMusic(false);
    clearField();

    writeOptions();
    lngSavedVolume = lngMusicVolume;

    // The game is over, so its score is kept even when the program must end half-way
    // through the ending (a recording that cannot be played, the window closed).
    bool filed = false;
    const auto fileTheScore = [&] {
        if (filed) return;
        fileHighScore();
        writeHighScores();
        filed = true;
    };
    const auto keepTheGame = [&] {
        fileTheScore();
        writeStatsReport();
        storeGameScore();
    };
    try {
        playAndWait("sayGameOver");
        waitSeconds(1);
        playAndWait("sayFinalScore");

        fileTheScore();
        if (lngScore >= 2000000 && lngDifficulty == 2) writeCheatsFile();

        lngNumberToSay = lngScore;
        stopSpeech();
        sayNumber(false);
        queueSpeech("sayPoints");
        WaitingLoop loop(*this);
        do {
            pumpSpeech();
            loop.doEvents();
        } while ((objSpeechBuffer && objSpeechBuffer->isPlaying()) || intSpeechCount > 0);

        playBreakable("gameOver", 5);
    } catch (const ProgramExit&) {
        keepTheGame();
        throw;
    }

    keepTheGame();
    if (blnAutoPost) sendScoreMenu(true);

    // Back to the main menu: the loop that started this game is left behind, not nested.
    throw GameEnded{};
}

namespace {
constexpr int16_t kReturnItem = 11;
}

void frmMain::scoresMenu(bool remote) {
    if (remote && !fetchRemoteTop10()) return;
    const int32_t d = lngDifficulty;
    auto speakEntry = [&](int16_t position) {
        if (remote) sayScoreEntry(remoteTopScore(position), remoteTopLevel(position));
        else if (d >= 1 && d <= 3) sayScoreEntry(arrHighScores[position][1][d], arrHighScores[position][2][d]);
        else sayScoreEntry(0, 0);
    };

    int16_t selection = 1;
    clearMenuKeys();
    playBreakable("scoreArrows", 0);
    strMode = kModeMenu;
    speakEntry(1);

    WaitingLoop loop(*this);
    for (;;) {
        loop.doEvents();
        if (!objSayBuffer || !objSayBuffer->isPlaying()) pumpSpeech();
        moveMenuSelection(selection, kReturnItem);
        if (blnMenuEscape) {
            blnMenuEscape = false;
            selection = kReturnItem;
            blnMenuSelect = true;
        }
        if (blnMenuSelect && selection != kReturnItem) blnMenuSelect = false;
        if (blnMenuMoved) {
            if (objSayBuffer) objSayBuffer->stop();
            blnMenuMoved = false;
            stopSpeech();
            if (selection == kReturnItem) queueSpeech("returnToMenu");
            else speakEntry(selection);
        }
        if (blnMenuSelect && selection == kReturnItem) {
            blnMenuSelect = false;
            stopSpeech();
            return;
        }
    }
}
