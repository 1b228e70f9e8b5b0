#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
}
