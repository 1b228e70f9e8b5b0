// The font panel on the panel toolbar of the started program: it follows a click into a text,
// and (once the selection's attribute functions are in) a size chosen in it changes the
// selected characters.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstdint>

#include "StartedProgram.h"
#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXView.h"
#include "platform/CommandRouter.h"
#include "resources/CommandIds.h"
#include "text/CharBox.h"
#include "text/FontPanel.h"
#include "text/TextSeg.h"

namespace {

class FontPanelProgram : public StartedProgram {
protected:
    // A text of two characters of the given sizes, well inside the page, with the text tool
    // current.
    CTextSeg* AddText(CQUORVINXView* view, const float (&sizes)[2])
    {
        EXPECT_TRUE(Execute(ID_TOOL_TEXT));
        CommandRouter::Instance().RunPosted();
        auto* text = new CTextSeg(0, 20, 20, 220, 20);
        float x = 20;
        for (int i = 0; i < 2; ++i) {
            auto* item = new CCharBox;
            item->m_Code = static_cast<uint16_t>('A' + i);
            item->m_Width = item->m_Height = sizes[i];
            item->m_Box = CFloatRect(x, 20, x + sizes[i], 20 + sizes[i]);
            x += sizes[i];
            text->Boxes().Add(item);
        }
        text->RecalcBounds();
        view->GetDocument()->AddSeg(text);
        return text;
    }
    static QPoint Centre(CQUORVINXView* view, CTextSeg* text, int i)
    {
        const CFloatRect& box = static_cast<CCharBox*>(text->Boxes()[i])->m_Box;
        FloatPoint p { (box.left + box.right) / 2, (box.top + box.bottom) / 2 };
        DevicePoint d;
        view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    static CFontPanel* Panel() { return dynamic_cast<CFontPanel*>(Frame()->PanelToolBar().FontPanel()); }
    static QComboBox* SizeField()
    {
        return Panel()->findChild<QComboBox*>(QString::number(CFontPanel::IDC_FONT_SIZE));
    }
};

// The bar's font panel is the real one; a click on a character of a text shows that
// character's size in it.
TEST_F(FontPanelProgram, ClickIntoATextShowsItsSizeInThePanel)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->objectName(), "103");
    const float sizes[] = { 10, 24.5f };
    CTextSeg* text = AddText(view, sizes);
    for (int i : { 1, 0 }) {
        SCOPED_TRACE(i);
        QTest::mouseClick(view, Qt::LeftButton, {}, Centre(view, text, i));
        CommandRouter::Instance().RunPosted();
        ASSERT_EQ(view->m_editSeg, text);
        EXPECT_FALSE(Panel()->isHidden());
        EXPECT_EQ(SizeField()->currentText(), QString::number(sizes[i], 'f', 2));
    }
}

// A selected Text block, not edited, brings the font panel back in place of the graph-library
// panel; nothing selected brings nothing.
TEST_F(FontPanelProgram, ASelectedTextBringsTheFontPanel)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    const float sizes[] = { 10, 10 };
    CTextSeg* text = AddText(view, sizes);
    ASSERT_TRUE(Execute(ID_TOOL_SELECT));
    CommandRouter::Instance().RunPosted();
    CPanelToolBar& bar = Frame()->PanelToolBar();
    bar.SetMode(ID_TOOL_GRAPHLIB);
    ASSERT_EQ(view->m_editSeg, nullptr);
    EXPECT_FALSE(bar.UpdateFromSelection());
    view->m_segTracker.SelectSeg(text);
    EXPECT_TRUE(bar.UpdateFromSelection());
    EXPECT_EQ(bar.Mode(), ID_TOOL_TEXT);
    EXPECT_FALSE(Panel()->isHidden());
}

// A size typed into the panel changes the selected characters of the edited text, not the
// defaults for new text.
TEST_F(FontPanelProgram, ATypedSizeChangesTheSelectedCharacters)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    const float sizes[] = { 10, 12 };
    CTextSeg* text = AddText(view, sizes);
    QTest::mouseClick(view, Qt::LeftButton, {}, Centre(view, text, 0));
    CommandRouter::Instance().RunPosted();
    ASSERT_EQ(view->m_editSeg, text);
    text->SelectRange(0, 1);
    text->m_dragSelectStart = 0;
    text->m_caretIndex = 1;
    const float defaultWidth = g_DefaultTextAttr.m_Width;

    QLineEdit* edit = SizeField()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "25");
    QTest::keyClick(edit, Qt::Key_Return);

    for (int i = 0; i < 2; ++i) {
        auto* item = static_cast<CCharBox*>(text->Boxes()[i]);
        EXPECT_FLOAT_EQ(item->m_Width, 25) << i;
        EXPECT_FLOAT_EQ(item->m_Height, 25) << i;
    }
    EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Width, defaultWidth);
}

// Undo of a size typed for a selected text shows the text's size again in the panel.
TEST_F(FontPanelProgram, UndoOfATypedSizeShowsTheSizeBack)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    const float sizes[] = { 10, 10 };
    CTextSeg* text = AddText(view, sizes);
    ASSERT_TRUE(Execute(ID_TOOL_SELECT));
    CommandRouter::Instance().RunPosted();
    QTest::mouseClick(view, Qt::LeftButton, {}, Centre(view, text, 0));
    CommandRouter::Instance().RunPosted();
    ASSERT_EQ(text->m_selected, 1u);
    ASSERT_EQ(SizeField()->currentText(), QStringLiteral("10.00"));

    QLineEdit* edit = SizeField()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "25");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_FLOAT_EQ(static_cast<CCharBox*>(text->Boxes()[0])->m_Width, 25);

    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    CommandRouter::Instance().RunPosted();
    EXPECT_FLOAT_EQ(static_cast<CCharBox*>(text->Boxes()[0])->m_Width, 10);
    EXPECT_EQ(SizeField()->currentText(), QStringLiteral("10.00"));
}

} // namespace
