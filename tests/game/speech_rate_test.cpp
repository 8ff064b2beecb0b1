// The speech rate: the options item, speech loaded at the rate (effects never), the
// stored rate, and a player's own recording at every rate.
#include "support/game_fixture.h"

#include "audio/wavefile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using cbtest::Ended;
using Names = std::vector<std::string>;

// The fake program folder's speech lasts 300 ms, its effects 150 ms: 16-bit at 22050 Hz.
constexpr int64_t kSpeechBytes = 300 * 22050 / 1000 * 2;
constexpr int64_t kEffectBytes = 150 * 22050 / 1000 * 2;

struct SpeechRateTest : cbtest::MenuFixture {
    SpeechRateTest() {
        prepareLikeStartup();
        game.loadSound("menuBackground", game.objMusicBuffer);
        game.strMode = Mode::Menu;
        startHearing();
    }

    // The data length of the latest buffer made from `name`.
    int64_t madeLength(std::string_view name) const {
        const auto made = fake.lastEvent(name, "create");
        return made ? made->value : -1;
    }
};

// Within 3% of the recorded length divided by the rate.
void expectLengthAtRate(int64_t length, int64_t recorded, int rate, const std::string& what) {
    const double expected = double(recorded) * 100 / rate;
    EXPECT_NEAR(double(length), expected, 0.03 * expected) << what << " at " << rate << "%";
}

// Each Enter on the rate goes one step faster and says the new rate at itself; the
// speech already loaded follows, the effects stay as they were, and the rate is kept.
TEST_F(SpeechRateTest, EachEnterSpeaksFasterAndIsKeptEffectsStayAsRecorded) {
    tap(1000, "End");
    tap(1300, "Up");  // "ownVoice"
    tap(1500, "Up");  // "speechRate"
    for (int i = 0; i < 4; ++i) tap(2200 + 500 * i, "Enter");
    tap(4500, "Escape");
    fake.endRunAt(t0 + 20000);
    EXPECT_EQ(runGuarded([&] { game.optionsMenu(); }), Ended::Script);
    EXPECT_EQ(prompts(), (Names{"optionsArrows", "backgroundMusic", "on", "returnToMenu", "ownVoice", "speechRate",
                                "rate100", "rate125", "rate150", "rate175", "rate200"}));
    // Each name as it was played (the prompt channel is loaded again at the next rate).
    for (int rate : {125, 150, 175, 200}) {
        const auto made = fake.events("rate" + std::to_string(rate), "create");
        ASSERT_FALSE(made.empty());
        expectLengthAtRate(made.front().value, kSpeechBytes, rate, "its name");
    }
    EXPECT_EQ(game.intSpeechRate, 200);
    EXPECT_EQ(fake.getSetting("clatterbox", "sound", "speech rate", ""), "200");
    // Speech of the start-up list is loaded again at the new rate; effects are not touched.
    expectLengthAtRate(madeLength("on"), kSpeechBytes, 200, "\"on\"");
    expectLengthAtRate(madeLength("enoughCoins"), kSpeechBytes, 200, "\"enoughCoins\"");
    EXPECT_EQ(madeLength("getCoin"), -1) << "no effect is made again";
    game.loadSound("getCoin", game.objGetCoinSound);
    EXPECT_EQ(madeLength("getCoin"), kEffectBytes);

    // From the fastest back to the recorded speed, which holds nothing stretched.
    EXPECT_EQ(game.stepSpeechRate(), 100);
    EXPECT_EQ(madeLength("on"), kSpeechBytes);
    EXPECT_EQ(madeLength("rate100"), kSpeechBytes);
    EXPECT_EQ(game.objStretchedSpeech.bytesHeld(), 0u);
    EXPECT_EQ(fake.getSetting("clatterbox", "sound", "speech rate", ""), "100");
}

// Only a rate the menu offers is taken from the settings; anything else is the recorded speed.
TEST_F(SpeechRateTest, StoredRatesAreReadAndBadOnesAreNormal) {
    const std::pair<const char*, int16_t> cases[] = {
        {"125", 125}, {"200", 200}, {"100", 100}, {"0", 100},   {"130", 100},      {"-150", 100},
        {"x", 100},   {"", 100},    {"1.5", 100}, {"150 150", 100}, {"99999999999", 100}};
    for (const auto& [text, rate] : cases) {
        fake.saveSetting("clatterbox", "sound", "speech rate", text);
        game.readSpeechRate();
        EXPECT_EQ(game.intSpeechRate, rate) << '"' << text << '"';
        game.playSound("noItems");
        expectLengthAtRate(madeLength("noItems"), kSpeechBytes, rate, '"' + std::string(text) + '"');
    }
}

// A player's own recording (in the sounds folder), in a format of its own, is stretched at every rate and
// keeps its format; an effect stays as recorded at every rate.
TEST_F(SpeechRateTest, APlayersOwnRecordingPlaysAtEveryRate) {
    const plat::WaveFormat stereo8{.formatTag = 1, .channels = 2, .samplesPerSec = 44100,
                                   .avgBytesPerSec = 88200, .blockAlign = 2, .bitsPerSample = 8};
    std::vector<uint8_t> samples(44100 * 2 * 8 / 10);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint8_t>(128 + 60 * std::sin(2 * M_PI * 180 * double(i / 2) / 44100));
    }
    const std::vector<uint8_t> file = buildWaveFile(stereo8, samples);
    std::filesystem::create_directories(folder + "/sounds");
    ASSERT_TRUE(plat::writeFileAtomic(folder + "/sounds/beatHigh.wav",
                                      {reinterpret_cast<const char*>(file.data()), file.size()}));

    for (int16_t rate : kSpeechRates) {
        game.setSpeechRate(rate);
        game.loadSound("beatHigh", game.objBeatHighSound);
        const int64_t length = madeLength("beatHigh");
        expectLengthAtRate(length, int64_t(samples.size()), rate, "the player's recording");
        EXPECT_EQ(length % 2, 0) << "whole stereo frames";
        game.loadSound("getCoin", game.objGetCoinSound);
        EXPECT_EQ(madeLength("getCoin"), kEffectBytes) << "an effect at " << rate << "%";
    }
}

}  // namespace
