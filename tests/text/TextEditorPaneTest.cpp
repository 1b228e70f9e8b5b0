/*
 * Checks the Qt window over the text store: what is typed goes to the current document's text in
 * its code page, and what the store gains from elsewhere appears in the control. CTextEditorPane
 * is built on a CTextEditorDlg that must outlive it, and it shows a document after
 * SetCurrentDocument. The later tests cover visibility, placement and the caption's double click.
 * Qt needs a QApplication before any widget is made.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <string>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/FileStream.h"
#include "platform/MovableMemory.h"
#include "resources/Resource.h"
#include "text/TextEditorPane.h"

namespace {

// Types the text at the end of the control, as a user would.
void Type(CTextEditorPane& pane, const QString& text)
{
    QTextCursor cursor = pane.Edit()->textCursor();
    cursor.movePosition(QTextCursor::End);
    // textCursor returns a copy, so moving it has no effect on the control until it is set back;
    // the insertion then happens at the end.
    pane.Edit()->setTextCursor(cursor);
    pane.Edit()->insertPlainText(text);
}

TEST(TextEditorPaneTest, EachDocumentKeepsItsOwnText)
{
    CTextEditorDlg texts;
    int a = 0, b = 0;
    // The store keeps "\r\n" while the control reports "\n", so the line break typed below has to
    // come back as "\r\n".
    texts.SetText(&a, "first\r\nnotes");
    texts.SetText(&b, "other");
    CTextEditorPane pane(texts, nullptr);
    EXPECT_EQ(pane.objectName(), QString::number(IDD_TEXT_EDITOR));
    EXPECT_EQ(pane.Edit()->objectName(), QString::number(IDC_TEXT_EDITOR_EDIT));

    pane.SetCurrentDocument(&a);
    EXPECT_EQ(pane.Edit()->toPlainText(), "first\nnotes");
    Type(pane, "\nmore");
    EXPECT_EQ(texts.GetText(&a), "first\r\nnotes\r\nmore");
    EXPECT_EQ(texts.GetText(&b), "other");

    pane.SetCurrentDocument(&b);
    EXPECT_EQ(pane.Edit()->toPlainText(), "other");
    Type(pane, "!");
    // Going back to the first document refills the control from the store, which shows that the
    // earlier typing was kept there and not just in the control.
    pane.SetCurrentDocument(&a);
    EXPECT_EQ(pane.Edit()->toPlainText(), "first\nnotes\nmore");
    EXPECT_EQ(texts.GetText(&b), "other!");

    // Emptied by the user: the document has no text left to save.
    pane.Edit()->selectAll();
    // The cursor is a copy, but it edits the same document as the control, so the removal counts
    // as a user's change.
    pane.Edit()->textCursor().removeSelectedText();
    EXPECT_EQ(texts.GetText(&a), "");
    MemoryFile file;
    EXPECT_EQ(texts.WriteToFile(file, &a), 0);
}

// The control shows Unicode; the document keeps the bytes of its code page.
TEST(TextEditorPaneTest, TextCrossesTheWindowInItsCodePage)
{
    struct Case {
        unsigned codePage;
        std::string stored;
        QString shown;
        QString typed;
        std::string storedAfter;
    };
    // In code page 936 each of these characters takes two bytes, so the typed one adds D6 D0. The
    // second case expects one byte each: E9 for é and FC for ü.
    const Case cases[] = {
        { 936, "\xC4\xE3\xBA\xC3", QString::fromUtf8("你好"), QString::fromUtf8("中"),
            "\xC4\xE3\xBA\xC3\xD6\xD0" },
        { CP_ACP, "caf\xE9", QString::fromUtf8("café"), QString::fromUtf8("ü"), "caf\xE9\xFC" },
    };
    for (const Case& c : cases) {
        CTextEditorDlg texts;
        int doc = 0;
        texts.SetText(&doc, c.stored);
        CTextEditorPane pane(texts, nullptr);
        // Set before the document is shown, so that its bytes are decoded with this code page.
        pane.SetCodePage(c.codePage);
        pane.SetCurrentDocument(&doc);
        EXPECT_EQ(pane.Edit()->toPlainText(), c.shown) << c.codePage;
        Type(pane, c.typed);
        EXPECT_EQ(texts.GetText(&doc), c.storedAfter) << c.codePage;
    }
}

// Text that reaches the document behind the window (a document read, an import) shows at once.
TEST(TextEditorPaneTest, ShowsTextAddedBehindIt)
{
    CTextEditorDlg texts;
    int a = 0, b = 0;
    CTextEditorPane pane(texts, nullptr);
    // Building the pane is enough to register it; it need not be visible.
    EXPECT_TRUE(texts.HasWindow());
    pane.SetCurrentDocument(&a);
    Type(pane, "typed");

    ByteWriter section;
    // Four is the three letters and their NUL.
    section.U32(4);
    section.CString("abc");
    MemoryFile file(section.Take());
    ASSERT_EQ(texts.ReadFromFile(file, &a), 1);
    // The store puts "\r\r" between two sections, and the control shows each "\r" as a line break,
    // hence the empty line.
    EXPECT_EQ(pane.Edit()->toPlainText(), "typed\n\nabc");
    // Another document's text leaves the shown one alone.
    MemoryFile again(file.Bytes());
    ASSERT_EQ(texts.ReadFromFile(again, &b), 1);
    EXPECT_EQ(pane.Edit()->toPlainText(), "typed\n\nabc");

    std::vector<uint8_t> bytes { 'i', 'n', 0 };
    auto block = MovableMemory::Adopt(std::move(bytes));
    // No document is named, so the text goes to the current one, which the pane set to the first.
    // An import is joined with a single "\r\n" and therefore shows one break.
    ASSERT_EQ(texts.AppendText(block.get()), 1);
    EXPECT_EQ(pane.Edit()->toPlainText(), "typed\n\nabc\nin");

    texts.CloseDocument(&a);
    EXPECT_EQ(pane.Edit()->toPlainText(), "");
}

TEST(TextEditorPaneTest, ShowsHidesAndTellsTheTextsItExists)
{
    CTextEditorDlg texts;
    {
        // The inner block destroys the pane while the texts still exist, so the check after it can
        // see that the window has signed off.
        CTextEditorPane pane(texts, nullptr);
        EXPECT_FALSE(pane.isVisible());
        // Toggle returns the new state: true once the pane is shown.
        EXPECT_TRUE(pane.Toggle());
        EXPECT_TRUE(pane.isVisible());
        EXPECT_FALSE(pane.Toggle());
        EXPECT_FALSE(pane.isVisible());
        const QRect place = CTextEditorPane::DefaultPlace(QRect(0, 0, 800, 600));
        // The strip spans the full width along the bottom: 600 - 100 = 500 for its top.
        EXPECT_EQ(place, QRect(0, 500, 800, 100));
        pane.Place(place);
        pane.ShowPane();
        EXPECT_EQ(pane.geometry(), place);
    }
    EXPECT_FALSE(texts.HasWindow());
}

} // namespace

// A double click on the pane's caption shrinks it to a 45 by 25 box at the same top-left
// corner; a second one puts it back where it was. A double click in the text does neither.
TEST(TextEditorPaneTest, DoubleClickOnTheCaptionCollapsesAndRestores)
{
    CTextEditorDlg texts;
    CTextEditorPane pane(texts, nullptr);
    const QRect place(100, 120, 400, 100);
    pane.Place(place);
    pane.ShowPane();
    ASSERT_NE(pane.Caption(), nullptr);
    // Follows the order in which Qt reports a real double click: press, release, double click in
    // place of the second press, release. sendEvent delivers at once and does not take ownership,
    // so the events can live on the stack and the geometry can be checked right after the call.
    auto doubleClick = [](QWidget* target) {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        QApplication::sendEvent(target, &twice);
        QApplication::sendEvent(target, &release);
    };
    // The viewport is the widget that receives mouse events in a scrolling text control, so the
    // click goes there and not to the control itself.
    doubleClick(pane.Edit()->viewport());
    EXPECT_EQ(pane.geometry(), place);
    doubleClick(pane.Caption());
    EXPECT_TRUE(pane.IsCollapsed());
    EXPECT_EQ(pane.geometry(), QRect(place.topLeft(), QSize(45, 25)));
    EXPECT_EQ(pane.pos(), place.topLeft());
    // The place must have been remembered at the collapse, since the 45 by 25 box no longer holds
    // the old size.
    doubleClick(pane.Caption());
    EXPECT_FALSE(pane.IsCollapsed());
    EXPECT_EQ(pane.geometry(), place);
}
