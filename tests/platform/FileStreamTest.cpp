#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileStream.h"

namespace fs = std::filesystem;

TEST(FileStream, AtomicWriteReplacesOnlyOnCommit)
{
    std::string dir = ::testing::TempDir() + "atomic-test";
    fs::create_directories(dir);
    std::string path = dir + "/doc.qvx";
    ASSERT_TRUE(WriteWholeFileAtomically(path, "old", 3));
    {
        AtomicFileWriter w;
        ASSERT_TRUE(w.Open(path));
        w.Write(std::string("new contents"));
        // Abandoned without commit: the old file stays.
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(path));
    w.Write(std::string("new"));
    ASSERT_TRUE(w.Commit());
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
    // No temporary files are left beside it.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(FileStream, FullDiskFailsTheSaveAndKeepsTheOldFile)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    DiskFile full;
    ASSERT_TRUE(full.Open("/dev/full", DiskFile::ReadWrite));
    std::vector<uint8_t> big(1 << 16, 1);
    bool ok = full.Write(big.data(), big.size());
    ok = full.Close() && ok;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(full.ErrorText().empty());

    std::string dir = ::testing::TempDir() + "readonly-dir";
    fs::create_directories(dir);
    std::string path = dir + "/kept.qvx";
    ASSERT_TRUE(WriteWholeFileAtomically(path, "keep", 4));
    chmod(dir.c_str(), 0500);
    std::string error;
    bool wrote = WriteWholeFileAtomically(path, "lost", 4, &error);
    chmod(dir.c_str(), 0700);
    if (geteuid() != 0) {  // root ignores folder permissions
        EXPECT_FALSE(wrote);
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    if (!wrote)
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "keep");
}

TEST(FileStream, MemoryFileSeeksWithinItsData)
{
    MemoryFile m;
    m.Write(std::string("abcdef"));
    EXPECT_TRUE(m.Seek(2));
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 4u);
    EXPECT_STREQ(buf, "cdef");
    EXPECT_FALSE(m.Seek(7));
    EXPECT_TRUE(m.Failed());
}
