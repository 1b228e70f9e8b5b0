#include <gtest/gtest.h>

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <string>

#include "platform/Clipboard.h"

namespace {

// Plain text in a code page and what other programs see of it.
struct TextCase {
    const char* what;
    int codePage;
    std::vector<uint8_t> bytes; // ending in a zero byte
    const char* utf8;
};

const TextCase kTextCases[] = {
    { "GB2312", 936, { 'S', 'i', 'g', 'n', ' ', 0xD6, 0xD0, 0xCE, 0xC4, 0 }, "Sign \u4E2D\u6587" },
    { "western", 0, { 'C', 'a', 'f', 0xE9, 0 }, "Caf\u00E9" },
};

} // namespace

TEST(Clipboard, PrivateFormatAndTextTravelTogether)
{
    RegisterPrivateClipboardFormats();
    EXPECT_EQ(ClipboardFormatName(g_ClipboardFormats.segMulti), "Brantwell V60 - [SEGMULTI]");
    EXPECT_EQ(RegisterClipboardFormat("Brantwell V60 - [SEGMULTI]"), g_ClipboardFormats.segMulti);
    EXPECT_NE(g_ClipboardFormats.segMulti, g_ClipboardFormats.objMulti);
    EXPECT_EQ(
        ClipboardMimeType(g_ClipboardFormats.segMulti), "application/x-quorvinx-brantwell-v60-segmulti");

    const std::vector<uint8_t> blob = { 2, 7, 0, 0, 0, 0, 0xFE };
    ASSERT_TRUE(SetClipboardData({ { g_ClipboardFormats.segMulti, blob }, { CF_TEXT, { 'A', 'B', 0 } } }));
    EXPECT_TRUE(IsClipboardFormatAvailable(g_ClipboardFormats.segMulti));
    EXPECT_FALSE(IsClipboardFormatAvailable(g_ClipboardFormats.objMulti));
    EXPECT_EQ(GetClipboardData(g_ClipboardFormats.segMulti), blob);
    EXPECT_EQ(GetClipboardData(CF_TEXT), (std::vector<uint8_t> { 'A', 'B', 0 }));
    EXPECT_TRUE(GetClipboardData(g_ClipboardFormats.objMulti).empty());
}

TEST(Clipboard, PlainTextIsConvertedThroughItsCodePage)
{
    QClipboard* board = QGuiApplication::clipboard();
    for (const TextCase& c : kTextCases) {
        ASSERT_TRUE(SetClipboardData({ { CF_TEXT, c.bytes } }, c.codePage)) << c.what;
        EXPECT_EQ(board->text().toStdString(), c.utf8) << c.what;
        EXPECT_EQ(GetClipboardData(CF_TEXT, c.codePage), c.bytes) << c.what;

        board->setText(QString::fromUtf8(c.utf8));
        EXPECT_EQ(GetClipboardData(CF_TEXT, c.codePage), c.bytes) << c.what;
    }
    // A character the page lacks comes back as '?'.
    board->setText(QString::fromUtf8("\u4E2D!"));
    EXPECT_EQ(GetClipboardData(CF_TEXT, 0), (std::vector<uint8_t> { '?', '!', 0 }));
}

TEST(Clipboard, OurOwnTextBytesTravelUnchangedBetweenCopiesOfTheProgram)
{
    // GB2312 row 10 is unassigned: Unicode has nothing for it, yet the bytes come back whole.
    const std::vector<uint8_t> bytes = { 'A', 0xAA, 0xA1, 'B', 0 };
    ASSERT_TRUE(SetClipboardData({ { CF_TEXT, bytes } }, 936));
    EXPECT_EQ(GetClipboardData(CF_TEXT, 936), bytes);
    // Asked for in another code page, the text goes through Unicode.
    EXPECT_EQ(GetClipboardData(CF_TEXT, 0).front(), 'A');
    // Text another program puts on the clipboard replaces our copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("Z"));
    EXPECT_EQ(GetClipboardData(CF_TEXT, 936), (std::vector<uint8_t> { 'Z', 0 }));
}

// Another program on a real X server (tests/platform/clipboard-under-x.sh runs this): xclip reads
// our plain text as UTF-8, and the UTF-8 text it offers reaches us in our code page.
class ClipboardUnderX : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server; clipboard-under-x.sh runs it";
    }

    // Starts xclip with the arguments and the input; the caller runs the event loop, so that our
    // side of the clipboard answers while xclip asks.
    static bool StartXclip(QProcess& xclip, const QStringList& arguments, const QByteArray& input = {})
    {
        xclip.start("xclip", arguments);
        if (!xclip.waitForStarted())
            return false;
        xclip.write(input);
        xclip.closeWriteChannel();
        return true;
    }
};

TEST_F(ClipboardUnderX, OtherProgramsReadAndGiveUnicodeText)
{
    QClipboard* board = QGuiApplication::clipboard();
    for (const TextCase& c : kTextCases) {
        ASSERT_TRUE(SetClipboardData({ { CF_TEXT, c.bytes } }, c.codePage)) << c.what;
        QProcess reader;
        QEventLoop untilRead;
        QObject::connect(&reader, &QProcess::finished, &untilRead, &QEventLoop::quit);
        ASSERT_TRUE(StartXclip(reader, { "-o", "-selection", "clipboard", "-t", "UTF8_STRING" })) << c.what;
        untilRead.exec();
        EXPECT_EQ(reader.exitCode(), 0) << c.what << ": " << reader.readAllStandardError().toStdString();
        EXPECT_EQ(reader.readAllStandardOutput().toStdString(), c.utf8) << c.what;

        // xclip stays in the foreground holding the clipboard until it is taken back.
        QProcess writer;
        QEventLoop untilTaken;
        QObject::connect(board, &QClipboard::changed, &untilTaken, [&] {
            if (!board->ownsClipboard())
                untilTaken.quit();
        });
        QObject::connect(&writer, &QProcess::finished, &untilTaken, &QEventLoop::quit);
        ASSERT_TRUE(StartXclip(
            writer, { "-i", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING" }, QByteArray(c.utf8)))
            << c.what;
        untilTaken.exec();
        ASSERT_EQ(writer.state(), QProcess::Running)
            << c.what << ": " << writer.readAllStandardError().toStdString();
        EXPECT_EQ(GetClipboardData(CF_TEXT, c.codePage), c.bytes) << c.what;
        writer.kill();
        writer.waitForFinished();
    }
}
