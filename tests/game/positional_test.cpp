// Positional sound: coins on the field, the coin sonar, the pitch cue and the speaker setting.
#include "support/fake_folder.h"
#include "support/game_on_fake.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// A fixed seed of 5 makes random placement repeat from run to run.
struct PositionalTest : testing::Test, cbtest::GameOnFake {
    PositionalTest() : GameOnFake({.profile = false, .seed = 5}) {}

    // The coin template and its duplicates for the table, as start-up makes them.
    void makeCoinPool(int64_t coinMs = 150) {
        // Each coin slot gets its own duplicate of one loaded template, so it can carry its own
        // pitch, position and play state; the recording length sets how long a ping sounds.
        plat::fake::writeFakeRecording(fake.programFolder(), "coin", coinMs);
        game.loadSound("coin", game.objCoinSound, true);
        for (int i = 1; i <= 50; ++i) game.arrCoins[i].objBuffer = fake.sound()->duplicate(*game.objCoinSound);
    }

    void putCoin(int16_t i, int16_t x, int16_t y) {
        CoinSlot& coin = game.arrCoins[i];
        coin.intX = x;
        coin.intY = y;
        coin.blnActive = true;
        // Pitch is 44100 plus 100 per slot index, so slot 6 plays at 44700, the value the pitch
        // test expects on the player's row.
        coin.lngFrequency = 44100 + 100 * i;
        coin.objBuffer->setFrequency(static_cast<uint32_t>(coin.lngFrequency));
    }

    // Maps a logged buffer id back to its slot; slots are 1-based, so 0 means no coin owns the
    // buffer.
    int16_t coinOfBuffer(int bufferId) {
        for (int16_t i = 1; i <= 50; ++i) {
            auto* buffer = dynamic_cast<plat::fake::FakeSoundBuffer*>(game.arrCoins[i].objBuffer.get());
            if (buffer && buffer->id() == bufferId) return i;
        }
        return 0;
    }

    // Runs the sonar once per pass for ms of virtual time; the pings heard, (coin, time).
    std::vector<std::pair<int16_t, int64_t>> runSonar(int64_t ms) {
        fake.clearLog();
        const int64_t until = fake.nowMs() + ms;
        // The loop relies on runCoinSonar or doEvents moving the fake clock forward; clearing the
        // log first means only pings from this window are returned, in log order.
        while (fake.nowMs() < until) {
            game.runCoinSonar();
            fake.doEvents();
        }
        std::vector<std::pair<int16_t, int64_t>> pings;
        for (const auto& e : fake.events("coin", "play")) pings.emplace_back(coinOfBuffer(e.bufferId), e.timeMs);
        return pings;
    }
};

// On a 20 by 20 field, coordinates run from -9 to 10 on each axis; 35 coins take 35 distinct cells
// in slots 1 to 35 with pitches by slot, and slot 36 stays free.
TEST_F(PositionalTest, PlacedCoinsStandOnDistinctCellsWithPitchesOfTheirOwn) {
    makeCoinPool();
    game.intFieldWidth = 20;
    game.intFieldHeight = 20;
    EXPECT_EQ(game.placeCoins(35), 35);
    std::set<std::pair<int, int>> cells;
    for (int i = 1; i <= 35; ++i) {
        const CoinSlot& coin = game.arrCoins[i];
        ASSERT_TRUE(coin.blnActive);
        EXPECT_GE(coin.intX, -9);
        EXPECT_LE(coin.intX, 10);
        EXPECT_GE(coin.intY, -9);
        EXPECT_LE(coin.intY, 10);
        cells.insert({coin.intX, coin.intY});
        EXPECT_EQ(coin.lngFrequency, 44100 + 100 * i);
        EXPECT_EQ(coin.objBuffer->frequency(), static_cast<uint32_t>(44100 + 100 * i));
    }
    EXPECT_EQ(cells.size(), 35u);
    EXPECT_FALSE(game.arrCoins[36].blnActive);
}

TEST_F(PositionalTest, ACoinBeyondTheFiftiethIsRefused) {
    makeCoinPool();
    // The table holds 50 coins, so after 45 a request for 10 places only 5. With none free,
    // firstFreeCoin answers 0, and freeing slot 17 makes it the first free one.
    EXPECT_EQ(game.placeCoins(45), 45);
    EXPECT_EQ(game.placeCoins(10), 5);
    EXPECT_EQ(game.firstFreeCoin(), 0);
    game.arrCoins[17].blnActive = false;
    EXPECT_EQ(game.firstFreeCoin(), 17);
}

TEST_F(PositionalTest, TheSonarNamesOnlyCoinsWithinTenCellsAlongEachAxis) {
    makeCoinPool();
    struct Case {
        int16_t playerX, playerY, coinX, coinY;
        bool named;
    };
    // Range is checked per axis, up to 10 inclusive: 15 or 11 cells along one axis is out, while
    // 10 along both at once is still in, so it is not a straight-line limit.
    const Case cases[] = {
        {-10, 0, 5, 0, false},    // 15 to the right
        {10, 0, -5, 0, false},    // 15 to the left
        {0, -10, 0, 1, false},    // 11 rows down
        {0, 10, 0, -1, false},    // 11 rows up
        {-10, -10, 0, 0, true},   // 10 along each axis
        {0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        game.intPlayerX = c.playerX;
        game.intPlayerY = c.playerY;
        putCoin(1, c.coinX, c.coinY);
        // A sweep of five is wide enough that only range decides whether the one coin is named,
        // and isCoinOutOfRange must agree with the sweep.
        game.intSweepSize = 5;
        game.buildCoinSweep();
        EXPECT_EQ(game.intSweepCount, c.named ? 1 : 0) << c.coinX << "," << c.coinY;
        EXPECT_EQ(game.isCoinOutOfRange(1), !c.named);
    }
}

// Straight-line distances are 5, 4, 4 and 2. The sweep of three takes coin 9, then coin 2 ahead of
// coin 4 at the same 4 because of its lower index, and leaves coin 1 out.
TEST_F(PositionalTest, TheSweepIsNearestFirstAndATieGoesToTheLowerIndex) {
    makeCoinPool();
    game.intPlayerX = 0;
    game.intPlayerY = 0;
    putCoin(1, 3, 4);   // 5
    putCoin(2, 0, -4);  // 4
    putCoin(4, -4, 0);  // 4, the same distance as coin 2
    putCoin(9, 2, 0);   // 2
    game.intSweepSize = 3;
    game.buildCoinSweep();
    ASSERT_EQ(game.intSweepCount, 3);
    EXPECT_EQ(game.arrCoinSweep[1], 9);
    EXPECT_EQ(game.arrCoinSweep[2], 2);
    EXPECT_EQ(game.arrCoinSweep[3], 4);
}

// One sonar timing case: the recording's length and the range allowed for the gap between
// successive pings.
struct SonarCase {
    int64_t coinMs;       // length of the recording at its own rate
    int64_t gapAtLeast;   // between consecutive pings
    int64_t gapAtMost;
};

// While a coin of the sweep still sounds the next ping waits 300 ms; once all are
// silent it follows at once.
TEST_F(PositionalTest, PingsFollowInOrderThreeHundredMillisecondsApartWhileOneSounds) {
    // With 2000 ms recordings each ping comes exactly 301 ms after the last; with 100 ms
    // recordings the gap is 2 to 60 ms.
    const SonarCase cases[] = {
        {2000, 301, 301},  // still sounding after 300 ms
        {100, 2, 60},      // over long before (played at about twice its rate)
    };
    for (const SonarCase& c : cases) {
        makeCoinPool(c.coinMs);
        // Active flags carry over from the previous case, so every slot is cleared and sweeping
        // reset before the new coins go down.
        for (auto& coin : game.arrCoins) coin.blnActive = false;
        game.blnSweeping = false;
        game.intPlayerX = 0;
        game.intPlayerY = 0;
        putCoin(5, 0, 2);     // 2
        putCoin(1, 4, 0);     // 4
        putCoin(3, -3, -3);   // 4.24
        // Coin 8 is in range but fourth by distance, so it must never be pinged.
        putCoin(8, 9, 9);     // beyond the sweep of three
        game.intSweepSize = 3;
        fake.advance(1000);
        const auto pings = runSonar(1000);
        ASSERT_GE(pings.size(), 3u) << c.coinMs;
        EXPECT_EQ(pings[0].first, 5);
        EXPECT_EQ(pings[1].first, 1);
        EXPECT_EQ(pings[2].first, 3);
        for (int k = 1; k <= 2; ++k) {
            const int64_t gap = pings[k].second - pings[k - 1].second;
            EXPECT_GE(gap, c.gapAtLeast) << c.coinMs << " ping " << k;
            EXPECT_LE(gap, c.gapAtMost) << c.coinMs << " ping " << k;
        }
        for (const auto& ping : pings) EXPECT_NE(ping.first, 8);
    }
}

// With only coin 2 in range the sweep has one member. At least nine pings within 20 ms show that a
// lone coin is pinged on every pass, even while its 2000 ms recording still sounds.
TEST_F(PositionalTest, ALoneCoinInRangeIsPingedOnEveryPass) {
    makeCoinPool(2000);
    game.intPlayerX = 5;
    game.intPlayerY = 0;
    putCoin(2, 1, 1);
    putCoin(3, -10, 10);  // 15 cells to the left: out of range
    fake.advance(1000);
    const auto pings = runSonar(20);
    EXPECT_GE(pings.size(), 9u);
    for (const auto& ping : pings) EXPECT_EQ(ping.first, 2);
}

// The second ping comes 100 ms into a 2000 ms recording. The buffer sits at the coin's offset from
// the player at the origin, (3, -2), and keeps playing from where it was instead of rewinding.
TEST_F(PositionalTest, ThePingPlacesTheCoinAndLeavesASoundingCoinRunning) {
    makeCoinPool(2000);
    game.intPlayerX = 0;
    game.intPlayerY = 0;
    putCoin(4, 3, -2);
    game.pingCoin(4);
    fake.advance(100);
    game.placeCoin(4);
    game.pingCoin(4);
    auto* buffer = dynamic_cast<plat::fake::FakeSoundBuffer*>(game.arrCoins[4].objBuffer.get());
    EXPECT_FLOAT_EQ(buffer->x(), 3.0f);
    EXPECT_FLOAT_EQ(buffer->y(), -2.0f);
    EXPECT_EQ(fake.count("coin", "rewind"), 0u);
    EXPECT_GT(buffer->currentPosition(), 0u);
}

// Swapping speakers negates x for coins and listener alike, so a coin at (5, 3) sounds from (-5,
// 3); y is kept and z is 0 in both settings.
TEST_F(PositionalTest, ReversedSpeakersMirrorCoinsAndTheListenerAlike) {
    makeCoinPool();
    putCoin(1, 5, 3);
    game.intPlayerX = 0;
    game.intPlayerY = 0;
    for (bool swapped : {false, true}) {
        game.blnSwapSpeakers = swapped;
        game.placeCoin(1);
        game.placeListener();
        auto* buffer = dynamic_cast<plat::fake::FakeSoundBuffer*>(game.arrCoins[1].objBuffer.get());
        EXPECT_FLOAT_EQ(buffer->x(), swapped ? -5.0f : 5.0f);
        EXPECT_FLOAT_EQ(buffer->y(), 3.0f);
        EXPECT_FLOAT_EQ(buffer->z(), 0.0f);
    }
    // The player is mirrored too, so distances stay as they were.
    game.intPlayerX = -4;
    game.intPlayerY = 7;
    game.placeListener();
    const auto [x, y, z] = fake.listenerPosition();
    EXPECT_FLOAT_EQ(x, 4.0f);
    EXPECT_FLOAT_EQ(y, 7.0f);
    EXPECT_FLOAT_EQ(z, 0.0f);
}

// Larger y is lower on the field. With both things on row 3, a player on row 3 hears their own
// pitches with no restart; on row 2 they sound lowered and each restarts once; back on row 5 the
// coin returns to 44700 and restarts again.
TEST_F(PositionalTest, ThingsBelowThePlayersRowSoundLowerAndRestart) {
    makeCoinPool(2000);
    putCoin(6, 0, 3);
    game.loadSound("goodItem", game.objGoodItemSound, true);
    BoardItem& item = game.arrBoardItems[2];
    item.blnActive = true;
    item.intX = 1;
    item.intY = 3;
    item.lngBaseFrequency = 22050;
    item.objSound = fake.sound()->duplicate(*game.objGoodItemSound);
    item.objSound->setFrequency(22050);

    game.intPlayerY = 3;  // on the player's row: own pitch
    game.updateCoinPitches();
    game.updateItemPitches();
    EXPECT_EQ(game.arrCoins[6].objBuffer->frequency(), 44700u);
    EXPECT_EQ(item.objSound->frequency(), 22050u);
    EXPECT_EQ(fake.count("coin", "rewind") + fake.count("goodItem", "rewind"), 0u) << "no change, no restart";

    game.intPlayerY = 2;  // the player steps up: both now lie below
    game.updateCoinPitches();
    game.updateItemPitches();
    EXPECT_EQ(game.arrCoins[6].objBuffer->frequency(), 30700u);
    EXPECT_EQ(item.objSound->frequency(), 15050u);
    EXPECT_EQ(fake.count("coin", "rewind"), 1u);
    EXPECT_EQ(fake.count("goodItem", "rewind"), 1u);

    game.intPlayerY = 5;  // above the player again
    game.updateCoinPitches();
    EXPECT_EQ(game.arrCoins[6].objBuffer->frequency(), 44700u);
    EXPECT_EQ(fake.count("coin", "rewind"), 2u);
}

// Coin 1 was pinged and has played for 200 ms. Switching to all coins rewinds and loops both
// active coins, inactive coin 3 stays silent, and switching back to nearest coins leaves no coin
// playing.
TEST_F(PositionalTest, SwitchingToAllCoinsRestartsEveryActiveLoopFromItsBeginning) {
    makeCoinPool(2000);
    putCoin(1, 1, 1);
    putCoin(2, 2, 2);
    game.blnNearestCoins = true;
    game.pingCoin(1);
    fake.advance(200);
    fake.clearLog();

    game.toggleCoinMode();
    EXPECT_FALSE(game.blnNearestCoins);
    EXPECT_EQ(fake.count("coin", "rewind"), 2u);
    EXPECT_EQ(fake.count("coin", "loop"), 2u);
    EXPECT_TRUE(game.arrCoins[1].objBuffer->isPlaying());
    EXPECT_TRUE(game.arrCoins[2].objBuffer->isPlaying());
    EXPECT_FALSE(game.arrCoins[3].objBuffer->isPlaying()) << "an inactive coin stays silent";

    game.toggleCoinMode();
    EXPECT_TRUE(game.blnNearestCoins);
    EXPECT_FALSE(fake.playingNow("coin"));
}

// Two active coins give exactly two position events, so inactive slots are skipped.
TEST_F(PositionalTest, AllCoinsModePlacesEveryActiveCoinEachPass) {
    makeCoinPool();
    putCoin(1, -3, 4);
    putCoin(2, 6, -1);
    fake.clearLog();
    game.placeAllCoins();
    EXPECT_EQ(fake.count("coin", "position"), 2u);
}

}  // namespace
