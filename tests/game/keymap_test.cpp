// The player's own keys: the [keys] section read into the key map (remaps, bad entries,
// conflicts, hostile values), and a remapped game heard on the fake machine.
#include "support/game_fixture.h"

#include "game/keymap.h"
#include "platform/keycodes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using keymap::GameKey;
using keymap::KeyList;
using namespace plat;

struct ParseCase {
    const char* what;
    keymap::Entries entries;
    // Lists only the functions whose keys change; every other function is expected to keep its
    // defaults.
    std::vector<std::pair<GameKey, KeyList>> changed;   // every other function keeps its defaults
    std::vector<std::string> problems;                  // a piece of each sentence, in order
};

TEST(KeyMapSection, EntriesRemapOrKeepTheDefaultsAndSaySo) {
    // Any failing entry keeps that function's defaults and adds one sentence. A later bad entry
    // for pause undoes its earlier good remap. Two functions asking for Z are settled by order:
    // pause gets Z and time yields. In the exit case, coinsAndHealth moves to F2 and so frees
    // NumpadEnter, yet exit is still refused because NumpadEnter answers the exit question.
    const ParseCase cases[] = {
        {"nothing set", {}, {}, {}},
        {"a remap", {{"pause", "Z"}}, {{GameKey::Pause, {DIK_Z}}}, {}},
        {"several keys, any case, spaces", {{" Position ", "numpad0 ,  l"}}, {{GameKey::Position, {DIK_NUMPAD0, DIK_L}}}, {}},
        {"a swap", {{"pause", "E"}, {"neutralize", "P"}}, {{GameKey::Pause, {DIK_E}}, {GameKey::Neutralize, {DIK_P}}}, {}},
        {"an unknown key", {{"pause", "Z, Q9"}}, {}, {"pause names \"Q9\", which is not a key the game knows; pause keeps its keys: P."}},
        {"no key", {{"time", " "}}, {}, {"time names no key; time keeps its keys: T."}},
        {"too many keys", {{"time", "F1, F2, F3, F4, F5"}}, {}, {"time lists more than 4 keys"}},
        {"an unknown function", {{"positon", "L"}}, {}, {"\"positon\" names no game function"}},
        {"a default's key", {{"pause", "E"}}, {}, {"pause gives E, which neutralize answers to; pause keeps its keys: P."}},
        {"one of two defaults", {{"inventory", "NumpadEnter"}}, {}, {"inventory gives NumpadEnter, which coinsAndHealth"}},
        {"two remaps on one key: the first in the step's order yields",
         {{"pause", "Z"}, {"time", "Z"}}, {{GameKey::Pause, {DIK_Z}}}, {"time gives Z, which pause answers to"}},
        {"a bad entry after a good one for the same function", {{"pause", "Z"}, {"pause", "??"}}, {}, {"pause names \"??\""}},
        {"exit on a key that gives Enter, which ends the game in the exit question",
         {{"coinsAndHealth", "F2"}, {"exit", "F12, NumpadEnter"}}, {{GameKey::CoinsAndHealth, {DIK_F2}}},
         {"exit gives NumpadEnter, which answers the exit question; exit keeps its keys: Escape."}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const keymap::ParsedKeys parsed = keymap::parseKeySection(c.entries);
        keymap::KeyMap expected = keymap::defaultKeyMap();
        for (const auto& [function, keys] : c.changed) expected[int(function)] = keys;
        // Compares the whole map, so a stray change to any function fails the case.
        EXPECT_EQ(parsed.keys, expected);
        ASSERT_EQ(parsed.problems.size(), c.problems.size());
        for (size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_NE(parsed.problems[i].find(c.problems[i]), std::string::npos) << parsed.problems[i];
    }
}

TEST(KeyMapSection, TheDefaultsShareNoKeyAndGiveThePositionALetterNoCodeHolds) {
    const keymap::KeyMap keys = keymap::defaultKeyMap();
    // For every pair of functions a < b, no key of a may appear in b's list.
    for (int a = 0; a < keymap::kGameKeyCount; ++a)
        for (int b = a + 1; b < keymap::kGameKeyCount; ++b)
            for (uint8_t dik : keys[a]) {
                // A 0 in a key list is an empty place and is skipped.
                if (dik == 0) continue;
                EXPECT_EQ(std::count(keys[b].begin(), keys[b].end(), dik), 0)
                    << keymap::functionName(GameKey(a)) << " and " << keymap::functionName(GameKey(b));
            }
    // The position's keys are Numpad0 and D, and none of the codes listed contains a 'd', so
    // typing a code never presses the position key.
    EXPECT_EQ(keymap::formatKeyList(keys[int(GameKey::Position)]), "Numpad0, D");
    for (const char* code : {"37vigourstage", "twinclockx48", "earlyboon", "plus47vigour", "vexvexvex", "upupaway",
                             "treat", "hi37hi", "41zap", "wvkpj", "so4qbem", "352fine"})
        EXPECT_EQ(std::string(code).find('d'), std::string::npos) << code;
}

TEST(KeyMapSection, HostileSectionsStayBoundedAndAreSummedUp) {
    keymap::Entries entries;
    // 1000 unknown function names, then a pause value with a million commas before the Z, then a
    // time value of 100000 x's.
    for (int i = 0; i < 1000; ++i) entries.emplace_back("nothing" + std::to_string(i), "Z");
    entries.emplace_back("pause", std::string(1'000'000, ',') + "Z");
    entries.emplace_back("time", std::string(100'000, 'x'));
    const keymap::ParsedKeys parsed = keymap::parseKeySection(entries);
    // Every entry is refused, so the map stays at the defaults.
    EXPECT_EQ(parsed.keys, keymap::defaultKeyMap());
    // The list holds kMaxReportedProblems sentences plus one summary. With 1002 refused entries,
    // the summary counts the 997 left out.
    ASSERT_EQ(parsed.problems.size(), size_t(keymap::kMaxReportedProblems) + 1);
    EXPECT_EQ(parsed.problems.back(), "997 more key settings were left out.");
    // Each sentence stays under 200 characters, however long the value it quotes.
    for (const std::string& problem : parsed.problems) EXPECT_LT(problem.size(), 200u) << problem;
}

struct KeyMapGame : cbtest::GameFixture {
    // The [keys] section as the player left it; the game reads it once, as start-up does,
    // when play begins.
    void setKeys(const keymap::Entries& entries) {
        // Seeds the settings under "clatterbox", section "keys". This must run before
        // startPlaying, because the game reads them only when play begins.
        for (const auto& [name, value] : entries) fake.seedSetting("clatterbox", "keys", name, value);
    }

    void startPlaying() {
        startGameDirect(1);
        freezeMovers();
        clearCoins();
        // The robot is also put in column -10.
        game.arrMovers[1].intX = -10;   // where no item is ever drawn
        game.arrMovers[1].intY = 0;
        fake.clearLog();
    }

    // Taps the keys one after another during play, then plays on a little.
    void typeDuringPlay(const std::vector<std::string>& keys) {
        const int64_t start = fake.nowMs() + 10;
        // The taps come 80 ms apart and each is held 40 ms. Play then runs on 100 ms past the last
        // tap.
        for (size_t i = 0; i < keys.size(); ++i) fake.tapKey(start + 80 * static_cast<int64_t>(i), keys[i], 40);
        playUntil(start + 80 * static_cast<int64_t>(keys.size()) + 100);
    }

    // The mode after one tap of the key, and after a second tap (which would end a pause).
    std::pair<Mode, Mode> modesAfterTwoTaps(const std::string& key) {
        std::pair<Mode, Mode> modes;
        const int64_t at = fake.nowMs() + 10;
        fake.tapKey(at, key, 40);
        // fake.at schedules a read of the mode during play, 190 ms after each tap is released.
        fake.at(at + 200, [this, &modes] { modes.first = game.strMode; });
        fake.tapKey(at + 300, key, 40);
        fake.at(at + 500, [this, &modes] { modes.second = game.strMode; });
        playUntil(at + 600);
        return modes;
    }
};

TEST_F(KeyMapGame, ARemappedKeyActsAndTheOldOneNoLonger) {
    setKeys({{"pause", "Z"}, {"position", "L"}});
    startPlaying();
    EXPECT_TRUE(fake.notices().empty());
    using Modes = std::pair<Mode, Mode>;
    // P no longer pauses: both reads show Game.
    EXPECT_EQ(modesAfterTwoTaps("P"), Modes(Mode::Game, Mode::Game));
    EXPECT_EQ(modesAfterTwoTaps("Z"), Modes(Mode::PauseGame, Mode::Game)) << "the remapped key pauses and resumes";

    placePlayer(3, 4);
    game.stopSpeech();
    fake.clearLog();
    typeDuringPlay({"L"});
    EXPECT_EQ(fake.count("13", "play"), 1u) << "x + 10 = 13, said first";
    typeDuringPlay({"Numpad0", "D"});
    // Numpad0 and D have been replaced by L, so they say nothing and the count of "13" stays at 1.
    EXPECT_EQ(fake.count("13", "play"), 1u);
}

TEST_F(KeyMapGame, BadAndConflictingEntriesKeepTheDefaultsAndAreSaid) {
    setKeys({{"pause", "E"}, {"time", "Tee"}, {"inventory", "F12"}});
    startPlaying();
    // The refused entries are reported in this order, time before pause, although the settings
    // list pause first.
    ASSERT_EQ(fake.notices().size(), 2u);
    EXPECT_EQ(fake.notices()[0], "The key setting for time names \"Tee\", which is not a key the game knows; "
                                 "time keeps its keys: T.");
    EXPECT_EQ(fake.notices()[1], "The key setting for pause gives E, which neutralize answers to; "
                                 "pause keeps its keys: P.");
    using Modes = std::pair<Mode, Mode>;
    EXPECT_EQ(modesAfterTwoTaps("P"), Modes(Mode::PauseGame, Mode::Game));
    // At 13:05 the time key says "13".
    fake.setDateTime({2024, 3, 15, 13, 5, 0});
    // With no tools held, both E and F12 play noItems.
    game.arrTools = {};
    // F12 was accepted for inventory, while E and T keep their default functions.
    typeDuringPlay({"T", "E", "F12"});
    EXPECT_EQ(fake.count("13", "play"), 1u) << "T still tells the time";
    EXPECT_EQ(fake.count("noItems", "play"), 2u) << "E neutralizes, F12 reports the inventory";
}

// The exit key held on past the key repeat does not answer the question it asked, whatever
// key it is; Enter then ends the game.
TEST_F(KeyMapGame, ARemappedExitKeyHeldOnDoesNotAnswerItsQuestion) {
    setKeys({{"exit", "F12"}});
    startPlaying();
    const int64_t t = fake.nowMs() + 10;
    fake.keyDown(t, "F12");
    // Repeats arrive every 33 ms from 500 ms to 995 ms, while the key is still down.
    for (int64_t repeat = 500; repeat < 1000; repeat += 33) fake.keyDown(t + repeat, "F12");
    fake.keyUp(t + 1000, "F12");
    Mode modeAfterRelease{};
    fake.at(t + 1200, [this, &modeAfterRelease] { modeAfterRelease = game.strMode; });
    fake.tapKey(t + 1500, "Enter");
    EXPECT_EQ(playUntil(t + 60000), cbtest::Ended::GameEnded);
    // After release the game is still asking. The Enter at 1500 ms then ends the game.
    EXPECT_EQ(modeAfterRelease, Mode::PlayBreakableSound) << "still asking";
    EXPECT_EQ(fake.count("confirmExit", "play"), 1u);
}

TEST_F(KeyMapGame, ARemappedLetterStillTypesItsLetterInACode) {
    setKeys({{"pause", "Z"}, {"neutralize", "K"}});
    startPlaying();
    // Slot 5 becomes an active kind-3 mover with a shoot sound, the shot the code should wipe.
    Mover& shot = game.arrMovers[5];
    shot.blnActive = true;
    shot.intKind = 3;
    game.loadSound("shoot", shot.objSound, true);
    game.arrTools = {};

    // Z is the pause's key now, but typed inside the code it counts as the letter.
    typeDuringPlay({"4", "1", "Z", "A", "P"});
    EXPECT_FALSE(shot.blnActive) << "41zap wiped the shot: its Z was a letter, not the pause";
    // The pause's background loop never starts.
    EXPECT_EQ(fake.count("backgroundPause", "loop"), 0u);
    typeDuringPlay({"W", "V", "K", "P", "J"});
    EXPECT_TRUE(game.arrGoodEffects[GoodItem::Invisibility].blnActive) << "wvkpj made the player invisible";
    EXPECT_EQ(fake.count("noItems", "play"), 2u) << "its W and K tried their tools too, as E does inside a code";
    // Both codes are counted as used.
    EXPECT_EQ(game.lngCheatsUsed, 2);
    EXPECT_EQ(modesAfterTwoTaps("Z").first, Mode::PauseGame) << "Z on its own pauses";
}

// The functions' keys are places: on a German keyboard the key at the pause's place Z is
// marked Y, and its events say Y. It pauses and resumes all the same, and a code is typed
// as its letters are marked.
TEST_F(KeyMapGame, OnAGermanKeyboardARemappedKeyStaysInPlaceAndCodesAreTypedAsMarked) {
    // Swaps the marks of the Z and Y keys on the fake keyboard.
    fake.markKey("Z", "Y");
    fake.markKey("Y", "Z");
    setKeys({{"pause", "Z"}});
    startPlaying();
    using Modes = std::pair<Mode, Mode>;
    // The remapped pause follows the key's place, not its marked letter.
    EXPECT_EQ(modesAfterTwoTaps("Z"), Modes(Mode::PauseGame, Mode::Game)) << "the key at the pause's place pauses and resumes";

    Mover& shot = game.arrMovers[5];
    shot.blnActive = true;
    shot.intKind = 3;
    game.loadSound("shoot", shot.objSound, true);
    fake.clearLog();
    typeDuringPlay({"4", "1", "Y", "A", "P"});   // the key marked Z sits where US keyboards have Y
    EXPECT_FALSE(shot.blnActive) << "41zap wiped the shot";
    EXPECT_EQ(fake.count("backgroundPause", "loop"), 0u) << "its Z is not the pause's key";
}

}  // namespace
