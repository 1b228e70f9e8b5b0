/*
 * Drives copy, cut, paste and undo of an edited text in the started program by sending mouse and
 * key events to the view. Each test makes the window active, picks the text tool, clicks to start
 * a text and types "Ab", then works on the text the view holds in m_editSeg. Selection and caret
 * are set directly on that text, while the editing itself goes through Ctrl key presses. Outcomes
 * are read from the system clipboard and from the character codes in the text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cstdint>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "resources/CommandIds.h"
#include "resources/Resource.h"
#include "text/CharBox.h"
#include "text/TextSeg.h"

namespace {

using TextClipboardProgram = StartedProgram;

// Items that are not CCharBox are skipped, so a result can be shorter than Boxes() and its
// positions are not item indices.
std::vector<uint16_t> Codes(const CTextSeg& text)
{
    std::vector<uint16_t> codes;
    for (int i = 0; i < text.Boxes().GetSize(); ++i)
        if (auto* item = dynamic_cast<CCharBox*>(text.Boxes()[i]))
            codes.push_back(item->m_Code);
    return codes;
}

// The text tool edits a text; Ctrl+C copies its selected characters, Ctrl+V pastes them at the
// caret and Ctrl+Z takes the paste back, all through key events to the window.
TEST_F(TextClipboardProgram, CtrlCAndCtrlVCopyAndPasteTheEditedTextsCharacters)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    ASSERT_TRUE(Execute(ID_TOOL_TEXT));
    // No event loop runs between the steps of a test, so posted commands are run here before the
    // next event relies on them.
    CommandRouter::Instance().RunPosted();
    const QPoint at(view->ClientWidth() / 3, view->ClientHeight() / 3);
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    view->setFocus();
    QTest::keyClicks(view, "Ab");
    auto* text = dynamic_cast<CTextSeg*>(view->m_editSeg);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(Codes(*text), (std::vector<uint16_t> { 'A', 'b' }));

    // Item indices of the first and last character, as SelectRange and m_caretIndex count items of
    // every kind.
    int first = -1, last = -1;
    for (int i = 0; i < text->Boxes().GetSize(); ++i) {
        if (text->Boxes()[i]->IsCharBox()) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    text->SelectRange(first, last);
    // Emptied first, so that "Ab" can only come from this Ctrl+C.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(QApplication::clipboard()->text(), "Ab");

    // Pasted after the last character, the selection gone.
    for (int i = 0; i < text->Boxes().GetSize(); ++i)
        if (auto* item = dynamic_cast<CCharBox*>(text->Boxes()[i]))
            item->m_Attr = static_cast<uint16_t>(item->m_Attr & ~CHAR_SELECTED);
    text->m_caretIndex = last;
    text->m_caretSide = 0;
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(Codes(*text), (std::vector<uint16_t> { 'A', 'b', 'A', 'b' }));

    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    CommandRouter::Instance().RunPosted();
    // Fetched from the document again, so the check does not rely on undo keeping the same text
    // object.
    auto* after = dynamic_cast<CTextSeg*>(view->GetDocument()->GetSegAt(0));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(Codes(*after), (std::vector<uint16_t> { 'A', 'b' }));
}

// Ctrl+X takes the selected characters onto the clipboard and out of the text; with nothing
// selected nothing is copied, so nothing is deleted either (not the character at the caret).
TEST_F(TextClipboardProgram, CtrlXCutsOnlyWhatItCopied)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    ASSERT_TRUE(Execute(ID_TOOL_TEXT));
    CommandRouter::Instance().RunPosted();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->ClientWidth() / 3, view->ClientHeight() / 3));
    view->setFocus();
    QTest::keyClicks(view, "Ab");
    auto* text = dynamic_cast<CTextSeg*>(view->m_editSeg);
    ASSERT_NE(text, nullptr);
    // The last item is taken to be the 'b': with two items the index is 1, and the range 1 to 1
    // selects that one character.
    const int b = text->Boxes().GetSize() - 1;
    text->SelectRange(b, b);
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(QApplication::clipboard()->text(), "b");
    EXPECT_EQ(Codes(*text), (std::vector<uint16_t> { 'A' }));

    // A marker text: a cut with nothing selected must leave it on the clipboard.
    QApplication::clipboard()->setText("kept");
    // With 'b' cut from index 1, b - 1 is 0, the remaining 'A', which the second Ctrl+X must leave
    // in place.
    text->m_caretIndex = b - 1;
    text->m_caretSide = 1;
    QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_EQ(Codes(*text), (std::vector<uint16_t> { 'A' }));
}

} // namespace
