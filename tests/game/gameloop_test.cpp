// A game: what a new game resets and keeps, the pass, and many games in one run.
#include "support/game_fixture.h"

#include <chrono>
#include <cstdint>

namespace {

using cbtest::Ended;

struct GameLoopTest : cbtest::GameFixture {};

TEST_F(GameLoopTest, ANewGameStartsAfreshButKeepsTheOilSlicks) {
    startGameDirect(1);
    // A game in which everything changed.
    game.arrTools = {0, 4, 5, 6, 3};
    game.lngScore = 12345;
    game.lngLevel = 17;
    game.lngHealth = 7;
    game.intNormalStepDelay = 90;
    game.lngCrashCount = 4;
    game.blnArmor = true;
    game.blnBeatHigh = true;
    game.arrBonusAfter[17] = true;
    game.arrLevelLog[0].lngLevel = 40;
    game.lngMoves = 99;
    clearCoins();

    game.lngDifficulty = 3;
    game.newGame();
    EXPECT_EQ(game.arrTools, (std::array<int32_t, 5>{0, 0, 0, 0, 3}));
    EXPECT_EQ(game.lngScore, 0);
    EXPECT_EQ(game.lngLevel, 1);
    EXPECT_EQ(game.lngHealth, 100);
    EXPECT_EQ(game.intNormalStepDelay, 130);
    EXPECT_EQ(game.intPlayerStepDelay, 130);
    EXPECT_EQ(game.lngCrashCount, 0);
    EXPECT_EQ(game.lngCrashLimit, 5);
    EXPECT_FALSE(game.blnArmor);
    EXPECT_FALSE(game.blnBeatHigh);
    EXPECT_EQ(game.lngMoves, 0);
    EXPECT_EQ(game.strMode, Mode::Game);
    EXPECT_EQ(game.intPlayerX, -10);
    EXPECT_EQ(game.intPlayerY, -10);
    EXPECT_TRUE(game.arrMovers[1].blnActive);
    EXPECT_EQ(game.arrLevelLog[0].lngLevel, 1);
    EXPECT_EQ(game.arrLevelLog[1].lngLevel, 1);
    EXPECT_TRUE(game.arrLevelLog[1].strText.empty());
    for (int level = 1; level <= 200; ++level) {
        const bool due = level % 10 == 5;
        EXPECT_EQ(game.arrBonusAfter[level], due) << level;
    }
    EXPECT_EQ(game.lngBonusLength, 20000);
    EXPECT_NE(game.arrApproachSounds[4], nullptr);
}

TEST_F(GameLoopTest, TheStartingCheatsGiveToolsAndHealth) {
    prepareLikeStartup();
    game.arrCheats[frmMain::cheatHeadStart].blnActive = true;
    game.arrCheats[frmMain::cheatMoreHealth].blnActive = true;
    startGameDirect(2);
    EXPECT_EQ(game.arrTools[1], 10);
    EXPECT_EQ(game.arrTools[2], 10);
    EXPECT_EQ(game.arrTools[3], 10);
    EXPECT_EQ(game.lngHealth, 200);
    EXPECT_EQ(game.lngCrashLimit, 15);
}

TEST_F(GameLoopTest, TheInvisiblePlayerIsNotHitByTheRobot) {
    startGameDirect(1);
    freezeMovers();
    clearCoins();
    placePlayer(0, 0);
    game.arrMovers[1].intX = 0;
    game.arrMovers[1].intY = 0;
    game.arrMovers[1].lngFrozenUntil = 0;  // standing still by its step delay, not frozen
    game.arrGoodEffects[GoodItem::Invisibility].blnActive = true;
    game.arrGoodEffects[GoodItem::Invisibility].sngExpiry = 1e12;
    playFor(50);
    EXPECT_EQ(game.lngHealth, 100);

    game.arrGoodEffects[GoodItem::Invisibility].blnActive = false;
    playFor(50);
    EXPECT_LT(game.lngHealth, 100);
}

TEST_F(GameLoopTest, StartGameRunsPassesUntilTheRunEnds) {
    startGameDirect(1);
    fake.endRunAt(fake.nowMs() + 2000);
    EXPECT_EQ(runStartGame(), Ended::Script);
    EXPECT_EQ(game.strMode, Mode::Game);
    EXPECT_GE(fake.nowMs(), 2000);
    // The level announcement was pumped from the speech queue by the passes.
    EXPECT_GE(fake.count("sayLevel", "play"), 1u);
}

// Keys tapped in the menus are no moves of the game that follows: neither the Escape that
// left the options (the exit question) nor the P of a code typed at the main menu (a pause).
TEST_F(GameLoopTest, KeysTappedInTheMenusDoNotActInTheNextGame) {
    fake.tapKey(8000, "Down");     // "options"
    fake.tapKey(9000, "Enter");
    fake.tapKey(11000, "Escape");  // back to the main menu
    int64_t at = 13000;
    for (const char* key : {"U", "P", "U", "P", "A", "W", "A", "Y"}) fake.tapKey(at += 100, key);
    fake.tapKey(15000, "Home");    // "startGame"
    fake.tapKey(16000, "Enter");
    fake.tapKey(17000, "Enter");   // "dif1"
    fake.endRunAt(20000);
    EXPECT_EQ(runProgram(), Ended::Script);

    EXPECT_TRUE(game.cheatOn(game.cheatJumping)) << "the code was typed at the main menu";
    EXPECT_EQ(game.strMode, Mode::Game);
    EXPECT_EQ(fake.count("confirmExit", "play"), 0u);
    EXPECT_EQ(played("backgroundPause"), 0u);
}

// Plays many games in one run, from the main menu to game over and back, and checks
// that the game loop of the last game runs no deeper in the stack than the first.
TEST_F(GameLoopTest, ManyGamesInOneRunKeepTheStackFlat) {
    constexpr int kGames = 1000;
    plat::fake::writeFakeRecording(folder, "gameIntro", 20);
    fake.setTimeLimit(int64_t{24} * 3600 * 1000);
    fake.setLogging(false);

    int games = 0;
    bool inGame = false;
    int64_t nextKey = 0;
    uintptr_t firstDepth = 0, lastDepth = 0;
    // Runs on every yield, inside whatever loop the program is in: it plays the part of
    // a player who starts a game, presses Escape and confirms with Enter, again and again.
    fake.endRunWhen([&] {
        const uintptr_t here = reinterpret_cast<uintptr_t>(&here);
        const bool playing = game.strMode == Mode::Game;
        if (playing && !inGame) {
            inGame = true;
            ++games;
        } else if (!playing && game.strMode == Mode::Menu) {
            inGame = false;
        }
        if (playing) {
            if (games == 1 && (firstDepth == 0 || here < firstDepth)) firstDepth = here;
            if (games == kGames && (lastDepth == 0 || here < lastDepth)) lastDepth = here;
        }
        if (fake.nowMs() >= nextKey && fake.scriptDone()) {
            fake.tapKey(fake.nowMs() + 1, playing ? "Escape" : "Enter", 20);
            nextKey = fake.nowMs() + 60;
        }
        return games > kGames;
    });
    EXPECT_EQ(runProgram(), Ended::Script);
    EXPECT_EQ(games, kGames + 1);
    ASSERT_NE(firstDepth, 0u);
    ASSERT_NE(lastDepth, 0u);
    // A nested game loop would sit hundreds of bytes deeper per game.
    EXPECT_LT(firstDepth > lastDepth ? firstDepth - lastDepth : lastDepth - firstDepth, 512u);
}

}  // namespace
