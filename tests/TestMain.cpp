#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Startup.h"

namespace {

// Points the home, settings and data folders at a fresh folder of this run, so no test reads
// the user's settings or leaves files in their home, and no run sees what an earlier one left.
// The cache stays where CTest put it, or in the build folder: fontconfig would rebuild a fresh one.
std::string UseFreshHome()
{
    std::string root = ::testing::TempDir() + "qvx-home-XXXXXX";
    if (::mkdtemp(root.data()) == nullptr) {
        std::perror(("tests: cannot make " + root).c_str());
        std::exit(1);
    }
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
    setenv("QUORVINX_HOME", (root + "/quorvinx").c_str(), 1);
    setenv("XDG_CACHE_HOME", QVX_BINARY_DIR "/tests/tmp/cache", 0);
    return root;
}

bool StrictSkips()
{
    const char* value = std::getenv("QVX_STRICT_SKIPS");
    return value && *value && std::string(value) != "0";
}

// With QVX_STRICT_SKIPS set (the test command and CI set it), a skipped test fails the run: a
// missing font, locale or tool must not pass unseen. A test that no installation can run, such
// as one needing an ordinary user when run as root, records the property "skip_expected" first.
class SkipCollector : public ::testing::EmptyTestEventListener {
public:
    explicit SkipCollector(std::vector<std::string>& skipped)
        : m_skipped(skipped)
    {
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const ::testing::TestResult* result = info.result();
        if (!result->Skipped())
            return;
        for (int i = 0; i < result->test_property_count(); ++i) {
            if (std::string(result->GetTestProperty(i).key()) == "skip_expected")
                return;
        }
        std::string reason;
        for (int i = 0; i < result->total_part_count(); ++i) {
            if (result->GetTestPartResult(i).skipped())
                reason = result->GetTestPartResult(i).message();
        }
        m_skipped.push_back(std::string(info.test_suite_name()) + "." + info.name() + ": " + reason);
    }

private:
    std::vector<std::string>& m_skipped;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::string home = UseFreshHome();
    std::vector<std::string> skipped;
    if (StrictSkips())
        ::testing::UnitTest::GetInstance()->listeners().Append(new SkipCollector(skipped));

    // Widgets, fonts and the clipboard need an application object; tests run offscreen.
    QApplication app(argc, argv);
    FixNumericLocale();
    int status = RUN_ALL_TESTS();

    if (!skipped.empty()) {
        std::fprintf(
            stderr, "\n%zu skipped test(s) fail the run (QVX_STRICT_SKIPS is set):\n", skipped.size());
        for (const std::string& line : skipped)
            std::fprintf(stderr, "  %s\n", line.c_str());
        status = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return status;
}
