#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
    auto [fileFd, fileOpen] = descriptorOf("\"" + dir + "/.traced.qvx.", 0);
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

namespace {

// A process that began a save of the path and ended without finishing it, as a killed one does;
// its process id, gone by the time this returns.
pid_t InterruptedSave(const std::string& path)
{
    const pid_t child = fork();
    if (child == 0) {
        AtomicFileWriter writer;
        if (writer.Open(path))
            writer.Write(std::string(5000, 'p'));
        writer.Write(std::string(1, 'q'));
        ::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // File times tick coarsely: the leftover is dated a minute back, so that it is plainly
    // older than any save that follows.
    const std::string mark = "." + std::to_string(child) + "-";
    const std::string folder = fs::path(path).parent_path().string();
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(mark) == std::string::npos)
            continue;
        const struct timespec times[2] = { { 0, UTIME_NOW }, { std::time(nullptr) - 60, 0 } };
        utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
    }
    return child;
}

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// What interrupted saves leave beside a file goes with its next save; what is not theirs stays:
// files of other names, of other files, of a save still running in another process, and ones
// younger than the running save.
TEST(FileStream, TheNextSaveClearsWhatInterruptedSavesLeft)
{
    const std::string dir = FreshFolder("stale-temporaries");
    const std::string path = dir + "/doc.qvx";
    ASSERT_TRUE(WriteWholeFileAtomically(path, "old", 3));
    // Each interrupted save clears what the one before it left.
    for (int i = 0; i < 3; ++i) {
        InterruptedSave(path);
        EXPECT_EQ(CountEntries(dir), 2);
    }
    const pid_t gone = InterruptedSave(dir + "/other.qvx");
    ASSERT_EQ(CountEntries(dir), 3);
    for (const std::string& name : Names(dir))
        EXPECT_TRUE(name == "doc.qvx" || name.rfind(".doc.qvx.", 0) == 0 || name.rfind(".other.qvx.", 0) == 0)
            << name;

    // Lookalikes that are not ours, and one of ours written after the save below begins.
    const std::string dead = std::to_string(gone);
    const std::vector<std::string> kept = { ".doc.qvx." + dead + "-abc.saving", "doc.qvx.Ab3dE9",
        ".doc.qvx." + dead + "-abcdef.saved", ".doc.qvx.x" + dead + "-abcdef.saving" };
    for (const std::string& name : kept)
        ASSERT_TRUE(WriteWholeFileAtomically(dir + "/" + name, "k", 1));
    const std::string younger = dir + "/.doc.qvx." + dead + "-Zz9Zz9.saving";
    {
        std::FILE* f = std::fopen(younger.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        const struct timespec times[2] = { { 0, UTIME_NOW }, { std::time(nullptr) + 3600, 0 } };
        ASSERT_EQ(utimensat(AT_FDCWD, younger.c_str(), times, 0), 0);
    }

    // A save still running in another process: it waits on the pipe until told to finish.
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t running = fork();
    if (running == 0) {
        AtomicFileWriter writer;
        const bool opened = writer.Open(path) && writer.Write(std::string("theirs"));
        char c = opened ? 'o' : 'x';
        (void)!write(ready[1], &c, 1);
        (void)!read(go[0], &c, 1);
        _exit(writer.Commit() ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'o');
    const std::string live = ".doc.qvx." + std::to_string(running) + "-";

    ASSERT_TRUE(WriteWholeFileAtomically(path, "new", 3));
    EXPECT_EQ(ReadText(path), "new");
    std::vector<std::string> expected = kept;
    expected.push_back("doc.qvx");
    expected.push_back(younger.substr(dir.size() + 1));
    std::vector<std::string> names = Names(dir);
    int others = 0;
    for (const std::string& name : names) {
        if (name.rfind(live, 0) == 0 || name.rfind(".other.qvx.", 0) == 0)
            ++others;
        else
            EXPECT_NE(std::find(expected.begin(), expected.end(), name), expected.end()) << name;
    }
    EXPECT_EQ(others, 2);
    EXPECT_EQ(names.size(), expected.size() + 2);

    // The running save finishes unharmed.
    (void)!write(go[1], "g", 1);
    int status = 0;
    ASSERT_EQ(waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText(path), "theirs");
    for (int fd : { go[0], go[1], ready[0], ready[1] })
        close(fd);
}

// The temporary name fits the file system even for the longest file names, and those files'
// leftovers are known as well.
TEST(FileStream, TheLongestNamesSaveAndClearAfterThemselves)
{
    const std::string dir = FreshFolder("long-name");
    const std::string path = dir + "/" + std::string(250, 'n') + ".qvx";
    ASSERT_TRUE(WriteWholeFileAtomically(path, "old", 3));
    InterruptedSave(path);
    EXPECT_EQ(CountEntries(dir), 2);
    ASSERT_TRUE(WriteWholeFileAtomically(path, "new", 3));
    EXPECT_EQ(CountEntries(dir), 1);
    EXPECT_EQ(ReadText(path), "new");
}
