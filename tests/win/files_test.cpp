// The Windows file helpers: UTF-8 names reach the system as the same UTF-16 names, a whole
// file reads back as written, and only a file on disk is read.
#include "platform/platform.h"
#include "support/fake_folder.h"
#include "win/win_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using wintest::systemPath;

TEST(WindowsFiles, AUtf8NameIsTheSameNameToTheSystem) {
    const std::string folder = plat::joinPath(plat::fake::makeFakeTempFolder(), "Zo\xc3\xab");
    ASSERT_TRUE(fs::create_directory(systemPath(folder)));
    const std::string path = plat::joinPath(folder, "na\xc3\xafve \xe2\x99\xab.dat");
    const std::string bytes = std::string("a\0\r\n\xff", 5) + std::string(70000, 'z');

    ASSERT_TRUE(plat::writeFileAtomic(path, bytes));
    EXPECT_TRUE(fs::is_regular_file(systemPath(path)));
    EXPECT_EQ(fs::file_size(systemPath(path)), bytes.size());
    EXPECT_TRUE(plat::isNormalFile(path));
    EXPECT_EQ(plat::readWholeFile(path), bytes);
    ASSERT_TRUE(plat::writeFileAtomic(path, "shorter"));
    EXPECT_EQ(plat::readWholeFile(path), "shorter") << "a write replaces the file whole";
    EXPECT_EQ(plat::readWholeFile(path, 6), std::nullopt) << "longer than allowed";
    EXPECT_EQ(plat::readWholeFile(path, 7), "shorter");
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(systemPath(folder)), fs::directory_iterator()), 1);
}

TEST(WindowsFiles, OnlyAFileOnDiskIsRead) {
    const std::string folder = plat::fake::makeFakeTempFolder();
    EXPECT_EQ(plat::readWholeFile(folder), std::nullopt) << "a folder";
    EXPECT_FALSE(plat::isNormalFile(folder));
    EXPECT_EQ(plat::readWholeFile(plat::joinPath(folder, "missing")), std::nullopt);
    EXPECT_FALSE(plat::isNormalFile(plat::joinPath(folder, "missing")));
    // Device names open devices in any folder; a recording or a profile named so is refused.
    for (const char* device : {"NUL", "CON", "nul.dat"}) {
        EXPECT_EQ(plat::readWholeFile(plat::joinPath(folder, device)), std::nullopt) << device;
        EXPECT_FALSE(plat::isNormalFile(plat::joinPath(folder, device))) << device;
    }
}

TEST(WindowsFiles, AWriteRemovesTheTemporaryOfAWriterThatIsGone) {
    const std::string folder = plat::fake::makeFakeTempFolder();
    const std::string path = plat::joinPath(folder, "options.dat");
    // Process ids are multiples of four; this one belongs to no process.
    const std::string abandoned = path + ".tmp4294967292";
    const std::string other = plat::joinPath(folder, "stats.txt.tmp4294967292");
    std::ofstream(systemPath(abandoned)) << "half";
    std::ofstream(systemPath(other)) << "half";

    ASSERT_TRUE(plat::writeFileAtomic(path, "whole"));
    EXPECT_FALSE(fs::exists(systemPath(abandoned)));
    EXPECT_TRUE(fs::exists(systemPath(other))) << "another file's temporary is not this write's business";
}

TEST(WindowsFiles, EachTemporaryFolderIsNewAndEmpty) {
    const std::string first = plat::makeTemporaryFolder("cbwin-");
    const std::string second = plat::makeTemporaryFolder("cbwin-");
    EXPECT_NE(first, second);
    for (const std::string& folder : {first, second}) {
        EXPECT_TRUE(fs::is_directory(systemPath(folder))) << folder;
        EXPECT_TRUE(fs::is_empty(systemPath(folder))) << folder;
        EXPECT_TRUE(systemPath(folder).filename().string().starts_with("cbwin-")) << folder;
        fs::remove_all(systemPath(folder));
    }
}

}  // namespace
