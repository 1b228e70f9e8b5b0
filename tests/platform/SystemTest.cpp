/*
 * Checks process-wide platform behaviour: number formatting, the program folder, message boxes and
 * signals that would end the process. The tests change state the whole process shares, such as the
 * locale, environment variables and signal handling. The file-size test therefore does its work in
 * a forked child and reports back through the exit status.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/FileStream.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Startup.h"

TEST(Startup, NumbersKeepTheDecimalPointUnderACommaLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", 1.5);
    EXPECT_STREQ(buf, "1,5000");  // the locale really uses a comma
    FixNumericLocale();
    std::snprintf(buf, sizeof buf, "%.4f", 1.5);
    EXPECT_STREQ(buf, "1.5000");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    std::setlocale(LC_ALL, "C");
}

TEST(ProgramFolder, FollowsTheEnvironment)
{
    const char* old = std::getenv("QUORVINX_HOME");
    // Copied because later setenv and unsetenv calls may invalidate the pointer from getenv;
    // afterwards old only tells whether the variable was set.
    std::string saved = old ? old : "";
    std::string dir = ::testing::TempDir() + "qvx-home/sub";
    setenv("QUORVINX_HOME", dir.c_str(), 1);
    EXPECT_EQ(ProgramFolder(), dir + "/");
    EXPECT_EQ(ProgramParentFolder(), ::testing::TempDir() + "qvx-home/");
    unsetenv("QUORVINX_HOME");
    setenv("XDG_DATA_HOME", (::testing::TempDir() + "xdg").c_str(), 1);
    EXPECT_EQ(ProgramFolder(), ::testing::TempDir() + "xdg/quorvinx/");
    unsetenv("XDG_DATA_HOME");
    if (old)
        setenv("QUORVINX_HOME", saved.c_str(), 1);
}

TEST(MessageBox, CaptureRecordsWhatTheUserWouldSee)
{
    MessageBoxCapture capture(ID_CANCEL);
    EXPECT_EQ(ShowMessageBox("Error", "Disk full", MB_ICON_STOP, MB_BUTTONS_OKCANCEL), ID_CANCEL);
    // Stops the test here if nothing was recorded, since the lines below index element 0.
    ASSERT_EQ(capture.Shown().size(), 1u);
    EXPECT_EQ(capture.Shown()[0].title, "Error");
    EXPECT_EQ(capture.Shown()[0].text, "Disk full");
    EXPECT_EQ(capture.Shown()[0].icon, MB_ICON_STOP);
}

TEST(Startup, AWriteToAPipeWithoutReaderFailsInsteadOfEndingTheProgram)
{
    IgnoreBrokenPipes();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With no reader left, the write raises SIGPIPE, which by default ends the process; when
    // ignored, write returns -1 with EPIPE.
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
}

// Under a file-size limit (ulimit -f) a save that outgrows it fails with EFBIG and says so; the
// program goes on with its unsaved work instead of being ended by SIGXFSZ.
TEST(Startup, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    const std::string path = ::testing::TempDir() + "qvx-size-limit.qvx";
    const pid_t child = fork();
    if (child == 0) {
        // An ignored signal stays ignored across fork and exec, so the default is restored first;
        // otherwise an inherited setting could let the test pass without the call below.
        std::signal(SIGXFSZ, SIG_DFL);
        IgnoreFileSizeLimitSignal();
        struct rlimit limit { };
        getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit drops; the 100000 bytes written below exceed it a hundredfold.
        limit.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<uint8_t> bytes(100000, 'x');
        std::string error;
        const bool written = WriteWholeFileAtomically(path, bytes.data(), bytes.size(), &error);
        // _exit leaves without running the exit handlers and stream flushes copied from the
        // parent.
        _exit(!written && error.find(std::strerror(EFBIG)) != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}
