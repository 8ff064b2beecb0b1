// The brindle program scrambles a recording's samples, leaves its headers plain, undoes
// itself, and refuses what is not a WAVE file.
#include "audio/wavefile.h"
#include "support/fake_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace {

// The programs' folder: CLATTERBOX_BIN, else the folder this test program runs from,
// where the build puts every program.
std::string binFolder() {
    // CLATTERBOX_BIN is used only when set and non-empty. Otherwise the running executable's own
    // path is read from /proc/self/exe, which exists on Linux. A failed read gives an empty
    // folder, so the existence checks then look for "/brindle".
    if (const char* bin = std::getenv("CLATTERBOX_BIN"); bin && *bin) return bin;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

// Runs brindle with the given arguments; the exit status, with stderr in *errors.
int runBrindle(const std::string& arguments, std::string* errors = nullptr) {
    // One temporary folder serves the whole test program. Each run overwrites the stderr file, so
    // *errors holds only the latest run's output.
    static const std::string folder = plat::fake::makeFakeTempFolder();
    const std::string errorFile = folder + "/stderr";
    // The arguments are pasted into a shell command line, so callers wrap each path in single
    // quotes themselves.
    const int status = std::system((binFolder() + "/brindle " + arguments + " 2>'" + errorFile + "'").c_str());
    if (errors) {
        std::ifstream in(errorFile);
        errors->assign(std::istreambuf_iterator<char>(in), {});
    }
    // A normal exit gives the program's own status; a run ended by a signal reads as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be read counts as empty.
std::vector<uint8_t> contents(const std::string& path) {
    const std::string bytes = plat::readWholeFile(path).value_or("");
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(Brindle, RoundTripChangesOnlyTheSamples) {
    if (!std::filesystem::exists(binFolder() + "/brindle")) GTEST_SKIP() << "no brindle program beside the tests";
    const std::string folder = plat::fake::makeFakeTempFolder();
    ASSERT_TRUE(plat::fake::writeFakeRecording(folder, "coin", 120));
    const std::string wav = folder + "/coin.wav";
    const std::string scrambled = folder + "/coin.brindle";
    const std::string back = folder + "/back.wav";

    ASSERT_EQ(runBrindle("'" + wav + "' '" + scrambled + "'"), 0);
    const auto original = contents(wav);
    const auto brindled = contents(scrambled);
    ASSERT_EQ(brindled.size(), original.size());
    // The sizes must match and the first 44 bytes, the header of the plain WAVE file written here,
    // must pass through unchanged. Only the samples after them may differ.
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 44, brindled.begin()));
    EXPECT_NE(brindled, original);

    plat::WaveData plain, unscrambled;
    ASSERT_TRUE(readWaveFile(folder, "coin.wav", true, plain));
    // The scrambled file is read with false where the plain one was read with true, and both must
    // yield the same sample bytes, so the reader undoes the scrambling.
    ASSERT_TRUE(readWaveFile(folder, "coin.brindle", false, unscrambled));
    EXPECT_EQ(unscrambled.bytes, plain.bytes);

    // Scrambling the scrambled file again must restore the original byte for byte, so the
    // transform undoes itself.
    ASSERT_EQ(runBrindle("'" + scrambled + "' '" + back + "'"), 0);
    EXPECT_EQ(contents(back), original);
}

TEST(Brindle, RefusesFilesThatAreNotWave) {
    if (!std::filesystem::exists(binFolder() + "/brindle")) GTEST_SKIP() << "no brindle program beside the tests";
    const std::string folder = plat::fake::makeFakeTempFolder();
    std::ofstream(folder + "/notes.txt") << "RIFF but not a wave file";
    std::string errors;
    // A refused input must be named on stderr, and no output file may be left behind.
    EXPECT_NE(runBrindle("'" + folder + "/notes.txt' '" + folder + "/out'", &errors), 0);
    EXPECT_NE(errors.find("notes.txt"), std::string::npos) << errors;
    EXPECT_FALSE(std::ifstream(folder + "/out").good());

    EXPECT_NE(runBrindle("'" + folder + "/missing.wav' '" + folder + "/out'", &errors), 0);
    EXPECT_NE(errors.find("cannot be read"), std::string::npos) << errors;
    // No arguments at all must fail with a usage message.
    EXPECT_NE(runBrindle("", &errors), 0);
    EXPECT_NE(errors.find("usage"), std::string::npos) << errors;
}
