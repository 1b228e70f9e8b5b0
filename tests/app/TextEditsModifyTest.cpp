// Edits of a text already in the document mark it modified, so that closing it asks to save:
// typing, deleting, the writing direction, the size mode, the fill and the font. After the
// relayout the caret stands at its character again; Undo of a fill gives the characters their
// own fill back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TextToolFixture.h"
#include "text/TextAttr.h"
#include "text/TextAttrSelection.h"

namespace {

class TextEditsModify : public TextToolTest {
protected:
    void SetUp() override
    {
        TextToolTest::SetUp();
        m_savedAttr = g_DefaultTextAttr;
        g_DefaultTextAttr.m_Width = g_DefaultTextAttr.m_Height = 10;
    }
    void TearDown() override
    {
        g_DefaultTextAttr = m_savedAttr;
        TextToolTest::TearDown();
    }
    static int Filled(const CTextSeg& text)
    {
        int n = 0;
        for (int i = 0; i < text.Boxes().GetSize(); ++i)
            if (auto* item = dynamic_cast<const CCharBox*>(text.Boxes()[i]))
                n += (item->m_Attr & CHAR_FILLED) != 0;
        return n;
    }

    CTextAttr m_savedAttr;
};

// Each edit of an edited text with its first two characters selected (typing: with the caret
// only), or of a selected text, in a document just saved.
TEST_F(TextEditsModify, EveryEditOfATextMarksTheDocumentModified)
{
    ManualViewTimers timers;
    const struct {
        const char* what;
        bool edited;
        std::function<void()> edit;
    } cases[] = {
        { "typing", true,
            [&] {
                QTest::keyClick(&view, Qt::Key_X);
                for (int i = 0; i < 4; ++i)
                    timers.Tick();
            } },
        { "delete", true, [] { ASSERT_TRUE(CommandRouter::Instance().Execute(ID_EDIT_CLEAR)); } },
        { "direction", false, [] { ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOP_DOWN)); } },
        { "size mode", true, [] { ASSERT_TRUE(CommandRouter::Instance().Execute(ID_RELATIVE_FONT_SIZE)); } },
        { "fill", true, [] { ASSERT_TRUE(CommandRouter::Instance().Execute(ID_FILL_MODE)); } },
        { "font size", true,
            [&] {
                CTextAttr attr = g_DefaultTextAttr;
                attr.m_Width = attr.m_Height = 25;
                view.GetUndoStack().BeginUndoStep();
                ApplyTextAttributes(&view, attr, TEXT_ATTR_SIZE);
                view.GetUndoStack().EndUndoStep();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.m_editSeg = nullptr;
        document.GetSegArray().DeleteAll();
        view.GetUndoStack().RemoveAll();
        CTextSeg* text = AddText(20, 100, 3);
        ASSERT_TRUE(CommandRouter::Instance().Execute(c.edited ? ID_TOOL_TEXT : ID_TOOL_SELECT));
        if (c.edited) {
            Click(Pixel(37, 105));
            ASSERT_EQ(view.m_editSeg, text);
            ASSERT_EQ(text->m_caretShown, 1);
            if (std::string(c.what) != "typing")
                text->SelectRange(0, 1);
        } else {
            view.m_segTracker.SelectSeg(text);
        }
        document.SetModifiedFlag(false);

        c.edit();
        EXPECT_TRUE(document.IsModified());
        if (!c.edited)
            continue;
        EXPECT_EQ(text->m_caretShown, 1);
        // The caret is back after the typed character, where it stands once laid out.
        if (std::string(c.what) == "typing") {
            ASSERT_EQ(text->m_caretIndex, 2);
            FloatPoint a, b;
            text->GetLayout()->GetCaretLine(text->m_caretIndex, text->m_caretSide, a, b);
            EXPECT_FLOAT_EQ(text->m_caretLine[0].x, a.x);
            EXPECT_FLOAT_EQ(text->m_caretLine[0].y, a.y);
            EXPECT_FLOAT_EQ(text->m_caretLine[1].x, b.x);
            EXPECT_FLOAT_EQ(text->m_caretLine[1].y, b.y);
        }
        view.m_editSeg->LeaveEditMode(&view);
        view.m_editSeg = nullptr;
    }
}

// Fill and Outline on a selected text and on the selection of an edited one: Undo gives every
// character its fill back, and the records are those from before.
TEST_F(TextEditsModify, UndoOfFillGivesTheCharactersTheirFillBack)
{
    for (const bool editing : { false, true }) {
        SCOPED_TRACE(editing);
        view.m_editSeg = nullptr;
        document.GetSegArray().DeleteAll();
        view.GetUndoStack().RemoveAll();
        CTextSeg* text = AddText(20, 100, 3);
        if (editing) {
            ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_TEXT));
            Click(Pixel(37, 105));
            ASSERT_EQ(view.m_editSeg, text);
            text->SelectRange(0, 1);
        } else {
            ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_SELECT));
            view.m_segTracker.SelectSeg(text);
        }
        const std::vector<uint8_t> before = Records();
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_FILL_MODE));
        EXPECT_EQ(Filled(*text), editing ? 2 : 3);
        ASSERT_TRUE(CommandRouter::Instance().Execute(ID_OUTLINE_MODE));
        EXPECT_EQ(Filled(*text), 0);
        Undo();
        EXPECT_EQ(Filled(*text), editing ? 2 : 3);
        Undo();
        EXPECT_EQ(Filled(*text), 0);
        // (An edited text's records hold the selection of its characters.)
        if (!editing)
            EXPECT_EQ(Records(), before);
    }
}

} // namespace
