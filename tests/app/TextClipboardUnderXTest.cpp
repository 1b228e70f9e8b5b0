// The edited text's clipboard against other programs on a real X server, driven with xdotool and
// xclip; the script tests/app/text-clipboard-under-x.sh starts it under xvfb-run. Elsewhere it
// skips and the normal run leaves it out.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/SegArray.h"
#include "platform/CodePage.h"
#include "resources/CommandIds.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"

namespace {

// A bound against a hang, never what the test waits for.
constexpr int kGiveUpMs = 30000;

std::vector<uint16_t> Codes(const CTextSeg& text)
{
    std::vector<uint16_t> codes;
    for (int i = 0; i < text.Boxes().GetSize(); ++i)
        if (auto* item = dynamic_cast<CCharBox*>(text.Boxes()[i]))
            codes.push_back(item->m_Code);
    return codes;
}

CTextSeg* FirstText(CQUORVINXDoc& document)
{
    for (CSeg* seg : document.GetSegArray())
        if (auto* text = dynamic_cast<CTextSeg*>(seg))
            return text;
    return nullptr;
}

// Runs a tool to its end while our event loop keeps answering the clipboard.
bool RunTool(QProcess& tool, const QString& program, const QStringList& arguments)
{
    tool.start(program, arguments);
    if (!tool.waitForStarted())
        return false;
    return QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, kGiveUpMs)
        && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

class TextClipboardUnderX : public StartedProgram {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server; text-clipboard-under-x.sh runs it";
        StartedProgram::SetUp();
        m_charset = g_DefaultTextAttr.m_Charset;
    }
    void TearDown() override
    {
        if (QGuiApplication::platformName() != "xcb")
            return;
        if (m_owner.state() != QProcess::NotRunning) {
            m_owner.kill();
            m_owner.waitForFinished();
        }
        g_DefaultTextAttr.m_Charset = m_charset;
        StartedProgram::TearDown();
    }

    QProcess m_owner;
    uint8_t m_charset = 0;
};

} // namespace

// Another program's UTF-8 text is pasted with Ctrl+V into a text made by a click of the text
// tool, in the GB2312 code page of the text attributes; the saved document holds the GB2312
// codes, and Ctrl+C gives the same UTF-8 text back to other programs.
TEST_F(TextClipboardUnderX, OtherProgramsTextPastesSavesAndCopiesBack)
{
    const QString sign = QString::fromUtf8("Sign \u4E2D\u6587");
    const std::vector<uint16_t> codes { 'S', 'i', 'g', 'n', ' ', 0xD6D0, 0xCEC4 };
    // The text attributes' character set chooses the code page of plain text: GB2312.
    g_DefaultTextAttr.m_Charset = GB2312_CHARSET;

    m_owner.start("xclip", { "-i", "-quiet", "-selection", "clipboard" });
    ASSERT_TRUE(m_owner.waitForStarted());
    m_owner.write(sign.toUtf8());
    m_owner.closeWriteChannel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == sign; }, kGiveUpMs))
        << "xclip's text never reached the program";

    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    CQUORVINXDoc* document = view->GetDocument();
    ASSERT_NE(document, nullptr);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    ASSERT_TRUE(Execute(ID_TOOL_TEXT));
    CommandRouter::Instance().RunPosted();
    view->setFocus();

    // A click of the pointer on the page starts a new text.
    const QPoint at = view->mapToGlobal(QPoint(view->ClientWidth() / 3, view->ClientHeight() / 3));
    QProcess xdotool;
    ASSERT_TRUE(RunTool(xdotool, "xdotool",
        { "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1" }));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dynamic_cast<CTextSeg*>(view->m_editSeg) != nullptr; }, kGiveUpMs))
        << "the click made no text";
    auto* text = static_cast<CTextSeg*>(view->m_editSeg);

    ASSERT_TRUE(RunTool(xdotool, "xdotool", { "key", "ctrl+v" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Codes(*text).size() >= codes.size(); }, kGiveUpMs))
        << "Ctrl+V pasted nothing";
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(Codes(*text), codes);

    // Saved and read back: the Text record holds the GB2312 codes.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = QDir(folder.path()).filePath("sign.qvx").toStdString();
    ASSERT_TRUE(document->OnSaveDocument(path));
    {
        CQUORVINXDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        CTextSeg* saved = FirstText(reopened);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(Codes(*saved), codes);
    }

    // Ctrl+C of the selected characters: other programs read the same UTF-8 text.
    int first = -1, last = -1;
    for (int i = 0; i < text->Boxes().GetSize(); ++i) {
        if (text->Boxes()[i]->IsCharBox()) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    text->SelectRange(first, last);
    // Ours first, so that xclip's text cannot be what comes back.
    QGuiApplication::clipboard()->setText("before");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_owner.state() == QProcess::NotRunning; }, kGiveUpMs));
    ASSERT_TRUE(RunTool(xdotool, "xdotool", { "key", "ctrl+c" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() != "before"; }, kGiveUpMs))
        << "Ctrl+C copied nothing";
    QProcess xclip;
    ASSERT_TRUE(RunTool(xclip, "xclip", { "-o", "-selection", "clipboard" }))
        << xclip.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), sign);
}
