// Typed codes: each code in its own mode, the use count, switches that toggle, keys that
// restart a code, keypad and function keys, and the codes file after a high Normal score.
#include "support/game_fixture.h"

#include <vector>

namespace {

// Each test starts a game at difficulty 1 with the movers frozen, robot 1 parked where no item is
// drawn, and an empty log.
struct CodesTest : cbtest::GameFixture {
    CodesTest() {
        startGameDirect(1);
        freezeMovers();
        game.arrMovers[1].intX = -10;   // where no item is ever drawn
        game.arrMovers[1].intY = 0;
        fake.clearLog();
    }

    // Types a word with the main keyboard's letter and digit keys, then yields: the game
    // does there what a code asks that may unwind.
    void type(const std::string& word) {
        // Lowercase letters are raised to uppercase key codes, so codes can be written in
        // lowercase; digits and other characters pass through as they are.
        for (char c : word) game.typeCheatKey(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        game.doEvents();
    }

    // Raw key codes are sent without the doEvents that `type` ends with.
    void typeKeys(const std::vector<int>& keyCodes) {
        for (int key : keyCodes) game.typeCheatKey(key);
    }

    // Marks the slot as an active mover of kind 3 carrying the "shoot" sound, so a test can see
    // whether a code removes it.
    void putShot(int16_t slot) {
        Mover& shot = game.arrMovers[slot];
        shot.blnActive = true;
        shot.intKind = 3;
        game.loadSound("shoot", shot.objSound, true);
    }
};

// Each code is typed first in a mode where it must do nothing: no count, no activation, no sound.
// It is then typed in its own mode, where it must count once, play its sound and leave intProgress
// at 1.
TEST_F(CodesTest, EachCodeActsOnlyInItsMode) {
    struct Case {
        int index;
        const char* code;
        Mode mode;
        Mode wrongMode;
        const char* sound;   // what completing it plays; null: nothing
    };
    const Case cases[] = {
        {1, "37vigourstage", Mode::Menu, Mode::Game, "on"},        {2, "twinclockx48", Mode::Menu, Mode::PauseGame, "on"},
        {3, "earlyboon", Mode::Menu, Mode::Game, "on"},            {4, "plus47vigour", Mode::Menu, Mode::Game, "on"},
        {5, "vexvexvex", Mode::Menu, Mode::Game, "on"},            {6, "upupaway", Mode::Menu, Mode::Game, "on"},
        {7, "treat", Mode::PauseGame, Mode::Game, "on"},          {8, "hi37hi", Mode::Game, Mode::Menu, "on"},
        {9, "41zap", Mode::Game, Mode::PauseGame, "wackBullets"}, {10, "wvkpj", Mode::Game, Mode::Menu, nullptr},
        {11, "so4qbem", Mode::Game, Mode::Menu, "on"},             {12, "352fine", Mode::Game, Mode::PauseGame, "on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Cheats, field, bonus marks, the shot and the log are all reset so that no case sees what
        // an earlier one did.
        game.resetCheats();
        game.clearField();
        game.arrBonusAfter = {};
        putShot(5);
        fake.clearLog();

        game.strMode = c.wrongMode;
        type(c.code);
        EXPECT_EQ(game.lngCheatsUsed, 0);
        EXPECT_FALSE(game.arrCheats[c.index].blnActive);
        EXPECT_EQ(fake.count("on", "play") + fake.count("wackBullets", "play"), 0u);

        game.strMode = c.mode;
        type(c.code);
        EXPECT_EQ(game.lngCheatsUsed, 1);
        if (c.sound) EXPECT_EQ(fake.count(c.sound, "play"), 1u);
        else EXPECT_EQ(fake.count("on", "play") + fake.count("off", "play"), 0u);
        EXPECT_EQ(game.arrCheats[c.index].intProgress, 1);
        // Codes 7 to 10 are actions, so their effect is checked instead of blnActive. 7 spawns an
        // item, 8 marks the current level, 9 removes the shot and 10 turns invisibility on.
        switch (c.index) {
            case 7: EXPECT_EQ(game.lngItemsOnBoard, 1); break;
            case 8: EXPECT_TRUE(game.arrBonusAfter[game.lngLevel]); break;
            case 9: EXPECT_FALSE(game.arrMovers[5].blnActive); break;
            case 10: EXPECT_TRUE(game.arrGoodEffects[GoodItem::Invisibility].blnActive); break;
            default: EXPECT_TRUE(game.arrCheats[c.index].blnActive); break;
        }
        // Only code 9 may remove the shot; every other code must leave it in place.
        if (c.index != 9) EXPECT_TRUE(game.arrMovers[5].blnActive);
    }
}

// A menu switch typed twice goes on, then off, and is uncounted again (0). A play switch typed
// twice still counts 1. An action counts every use, so two wvkpj bring the total to 3.
TEST_F(CodesTest, SwitchesToggleAndTheCountFollowsTheirKind) {
    game.strMode = Mode::Menu;
    type("earlyboon");
    type("earlyboon");
    EXPECT_FALSE(game.cheatOn(frmMain::cheatHeadStart));
    EXPECT_EQ(game.lngCheatsUsed, 0);
    EXPECT_EQ(fake.count("on", "play"), 1u);
    EXPECT_EQ(fake.count("off", "play"), 1u);

    // A switch typed during play is not uncounted when switched off.
    game.strMode = Mode::Game;
    type("so4qbem");
    type("so4qbem");
    EXPECT_FALSE(game.cheatOn(frmMain::cheatFreeCrash));
    EXPECT_EQ(game.lngCheatsUsed, 1);

    // Actions count every use.
    type("wvkpj");
    type("wvkpj");
    EXPECT_EQ(game.lngCheatsUsed, 3);
}

TEST_F(CodesTest, AnyOtherKeyRestartsACode) {
    game.strMode = Mode::Menu;
    struct Case {
        const char* what;
        std::vector<int> keys;
    };
    const std::vector<int> early = {'E', 'A', 'R', 'L', 'Y'};
    // Builds E, A, R, L, Y, then the keys given, then B, O, O, N, so the middle keys break an
    // otherwise complete "earlyboon".
    auto with = [&](std::vector<int> middle) {
        std::vector<int> keys = early;
        keys.insert(keys.end(), middle.begin(), middle.end());
        for (char c : std::string("BOON")) keys.push_back(c);
        return keys;
    };
    const Case cases[] = {
        {"a wrong letter", with({'X'})},
        {"Shift", with({16})},
        {"a letter repeated", with({'Y'})},
        {"the wrong key is not a fresh first letter", {'E', 'E', 'A', 'R', 'L', 'Y', 'B', 'O', 'O', 'N'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.resetCheats();
        typeKeys(c.keys);
        EXPECT_FALSE(game.cheatOn(frmMain::cheatHeadStart));
        EXPECT_EQ(game.lngCheatsUsed, 0);
    }
    // Starting again from the first letter works.
    typeKeys(with({'X', 'E', 'A', 'R', 'L', 'Y'}));
    EXPECT_TRUE(game.cheatOn(frmMain::cheatHeadStart));
}

TEST_F(CodesTest, KeypadAndFunctionKeysTypeLetters) {
    game.strMode = Mode::Menu;
    // "upupaway": u = F6, p = F1, a = keypad 1, w = F8, y = F10.
    typeKeys({117, 112, 117, 112, 97, 119, 97, 121});
    EXPECT_TRUE(game.cheatOn(frmMain::cheatJumping));

    // Keypad digits are not digits: keypad 3 and 7 read as c and g; keypad 0 as a grave accent.
    game.resetCheats();
    // Keypad 3 and 7 followed by "vigourstage" spell "cgvigourstage", so the health bonus code
    // stays off.
    typeKeys({99, 103});
    type("vigourstage");
    EXPECT_FALSE(game.cheatOn(frmMain::cheatHealthBonus));
    game.strMode = Mode::Game;
    typeKeys({100, 49});   // keypad 4, then main 1
    type("zap");
    EXPECT_EQ(game.lngCheatsUsed, 0);
    type("41zap");
    EXPECT_EQ(game.lngCheatsUsed, 1);
    // 352fine switches on; keypad 0 afterwards is not a digit and leaves the switch on.
    typeKeys({'3', '5', '2', 'F', 'I', 'N', 'E'});
    EXPECT_TRUE(game.cheatOn(frmMain::cheatTwoGoodItems));
    typeKeys({96});
    EXPECT_TRUE(game.cheatOn(frmMain::cheatTwoGoodItems));
}

// Keys are tapped 60 ms apart. The check at start + 530 falls after the ninth key, so the first
// "vexvexvex" is already on. The second run switches it off, leaving a menu switch uncounted.
TEST_F(CodesTest, CodesTypedOnTheKeyboardPlayOnAndOff) {
    game.strMode = Mode::Menu;
    const int64_t start = fake.nowMs() + 10;
    const std::string keys = "VEXVEXVEXVEXVEXVEX";   // the code twice
    for (size_t i = 0; i < keys.size(); ++i) fake.tapKey(start + 60 * static_cast<int64_t>(i), keys.substr(i, 1));
    fake.at(start + 9 * 60 - 10, [this] {
        EXPECT_TRUE(game.cheatOn(frmMain::cheatNastyItems));
        EXPECT_EQ(fake.count("on", "play"), 1u);
    });
    // Events are pumped until every scripted tap has been delivered.
    runGuarded([this] {
        while (!fake.scriptDone()) game.doEvents();
    });
    EXPECT_FALSE(game.cheatOn(frmMain::cheatNastyItems));
    EXPECT_EQ(fake.count("on", "play"), 1u);
    EXPECT_EQ(fake.count("off", "play"), 1u);
    EXPECT_EQ(game.lngCheatsUsed, 0);
}

TEST_F(CodesTest, APTypedInsideACodeDuringPlayDoesNotPause) {
    // Keys are tapped 80 ms apart, and play runs on 100 ms past the last one.
    const auto typeDuringPlay = [this](const std::string& keys) {
        const int64_t start = fake.nowMs() + 10;
        for (size_t i = 0; i < keys.size(); ++i)
            fake.tapKey(start + 80 * static_cast<int64_t>(i), keys.substr(i, 1), 40);
        playUntil(start + 80 * static_cast<int64_t>(keys.size()) + 100);
    };
    putShot(5);
    typeDuringPlay("WVKPJ");
    EXPECT_TRUE(game.arrGoodEffects[GoodItem::Invisibility].blnActive) << "invisible";
    typeDuringPlay("41ZAP");
    EXPECT_FALSE(game.arrMovers[5].blnActive) << "the shot is gone";
    EXPECT_EQ(game.lngCheatsUsed, 2);
    EXPECT_EQ(game.strMode, Mode::Game);
    // No pause music was looped, so the P inside WVKPJ never paused play.
    EXPECT_EQ(fake.count("backgroundPause", "loop"), 0u);

    // P on its own still pauses.
    fake.tapKey(fake.nowMs() + 10, "P", 40);
    // The check between the two presses shows that a lone P pauses, and the second P resumes Game
    // mode.
    fake.at(fake.nowMs() + 200, [this] { EXPECT_EQ(game.strMode, Mode::PauseGame); });
    fake.tapKey(fake.nowMs() + 300, "P", 40);
    playFor(600);
    EXPECT_EQ(game.strMode, Mode::Game);
}

// Only the level being played when the code is typed, 7, is marked; 8 is not.
TEST_F(CodesTest, BonusRoundCodeMarksTheCurrentLevel) {
    game.strMode = Mode::Game;
    game.lngLevel = 7;
    type("hi37hi");
    EXPECT_TRUE(game.arrBonusAfter[7]);
    EXPECT_FALSE(game.arrBonusAfter[8]);
}

TEST_F(CodesTest, CodesFileListsElevenCodes) {
    game.resetCheats();
    game.writeCheatsFile();
    // Lines end in CRLF, and "upupaway" is not among the eleven codes listed.
    const std::string expected =
        "***Clatterbox Cheats and Easter Eggs\r\n"
        "\r\n"
        "Keep in mind that when you use an easter egg or cheat, you cannot post the score from that game to the "
        "Brindle score server.\r\n"
        "\r\n"
        "Type the following at the game's main menu before starting a game:\r\n"
        "37vigourstage: Obtain health bonuses on a level, even if you lost health\r\n"
        "twinclockx48: Gives you double the standard time for obtaining time bonuses\r\n"
        "earlyboon: Starts you off with special items\r\n"
        "plus47vigour: Start the game with more health\r\n"
        "vexvexvex: Makes nasty items appear like crazy\r\n"
        "\r\n"
        "The following cheats are to be used during actual game play:\r\n"
        "treat: While paused, spawns a good item for you to pick up\r\n"
        "hi37hi: Makes a bonus round after you beat the current level\r\n"
        "41zap: Causes all robot bullets to vanish\r\n"
        "wvkpj: Makes you invisible\r\n"
        "so4qbem: Causes smashing into walls not to take off health or points\r\n"
        "352fine: Dispatches two good items instead of one\r\n";
    EXPECT_EQ(readFile("game_cheats.txt"), expected);
}

TEST_F(CodesTest, CodesFileIsWrittenAfterTwoMillionOnNormalOnly) {
    struct Case {
        int32_t difficulty, score;
        bool written;
    };
    // Only Normal (2) with a score of at least 2,000,000 writes the file; 1,999,999 is just below,
    // while Easy and Crazy never write it.
    for (const Case& c : {Case{2, 2000000, true}, Case{2, 1999999, false}, Case{1, 2000000, false},
                          Case{3, 5000000, false}, Case{2, 3500000, true}}) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", score " << c.score);
        // The file is removed before each case, so fileExists reflects only this case's gameOver.
        removeFile("game_cheats.txt");
        game.lngDifficulty = c.difficulty;
        game.lngScore = c.score;
        EXPECT_EQ(runGuarded([this] { game.gameOver(); }), cbtest::Ended::GameEnded);
        EXPECT_EQ(fileExists("game_cheats.txt"), c.written);
    }
}

}  // namespace
