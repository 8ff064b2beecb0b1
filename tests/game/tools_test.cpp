// The experiment and the tools: which levels have one, how many pieces, taking them up or
// down, mistakes, the rewards, and the neutralizer, wall fusion, collector and inventory.
#include "support/game_fixture.h"

#include <functional>
#include <regex>
#include <vector>

namespace {

struct ToolsTest : cbtest::GameFixture {
    // Difficulty 1 means three pieces. Seed 5 makes the squares drawn repeatable, and clearing the
    // log makes every count start at zero.
    ToolsTest() {
        startGameDirect(1);
        freezeMovers();
        game.seedRandom(5);
        placePlayer(-10, -10);   // x = -10 is never drawn, so nothing lands here by chance
        // Mover 1 also stands in the column that is never drawn, so nothing laid later lands on
        // it.
        game.arrMovers[1].intX = -10;
        game.arrMovers[1].intY = 0;
        fake.clearLog();
    }

    int16_t slotOfPiece(int16_t number) {
        // Scans slots 1 to 40 for an active kind-10 item with that piece number. The scan begins
        // at 1, so 0 can mean none.
        for (int16_t slot = 1; slot <= 40; ++slot) {
            const BoardItem& item = game.arrBoardItems[slot];
            if (item.blnActive && item.intKind == 10 && item.intPieceNumber == number) return slot;
        }
        return 0;
    }

    // The player walks onto piece n (which must lie on the field).
    void takePiece(int16_t number) {
        const int16_t slot = slotOfPiece(number);
        ASSERT_NE(slot, 0) << "piece " << number;
        placePlayer(game.arrBoardItems[slot].intX, game.arrBoardItems[slot].intY);
        // Placing the player on the piece's square, then calling pickUpItems(true), takes whatever
        // lies there.
        game.pickUpItems(true);
    }

    std::vector<std::string> queuedSpeech() {
        // Queued speech starts at index 1 and holds intSpeechCount entries.
        return {game.arrSpeechQueue.begin() + 1, game.arrSpeechQueue.begin() + 1 + game.intSpeechCount};
    }

    // The text of the entry that entry 0's lngLevel points to.
    const std::string& levelLog() { return game.arrLevelLog[game.arrLevelLog[0].lngLevel].strText; }
};

// ------------------------------------------------------------ the experiment

TEST_F(ToolsTest, ExperimentLevelsAndPieceCountsByDifficulty) {
    struct Case {
        int32_t difficulty, level;
        bool experiment;
        int16_t pieces;
    };
    // From these cases, difficulty 1 arms on levels 4 and 6, difficulty 2 on 3 and 6, and
    // difficulty 3 on 3. Each experiment has difficulty + 2 pieces.
    const Case cases[] = {
        {1, 4, true, 3},  {2, 6, true, 4},  {3, 3, true, 5},  {1, 1, false, 0}, {1, 2, false, 0},
        {1, 5, false, 0}, {2, 4, false, 0}, {2, 3, true, 4},  {1, 6, true, 3},  {3, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << ", level " << c.level);
        // Clearing the field first keeps a previous case's leftover piece from blocking the
        // arming.
        game.clearField();
        game.lngDifficulty = c.difficulty;
        game.lngLevel = c.level;
        game.startLevel();
        ASSERT_EQ(game.blnExperimentArmed, c.experiment);
        if (!c.experiment) continue;
        // The delay is drawn between 40000 and 120000 inclusive.
        EXPECT_GE(game.lngExperimentDelay, 40000);
        EXPECT_LE(game.lngExperimentDelay, 120000);

        game.placeExperimentPieces();
        EXPECT_FALSE(game.blnExperimentArmed);
        EXPECT_EQ(game.intPieceCount, c.pieces);
        EXPECT_EQ(game.lngPiecesOnBoard, c.pieces);
        for (int16_t n = 1; n <= c.pieces; ++n) {
            const int16_t slot = slotOfPiece(n);
            ASSERT_NE(slot, 0);
            // Each piece loops its own sound, "piece1" to "pieceN", at a base frequency of 44100.
            EXPECT_EQ(game.arrBoardItems[slot].lngBaseFrequency, 44100);
            EXPECT_EQ(game.arrBoardItems[slot].objSound->name(), "piece" + std::to_string(n));
            EXPECT_TRUE(game.arrBoardItems[slot].objSound->isPlaying());
        }
        // A piece left on the field keeps the next level from arming a new experiment.
        game.startLevel();
        EXPECT_FALSE(game.blnExperimentArmed);
    }
}

TEST_F(ToolsTest, ExperimentWaitsForRoomOnTheBoard) {
    // With 35 items already on the board, no piece is laid and the flag stays set.
    for (int i = 0; i < 35; ++i) game.createItem(true);
    game.blnExperimentArmed = true;
    game.placeExperimentPieces();
    EXPECT_TRUE(game.blnExperimentArmed);
    EXPECT_EQ(game.lngPiecesOnBoard, 0);
}

// A sound of the field the device cannot copy ends the program as a refused recording does,
// rather than laying something that cannot be heard.
TEST_F(ToolsTest, AnItemOrPieceWhoseSoundCannotBeCopiedEndsTheProgramWithAMessage) {
    struct Case {
        const char* sound;
        std::function<void()> lay;
    };
    const Case cases[] = {
        {"goodItem", [&] { game.createItem(true); }},
        {"piece1", [&] { game.placeExperimentPieces(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        // Only duplication of the named sound fails; the lambda then lays the thing that needs it.
        fake.failDuplicatesOf(c.sound);
        const size_t shown = fake.messages().size();
        // runGuarded reports how the call ended, so a program exit is caught and the single
        // message it shows can be checked.
        EXPECT_EQ(runGuarded(c.lay), cbtest::Ended::ProgramExit);
        ASSERT_EQ(fake.messages().size(), shown + 1);
        EXPECT_EQ(fake.messages().back().text, "error");
    }
}

TEST_F(ToolsTest, TakingPiecesInOrderOrOutOfOrder) {
    struct Case {
        const char* what;
        std::vector<int16_t> order;
        bool completes, ascending;
        int32_t points;   // 10000 for every piece taken, 50000 for a completed experiment
    };
    // The points come to 3 × 10000 + 50000 = 80000. A mistake at the nth piece still scores the n
    // pieces taken, giving 10000 or 20000.
    const Case cases[] = {
        {"1, 2, 3 completes upward", {1, 2, 3}, true, true, 80000},
        {"3, 2, 1 completes downward", {3, 2, 1}, true, false, 80000},
        {"piece 2 first is a mistake", {2}, false, false, 10000},
        {"1 then 3 is a mistake at the second piece", {1, 3}, false, false, 20000},
        {"3 then 1 is a mistake at the second piece", {3, 1}, false, false, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.clearField();
        // Log, tools, score and event log are reset so that each case is judged alone.
        game.arrLevelLog[1].strText.clear();
        game.arrTools = {};
        game.lngScore = 0;
        fake.clearLog();
        game.placeExperimentPieces();
        ASSERT_EQ(game.lngPiecesOnBoard, 3);

        // After a mistake takes the experiment away, every piece is off the board, as the next
        // check shows.
        for (int16_t n : c.order) takePiece(n);

        EXPECT_EQ(game.lngPiecesOnBoard, 0);
        EXPECT_EQ(game.lngItemsOnBoard, 0);
        EXPECT_EQ(fake.count("experimentPiece", "play"), c.order.size());
        EXPECT_EQ(game.lngScore, c.points);
        EXPECT_EQ(game.lngGoodItemsCollected, 0);   // pieces are not good items
        if (!c.completes) {
            EXPECT_EQ(fake.count("experimentMistake", "play"), 1u);
            EXPECT_EQ(game.arrTools, (std::array<int32_t, 5>{}));
            EXPECT_EQ(levelLog(), "");
            continue;
        }
        EXPECT_EQ(fake.count("experimentMistake", "play"), 0u);
        const std::string sentence = "You successfully put a part of your experiment back together and received ";
        if (c.ascending) {
            const auto& t = game.arrTools;
            // An upward completion gives exactly one reward: one neutralizer, one wall fusion, or
            // three collectors.
            const bool oneReward = (t[1] == 1 && t[2] == 0 && t[3] == 0) || (t[1] == 0 && t[2] == 1 && t[3] == 0) ||
                                   (t[1] == 0 && t[2] == 0 && t[3] == 3);
            EXPECT_TRUE(oneReward);
            EXPECT_EQ(t[4], 0);
            EXPECT_TRUE(std::regex_match(
                levelLog(), std::regex(sentence + "(an item neutralizer|a wall fusion|an experiment collector)")))
                << levelLog();
        } else {
            // A downward completion gives 10 oil slicks, announced by sayOilSlick.
            EXPECT_EQ(game.arrTools[4], 10);
            EXPECT_EQ(fake.count("sayOilSlick", "play"), 1u);
            EXPECT_EQ(levelLog(), sentence + "oil slicks ");
        }
    }
}

TEST_F(ToolsTest, AscendingRewardsCoverAllThreeTools) {
    std::array<int32_t, 5> total{};
    for (int i = 0; i < 60; ++i) {
        game.arrTools = {};
        game.completeExperiment(true);
        // Adding `> 0` counts one per run in which that tool was given, not how many. Over 60 runs
        // each of the three is expected at least once, and exactly one per run.
        for (int t = 1; t <= 4; ++t) total[t] += game.arrTools[t] > 0;
    }
    EXPECT_GT(total[1], 0);
    EXPECT_GT(total[2], 0);
    EXPECT_GT(total[3], 0);
    EXPECT_EQ(total[1] + total[2] + total[3], 60);
    EXPECT_EQ(total[4], 0);
}

TEST_F(ToolsTest, APieceLaidUnderThePlayerIsTakenAtOnce) {
    // Predict where pieces 1 and 2 will land, then stand where piece 2 will.
    const std::mt19937 saved = game.rng;
    std::pair<int16_t, int16_t> first{game.randomFieldX(), game.randomFieldY()}, second;
    do second = {game.randomFieldX(), game.randomFieldY()};
    while (second == first);
    game.rng = saved;

    placePlayer(second.first, second.second);
    game.placeExperimentPieces();
    // Piece 2 first is a mistake: the experiment is lost at once, and no more pieces are laid.
    EXPECT_EQ(fake.count("experimentMistake", "play"), 1u);
    EXPECT_EQ(game.lngPiecesOnBoard, 0);
    // Piece 3's sound never started looping, so it was never laid.
    EXPECT_EQ(fake.count("piece3", "loop"), 0u);

    // Piece 1 laid under the player starts an upward experiment.
    game.clearField();
    game.rng = saved;
    placePlayer(first.first, first.second);
    game.placeExperimentPieces();
    // Piece 1 was taken on landing, so 2 pieces remain and piece 2 is next, going upward.
    EXPECT_EQ(game.lngPiecesOnBoard, 2);
    EXPECT_TRUE(game.blnAscending);
    EXPECT_EQ(game.intNextPiece, 2);
}

// ------------------------------------------------------------ the tools

TEST_F(ToolsTest, CollectorGathersThePiecesLeftOrIsLost) {
    game.arrTools[3] = 2;
    game.placeExperimentPieces();
    takePiece(1);
    game.lngScore = 0;
    // The collector finishes the experiment. The score goes from 0 to 50000, with no 10000 per
    // remaining piece. Collectors drop from 2 to 1, or to 4 if the reward was three more.
    game.useCollector();
    EXPECT_EQ(game.arrTools[3] == 1 || game.arrTools[3] == 4, true);   // three more if that was the reward
    EXPECT_EQ(game.lngPiecesOnBoard, 0);
    EXPECT_EQ(game.lngScore, 50000);
    EXPECT_EQ(fake.count("collect", "play"), 1u);
    EXPECT_EQ(fake.count("experimentMistake", "play"), 1u);

    const int32_t left = game.arrTools[3];
    game.lngScore = 0;
    // With no pieces left, the collector is still spent but scores nothing.
    game.useCollector();
    EXPECT_EQ(game.arrTools[3], left - 1);
    EXPECT_EQ(game.lngScore, 0);

    game.arrTools[3] = 0;
    // With none carried, only noItems plays and the count stays at 0.
    game.useCollector();
    EXPECT_EQ(fake.count("noItems", "play"), 1u);
    EXPECT_EQ(game.arrTools[3], 0);
}

TEST_F(ToolsTest, NeutralizerRemovesNastyThingsAndLeavesGoodOnes) {
    // The even indices are good, so there are three good items and three nasty ones.
    for (int i = 0; i < 6; ++i) game.createItem(i % 2 == 0);
    game.placeExperimentPieces();
    game.scatterBombs(10, false);
    game.createHazard();
    game.startRobotSpeedup();
    game.arrTools[1] = 1;
    fake.clearLog();

    game.useNeutralizer();
    EXPECT_EQ(game.arrTools[1], 0);
    EXPECT_EQ(fake.count("neutralize", "play"), 1u);
    int good = 0, nasty = 0;
    for (int slot = 1; slot <= 40; ++slot) {
        const BoardItem& item = game.arrBoardItems[slot];
        if (!item.blnActive) continue;
        (item.blnGood ? good : nasty) += 1;
    }
    EXPECT_EQ(nasty, 0);
    EXPECT_EQ(good, 3 + 3);   // three good items and three pieces
    EXPECT_EQ(game.lngItemsOnBoard, 6);
    EXPECT_EQ(game.lngBombsOnBoard, 0);
    // All 50 bomb slots must be inactive, not just the counter at 0.
    for (int slot = 1; slot <= 50; ++slot) EXPECT_FALSE(game.arrBombs[slot].blnActive);

    // The robot's speed-up and the hazard zone end on the next nasty tick, warning first.
    game.tickBadEffects();
    EXPECT_FALSE(game.arrBadEffects[BadItem::RobotSpeedup].blnActive);
    EXPECT_FALSE(game.arrBadEffects[BadItem::Hazard].blnActive);
    EXPECT_GE(fake.count("badWarn", "play"), 1u);
    EXPECT_GE(fake.count("badGone", "play"), 1u);

    // The one neutralizer is spent, so a second use finds none.
    game.useNeutralizer();
    EXPECT_EQ(fake.count("noItems", "play"), 1u);
}

TEST_F(ToolsTest, WallFusionRunsAndAnotherDoseExtendsIt) {
    game.arrTools[2] = 2;
    const int64_t now = fake.nowMs();
    game.useWallFusion();
    EXPECT_TRUE(game.blnWallFusion);
    // Each dose adds 20000. The second dose, taken 5000 later, extends the expiry to now + 40000
    // instead of restarting it at now + 25000.
    EXPECT_EQ(game.sngFusionExpiry, now + 20000);
    EXPECT_TRUE(game.objFusionLoop->isPlaying());
    fake.advance(5000);
    game.useWallFusion();
    EXPECT_EQ(game.sngFusionExpiry, now + 40000);
    EXPECT_EQ(game.arrTools[2], 0);
    game.useWallFusion();
    EXPECT_EQ(fake.count("noItems", "play"), 1u);
}

TEST_F(ToolsTest, InventoryNamesEveryToolCarried) {
    // Index 0 is unused; 1 to 4 hold neutralizers, fusions, collectors and slicks.
    game.arrTools = {0, 2, 0, 3, 10};
    game.queueSpeech("sayLevel");
    game.reportInventory(true);
    // Each carried tool is spoken as its count and then its name, and the fusion count of 0 is
    // skipped. The earlier "sayLevel" is gone, so the report replaces the queue.
    EXPECT_EQ(queuedSpeech(),
              (std::vector<std::string>{"2", "sayNeutralize", "3", "sayCollect", "10", "sayOilSlick"}));

    game.arrTools = {};
    game.reportInventory(true);
    // An empty inventory queues nothing and plays noItems instead.
    EXPECT_TRUE(queuedSpeech().empty());
    EXPECT_EQ(fake.count("noItems", "play"), 1u);

    // Outside play the key does nothing.
    game.strMode = Mode::Menu;
    game.reportInventory(true);
    EXPECT_EQ(fake.count("noItems", "play"), 1u);
}

TEST_F(ToolsTest, ToolsWorkFromTheirKeys) {
    // Two of each tool, so every key use leaves a visible change.
    game.arrTools = {0, 2, 2, 2, 2};
    game.strDirection = "right";
    const int64_t t = fake.nowMs();
    // Holding E for 1000 ms uses the tool once, and the later tap is a second use: neutralizers go
    // from 2 to 0 and neutralize plays twice.
    fake.keyDown(t + 100, "E");   // held for a second: one use
    fake.keyUp(t + 1100, "E");
    fake.tapKey(t + 1200, "E");
    fake.tapKey(t + 1400, "W");
    fake.tapKey(t + 1600, "C");
    fake.tapKey(t + 1800, "S");
    fake.tapKey(t + 2000, "I");
    // Running the game loop until 4500 ms gives each key, and the inventory's speech, time to be
    // handled.
    playUntil(t + 4500);
    EXPECT_EQ(game.arrTools[1], 0);
    EXPECT_EQ(game.arrTools[2], 1);
    EXPECT_TRUE(game.blnWallFusion);
    EXPECT_EQ(game.arrTools[3], 1);
    EXPECT_EQ(game.arrTools[4], 1);
    // S drops one slick, so slicks go from 2 to 1 and one slick is counted as down.
    EXPECT_EQ(game.lngOilSlicksDown, 1);
    EXPECT_EQ(fake.count("neutralize", "play"), 2u);
    EXPECT_EQ(fake.count("collect", "play"), 1u);
    // The inventory: one wall fusion, one collector, one slick, and no neutralizer left.
    EXPECT_EQ(fake.count("sayFusion", "play"), 1u);
    EXPECT_EQ(fake.count("sayCollect", "play"), 1u);
    EXPECT_EQ(fake.count("sayOilSlick", "play"), 1u);
    EXPECT_EQ(fake.count("sayNeutralize", "play"), 0u);
}

}  // namespace
