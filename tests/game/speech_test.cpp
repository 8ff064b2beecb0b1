// The speech queue, spoken numbers and the standard announcements.
#include "support/game_on_fake.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Names = std::vector<std::string>;

struct SpeechTest : testing::Test, cbtest::GameOnFake {
    SpeechTest() : GameOnFake({.profile = false, .seed = std::nullopt}) {}

    Names queued() const {
        return Names(game.arrSpeechQueue.begin() + 1, game.arrSpeechQueue.begin() + 1 + game.intSpeechCount);
    }

    Names spoken(int32_t number, bool digitByDigit = false) {
        game.stopSpeech();
        game.lngNumberToSay = number;
        game.sayNumber(digitByDigit);
        return queued();
    }
};

// What the words are is numbers_test's; here the game queues them after what is waiting.
TEST_F(SpeechTest, SayNumberQueuesTheWordsOfTheNumberToSay) {
    game.queueSpeech("sayLevel");
    game.lngNumberToSay = 25500;
    game.sayNumber(false);
    game.lngNumberToSay = 405;
    game.sayNumber(true);
    game.lngNumberToSay = 100000000;
    game.sayNumber(false);
    EXPECT_EQ(queued(), (Names{"sayLevel", "20", "5", "thousand", "5", "hundred", "4", "0", "5"}));
}

// The synthesizer says a number whole wherever the recordings would say it in words.
TEST_F(SpeechTest, TheOwnVoiceQueuesANumberWhole) {
    game.blnOwnVoice = true;
    EXPECT_EQ(spoken(25500), (Names{"25500"}));
    EXPECT_EQ(spoken(-45), (Names{"45"}));
    EXPECT_EQ(spoken(0), (Names{"0"}));
    EXPECT_EQ(spoken(405, true), (Names{"4", "0", "5"}));
    EXPECT_EQ(spoken(100000000), Names{});
}

TEST_F(SpeechTest, AnnouncementsQueueTheirPhrases) {
    game.intCoinsNeeded = 20;
    game.intCoinsCollected = 19;
    game.queueSpeech("sayLevel");  // replaced: the coin report stops what was waiting
    game.sayCoinsRemaining();
    EXPECT_EQ(queued(), (Names{"1", "sayCoinRemaining"}));

    game.intCoinsCollected = 20;
    game.sayCoinsRemaining();
    EXPECT_EQ(queued(), (Names{"0", "sayCoinsRemaining"}));

    game.lngHealth = 85;
    game.sayHealth();  // queues after what is waiting
    game.lngLevel = 12;
    game.sayLevel();
    EXPECT_EQ(queued(), (Names{"0", "sayCoinsRemaining", "80", "5", "sayHealth", "sayLevel", "12"}));

    game.stopSpeech();
    game.sayScoreEntry(0, 0);
    game.sayScoreEntry(3400, 7);
    EXPECT_EQ(queued(), (Names{"0", "sayPoints", "3", "thousand", "4", "hundred", "sayPoints", "sayLevel", "7"}));
}

TEST_F(SpeechTest, TheQueueDropsNamesBeyondFifty) {
    for (int k = 0; k < 55; ++k) game.queueSpeech(std::to_string(k % 10));
    EXPECT_EQ(game.intSpeechCount, 50);
    EXPECT_EQ(game.arrSpeechQueue[50], "9");
    game.dequeueSpeech();
    EXPECT_EQ(game.intSpeechCount, 49);
    EXPECT_EQ(game.arrSpeechQueue[1], "1");
}

// Two announcements in a row are heard one after the other, never over each other.
TEST_F(SpeechTest, PumpingPlaysEachRecordingAfterThePreviousOneEnds) {
    game.lngLevel = 3;
    game.sayLevel();
    game.lngHealth = 40;
    game.sayHealth();
    fake.clearLog();
    while (game.intSpeechCount > 0 || game.objSpeechBuffer->isPlaying()) {
        game.pumpSpeech();
        game.doEvents();
    }
    Names heard;
    int64_t previousEnd = 0;
    for (const auto& e : fake.log()) {
        if (e.op != "play") continue;
        heard.push_back(e.name);
        EXPECT_GE(e.timeMs, previousEnd) << e.name << " started before the previous recording ended";
        previousEnd = e.timeMs + 300;  // every spoken recording of the fake folder lasts 300 ms
    }
    EXPECT_EQ(heard, (Names{"sayLevel", "3", "40", "sayHealth"}));
}

TEST_F(SpeechTest, StopSpeechEmptiesTheQueueAndSilencesTheChannel) {
    game.lngNumberToSay = 777;
    game.sayNumber(false);
    game.pumpSpeech();
    ASSERT_TRUE(game.objSpeechBuffer->isPlaying());
    game.stopSpeech();
    EXPECT_EQ(game.intSpeechCount, 0);
    EXPECT_FALSE(game.objSpeechBuffer->isPlaying());
}

}  // namespace
