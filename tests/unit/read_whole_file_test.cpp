// The one whole-file reader: a normal file's exact bytes, and nothing for anything else.
#include "platform/platform.h"
#include "support/fake_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

TEST(ReadWholeFile, GivesANormalFilesBytesAndNothingElse) {
    const std::string folder = plat::fake::makeFakeTempFolder();
    const std::string bytes = std::string("a\0\r\n\xff", 5) + std::string(5000, 'z');
    const auto file = [&](const std::string& name, const std::string& contents) {
        const std::string path = plat::joinPath(folder, name);
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    };
    EXPECT_EQ(plat::readWholeFile(file("binary", bytes)), bytes);
    EXPECT_EQ(plat::readWholeFile(file("empty", "")), "");
    EXPECT_EQ(plat::readWholeFile(file("at the limit", "12345"), 5), "12345");
    EXPECT_EQ(plat::readWholeFile(file("past the limit", "123456"), 5), std::nullopt);
    EXPECT_EQ(plat::readWholeFile(plat::joinPath(folder, "missing")), std::nullopt);
    EXPECT_EQ(plat::readWholeFile(folder), std::nullopt) << "a folder";
    // A pipe where a file belongs is refused at once rather than waited on.
    const std::string pipe = plat::joinPath(folder, "pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(plat::readWholeFile(pipe), std::nullopt);
}

}  // namespace
