// The shared scenario fixture.
#include "fixture.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace cbtest {

// The fake platform is handed the program folder and the game is built on that fake, so every file
// and sound the game touches goes through the fake.
GameFixture::GameFixture()
    : folder(plat::fake::makeFakeProgramFolder()), fake(folder), game(fake) {
    // A fixed seed makes each random draw, such as hazard placement, repeat from run to run.
    game.seedRandom(20240315);
    // The player profile that the scoreboard's check asks for.
    writeFile("config.dat", "\"Tester\",\"tester@example.com\",\"Nowhere\"\r\n");
}

// The file is truncated so earlier contents never survive, and binary mode writes "\r\n" exactly
// as given.
void GameFixture::writeFile(std::string_view name, std::string_view contents) {
    std::ofstream out(plat::joinPath(folder, name), std::ios::binary | std::ios::trunc);
    out << contents;
}

// When the file is absent std::filesystem::remove returns false rather than throwing, so removing
// twice is harmless.
void GameFixture::removeFile(std::string_view name) {
    std::filesystem::remove(plat::joinPath(folder, name));
}

bool GameFixture::fileExists(std::string_view name) const {
    return std::filesystem::exists(plat::joinPath(folder, name));
}

std::string GameFixture::readFile(std::string_view name) const {
    std::ifstream in(plat::joinPath(folder, name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Maps the way a run stopped to an Ended value: a timed-out EndOfRun gives TimeLimit, any other
// EndOfRun or a normal return gives Script, and exceptions of other types pass through to the
// test.
Ended GameFixture::runGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const plat::fake::EndOfRun& end) {
        return end.timeLimit ? Ended::TimeLimit : Ended::Script;
    } catch (const ProgramExit&) {
        return Ended::ProgramExit;
    } catch (const GameEnded&) {
        return Ended::GameEnded;
    }
    return Ended::Script;
}

Ended GameFixture::runProgram() {
    const Ended ended = runGuarded([this] { game.formLoad(); });
    // The unload step runs only when the program asked to exit, not when the script or the time
    // limit stopped it.
    if (ended == Ended::ProgramExit) game.formUnload();
    return ended;
}

void GameFixture::prepareLikeStartup() {
    // The flag lets a test set cheats between an explicit call and startGameDirect without the
    // second call running resetCheats and clearing them.
    if (m_prepared) return;
    m_prepared = true;
    game.objDS = fake.sound();
    game.setUpKeyboard();
    game.resetCheats();
    game.strMode = "play sound";
    game.loadFirstSounds();
    game.makeSoundPools();
    game.loadSoundBank();
    game.buildLearnSounds();
    game.readOptions();
    game.readKeyMap();
    // The music volume is taken from the saved volume only after readOptions has filled it in.
    game.lngMusicVolume = game.lngSavedVolume;
    if (game.blnBackgroundMusic) game.loadGameMusic();
    game.readHighScores();
    game.loadJoystickMap();
}

void GameFixture::startGameDirect(int32_t difficulty) {
    prepareLikeStartup();
    game.lngDifficulty = difficulty;
    game.newGame();
}

// The argument is an absolute time on the fake clock, not a duration.
Ended GameFixture::playUntil(int64_t ms) {
    return runGuarded([&] {
        while (fake.nowMs() < ms) game.gamePass();
    });
}

// The condition is tested before each pass, and once more after the loop, so a condition that
// becomes true on the last pass, or just before an exception ends the run, still counts.
bool GameFixture::playUntilTrue(const std::function<bool()>& condition, int64_t maxMs) {
    const int64_t limit = fake.nowMs() + maxMs;
    bool reached = false;
    runGuarded([&] {
        while (fake.nowMs() < limit) {
            if (condition()) {
                reached = true;
                return;
            }
            game.gamePass();
        }
    });
    return reached || condition();
}

Ended GameFixture::runStartGame() {
    return runGuarded([this] { game.startGame(); });
}

void GameFixture::clearCoins() {
    // Slots 1 to 50 are cleared; slot 0 is left alone.
    for (int i = 1; i <= 50; ++i) {
        if (game.arrCoins[i].objBuffer) game.arrCoins[i].objBuffer->stop();
        game.arrCoins[i].blnActive = false;
    }
}

void GameFixture::placeCoin(int16_t i, int16_t x, int16_t y) {
    CoinSlot& coin = game.arrCoins[i];
    coin.intX = x;
    coin.intY = y;
    // Each slot gets its own pitch, for example slot 3 gets 44100 + 300 = 44400.
    coin.lngFrequency = 44100 + 100 * i;
    coin.blnActive = true;
}

void GameFixture::placePlayer(int16_t x, int16_t y) {
    game.intPlayerX = x;
    game.intPlayerY = y;
}

// Every mover timer and every scheduled event is pushed far into the future, so nothing moves,
// fires or shoots during a test.
void GameFixture::freezeMovers() {
    for (int i = 1; i <= 30; ++i) {
        Mover& mover = game.arrMovers[i];
        mover.lngFrozenUntil = std::numeric_limits<int32_t>::max();
        mover.intStepDelay = std::numeric_limits<int16_t>::max();
        mover.sngLastStep = 1e15;
    }
    game.sngNextBadItemTime = 1e15;
    game.sngLastShotTime = 1e15;
    game.blnExperimentArmed = false;
}

size_t GameFixture::played(std::string_view name) const {
    // Looping starts are counted together with one-shot plays.
    return fake.count(name, "play") + fake.count(name, "loop");
}

}  // namespace cbtest
