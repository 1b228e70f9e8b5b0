// The font panel after a click into a text, the palette colour of a selected text, and the line
// ends of text pasted from other programs.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <cstdint>
#include <vector>

#include "StartedProgram.h"
#include "TextToolFixture.h"
#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "text/TextAttr.h"

namespace {

constexpr int kFontPanelMode = 40071;
constexpr int kGraphLibPanelMode = 40075;
constexpr int kPaletteColor = 49003;

using TextFontPanel = StartedProgram;
using TextPaletteColor = TextToolTest;
using TextPastedLines = TextToolTest;

// A click on a character of a text, whether the text takes the release itself or not, ends with
// the font panel shown for the clicked character: typing goes on in its size.
TEST_F(TextFontPanel, ClickOnACharacterShowsTheFontPanelForIt)
{
    CQUORVINXView* view = Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Execute(ID_TOOL_TEXT));
    CommandRouter::Instance().RunPosted();
    // Two characters of different sizes, well inside the page.
    auto* text = new CTextSeg(0, 20, 20, 220, 20);
    const float sizes[] = { 10, 24 };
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
    const auto centre = [&](int i) {
        const CFloatRect& box = static_cast<CCharBox*>(text->Boxes()[i])->m_Box;
        FloatPoint p { (box.left + box.right) / 2, (box.top + box.bottom) / 2 };
        DevicePoint d;
        view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    };
    CPanelToolBar& panel = Frame()->PanelToolBar();
    // First a click that makes the text the edited one, then one the edited text takes itself.
    for (int i : { 1, 0 }) {
        SCOPED_TRACE(i);
        panel.SetMode(kGraphLibPanelMode);
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(i));
        CommandRouter::Instance().RunPosted();
        EXPECT_EQ(view->m_editSeg, text);
        EXPECT_EQ(panel.Mode(), kFontPanelMode);
        ASSERT_NE(panel.FontPanel(), nullptr);
        EXPECT_FALSE(panel.FontPanel()->isHidden());
        EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Width, sizes[i]);
        EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Height, sizes[i]);
    }
}

// A palette colour on a selected text recolours its characters and marks the document changed (a closing asks
// to save it); the same colour again changes nothing.
TEST_F(TextPaletteColor, PaletteColourOfASelectedTextMarksTheDocumentChanged)
{
    CTextSeg* text = AddText(50, 50, 3);
    view.m_segTracker.SelectSeg(text);
    ASSERT_EQ(view.m_editSeg, nullptr);
    const struct {
        uint32_t color;
        bool changed;
    } cases[] = { { 0x123456, true }, { 0x123456, false } };
    for (const auto& c : cases) {
        document.SetModifiedFlag(false);
        view.OnCommandWithParam(kPaletteColor, c.color);
        EXPECT_EQ(document.IsModified(), c.changed);
        for (int i = 0; i < text->Boxes().GetSize(); ++i)
            if (auto* item = dynamic_cast<CCharBox*>(text->Boxes()[i]))
                EXPECT_EQ(item->m_Color, c.color);
    }
}

// Plain text of other programs ends its lines with a line feed, or a carriage return and a line
// feed: each line end becomes one of ours.
TEST_F(TextPastedLines, EachLineEndOfPlainTextBecomesALineEnd)
{
    Click(Pixel(100, 100));
    auto* text = dynamic_cast<CTextSeg*>(view.m_editSeg);
    ASSERT_NE(text, nullptr);
    QGuiApplication::clipboard()->setText("A\nB\r\nC\n");
    view.OnEditPaste();
    std::vector<uint16_t> codes;
    for (int i = 0; i < text->Boxes().GetSize(); ++i)
        if (auto* item = dynamic_cast<CCharBox*>(text->Boxes()[i]))
            codes.push_back(item->m_Code);
    EXPECT_EQ(codes, (std::vector<uint16_t> { 'A', 13, 'B', 13, 'C', 13 }));
}

} // namespace
