// The layout bars in the property window of the started program: a selected Text block shows
// its layout's bar, Enter in the bar applies it to the block in one undo step and the bar shows
// the new values; a bar that is not the block's own page is not applied.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <vector>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePoint.h"
#include "resources/CommandIds.h"
#include "text/ArcLayout.h"
#include "text/CharBox.h"
#include "text/PathLayout.h"
#include "text/TextSeg.h"

namespace {

std::vector<uint8_t> LayoutRecordOf(const CTextLayout& layout)
{
    MemoryHandle out;
    const uint32_t length = layout.WriteRecord(out);
    return length && out ? std::vector<uint8_t>(out->Data(), out->Data() + length) : std::vector<uint8_t>();
}

class LayoutBarTest : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        m_view = Frame()->GetActiveView();
        ASSERT_NE(m_view, nullptr);
    }

    // A Text block of three letters under the given layout, added to the document.
    CTextSeg* AddText(std::unique_ptr<CTextLayout> layout)
    {
        auto* seg = new CTextSeg(0, 10, 20, 110, 20);
        for (int i = 0; i < 3; ++i) {
            auto c = std::make_unique<CCharBox>();
            c->m_Code = static_cast<uint16_t>('A' + i);
            c->m_Width = c->m_Height = 10;
            c->m_AdvanceFactor = 0.8f;
            seg->Boxes().Add(c.release());
        }
        layout->SetBoxArray(&seg->Boxes());
        layout->SetMatrix(&seg->m_matrix);
        seg->SetLayout(std::move(layout));
        seg->Relayout(nullptr, 0);
        m_view->GetDocument()->AddSeg(seg);
        return seg;
    }
    void Select(CTextSeg* seg)
    {
        m_view->m_segTracker.DeselectAll(nullptr, true);
        m_view->m_segTracker.SelectSeg(seg);
        ASSERT_TRUE(Execute(ID_PROPERTY_REFRESH));
        CommandRouter::Instance().RunPosted();
    }
    QLineEdit* Edit(int id) { return Frame()->PropertyWidget()->findChild<QLineEdit*>(QString::number(id)); }
    QAbstractButton* Button(int id)
    {
        return Frame()->PropertyWidget()->findChild<QAbstractButton*>(QString::number(id));
    }
    static void Type(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    CQUORVINXView* m_view = nullptr;
};

TEST_F(LayoutBarTest, EnterInTheArcBarChangesTheSelectedTextsRadius)
{
    auto arc = std::make_unique<CArcLayout>();
    arc->SetCode(LAYOUT_ARC);
    arc->SetFlags(LAYOUT_FILL);
    arc->m_Radius = 40;
    CArcLayout* layout = arc.get();
    CTextSeg* seg = AddText(std::move(arc));
    ASSERT_TRUE(Execute(ID_PROPERTY_BAR));
    Select(seg);
    ASSERT_EQ(Frame()->PropertyWindow()->PageId(), kArcLayoutPageId);
    QLineEdit* radius = Edit(1446);
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(radius->text(), "40.0");
    ASSERT_NE(Button(kLayoutAutoFillCheck), nullptr);
    EXPECT_TRUE(Button(kLayoutAutoFillCheck)->isChecked());

    m_view->GetDocument()->SetModifiedFlag(false);
    Type(radius, "55");
    EXPECT_EQ(layout->m_Radius, 55.0f);
    EXPECT_TRUE(m_view->GetDocument()->IsModified()) << "closing asks to save the new radius";
    EXPECT_EQ(Edit(1446)->text(), "55.0") << "the page shows the layout again";
}

TEST_F(LayoutBarTest, PathBarTakesGapAndFlagsInOneUndoStep)
{
    auto path = std::make_unique<CGlyphSeg>();
    path->AddPoint(0, 0, OF_MOVE);
    path->AddPoint(200, 0, OF_OPEN_POINT);
    CTextSeg* seg = AddText(std::make_unique<CPathLayout>(std::move(path), nullptr, nullptr));
    auto* layout = static_cast<CPathLayout*>(seg->GetLayout());
    const std::vector<uint8_t> before = LayoutRecordOf(*layout);
    ASSERT_TRUE(Execute(ID_PROPERTY_BAR));
    Select(seg);
    ASSERT_EQ(Frame()->PropertyWindow()->PageId(), kPathLayoutPageId);
    EXPECT_EQ(Frame()->PropertyWidget()->windowTitle(), QString::fromUtf8("沿线排版"));
    ASSERT_NE(Edit(1200), nullptr);
    EXPECT_EQ(Edit(1200)->text().toStdString(), [&] {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", layout->m_Gap);
        return std::string(text);
    }());

    // AutoFill off, a gap of 7.5: the characters stand one advance and the gap apart.
    Button(kLayoutAutoFillCheck)->click();
    Type(Edit(1200), "7.5");
    EXPECT_EQ(layout->m_Gap, 7.5f);
    EXPECT_FALSE(layout->GetFlags() & LAYOUT_FILL);
    auto* second = static_cast<CCharBox*>(seg->Boxes().GetAt(1));
    EXPECT_NEAR(second->m_OriginX, 8 + 7.5, 1e-4);
    EXPECT_EQ(Edit(1200)->text(), "7.5");

    m_view->OnEditUndo();
    auto* restored = dynamic_cast<CPathLayout*>(seg->GetLayout());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(LayoutRecordOf(*restored), before);
}

// The window shows the arc bar while a path text is selected: Enter does not apply the arc
// bar's buttons and empty edits to the path layout.
TEST_F(LayoutBarTest, ABarOfAnotherLayoutIsNotApplied)
{
    auto path = std::make_unique<CGlyphSeg>();
    path->AddPoint(0, 0, OF_MOVE);
    path->AddPoint(200, 0, OF_OPEN_POINT);
    CTextSeg* seg = AddText(std::make_unique<CPathLayout>(std::move(path), nullptr, nullptr));
    const std::vector<uint8_t> before = LayoutRecordOf(*seg->GetLayout());
    ASSERT_TRUE(Execute(ID_PROPERTY_BAR));
    CommandRouter::Instance().RunPosted();
    m_view->m_segTracker.SelectSeg(seg);
    CPropertyHost* window = Frame()->PropertyWindow();
    ASSERT_TRUE(window->CreatePage(kArcLayoutPageId));
    Button(kLayoutRotate180Check)->click();
    Type(Edit(1446), "30");
    EXPECT_EQ(LayoutRecordOf(*seg->GetLayout()), before);
}

} // namespace
