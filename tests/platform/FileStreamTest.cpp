#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

namespace {

std::string FreshFolder(const std::string& name)
{
    std::string dir = ::testing::TempDir() + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return std::string(bytes.begin(), bytes.end());
}

int CountEntries(const std::string& dir)
{
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir))
        ++entries;
    return entries;
}

// The file system takes no more than the limit of any file while it lives; a write beyond it
// fails with EFBIG, for the superuser too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_saved), 0);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_saved { };
    void (*m_signal)(int) = SIG_DFL;
};

} // namespace

TEST(FileStream, FullDiskFailsTheSaveAndKeepsTheOldFile)
{
    if (access("/dev/full", W_OK) == 0) {
        DiskFile full;
        ASSERT_TRUE(full.Open("/dev/full", DiskFile::ReadWrite));
        std::vector<uint8_t> big(1 << 16, 1);
        bool ok = full.Write(big.data(), big.size());
        ok = full.Close() && ok;
        EXPECT_FALSE(ok);
        EXPECT_FALSE(full.ErrorText().empty());
    }

    std::string dir = FreshFolder("full-disk");
    std::string path = dir + "/kept.qvx";
    ASSERT_TRUE(WriteWholeFileAtomically(path, "keep", 4));
    ASSERT_EQ(symlink("kept.qvx", (dir + "/link.qvx").c_str()), 0);
    // Much at once (the write itself fails), and a little in pieces (held in the buffer, it fails
    // on commit).
    struct Save {
        size_t size;
        size_t piece;
    };
    for (const std::string& name : { path, dir + "/link.qvx" }) {
        for (Save save : { Save { 1 << 16, 1 << 16 }, Save { 3000, 100 } }) {
            const std::vector<uint8_t> big(save.size, 'x');
            const size_t piece = save.piece;
            AtomicFileWriter writer;
            bool wrote = false;
            {
                FileSizeLimit limit(1000);
                wrote = writer.Open(name);
                for (size_t at = 0; wrote && at < big.size(); at += piece)
                    wrote = writer.Write(big.data() + at, std::min(piece, big.size() - at));
                wrote = wrote && writer.Commit();
            }
            EXPECT_FALSE(wrote) << name << " " << piece;
            EXPECT_FALSE(writer.ErrorText().empty()) << name << " " << piece;
            writer.Abandon();
            EXPECT_EQ(ReadText(path), "keep") << name << " " << piece;
            EXPECT_TRUE(fs::is_symlink(dir + "/link.qvx"));
            EXPECT_EQ(CountEntries(dir), 2) << "a temporary file was left behind";
        }
    }
}

TEST(FileStream, SaveKeepsTheModeOfTheFileItReplaces)
{
    std::string dir = FreshFolder("save-mode");
    for (mode_t mode : { 0600, 0640, 0755, 0444 }) {
        std::string path = dir + "/doc.qvx";
        ASSERT_TRUE(WriteWholeFileAtomically(path, "old", 3));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(WriteWholeFileAtomically(path, "new", 3));
        struct stat st { };
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ReadText(path), "new");
        fs::remove(path);
    }
    // A new file takes the usual mode under the process's mask.
    const mode_t previous = umask(027);
    const bool wrote = WriteWholeFileAtomically(dir + "/new.qvx", "n", 1);
    umask(previous);
    ASSERT_TRUE(wrote);
    struct stat st { };
    ASSERT_EQ(stat((dir + "/new.qvx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(FileStream, SaveThroughASymbolicLinkWritesItsTarget)
{
    std::string dir = FreshFolder("save-link");
    fs::create_directories(dir + "/real");
    const std::string target = dir + "/real/doc.qvx";
    ASSERT_TRUE(WriteWholeFileAtomically(target, "old", 3));
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // A chain: an absolute link to a relative one.
    ASSERT_EQ(symlink("real/doc.qvx", (dir + "/relative.qvx").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/relative.qvx").c_str(), (dir + "/absolute.qvx").c_str()), 0);

    ASSERT_TRUE(WriteWholeFileAtomically(dir + "/absolute.qvx", "new", 3));
    EXPECT_TRUE(fs::is_symlink(dir + "/absolute.qvx"));
    EXPECT_TRUE(fs::is_symlink(dir + "/relative.qvx"));
    EXPECT_EQ(fs::read_symlink(dir + "/relative.qvx"), "real/doc.qvx");
    EXPECT_EQ(ReadText(target), "new");
    struct stat st { };
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(CountEntries(dir), 3);
    EXPECT_EQ(CountEntries(dir + "/real"), 1);
}

// The rename only lasts a crash once the folder holding the name is synced after it. strace
// judges the order of the calls.
TEST(FileStream, SaveSyncsTheFileBeforeAndTheFolderAfterTheRename)
{
    if (std::getenv("QVX_TRACED_SAVE")) {
        // The traced run: one save into the named folder.
        std::string path = std::string(std::getenv("QVX_TRACED_SAVE")) + "/traced.qvx";
        ASSERT_TRUE(WriteWholeFileAtomically(path, "new", 3));
        return;
    }
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    std::string dir = FreshFolder("save-sync");
    std::string log = dir + ".log";
    // The leak checker cannot run under a tracer.
    std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" QVX_TRACED_SAVE='" + dir
        + "' strace -f -qq -o '" + log + "' -e trace=openat,fsync,fdatasync,rename,renameat,renameat2,close '"
        + fs::read_symlink("/proc/self/exe").string()
        + "' --gtest_filter=FileStream.SaveSyncsTheFileBeforeAndTheFolderAfterTheRename >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string trace = ReadText(log);
    // The descriptor of the temporary file, then of the folder, as the trace names them.
    auto descriptorOf = [&](const std::string& opened, size_t from) {
        size_t at = trace.find(opened, from);
        if (at == std::string::npos)
            return std::make_pair(std::string(), at);
        size_t eq = trace.find("= ", at);
        size_t end = trace.find('\n', eq);
        return std::make_pair(trace.substr(eq + 2, end - eq - 2), at);
    };
    auto [fileFd, fileOpen] = descriptorOf("\"" + dir + "/traced.qvx.", 0);
    ASSERT_NE(fileOpen, std::string::npos) << trace;
    size_t fileSync = trace.find("fsync(" + fileFd + ")", fileOpen);
    size_t rename = trace.find("rename", fileOpen);
    ASSERT_NE(rename, std::string::npos) << trace;
    EXPECT_LT(fileSync, rename) << trace;
    auto [dirFd, dirOpen] = descriptorOf("\"" + dir + "\", ", rename);
    ASSERT_NE(dirOpen, std::string::npos) << trace;
    EXPECT_NE(trace.find("fsync(" + dirFd + ")", dirOpen), std::string::npos) << trace;
    fs::remove(log);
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

TEST(FileStream, AFolderIsRefusedAsAFile)
{
    std::string dir = ::testing::TempDir() + "folder-as-file";
    fs::create_directories(dir);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(dir, bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(bytes.empty());
}
