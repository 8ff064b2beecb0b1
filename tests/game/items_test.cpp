// Items on the field: the coin streak, the nasty-item timer, where items land, who takes
// them, the kind drawn at the moment of taking, and every effect with its log sentence.
#include "support/game_fixture.h"

#include <map>
#include <regex>

namespace {

// Fixture that starts level 1 with the movers frozen and a fixed random seed, so each test draws
// the same squares and kinds on every run.
struct ItemsTest : cbtest::GameFixture {
    ItemsTest() {
        startGameDirect(1);
        freezeMovers();
        game.seedRandom(7);
        // The column x = -10 is never drawn: nothing lands under the player or the robot
        // unless a test puts it there.
        placePlayer(-10, -10);
        // The robot is arrMovers[1], set here as an active kind-1 mover with a step delay of 500.
        placeRobot(-10, 0);
        // Clears the sound log so each test's play counts start at zero.
        fake.clearLog();
    }

    void placeRobot(int16_t x, int16_t y) {
        Mover& robot = game.arrMovers[1];
        robot.blnActive = true;
        robot.intKind = 1;
        robot.intX = x;
        robot.intY = y;
        robot.intStepDelay = 500;
    }

    // The square the next item will be drawn on, without using up the draw.
    std::pair<int16_t, int16_t> nextDrawnSquare() {
        // Copying the mt19937 saves its whole state. Restoring it after the two draws makes the
        // next real x and y draw repeat these values.
        const std::mt19937 saved = game.rng;
        const int16_t x = game.randomFieldX();
        const int16_t y = game.randomFieldY();
        game.rng = saved;
        return {x, y};
    }

    // arrLevelLog[0].lngLevel holds the index of the current level's entry, and this returns that
    // entry's text.
    const std::string& levelLog() { return game.arrLevelLog[game.arrLevelLog[0].lngLevel].strText; }

    // Counts item slots 1 to 40. Slot 0 is left out.
    int activeItems() {
        int n = 0;
        for (int slot = 1; slot <= 40; ++slot) n += game.arrBoardItems[slot].blnActive;
        return n;
    }

    // Coins occupy slots 1 to 50.
    int activeCoins() {
        int n = 0;
        for (int i = 1; i <= 50; ++i) n += game.arrCoins[i].blnActive;
        return n;
    }
};

// ------------------------------------------------------------ the coin streak

struct StreakCase {
    const char* what;
    int32_t difficulty, level;
    std::vector<int64_t> coinTimes;   // ms after the first coin
    // The number of good items the streak should bring.
    int goodItems;
};

TEST_F(ItemsTest, CoinStreakBringsAGoodItemWithinTheWindow) {
    // The coin count and the window both tighten with difficulty and level. Easy level 1 needs 3
    // coins within 5000 ms, Normal level 10 needs 4 within 4600 ms, and Crazy level 19 needs 5
    // within 4300 ms. At 5001 ms the first coin drops out of the window. The last case shows a
    // streak restarts after paying out: six quick coins bring two items.
    const StreakCase cases[] = {
        {"Easy level 1: three coins within 5 s", 1, 1, {0, 2000, 5000}, 1},
        {"Easy level 1: the first coin falls out 1 ms too late", 1, 1, {0, 2000, 5001}, 0},
        {"Normal level 10: four coins within 4.6 s", 2, 10, {0, 1000, 3000, 4600}, 1},
        {"Normal level 10: three coins are not enough", 2, 10, {0, 1000, 3000}, 0},
        {"Crazy level 19: five coins within 4.3 s", 3, 19, {0, 1000, 2000, 3000, 4300}, 1},
        {"Crazy level 19: four coins are not enough", 3, 19, {0, 1000, 2000, 3000}, 0},
        {"Easy level 1: six quick coins make two streaks", 1, 1, {0, 100, 200, 300, 400, 500}, 2},
    };
    for (const StreakCase& c : cases) {
        SCOPED_TRACE(c.what);
        game.lngDifficulty = c.difficulty;
        game.lngLevel = c.level;
        // Resets the streak and its counters so one case's coins do not carry into the next.
        game.intStreakNext = 1;
        game.lngGoodItemsCreated = 0;
        game.lngScore = 0;
        // Starting 100 s ahead puts every case's first coin well after the previous case's last.
        const int64_t start = fake.nowMs() + 100000;
        for (int64_t at : c.coinTimes) {
            // Advances the fake clock by the gap to this coin's time, so the coin times are
            // offsets from start.
            fake.advance(start + at - fake.nowMs());
            game.recordCoinForStreak();
        }
        EXPECT_EQ(game.lngGoodItemsCreated, c.goodItems);
        EXPECT_GE(game.lngScore, 5000 * c.goodItems);   // an item under the player may add more
        // Removes the items this case created, so the next case starts on an empty board.
        game.clearField();
    }
}

TEST_F(ItemsTest, TwoGoodItemsCodeDoublesTheItemsButNotThePoints) {
    game.arrCheats[frmMain::cheatTwoGoodItems].blnActive = true;
    // Keeps the player in the undrawn column, so neither item is taken the moment it appears.
    game.intPlayerX = -10;
    for (int i = 0; i < 3; ++i) game.recordCoinForStreak();
    EXPECT_EQ(game.lngGoodItemsCreated, 2);
    EXPECT_EQ(activeItems(), 2);
    EXPECT_EQ(game.lngScore, 5000);
    EXPECT_EQ(game.intStreakNext, 1);
}

TEST_F(ItemsTest, InPlayAQuickRunOfCoinsBringsAnItemHeardAtItsPitch) {
    clearCoins();
    // Three coins at x = -9, -8 and -7 on the player's row (-10), directly to the player's right.
    for (int16_t i = 1; i <= 3; ++i) placeCoin(i, static_cast<int16_t>(-10 + i), -10);
    // With 10 coins needed, taking these three does not end the level.
    game.intCoinsNeeded = 10;   // the level goes on after these three
    game.intCoinsCollected = 0;
    const int64_t t = fake.nowMs();
    fake.keyDown(t + 10, "Right");
    fake.keyUp(t + 500, "Right");
    playUntil(t + 600);
    ASSERT_EQ(game.intCoinsCollected, 3);
    ASSERT_EQ(game.lngGoodItemsCreated, 1);
    const BoardItem& item = game.arrBoardItems[1];
    ASSERT_TRUE(item.blnActive);
    // Below the player's row an item sounds 7000 Hz lower than its base.
    const uint32_t heard = item.objSound->frequency();
    // 20350 is a good item's base frequency (see the createItem test below). An item on a row with
    // a greater y than the player's sounds 7000 Hz below it.
    EXPECT_EQ(heard, item.intY > game.intPlayerY ? 20350u - 7000u : 20350u);
    EXPECT_TRUE(item.objSound->isPlaying());

    // The player steps onto it from the left: it sounds, acts and is gone.
    placePlayer(static_cast<int16_t>(item.intX - 1), item.intY);
    game.sngPlayerLastStep = 0;
    fake.clearLog();
    const int32_t score = game.lngScore;
    fake.tapKey(fake.nowMs() + 10, "Right");
    playFor(200);
    EXPECT_FALSE(item.blnActive);
    EXPECT_EQ(fake.count("goodGet", "play"), 1u);
    // Taking a good item adds at least 10000 points. Its drawn effect may add more: kind 3 gives a
    // bonus.
    EXPECT_GE(game.lngScore, score + 10000);
    EXPECT_EQ(game.lngGoodItemsCollected, 1);
    EXPECT_NE(levelLog().find("You collected a good item and obtained "), std::string::npos);
}

// ------------------------------------------------------------ placement

TEST_F(ItemsTest, PlacementRuleStopsAtTheFirstSlotWithoutASound) {
    // Activates a slot at (x, y) and gives it a looping badItem sound. A slot's sound is what
    // isSquareTaken's walk depends on.
    auto lay = [&](int16_t slot, int16_t x, int16_t y) {
        BoardItem& item = game.arrBoardItems[slot];
        item.blnActive = true;
        item.intX = x;
        item.intY = y;
        game.loadSound("badItem", item.objSound, true);
    };
    lay(1, 1, 1);
    lay(2, 2, 2);
    lay(3, 3, 3);
    EXPECT_TRUE(game.isSquareTaken(3, 3));
    // (3, 3) is found through slot 3. No slot holds (4, 4).
    EXPECT_FALSE(game.isSquareTaken(4, 4));

    // Slot 2 taken: its sound is released, so slot 3 is no longer looked at.
    game.intPlayerX = 2;
    game.intPlayerY = 2;
    game.lngItemsOnBoard = 3;
    // The player's pick-up takes every item on its square, here only slot 2's at (2, 2).
    game.pickUpItems(true);
    EXPECT_FALSE(game.arrBoardItems[2].objSound);
    // Slot 1 comes before the soundless slot 2, so its square is still found.
    EXPECT_TRUE(game.isSquareTaken(1, 1));
    EXPECT_FALSE(game.isSquareTaken(3, 3));

    // An item removed without a pick-up keeps its sound, and the walk goes on past it.
    game.loadSound("badItem", game.arrBoardItems[2].objSound, true);
    // Giving slot 2 a sound again is enough for the walk to reach slot 3's square.
    EXPECT_TRUE(game.isSquareTaken(3, 3));

    // With a sound in every slot the walk reaches the last one, where a piece may lie.
    for (int16_t slot = 4; slot <= 39; ++slot) lay(slot, 9, 9);
    lay(40, -5, -5);
    EXPECT_TRUE(game.isSquareTaken(-5, -5));
}

TEST_F(ItemsTest, ANewItemLandsOnAFreeSquareAndSoundsThere) {
    // A good item goes into slot 1, the first free slot.
    game.createItem(true);
    const BoardItem& item = game.arrBoardItems[1];
    ASSERT_TRUE(item.blnActive);
    EXPECT_EQ(item.intKind, 0);   // the kind is drawn only when it is taken
    EXPECT_TRUE(item.blnGood);
    // -9 to 10 are the drawn field's columns. Column -10 is never drawn.
    EXPECT_GE(item.intX, -9);
    EXPECT_LE(item.intX, 10);
    EXPECT_EQ(item.lngBaseFrequency, 20350);
    EXPECT_EQ(game.lngItemsOnBoard, 1);
    EXPECT_EQ(game.lngGoodItemsCreated, 1);
    // The cast reaches the fake buffer, which reports the sound's name, whether it loops, and its
    // position, which is the item's square.
    auto* sound = dynamic_cast<plat::fake::FakeSoundBuffer*>(item.objSound.get());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->name(), "goodItem");
    EXPECT_TRUE(sound->isLooping());
    EXPECT_FLOAT_EQ(sound->x(), item.intX);
    EXPECT_FLOAT_EQ(sound->y(), item.intY);

    game.createItem(false);
    // A nasty item's base frequency is 20650, 300 Hz above a good item's 20350.
    EXPECT_EQ(game.arrBoardItems[2].lngBaseFrequency, 20650);
    EXPECT_EQ(game.lngBadItemsCreated, 1);
}

TEST_F(ItemsTest, ABoardWithThirtyNineItemsTakesNoMore) {
    // Of 45 attempts, alternating good and nasty, 39 land, in slots 1 to 39. Slot 40 and slot 0
    // stay empty.
    for (int i = 0; i < 45; ++i) game.createItem(i % 2 == 0);
    EXPECT_EQ(activeItems(), 39);
    EXPECT_FALSE(game.arrBoardItems[40].blnActive);
    EXPECT_FALSE(game.arrBoardItems[0].blnActive);
}

TEST_F(ItemsTest, AnItemAppearingUnderTheRobotIsTakenAtOnce) {
    // The robot stands on the square the next draw will pick, so the item is created under it.
    auto [x, y] = nextDrawnSquare();
    placeRobot(x, y);
    game.createItem(true);
    // The robot takes the good item at once. It counts as stolen, leaves the board, and plays
    // badGet with no goodGet.
    EXPECT_EQ(activeItems(), 0);
    EXPECT_EQ(game.lngGoodItemsStolen, 1);
    EXPECT_EQ(game.lngItemsOnBoard, 0);
    EXPECT_EQ(fake.count("badGet", "play"), 1u);
    EXPECT_EQ(fake.count("goodGet", "play"), 0u);
}

TEST_F(ItemsTest, AnItemAppearingUnderThePlayerIsTakenAtOnce) {
    auto [x, y] = nextDrawnSquare();
    game.intPlayerX = x;
    game.intPlayerY = y;
    game.createItem(false);
    EXPECT_EQ(activeItems(), 0);
    // A nasty item created under the player is counted as disarmed and plays goodGet.
    EXPECT_EQ(game.lngBadItemsDisarmed, 1);
    EXPECT_EQ(fake.count("goodGet", "play"), 1u);
    EXPECT_EQ(levelLog(), "");   // a disarmed nasty item says nothing
}

TEST_F(ItemsTest, TheRobotLeavesPiecesAndThePlayerTakesEverythingOnTheSquare) {
    // Three good items share (4, 4). Slot 2 is kind 10 with piece number 1; the other two are
    // plain items.
    for (int16_t slot : {1, 2, 3}) {
        BoardItem& item = game.arrBoardItems[slot];
        item.blnActive = true;
        item.intX = 4;
        item.intY = 4;
        item.blnGood = true;
        item.intKind = slot == 2 ? 10 : 0;
        item.intPieceNumber = slot == 2 ? 1 : 0;
        game.loadSound("goodItem", item.objSound, true);
    }
    game.lngItemsOnBoard = 3;
    game.lngPiecesOnBoard = 1;
    game.intPieceCount = 3;
    game.intNextPiece = 1;
    placeRobot(4, 4);
    // The robot's pick-up steals the two plain items and leaves the piece in slot 2, so one item
    // stays on the board.
    game.pickUpItems(false);
    EXPECT_EQ(game.lngGoodItemsStolen, 2);
    EXPECT_TRUE(game.arrBoardItems[2].blnActive);
    EXPECT_EQ(game.lngItemsOnBoard, 1);

    game.intPlayerX = 4;
    game.intPlayerY = 4;
    // The player's pick-up takes the piece: lngPiecesOnBoard drops to 0 and intNextPiece moves
    // from 1 to 2.
    game.pickUpItems(true);
    EXPECT_FALSE(game.arrBoardItems[2].blnActive);
    EXPECT_EQ(game.lngPiecesOnBoard, 0);
    EXPECT_EQ(game.intNextPiece, 2);
}

// ------------------------------------------------------------ the kind drawn

TEST_F(ItemsTest, KindDrawFollowsItsChances) {
    // 66000 divides evenly by 6, 5 and 11, so the expected counts are whole: 11000, 13200 and 6000
    // per share. The tolerance of 1% of all draws is 660.
    constexpr int draws = 66000;
    auto tally = [&](bool good) {
        std::map<int, int> seen;
        for (int i = 0; i < draws; ++i) ++seen[game.drawItemKind(good)];
        return seen;
    };

    game.lngLevel = 4;
    // On level 4 the good kinds 1 to 6 are equally likely, about 11000 draws each.
    auto good = tally(true);
    for (int kind = 1; kind <= 6; ++kind) EXPECT_NEAR(good[kind], draws / 6.0, draws * 0.01) << kind;

    game.blnArmor = true;
    // With armor, kind 5 never comes, and the other five kinds share the draws, about 13200 each.
    auto armored = tally(true);
    EXPECT_EQ(armored[5], 0);
    for (int kind : {1, 2, 3, 4, 6}) EXPECT_NEAR(armored[kind], draws / 5.0, draws * 0.01) << kind;

    // Nasty kinds weigh 2, 2, 2, 2, 1 and 2 for kinds 1 to 6. The weights sum to 11, so kind 5
    // gets 1/11 and the others 2/11 each.
    auto nasty = tally(false);
    for (int kind : {1, 2, 3, 4, 6}) EXPECT_NEAR(nasty[kind], draws * 2 / 11.0, draws * 0.01) << kind;
    EXPECT_NEAR(nasty[5], draws / 11.0, draws * 0.01);

    game.lngLevel = 1;
    // On level 1 kind 5 never comes and its weight goes to kind 6, which gets 3/11.
    auto levelOne = tally(false);
    EXPECT_EQ(levelOne[5], 0);
    EXPECT_NEAR(levelOne[6], draws * 3 / 11.0, draws * 0.01);
    for (int kind : {1, 2, 3, 4}) EXPECT_NEAR(levelOne[kind], draws * 2 / 11.0, draws * 0.01) << kind;
}

// ------------------------------------------------------------ the nasty-item timer

TEST_F(ItemsTest, NastyItemWaitsByCountAndDifficultyAndHalvedByTheCode) {
    struct WaitCase {
        // low and high bound the wait, in ms, for a difficulty and the number of nasty items
        // already created this level.
        int32_t difficulty, alreadyCreated, low, high;
    };
    // The range shortens as more nasty items are created. With 6 or 40 already made, difficulty 3
    // gives 4000 to 9000 ms, so the range stops shrinking. Normal reaches that same floor at 7
    // items.
    const WaitCase cases[] = {
        {1, 0, 45000, 60000}, {2, 0, 35000, 50000}, {3, 0, 35000, 50000}, {1, 4, 25000, 35000},
        {2, 5, 10000, 20000}, {3, 3, 15000, 25000}, {1, 9, 6000, 14000},  {3, 6, 4000, 9000},
        {3, 40, 4000, 9000},  {2, 7, 4000, 9000},   {1, 8, 8000, 18000},
    };
    for (bool halved : {false, true}) {
        game.arrCheats[frmMain::cheatNastyItems].blnActive = halved;
        for (const WaitCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", created "
                                            << c.alreadyCreated << (halved ? ", halved" : ""));
            game.lngDifficulty = c.difficulty;
            game.lngBadItemsThisLevel = c.alreadyCreated;
            int32_t lowest = INT32_MAX, highest = 0;
            // 20000 draws per case are enough to come close to both ends of each range.
            for (int i = 0; i < 20000; ++i) {
                int32_t wait = game.badItemWait();
                lowest = std::min(lowest, wait);
                highest = std::max(highest, wait);
            }
            // Every wait lies in the range, and the draws reach close to both ends.
            const int divisor = halved ? 2 : 1;
            // near is 2% of the range's width. For 4000 to 9000 it is 100, so the lowest draw must
            // be at most 4100 and the highest at least 8900.
            const int32_t low = c.low / divisor, high = c.high / divisor, near = (high - low) / 50;
            EXPECT_GE(lowest, low);
            EXPECT_LE(highest, high);
            EXPECT_LE(lowest, low + near);
            EXPECT_GE(highest, high - near);
        }
    }
    game.lngDifficulty = 4;
    // Difficulty 4 gives a wait of 0.
    EXPECT_EQ(game.badItemWait(), 0);
}

TEST_F(ItemsTest, HalvedWaitsRoundHalfToEven) {
    game.arrCheats[frmMain::cheatNastyItems].blnActive = true;
    game.lngDifficulty = 3;
    game.lngBadItemsThisLevel = 9;   // 4000..9000 drawn, then halved
    // An odd draw ends in .5 and goes to the even neighbour, so even halves come from
    // three draws each and odd halves from one: three quarters of the waits are even.
    constexpr int draws = 200000;
    int even = 0;
    // Counts the even waits among the draws.
    for (int i = 0; i < draws; ++i) even += game.badItemWait() % 2 == 0;
    EXPECT_NEAR(even, draws * 0.75, draws * 0.01);
}

TEST_F(ItemsTest, NastyTimerCreatesAnItemWhenDueAndReschedules) {
    game.lngDifficulty = 3;
    game.lngBadItemsThisLevel = 6;
    // The item is due 10 ms from now. The first call comes early and creates nothing; after 10 ms
    // the second call creates one nasty item.
    game.sngNextBadItemTime = static_cast<double>(fake.nowMs()) + 10;
    game.badItemTimer();
    EXPECT_EQ(activeItems(), 0);
    fake.advance(10);
    game.badItemTimer();
    EXPECT_EQ(activeItems(), 1);
    EXPECT_FALSE(game.arrBoardItems[1].blnGood);
    EXPECT_EQ(game.lngBadItemsThisLevel, 7);
    // The new due time lies 4000 to 9000 ms ahead, difficulty 3's range at this count.
    const double wait = game.sngNextBadItemTime - static_cast<double>(fake.nowMs());
    EXPECT_GE(wait, 4000);
    EXPECT_LE(wait, 9000);
}

// ------------------------------------------------------------ effects

TEST_F(ItemsTest, GoodItemsTakenByThePlayerActAndAreLogged) {
    struct GoodCase {
        int16_t kind;
        // The name of the sound that announces the effect.
        const char* announcement;
        const char* sentence;   // a regular expression
    };
    const GoodCase cases[] = {
        {1, "userSpeedup", "You collected a good item and obtained a speedup"},
        {2, "userHealth", "You collected a good item and obtained a health increase of 30"},
        {3, "userPoints", "You collected a good item and obtained a bonus of (5|6|7|8|9|10)000 points"},
        {4, "userInvisible", "You collected a good item and obtained an invisibility mechanism"},
        {5, "userSafe", "You collected a good item and obtained armor"},
        {6, "userSpawn", "You collected a good item and obtained a coin spawn"},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.announcement);
        // Clears level 1's entry so each case's sentence is matched on its own.
        game.arrLevelLog[1].strText.clear();
        game.lngScore = 0;
        game.lngItemsOnBoard = 1;
        fake.clearLog();
        const int32_t health = game.lngHealth;
        const int16_t coinsNeeded = game.intCoinsNeeded;
        const int coins = activeCoins();

        // Taken by the player, a good item, of this kind.
        game.applyItem(true, true, c.kind, 0);

        EXPECT_EQ(game.lngItemsOnBoard, 0);
        EXPECT_EQ(fake.count("goodGet", "play"), 1u);
        EXPECT_EQ(fake.count(c.announcement, "play"), 1u);
        EXPECT_TRUE(std::regex_match(levelLog(), std::regex(c.sentence))) << levelLog();
        switch (c.kind) {
            // The speedup sets the player's step delay to 100.
            case 1: EXPECT_EQ(game.intPlayerStepDelay, 100); break;
            case 2: EXPECT_EQ(game.lngHealth, health + 30); break;
            case 3:
                // 10000 for taking the item plus a bonus of 5000 to 10000 in whole thousands gives
                // 15000 to 20000.
                EXPECT_GE(game.lngScore, 15000);
                EXPECT_LE(game.lngScore, 20000);
                EXPECT_EQ(game.lngScore % 1000, 0);
                break;
            case 4: EXPECT_TRUE(game.arrGoodEffects[GoodItem::Invisibility].blnActive); break;
            case 5: EXPECT_TRUE(game.blnArmor); break;
            case 6: {
                const int added = activeCoins() - coins;
                // A coin spawn places 3 to 7 coins and raises intCoinsNeeded by the same number.
                EXPECT_GE(added, 3);
                EXPECT_LE(added, 7);
                EXPECT_EQ(game.intCoinsNeeded, coinsNeeded + added);
                break;
            }
        }
        // Every other kind leaves the score at the 10000 for taking the item.
        if (c.kind != 3) EXPECT_EQ(game.lngScore, 10000);
    }
    // Each of the six cases counts toward both the overall total and this level's total.
    EXPECT_EQ(game.lngGoodItemsCollected, 6);
    EXPECT_EQ(game.lngGoodItemsThisLevel, 6);
}

TEST_F(ItemsTest, NastyItemsTakenByTheRobotActAndAreLogged) {
    struct NastyCase {
        int16_t kind;
        const char* announcement;
        const char* sentence;
    };
    const NastyCase cases[] = {
        {1, "enemySpeedup", "The robot picked up a nasty item and it obtained a speedup"},
        {2, "hazard", "The robot picked up a nasty item and it created a hazard zone"},
        {3, "stealTime", "The robot picked up a nasty item and it stole your time"},
        {4, "bombs", "The robot picked up a nasty item and it scattered an array of ticking bombs"},
        {6, "enemyLaugh", "The robot picked up a nasty item and it did absolutely nothing"},
    };
    game.lngLevel = 4;
    // A level start of 50000 makes the time theft's change visible.
    game.sngLevelStart = 50000;
    for (const NastyCase& c : cases) {
        SCOPED_TRACE(c.announcement);
        game.arrLevelLog[1].strText.clear();
        fake.clearLog();
        game.lngItemsOnBoard = 1;
        // Resets the robot's step delay so the speedup can be seen lowering it.
        game.arrMovers[1].intStepDelay = 500;
        // A far-off due time makes the time theft's reset to 0 visible.
        game.sngNextBadItemTime = 99999999;

        game.applyItem(false, false, c.kind, 0);

        EXPECT_EQ(fake.count("badGet", "play"), 1u);
        EXPECT_EQ(fake.count(c.announcement, "play"), 1u);
        EXPECT_EQ(levelLog(), c.sentence);
        switch (c.kind) {
            case 1:
                EXPECT_TRUE(game.arrBadEffects[BadItem::RobotSpeedup].blnActive);
                EXPECT_LT(game.arrMovers[1].intStepDelay, 500);
                break;
            case 2: EXPECT_TRUE(game.arrBadEffects[BadItem::Hazard].blnActive); break;
            case 3:
                // The time theft moves sngLevelStart from 50000 to 20000 and sets the nasty
                // timer's due time to 0.
                EXPECT_EQ(game.sngLevelStart, 20000);
                EXPECT_EQ(game.sngNextBadItemTime, 0);
                break;
            case 4:   // Easy: 15 to 20 bombs
                EXPECT_GE(game.lngBombsOnBoard, 15);
                EXPECT_LE(game.lngBombsOnBoard, 20);
                break;
        }
    }
    // Kind 5, the level drop, is left out of these cases, so five effects are triggered.
    EXPECT_EQ(game.lngBadItemsTriggered, 5);
    // None of these nasty effects changes the score.
    EXPECT_EQ(game.lngScore, 0);
}

TEST_F(ItemsTest, GoodItemTakenByTheRobotIsOnlyStolen) {
    game.lngItemsOnBoard = 1;
    game.applyItem(false, true, 2, 0);
    EXPECT_EQ(game.lngGoodItemsStolen, 1);
    // A stolen good item gives no effect: health stays at 100, userHealth is not played and
    // nothing is logged.
    EXPECT_EQ(game.lngHealth, 100);
    EXPECT_EQ(fake.count("badGet", "play"), 1u);
    EXPECT_EQ(fake.count("userHealth", "play"), 0u);
    EXPECT_EQ(levelLog(), "");
}

TEST_F(ItemsTest, RobotDropsThePlayerFromLevelTwoWithItsCoinsGone) {
    game.lngLevel = 2;
    game.placeCoins(20);
    game.intCoinsCollected = 7;
    game.lngItemsOnBoard = 1;
    // Both the current-level index and entry 2 are set to level 2, so the sentence is written to
    // entry 2.
    game.arrLevelLog[0].lngLevel = 2;
    game.arrLevelLog[2].lngLevel = 2;

    // Taken by the robot, nasty, kind 5: the level drop.
    game.applyItem(false, false, 5, 0);

    EXPECT_EQ(game.lngLevel, 1);
    EXPECT_EQ(game.intLevelsDropped, 1);
    EXPECT_EQ(game.intCoinsCollected, 0);
    // The 20 coins of the old level are gone, and 20 new ones are placed for level 1.
    EXPECT_EQ(activeCoins(), 20);   // only the new level's coins
    EXPECT_EQ(fake.count("dropLevel", "play"), 1u);
    EXPECT_EQ(fake.count("stealLevel", "play"), 1u);
    EXPECT_EQ(game.arrLevelLog[2].strText, "The robot picked up a nasty item and it dropped you down a level");
}

TEST_F(ItemsTest, OnLevelOneTheDropOnlyCounts) {
    game.lngItemsOnBoard = 1;
    // On level 1 the drop still counts, but the level stays at 1 and dropLevel is not played.
    game.dropLevel();
    EXPECT_EQ(game.lngLevel, 1);
    EXPECT_EQ(game.intLevelsDropped, 1);
    EXPECT_EQ(fake.count("dropLevel", "play"), 0u);
}

}  // namespace
