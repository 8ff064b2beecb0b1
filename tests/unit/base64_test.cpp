// Base64 pads short groups, skips what is not in the alphabet and agrees with the
// system's own encoder.
#include "support/fake_folder.h"
#include "scoreboard/base64.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The coreutils encoder's answer for the same bytes, through a file.
std::string systemBase64(const std::vector<uint8_t>& bytes) {
    static const std::string folder = plat::fake::makeFakeTempFolder();
    const std::string path = folder + "/input";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    FILE* pipe = ::popen(("base64 -w0 '" + path + "'").c_str(), "r");
    if (!pipe) return "(no base64 program)";
    std::string text;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

}  // namespace

TEST(Base64, PadsTheLastGroup) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"Many", "TWFueQ=="},
        {"\xff\xfe\xfd", "//79"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(encode64(bytesOf(plain)), encoded) << plain;
        EXPECT_EQ(decode64(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(Base64, DecodesOnlyCompleteGroupsAndSkipsForeignCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"TW\r\nFu\r\nTW\r\nE=\r\n", "ManMa"},  // broken over lines
        {"T W-F*u", "Man"},                   // anything outside the alphabet
        {"TWE", ""},                          // shorter than four characters
        {"TQ", ""},
        {"", ""},
        {"TWFuTW", "Man"},                    // an unpadded tail of two decodes to nothing
        {"TWFuTWE", "Man"},                   // nor does one of three
        {"!!!!!!", ""},                       // four or more characters, no group at all
        {"TQ==TWE=", "MMa"},                  // padded groups one after another
    };
    for (const auto& [encoded, plain] : cases)
        EXPECT_EQ(decode64(encoded), bytesOf(plain)) << '"' << encoded << '"';
}

TEST(Base64, AgreesWithTheSystemEncoderOnRandomData) {
    std::mt19937 random(2024);
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 57u, 58u, 59u, 1000u, 4099u}) {
        std::vector<uint8_t> bytes(length);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        const std::string text = encode64(bytes);
        EXPECT_EQ(text, systemBase64(bytes)) << length;
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(decode64(text), bytes) << length;
    }
}
