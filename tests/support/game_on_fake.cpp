// The game window on the fake machine, as every test makes it.
#include "support/game_on_fake.h"

#include "support/fake_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cbtest {
namespace {

// Returns the folder for the member initializer. A given folder is used unchanged and never gets a
// profile, because it returns before the profile step. Otherwise recordings chooses
// makeFakeProgramFolder over makeFakeTempFolder.
std::string programFolderFor(const GameSetup& setup) {
    if (!setup.folder.empty()) return setup.folder;
    const std::string folder =
        setup.recordings ? plat::fake::makeFakeProgramFolder() : plat::fake::makeFakeTempFolder();
    // Binary mode keeps the CRLF line ending byte for byte.
    if (setup.profile)
        std::ofstream(plat::joinPath(folder, "config.dat"), std::ios::binary)
            << "\"Tester\",\"tester@example.com\",\"Nowhere\"\r\n";
    return folder;
}

}  // namespace

// Members are built in declaration order: folder, fake, the still-empty m_window, then game. So
// openWindow runs with fake already made and emplaces into an existing optional.
GameOnFake::GameOnFake(const GameSetup& setup)
    : folder(programFolderFor(setup)), fake(folder), game(openWindow(setup)) {
    // Seeding after the window is made replaces the seed it took from the clock; with no seed the
    // clock's stays.
    if (setup.seed) game.seedRandom(*setup.seed);
}

frmMain& GameOnFake::openWindow(const GameSetup& setup) {
    // The calendar is set before the window exists, so the window's construction already sees that
    // moment.
    if (setup.startsAt) fake.setDateTime(*setup.startsAt);
    return m_window.emplace(fake);
}

void GameOnFake::reopen() {
    // The new window takes the old one's place, so `game` names it from now on.
    m_window.reset();
    m_window.emplace(fake);
    // The new window has had none of the start-up steps, so prepareLikeStartup may run again for
    // it.
    m_prepared = false;
}

void GameOnFake::writeFile(std::string_view name, std::string_view contents) {
    // trunc drops any earlier contents, so the file holds exactly `contents`.
    std::ofstream out(plat::joinPath(folder, name), std::ios::binary | std::ios::trunc);
    out << contents;
}

void GameOnFake::removeFile(std::string_view name) {
    // A file that is already absent is not an error here; remove just reports false.
    std::filesystem::remove(plat::joinPath(folder, name));
}

bool GameOnFake::fileExists(std::string_view name) const {
    return std::filesystem::exists(plat::joinPath(folder, name));
}

std::string GameOnFake::readFile(std::string_view name) const {
    std::ifstream in(plat::joinPath(folder, name), std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened inserts nothing, so the result is an empty string.
    text << in.rdbuf();
    return text.str();
}

void GameOnFake::prepareLikeStartup() {
    if (m_prepared) return;
    // The flag is set first, so a second call returns at once even if a step below throws.
    m_prepared = true;
    // The sound device is assigned before any of the sound loading steps that follow.
    game.objDS = fake.sound();
    game.setUpKeyboard();
    game.resetCheats();
    game.strMode = Mode::PlaySound;
    game.loadFirstSounds();
    game.makeSoundPools();
    game.loadSoundBank();
    game.buildLearnSounds();
    game.readOptions();
    game.readKeyMap();
    // The volume is copied only after readOptions has run.
    game.lngMusicVolume = game.lngSavedVolume;
    if (game.blnBackgroundMusic) game.loadGameMusic();
    game.readHighScores();
    game.loadJoystickMap();
}

}  // namespace cbtest
