// A recording missing or damaged wherever one is loaded: at start-up (the profile message,
// the first sounds, the introduction, the bank, the music, the menus), when a level starts
// (the robot, the wall cues, the speech queue), in a bonus round, in the joystick tool, and
// the fatal sound. The game says which recording is missing, or "error" for one it cannot
// play, and ends through its shutdown; the tool says "DirectSound error" and ends. Never a crash.
#include "audio/wavefile.h"
#include "fault_support.h"
#include "support/game_fixture.h"
#include "platform/real.h"
#include "support/tool_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// ---- how a recording is damaged

enum class Damage { Missing, Empty, NotAWave, HeaderCut, SamplesCut, NoSamples, ZeroRate, BadScrambledCopy };

struct DamageCase {
    Damage damage;
    const char* label;
};

const DamageCase kDamages[] = {
    {Damage::Missing, "Missing"},
    {Damage::Empty, "Empty"},
    {Damage::NotAWave, "NotAWave"},
    {Damage::HeaderCut, "HeaderCut"},
    {Damage::SamplesCut, "SamplesCut"},
    {Damage::NoSamples, "NoSamples"},
    {Damage::ZeroRate, "ZeroRate"},
    {Damage::BadScrambledCopy, "BadScrambledCopy"},
};

// Damages folder/name.wav (which must be a whole recording) the way asked.
void damage(const std::string& folder, const std::string& name, Damage how) {
    const std::string wav = plat::joinPath(folder, name + ".wav");
    const std::string whole = faulttest::readFile(wav);
    ASSERT_GT(whole.size(), 48u) << wav;
    // A new file in place of the old one: the fake folder's recordings are links to shared copies.
    fs::remove(wav);
    fs::remove(plat::joinPath(folder, name + ".brindle"));
    std::string text;
    switch (how) {
        case Damage::Missing: return;
        case Damage::Empty: break;
        case Damage::NotAWave: text = "This is not a recording at all.\r\n"; break;
        case Damage::HeaderCut: text = whole.substr(0, 30); break;
        case Damage::SamplesCut: text = whole.substr(0, 44 + (whole.size() - 44) / 2); break;
        case Damage::NoSamples: text = whole.substr(0, 36) + std::string("LIST\4\0\0\0INFO", 12); break;
        case Damage::ZeroRate:
            text = whole;
            text.replace(24, 8, std::string(8, '\0'));   // samples and bytes per second
            break;
        case Damage::BadScrambledCopy:
            faulttest::writeFile(plat::joinPath(folder, name + ".brindle"), "RIFX" + whole.substr(4));
            return;
    }
    faulttest::writeFile(wav, text);
}

// ---- where a recording is loaded

enum class Reached { StartUp, NoProfile, LevelStart, BonusRound, GameOver };

struct LoadPoint {
    const char* name;
    Reached reached;
};

void PrintTo(const LoadPoint& point, std::ostream* out) { *out << '"' << point.name << '"'; }

const LoadPoint kLoadPoints[] = {
    {"sayConfigFirst", Reached::NoProfile},   // the profile is missing
    {"coin", Reached::StartUp},               // the first sounds, before the pools are made
    {"gameIntro", Reached::StartUp},          // the introduction
    {"hazardLoop", Reached::StartUp},         // the last of the bank
    {"clatterbox", Reached::StartUp},         // the game's music
    {"menuBackground", Reached::StartUp},     // the menus' music
    {"arrows", Reached::StartUp},             // the main menu's first prompt
    {"enemy", Reached::LevelStart},           // the robot's sound
    {"approach1", Reached::LevelStart},       // a wall cue
    {"sayLevel", Reached::LevelStart},        // the speech queue
    {"backgroundBonus", Reached::BonusRound}, // a bonus round's music
    {"sayGameOver", Reached::GameOver},       // the first words of the game's end
    {"thousand", Reached::GameOver},          // the final score, spoken
    {"gameOver", Reached::GameOver},          // the closing sound
};

constexpr int32_t kFinalScore = 4321;

// One run of the program on a fresh folder and machine.
class ProgramRun : public cbtest::GameFixture {
public:
    void TestBody() override {}

    // Runs the program to the load point and a little past it, with the recording damaged
    // just before the point is reached; how the run ended.
    cbtest::Ended reach(const LoadPoint& point, const std::function<void()>& damageIt) {
        switch (point.reached) {
            case Reached::NoProfile:
                removeFile("config.dat");
                [[fallthrough]];
            case Reached::StartUp:
                damageIt();
                fake.endRunWhen([&] { return playedOnce("startGame") > 0; });
                return runProgram();
            case Reached::LevelStart:
                prepareLikeStartup();
                damageIt();
                fake.endRunAt(fake.nowMs() + 3000);
                return runGuarded([&] {
                    game.lngDifficulty = 1;
                    game.newGame();
                    for (;;) game.gamePass();
                });
            case Reached::BonusRound:
                startGameDirect(1);
                damageIt();
                game.arrBonusAfter[1] = true;
                fake.endRunAt(fake.nowMs() + 3000);
                return runGuarded([&] {
                    game.changeLevel(true, true);
                    for (;;) game.gamePass();
                });
            case Reached::GameOver:
                startGameDirect(1);
                game.checkProfile();   // the scoreboard client, as start-up makes it
                damageIt();
                game.lngScore = kFinalScore;
                game.lngLevel = 3;
                return runGuarded([&] { game.gameOver(); });
        }
        return cbtest::Ended::Script;
    }
};

class DamagedRecording : public testing::TestWithParam<LoadPoint> {};

TEST_P(DamagedRecording, SaysWhatIsWrongAndEndsThroughTheShutdown) {
    const LoadPoint& point = GetParam();
    {
        // The scenario does reach the recording: whole, it is loaded and the run goes on
        // (or, without a profile, ends as it should, after speaking).
        ProgramRun run;
        const cbtest::Ended ended = run.reach(point, [] {});
        const cbtest::Ended expected = point.reached == Reached::NoProfile ? cbtest::Ended::ProgramExit
                                       : point.reached == Reached::GameOver ? cbtest::Ended::GameEnded
                                                                            : cbtest::Ended::Script;
        EXPECT_EQ(ended, expected);
        EXPECT_GT(run.fake.count(point.name, "create"), 0u);
        EXPECT_TRUE(run.fake.messages().empty());
    }
    for (const DamageCase& damaged : kDamages) {
        SCOPED_TRACE(damaged.label);
        ProgramRun run;
        const cbtest::Ended ended = run.reach(point, [&] { damage(run.folder, point.name, damaged.damage); });

        EXPECT_EQ(ended, cbtest::Ended::ProgramExit);
        ASSERT_EQ(run.fake.messages().size(), 1u);
        const plat::fake::MessageRecord& message = run.fake.messages().front();
        if (damaged.damage == Damage::Missing) {
            EXPECT_EQ(message.text, "File " + std::string(point.name) + " not found. Please contact Brindle Games support");
            EXPECT_EQ(message.title, "Error");
            EXPECT_EQ(message.icon, plat::MessageIcon::Critical);
        } else {
            EXPECT_EQ(message.text, "error");
        }
        EXPECT_EQ(run.fake.count(point.name, "create"), 0u) << "nothing of it was played";
        // The end came at once: nothing was heard after the message.
        const auto& log = run.fake.log();
        for (size_t i = message.soundEventsBefore - run.fake.droppedEvents(); i < log.size(); ++i)
            EXPECT_FALSE(log[i].op == "play" || log[i].op == "loop") << log[i].name;
        if (point.reached == Reached::GameOver) {
            // The game was over: its score is filed, reported and pending for the scoreboard all the same.
            const std::string score = std::to_string(kFinalScore);
            EXPECT_EQ(run.readFile("highscor.dat").rfind(score + "\r\n3\r\n", 0), 0u);
            EXPECT_NE(run.readFile("stats.txt").find("Final Score: " + score), std::string::npos);
            EXPECT_NE(run.fake.setting("clatterbox", "installation", "rgsv").value_or("0"), "0");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, DamagedRecording, testing::ValuesIn(kLoadPoints),
                         [](const testing::TestParamInfo<LoadPoint>& info) { return std::string(info.param.name); });

// ---- the real sound device: recordings the wave reader takes but no sound card plays

// The fake machine with OpenAL Soft's loopback device in place of the fake sound.
class LoopbackMachine : public plat::fake::FakePlatform {
public:
    using FakePlatform::FakePlatform;
    plat::SoundDevice* sound() override { return device.get(); }
    std::unique_ptr<plat::OpenALSound> device = plat::openOpenALSound({.loopback = true});
};

TEST(RecordingOnTheRealSoundDevice, AFormatNoSoundCardPlaysSaysErrorAndEnds) {
    struct Case {
        const char* what;
        uint16_t formatTag, channels, bits;
        uint32_t rate;
        size_t bytes;
    };
    const Case cases[] = {
        {"24-bit samples", 1, 1, 24, 22050, 3000},
        {"floating-point samples", 3, 1, 32, 22050, 4000},
        {"six channels", 1, 6, 16, 22050, 6000},
        {"no channels", 1, 0, 16, 22050, 2000},
        {"less than one stereo frame", 1, 2, 16, 22050, 3},
        {"a rate beyond any card", 1, 1, 16, 0xFFFFFFFFu, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackMachine machine(plat::fake::makeFakeTempFolder());
        ASSERT_TRUE(machine.device) << "OpenAL Soft's loopback device did not open";
        plat::WaveFormat format;
        format.formatTag = c.formatTag;
        format.channels = c.channels;
        format.bitsPerSample = c.bits;
        format.samplesPerSec = c.rate;
        format.blockAlign = static_cast<uint16_t>(c.channels * c.bits / 8);
        format.avgBytesPerSec = c.rate * format.blockAlign;
        const std::vector<uint8_t> samples(c.bytes, 0x40);
        const std::vector<uint8_t> file = buildWaveFile(format, samples);
        faulttest::writeFile(plat::joinPath(machine.programFolder(), "odd.wav"), std::string(file.begin(), file.end()));
        frmMain game(machine);
        game.objDS = machine.sound();

        for (const bool positional : {false, true}) {
            plat::SoundRef slot;
            bool ended = false;
            try {
                game.loadSound("odd", slot, positional);
            } catch (const ProgramExit&) {
                ended = true;
            }
            EXPECT_TRUE(ended) << (positional ? "positional" : "plain");
            EXPECT_FALSE(slot);
        }
        ASSERT_EQ(machine.messages().size(), 2u);
        for (const plat::fake::MessageRecord& message : machine.messages()) EXPECT_EQ(message.text, "error");
    }
}

// ---- the joystick tool's tones

class ToolTone : public tooltest::ToolTest,
                 public testing::WithParamInterface<std::tuple<const char*, DamageCase>> {};

TEST_P(ToolTone, DamagedSaysDirectSoundErrorAndEnds) {
    const auto& [tone, damaged] = GetParam();
    damage(machine.folder, tone, damaged.damage);
    machine.shown.clear();
    EXPECT_FALSE(start());
    ASSERT_EQ(machine.shown.size(), 1u) << "no welcome after the error";
    EXPECT_EQ(machine.shown[0].text, "DirectSound error");
    EXPECT_EQ(machine.shown[0].icon, plat::MessageIcon::Critical);
    EXPECT_TRUE(logic().hasEnded());
    EXPECT_NE(logic().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Recordings, ToolTone,
                         testing::Combine(testing::Values("tone1", "tone2"), testing::ValuesIn(kDamages)),
                         [](const testing::TestParamInfo<std::tuple<const char*, DamageCase>>& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).label;
                         });

}  // namespace
