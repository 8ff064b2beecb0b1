// The program killed while it writes a file: a child process writes the file over and over
// through the program's own code and is killed at random moments. After every kill the
// file reads back whole through the program's own reader, as the old or the new version,
// and what a killed write leaves beside it does not pile up.
#include "fault_support.h"
#include "support/game_fixture.h"
#include "joystick/mapfile.h"
#include "platform/real.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <regex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kKills = 60;

// One file of the program, as the program writes and reads it.
struct WrittenFile {
    std::string name;
    std::function<void(int64_t round)> write;   // the program's own write of one version
    std::function<std::string()> wholeness;     // what is wrong with the file now; "" when nothing
};

class KilledWhileWriting : public cbtest::GameFixture {
protected:
    std::string path(const std::string& name) const { return plat::joinPath(folder, name); }

    // Starts a child that writes the file round after round, lets it reach a random round
    // and a random moment in it, and kills it.
    void writeAndKill(const WrittenFile& file, int64_t firstRound) {
        int progress[2];
        ASSERT_EQ(::pipe2(progress, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlives a test that dies itself
            ::close(progress[0]);
            for (int64_t round = firstRound;; ++round) {
                const char tick = 0;
                if (::write(progress[1], &tick, 1) != 1) ::_exit(1);
                file.write(round);
            }
        }
        ::close(progress[1]);
        for (unsigned rounds = 1 + m_random() % 3; rounds > 0; --rounds) {
            char tick;
            if (::read(progress[0], &tick, 1) != 1) break;
        }
        // A moment somewhere in the round just begun: opening, writing, syncing or renaming.
        volatile unsigned spin = m_random() % 1500000;
        while (spin > 0) spin = spin - 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(progress[0]);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    }

    void killRepeatedly(const WrittenFile& file) {
        SCOPED_TRACE(file.name);
        file.write(1);
        const auto known = faulttest::folderFiles(folder);
        for (int kill = 1; kill <= kKills; ++kill) {
            writeAndKill(file, int64_t{kill} * 1'000'000);
            EXPECT_EQ(file.wholeness(), "") << "after kill " << kill;
            const std::vector<std::string> left = faulttest::strayNames(folder, known);
            EXPECT_LE(left.size(), 1u) << "after kill " << kill << ", temporary files pile up";
            for (const std::string& name : left) EXPECT_EQ(name.rfind(file.name + ".tmp", 0), 0u) << name;
        }
        // The next write that runs to its end leaves nothing behind.
        file.write(int64_t{kKills + 1} * 1'000'000);
        EXPECT_EQ(file.wholeness(), "");
        EXPECT_TRUE(faulttest::strayNames(folder, known).empty());
    }

    // One of two versions by the round's parity, with the text each was written as.
    template <typename Version>
    std::string versionCheck(const std::string& name, const std::array<Version, 2>& versions,
                             const std::array<std::string, 2>& texts, const std::function<Version()>& readBack) {
        const std::string text = faulttest::readFile(path(name));
        if (text != texts[0] && text != texts[1]) return "neither version: \"" + text + "\"";
        const Version read = readBack();
        if (read != versions[0] && read != versions[1]) return "the reader got neither version";
        return "";
    }

    std::mt19937 m_random{20240315};
};

TEST_F(KilledWhileWriting, TopTenFileIsAlwaysOneWholeVersion) {
    using Table = decltype(game.arrHighScores);
    std::array<Table, 2> tables{};
    for (int place = 1; place <= 10; ++place) {
        tables[0][place][1][2] = 10000 - place * 100;
        tables[0][place][2][2] = place;
        tables[1][place][1][3] = 99000 - place * 7;
        tables[1][place][2][3] = 200 - place;
    }
    std::array<std::string, 2> texts;
    for (int v = 0; v < 2; ++v) {
        game.arrHighScores = tables[v];
        game.writeHighScores();
        texts[v] = faulttest::readFile(path("highscor.dat"));
    }
    killRepeatedly({"highscor.dat", [&](int64_t round) {
                        game.arrHighScores = tables[round % 2];
                        game.writeHighScores();
                    },
                    [&] {
                        return versionCheck<Table>("highscor.dat", tables, texts, [&] {
                            game.readHighScores();
                            return game.arrHighScores;
                        });
                    }});
}

TEST_F(KilledWhileWriting, OptionsFileIsAlwaysOneWholeVersion) {
    using Options = std::tuple<bool, bool, bool, bool, bool, int32_t>;
    const std::array<Options, 2> versions{Options{true, false, false, false, true, 0},
                                          Options{false, true, true, true, false, -1750}};
    const auto apply = [&](const Options& o) {
        std::tie(game.blnBackgroundMusic, game.blnAllCoins, game.blnAutoPost, game.blnAutoStats,
                 game.blnUseJoystick, game.lngMusicVolume) = o;
    };
    std::array<std::string, 2> texts;
    for (int v = 0; v < 2; ++v) {
        apply(versions[v]);
        game.writeOptions();
        texts[v] = faulttest::readFile(path("options.dat"));
    }
    killRepeatedly({"options.dat", [&](int64_t round) {
                        apply(versions[round % 2]);
                        game.writeOptions();
                    },
                    [&] {
                        return versionCheck<Options>("options.dat", versions, texts, [&] {
                            game.readOptions();
                            return Options{game.blnBackgroundMusic, game.blnAllCoins, game.blnAutoPost,
                                           game.blnAutoStats, game.blnUseJoystick, game.lngSavedVolume};
                        });
                    }});
}

TEST_F(KilledWhileWriting, JoystickFileAsTheToolSavesItIsAlwaysOneWholeVersion) {
    const std::array<joymap::Mapping, 2> versions{joymap::defaultMapping(),
                                                  joymap::Mapping{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
    std::array<std::string, 2> texts{joymap::formatMapFile(versions[0]), joymap::formatMapFile(versions[1])};
    const std::string file = path(std::string(joymap::kFileName));
    killRepeatedly({std::string(joymap::kFileName),
                    [&](int64_t round) { joymap::writeMapFile(file, versions[round % 2]); },
                    [&] {
                        return versionCheck<joymap::Mapping>(std::string(joymap::kFileName), versions, texts, [&] {
                            const joymap::ReadResult read = joymap::readMapFile(file);
                            return read.status == joymap::ReadStatus::Ok ? read.values : joymap::Mapping{};
                        });
                    }});
}

// The per-user settings store, where the pending score waits for the scoreboard.
TEST_F(KilledWhileWriting, SettingsStoreFileIsAlwaysOneWholeVersion) {
    plat::IniSettings settings(folder);
    const std::array<std::string, 2> versions{".118.121.-239", ".120.119.124.-363"};
    std::array<std::string, 2> texts;
    settings.save("clatterbox", "keyboard", "identify", "600000");
    for (int v = 0; v < 2; ++v) {
        settings.save("clatterbox", "installation", "rgsv", versions[v]);
        texts[v] = faulttest::readFile(settings.filePath("clatterbox"));
    }
    const std::string name = std::filesystem::path(settings.filePath("clatterbox")).filename();
    killRepeatedly({name, [&](int64_t round) {
                        settings.save("clatterbox", "installation", "rgsv", versions[round % 2]);
                    },
                    [&] {
                        return versionCheck<std::string>(name, versions, texts, [&] {
                            return settings.get("clatterbox", "installation", "rgsv", "none");
                        });
                    }});
}

// Every write puts a new report on top of the older ones: the file must always be a run of
// whole reports, newest first, never one cut short.
TEST_F(KilledWhileWriting, StatisticsFileIsAlwaysARunOfWholeReports) {
    game.lngDifficulty = 1;
    game.dtmGameStart = fake.currentDateTime();
    const std::regex scoreLine("Final Score: ([0-9]+)");
    const auto normalised = [&](const std::string& report) { return std::regex_replace(report, scoreLine, "#"); };
    game.lngScore = 1;
    game.writeStatsReport();
    const std::string shape = normalised(game.strStats);
    const size_t reportLength = game.strStats.size() - std::to_string(game.lngScore).size();
    removeFile("stats.txt");

    killRepeatedly({"stats.txt", [&](int64_t round) {
                        game.lngScore = static_cast<int32_t>(round);
                        game.writeStatsReport();
                    },
                    [&]() -> std::string {
                        const std::string text = faulttest::readFile(path("stats.txt"));
                        int64_t newer = INT64_MAX;
                        size_t reports = 0;
                        for (size_t at = 0; at < text.size(); ++reports) {
                            std::smatch score;
                            const std::string rest = text.substr(at, reportLength + 12);
                            if (!std::regex_search(rest, score, scoreLine)) return "a report without its score";
                            const std::string report = text.substr(at, reportLength + score[1].length());
                            if (normalised(report) != shape) return "a report cut short: \"" + report + "\"";
                            const int64_t points = std::stoll(score[1]);
                            if (points >= newer) return "reports out of order";
                            newer = points;
                            at += report.size();
                        }
                        if (reports == 0 || reports > 50) return std::to_string(reports) + " reports";
                        return "";
                    }});
}

}  // namespace
