// The game keys: once-per-press latches, held keys, the score report, the pause and the
// exit confirmation.
#include "support/game_fixture.h"

#include <functional>

namespace {

using cbtest::Ended;

struct ControlsTest : cbtest::GameFixture {
    void SetUp() override {
        startGameDirect(2);
        freezeMovers();
        clearCoins();
        game.stopSpeech();
        fake.clearLog();
    }

    // Holds the key for ms while the game runs, then lets it go and runs on a little.
    void hold(std::string_view key, int64_t ms, const std::function<void()>& afterPass = {}) {
        const int64_t start = fake.nowMs();
        fake.keyDown(start + 1, key);
        fake.keyUp(start + ms, key);
        runGuarded([&] {
            while (fake.nowMs() < start + ms + 400) {
                game.gamePass();
                if (afterPass) afterPass();
            }
        });
    }

    // The mode at a later virtual time, seen from inside whatever loop runs then.
    void noteModeAt(int64_t atMs, Mode& into) {
        fake.at(atMs, [this, &into] { into = game.strMode; });
    }
};

struct LatchCase {
    const char* key;
    const char* heard;                       // the recording that shows the action ran
    std::function<void(frmMain&, plat::fake::FakePlatform&)> setUp;
};

TEST_F(ControlsTest, EachOncePerPressKeyActsOncePerPress) {
    const auto none = [](frmMain&, plat::fake::FakePlatform&) {};
    const LatchCase cases[] = {
        {"H", "17", [](frmMain& g, auto&) { g.arrHighScores[1][1][2] = 17; }},
        {"T", "13", [](frmMain&, auto& f) { f.setDateTime({2024, 3, 15, 13, 5, 0}); }},
        {"E", "noItems", none},
        {"C", "noItems", none},
        {"W", "noItems", none},
        {"S", "noItems", none},
        {"I", "noItems", none},
        {"LeftShift", "sayPoints", none},
        {"RightShift", "sayPoints", none},
        {"Enter", "sayCoinsRemaining", none},
        {"NumpadEnter", "sayCoinsRemaining", none},
        {"Numpad0", "14", [](frmMain& g, auto&) { g.intPlayerX = 3; g.intPlayerY = 4; }},
        {"D", "14", [](frmMain& g, auto&) { g.intPlayerX = 3; g.intPlayerY = 4; }},
    };
    for (const LatchCase& c : cases) {
        SCOPED_TRACE(c.key);
        game.arrTools = {};
        c.setUp(game, fake);
        fake.clearLog();
        hold(c.key, 700);
        EXPECT_EQ(fake.count(c.heard, "play"), 1u);
        hold(c.key, 700);
        EXPECT_EQ(fake.count(c.heard, "play"), 2u);
    }
}

TEST_F(ControlsTest, TheCoinModeKeyTogglesOncePerPress) {
    const bool initial = game.blnNearestCoins;
    int flips = 0;
    bool last = initial;
    const auto watch = [&] {
        if (game.blnNearestCoins != last) ++flips;
        last = game.blnNearestCoins;
    };
    hold("M", 600, watch);
    EXPECT_EQ(flips, 1);
    hold("M", 600, watch);
    EXPECT_EQ(flips, 2);
    EXPECT_EQ(game.blnNearestCoins, initial);
}

TEST_F(ControlsTest, OnlyTheFirstHeldDirectionMoves) {
    placePlayer(0, 0);
    const int64_t start = fake.nowMs();
    fake.keyDown(start + 1, "Right");
    fake.keyDown(start + 1, "Up");
    fake.keyUp(start + 300, "Right");
    playUntil(start + 299);
    EXPECT_GT(game.intPlayerX, 0);
    EXPECT_EQ(game.intPlayerY, 0);
    const int16_t x = game.intPlayerX;
    playUntil(start + 600);
    EXPECT_EQ(game.intPlayerX, x);
    EXPECT_LT(game.intPlayerY, 0);
}

TEST_F(ControlsTest, TheJoysticksEndLevelAndSpaceTogetherEndTheLevelOnce) {
    fake.attachJoystick(true);
    game.blnUseJoystick = true;
    game.setUpJoystick();
    for (int i = 1; i <= 2; ++i) placeCoin(static_cast<int16_t>(i), static_cast<int16_t>(i), 5);
    game.intCoinsCollected = static_cast<int16_t>(game.lngCoinQuota - 2);
    const int64_t start = fake.nowMs();
    plat::JoyState pressed;
    pressed.buttons[0] = 1;  // button 1: End level
    fake.joystickAt(start + 5, pressed);
    fake.keyDown(start + 5, "Space");
    fake.keyUp(start + 400, "Space");
    fake.joystickAt(start + 600, plat::JoyState{});
    playUntil(start + 800);
    EXPECT_EQ(game.lngLevel, 2);
    EXPECT_EQ(fake.count("beatLevel", "play"), 1u);
}

TEST_F(ControlsTest, NumberKeysSetTheSweepSizeAndRestartTheSweep) {
    for (const auto& [key, size] : {std::pair{"3", 3}, std::pair{"5", 5}, std::pair{"1", 1}}) {
        game.blnSweeping = true;
        hold(key, 50);
        EXPECT_EQ(game.intSweepSize, size);
    }
}

TEST_F(ControlsTest, PageUpHeldRaisesTheMusicStepByStepToFull) {
    game.lngMusicVolume = -3000;
    hold("PageUp", 1000);
    EXPECT_GT(game.lngMusicVolume, -3000);
    EXPECT_LT(game.lngMusicVolume, 0);
    EXPECT_EQ(game.lngMusicVolume % 50, 0);
    hold("PageUp", 3000);
    EXPECT_EQ(game.lngMusicVolume, 0);
    hold("PageDown", 200);
    EXPECT_LT(game.lngMusicVolume, 0);
}

TEST_F(ControlsTest, AskingForTheScoreTwiceWithinHalfASecondSpellsItOut) {
    game.lngScore = 405;
    game.sayScoreAndLevel();
    EXPECT_EQ(game.arrSpeechQueue[1], "4");
    EXPECT_EQ(game.arrSpeechQueue[2], "hundred");
    EXPECT_EQ(game.arrSpeechQueue[3], "5");
    EXPECT_EQ(game.arrSpeechQueue[4], "sayPoints");
    EXPECT_EQ(game.arrSpeechQueue[5], "sayLevel");
    fake.advance(400);
    game.sayScoreAndLevel();
    EXPECT_EQ(game.arrSpeechQueue[1], "4");
    EXPECT_EQ(game.arrSpeechQueue[2], "0");
    EXPECT_EQ(game.arrSpeechQueue[3], "5");
    EXPECT_EQ(game.arrSpeechQueue[4], "sayPoints");
    fake.advance(501);
    game.sayScoreAndLevel();
    EXPECT_EQ(game.arrSpeechQueue[2], "hundred");
}

TEST_F(ControlsTest, PPausesAndOnlyAFreshPressResumes) {
    const int64_t t = fake.nowMs();
    Mode afterRelease{}, afterSecond{}, afterQuickThird{}, afterLateThird{};
    fake.keyDown(t + 10, "P");
    fake.keyUp(t + 100, "P");
    noteModeAt(t + 500, afterRelease);
    fake.keyDown(t + 1000, "P");  // resumes
    fake.keyUp(t + 1050, "P");
    noteModeAt(t + 1060, afterSecond);
    fake.keyDown(t + 1100, "P");  // within 200 ms of the resume: nothing
    fake.keyUp(t + 1150, "P");
    noteModeAt(t + 1180, afterQuickThird);
    fake.keyDown(t + 1500, "P");  // pauses again
    fake.keyUp(t + 1550, "P");
    noteModeAt(t + 1600, afterLateThird);
    fake.endRunAt(t + 1700);
    playUntil(t + 5000);
    EXPECT_EQ(afterRelease, Mode::PauseGame);
    EXPECT_EQ(afterSecond, Mode::Game);
    EXPECT_EQ(afterQuickThird, Mode::Game);
    EXPECT_EQ(afterLateThird, Mode::PauseGame);
    EXPECT_GE(fake.count("backgroundPause", "loop"), 2u);
}

// A press and release of P that both fall within one pass still pause, and the next
// press ends the pause.
TEST_F(ControlsTest, APTapShorterThanAPassPausesAndTheNextPressResumes) {
    const int64_t t = fake.nowMs();
    Mode afterTap{}, afterNextPress{};
    fake.tapKey(t + 10, "P", 0);
    noteModeAt(t + 500, afterTap);
    fake.tapKey(t + 1000, "P", 50);
    noteModeAt(t + 1100, afterNextPress);
    playUntil(t + 1200);
    EXPECT_EQ(afterTap, Mode::PauseGame);
    EXPECT_EQ(afterNextPress, Mode::Game);
}

TEST_F(ControlsTest, TheJoysticksPauseButtonPausesAndResumesAfterARelease) {
    fake.attachJoystick(true);
    game.blnUseJoystick = true;
    game.setUpJoystick();
    plat::JoyState pause;
    pause.buttons[5] = 1;  // button 6: Pause Game
    const int64_t t = fake.nowMs();
    Mode held{}, released{}, resumed{};
    fake.joystickAt(t + 10, pause);
    noteModeAt(t + 300, held);
    fake.joystickAt(t + 400, plat::JoyState{});
    noteModeAt(t + 600, released);
    fake.joystickAt(t + 800, pause);
    noteModeAt(t + 900, resumed);
    fake.joystickAt(t + 1000, plat::JoyState{});
    playUntil(t + 1200);
    EXPECT_EQ(held, Mode::PauseGame);
    EXPECT_EQ(released, Mode::PauseGame);
    EXPECT_EQ(resumed, Mode::Game);
}

TEST_F(ControlsTest, DuringAPauseTheTimeIsSpokenButToolsDoNothing) {
    fake.setDateTime({2024, 3, 15, 13, 5, 0});
    const int64_t t = fake.nowMs();
    fake.tapKey(t + 10, "P", 50);
    fake.tapKey(t + 200, "T", 50);
    fake.tapKey(t + 1200, "E", 50);
    fake.tapKey(t + 1400, "P", 50);
    playUntil(t + 1600);
    EXPECT_EQ(game.strMode, Mode::Game);
    EXPECT_EQ(fake.count("13", "play"), 1u);
    EXPECT_EQ(fake.count("noItems", "play"), 0u);
}

// The game clock stands still through a pause, so a deadline kept on it comes the pause's
// length later with no pause code of its own: a timer of the game's (a bomb's fuse) and a
// new one that is only a stored time. The wall clock runs on: the nasty item that fell due
// during the pause appears at once after it.
TEST_F(ControlsTest, APauseHoldsBackEveryGameDeadlineButNotTheWallClock) {
    const int64_t t = fake.nowMs();
    const int64_t newTimer = game.tick() + 5000;
    Bomb& bomb = game.arrBombs[3];
    bomb.blnActive = true;
    bomb.sngFuseTime = game.tick() + 9000;
    bomb.intX = 5;   // out of the player's range
    bomb.intY = 5;
    bomb.objTickSound->play(true);
    game.sngNextBadItemTime = t + 30000;
    const int32_t nastyItemsBefore = game.lngBadItemsCreated;

    fake.tapKey(t + 10, "P", 50);
    fake.tapKey(t + 60010, "P", 50);
    int64_t gameClockInPause = -1;
    fake.at(t + 30000, [&] { gameClockInPause = game.tick(); });
    runGuarded([&] {
        while (game.lngResumeTick == 0) game.gamePass();
    });
    ASSERT_EQ(game.strMode, Mode::Game);
    const int64_t stood = game.lngClockStoppedMs;
    EXPECT_NEAR(static_cast<double>(stood), 60000, 15);
    EXPECT_LE(gameClockInPause, t + 20);
    EXPECT_TRUE(bomb.objTickSound->isPlaying()) << "the field sounds again once the pause ends";

    game.gamePass();
    EXPECT_EQ(game.lngBadItemsCreated, nastyItemsBefore + 1) << "the nasty item's clock ran through the pause";

    int64_t newTimerAt = 0, blastAt = 0;
    runGuarded([&] {
        while (newTimerAt == 0 || blastAt == 0) {
            game.gamePass();
            if (newTimerAt == 0 && game.timeReached(newTimer)) newTimerAt = fake.nowMs();
            if (blastAt == 0 && !bomb.blnActive) blastAt = fake.nowMs();
        }
    });
    EXPECT_NEAR(static_cast<double>(newTimerAt - t), static_cast<double>(5000 + stood), 15);
    EXPECT_NEAR(static_cast<double>(blastAt - t), static_cast<double>(9000 + stood), 15);
    EXPECT_EQ(game.lngBombsAvoided, 1);
}

// Closing the window unwinds nothing through the platform: the handler only notes it, and
// the game's own yield ends the program once the platform has returned.
TEST_F(ControlsTest, ClosingTheWindowEndsTheProgramAtTheGamesYield) {
    bool handlerReturned = false;
    fake.at(fake.nowMs() + 10, [&] {
        game.onCloseRequested();
        handlerReturned = true;
    });
    EXPECT_EQ(playFor(1000), Ended::ProgramExit);
    EXPECT_TRUE(handlerReturned);
}

TEST_F(ControlsTest, EscapeAsksOnceAndOnlyEnterEndsTheGame) {
    const int64_t t = fake.nowMs();
    fake.keyDown(t + 10, "Escape");
    fake.keyUp(t + 400, "Escape");
    fake.tapKey(t + 600, "Space");  // continues the game
    fake.tapKey(t + 900, "Escape");
    fake.tapKey(t + 1200, "Enter");  // ends it
    const Ended ended = playUntil(t + 60000);
    EXPECT_EQ(ended, Ended::GameEnded);
    EXPECT_EQ(fake.count("confirmExit", "play"), 2u);
    EXPECT_GE(fake.count("sayGameOver", "play"), 1u);
}

// Escape inside a pause asks over the pause music; going on leaves the game paused with
// the field silent, and the game clock stands still for the pause alone.
TEST_F(ControlsTest, GoingOnFromTheExitQuestionInsideAPauseKeepsThePause) {
    Bomb& bomb = game.arrBombs[3];
    bomb.blnActive = true;
    bomb.sngFuseTime = game.tick() + 600000;
    bomb.objTickSound->play(true);
    const int64_t t = fake.nowMs();
    Mode modeAfterGoingOn{};
    bool tickingAfterGoingOn = true, pauseMusicAfterGoingOn = false;
    fake.tapKey(t + 10, "P", 50);
    fake.tapKey(t + 1000, "Escape", 50);
    fake.tapKey(t + 3000, "N", 50);  // go on: the question took two seconds of the pause
    fake.at(t + 3500, [&] {
        modeAfterGoingOn = game.strMode;
        tickingAfterGoingOn = fake.playingNow("tick");
        pauseMusicAfterGoingOn = fake.playingNow("backgroundPause");
    });
    fake.tapKey(t + 6000, "P", 50);
    runGuarded([&] {
        while (game.lngResumeTick == 0) game.gamePass();
    });
    ASSERT_EQ(game.strMode, Mode::Game);
    EXPECT_EQ(fake.count("confirmExit", "play"), 1u);
    EXPECT_EQ(modeAfterGoingOn, Mode::PauseGame);
    EXPECT_FALSE(tickingAfterGoingOn);
    EXPECT_TRUE(pauseMusicAfterGoingOn);
    const int64_t length = game.lngResumeTick - t;
    EXPECT_NEAR(static_cast<double>(game.lngClockStoppedMs), 6000, 15);
    EXPECT_LE(game.lngClockStoppedMs, length);
    EXPECT_TRUE(bomb.objTickSound->isPlaying()) << "the field sounds again once the pause ends";
}

TEST_F(ControlsTest, ALostKeyboardIsAcquiredAgainAndKeysActAgain) {
    placePlayer(0, 0);
    fake.loseKeyboard();
    const int64_t t = fake.nowMs();
    fake.keyDown(t + 1, "Right");
    fake.keyUp(t + 100, "Right");
    playUntil(t + 200);
    EXPECT_EQ(game.intPlayerX, 1);
    EXPECT_FALSE(game.blnKeyboardLost);
}

}  // namespace
