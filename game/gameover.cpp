// The end of a game and the local top ten per difficulty ("highscor.dat").
#include "game/frmMain.h"

void frmMain::createHighScoreFile() {
    if (fileExists(plat::joinPath(platform.programFolder(), gamefiles::kHighScoreFile))) return;
    writeProgramFile(gamefiles::kHighScoreFile, gamefiles::formatEmptyHighScoreFile());
}

void frmMain::readHighScores() {
    const std::optional<std::string> text = readProgramFile(gamefiles::kHighScoreFile);
    arrHighScores = text ? gamefiles::parseHighScoreText(*text).value.value_or(gamefiles::HighScoreTable{})
                         : gamefiles::HighScoreTable{};
}

void frmMain::writeHighScores() {
    writeProgramFile(gamefiles::kHighScoreFile, gamefiles::formatHighScoreFile(arrHighScores));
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
    startGameClock();   // an exit question answered with Enter left it standing
    strMode = Mode::PlaySound;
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
    strMode = Mode::Menu;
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
