#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TextToolFixture.h"

namespace {

// A click on empty page space makes a text in editing at the click, as wide as the page and
// of no height, in one undo step that Undo takes back whole.
TEST_F(TextToolTest, AClickMakesAnEditedTextInOneUndoStep)
{
    const std::vector<uint8_t> before = Records();
    const QPoint at = Pixel(50, 80);
    const FloatPoint p = Doc(at);
    Click(at);

    ASSERT_EQ(Count(), 1);
    auto* text = dynamic_cast<CTextSeg*>(document.GetSegAt(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(view.m_editSeg, text);
    EXPECT_EQ(text->m_editMode, SEG_MODE_TEXT);
    EXPECT_EQ(text->GetLayoutCode(), 0);
    EXPECT_FLOAT_EQ(text->m_box.left, p.x);
    EXPECT_FLOAT_EQ(text->m_box.top, p.y);
    EXPECT_FLOAT_EQ(text->m_box.right, p.x + 400);
    EXPECT_FLOAT_EQ(text->m_box.bottom, p.y);
    EXPECT_EQ(text->m_caretShown, 1);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);

    Undo();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(view.m_editSeg, nullptr);
    EXPECT_EQ(Records(), before);
}

// A click on a character edits its text with the caret at that character; a click on another
// text's character moves the editing there.
TEST_F(TextToolTest, AClickOnACharacterPlacesTheCaret)
{
    CTextSeg* first = AddText(20, 100, 4);
    CTextSeg* second = AddText(20, 300, 3);
    struct Case {
        float x, y;
        CTextSeg* text;
        int index;
    };
    const Case cases[] = {
        { 25, 105, first, 0 },
        { 52, 104, first, 3 },
        { 36, 302, second, 1 },
        { 15, 105, nullptr, -1 },
    };
    for (const Case& c : cases) {
        int index = -2;
        EXPECT_EQ(view.HitTestText(c.x, c.y, &index, 2), c.text != nullptr) << c.x << "," << c.y;
        EXPECT_EQ(index, c.index);
    }
    const int before = Count();
    for (const Case& c : cases) {
        if (!c.text)
            continue;
        Click(Pixel(c.x, c.y));
        EXPECT_EQ(view.m_editSeg, c.text);
        EXPECT_EQ(c.text->m_editMode, SEG_MODE_TEXT);
        EXPECT_EQ(c.text->m_caretIndex, c.index);
    }
    // The text left behind is not in editing any more; no text was made.
    EXPECT_EQ(first->m_editMode, 0u);
    EXPECT_EQ(Count(), before);
}

// The relayout timer a text asks for reaches it through the view: one reflow on the fourth
// tick, then the timer stops; a tick nobody takes stops the view's timer.
TEST_F(TextToolTest, TimerTicksReachTheEditedText)
{
    ManualViewTimers timers;
    CTextSeg* text = AddText(20, 100, 3);
    auto owned = std::make_unique<CountingLayout>();
    CountingLayout* layout = owned.get();
    text->SetLayout(std::move(owned));
    Click(Pixel(25, 105));
    ASSERT_EQ(view.m_editSeg, text);

    text->ScheduleRelayout(&view, 1);
    ASSERT_TRUE(timers.running);
    for (int i = 0; i < 3; ++i)
        timers.Tick();
    EXPECT_TRUE(layout->reflows.empty());
    timers.Tick();
    EXPECT_EQ(layout->reflows, std::vector<int> { 1 });
    EXPECT_FALSE(timers.running);
    timers.Tick();
    EXPECT_EQ(layout->reflows.size(), 1u);

    // No edited block to take it: the tick stops the timer.
    text->ScheduleRelayout(&view, 0);
    view.m_editSeg = nullptr;
    timers.Tick();
    EXPECT_FALSE(timers.running);
    EXPECT_EQ(layout->reflows.size(), 1u);
    text->m_relayoutAnchor = -1;
}

// The program's Qt timers bring the ticks the same way: the text relayouts once, and the
// timer stops (waited for as events, not timed).
TEST_F(TextToolTest, QtTimersReachTheEditedText)
{
    CQtViewTimers timers;
    CViewTimers* previous = SetViewTimers(&timers);
    CTextSeg* text = AddText(20, 100, 3);
    auto owned = std::make_unique<CountingLayout>();
    CountingLayout* layout = owned.get();
    text->SetLayout(std::move(owned));
    Click(Pixel(25, 105));
    ASSERT_EQ(view.m_editSeg, text);

    text->ScheduleRelayout(&view, 2);
    EXPECT_TRUE(timers.IsRunning(&view, kRelayoutTimerId));
    QTRY_COMPARE_WITH_TIMEOUT(layout->reflows.size(), size_t { 1 }, 10000);
    EXPECT_EQ(layout->reflows.front(), 2);
    EXPECT_FALSE(timers.IsRunning(&view, kRelayoutTimerId));
    SetViewTimers(previous);
}

// Leaving the text tool with an emptied text takes it out inside an undo step; Undo gives the
// document's records back and the text its editing. So does a click elsewhere.
TEST_F(TextToolTest, AnEmptyTextGoesInAnUndoStep)
{
    enum class Leave { SelectTool, ClickElsewhere };
    for (const Leave how : { Leave::SelectTool, Leave::ClickElsewhere }) {
        view.GetUndoStack().RemoveAll();
        view.m_editSeg = nullptr;
        document.GetSegArray().DeleteAll();
        if (view.m_currentTool != ID_TOOL_TEXT)
            ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_TEXT));
        Click(Pixel(50, 80));
        ASSERT_EQ(Count(), 1);
        CSeg* empty = document.GetSegAt(0);
        const std::vector<uint8_t> withEmpty = Records();
        const int steps = view.GetUndoStack().GetSize();

        if (how == Leave::SelectTool) {
            ASSERT_TRUE(CommandRouter::Instance().Execute(ID_TOOL_SELECT));
            EXPECT_EQ(Count(), 0);
        } else {
            Click(Pixel(100, 400));
            ASSERT_EQ(Count(), 1);
            EXPECT_NE(document.GetSegAt(0), empty);
            // The new text's own step first.
            Undo();
        }
        // One step took the empty text away.
        EXPECT_EQ(view.GetUndoStack().GetSize(), steps + 1);
        Undo();
        ASSERT_EQ(Count(), 1);
        EXPECT_EQ(document.GetSegAt(0), empty);
        EXPECT_EQ(view.m_editSeg, empty);
        EXPECT_EQ(Records(), withEmpty);
    }
}

} // namespace

// Keys typed into the view after a text-tool click land in the edited text as characters.
TEST_F(TextToolTest, TypedKeysBecomeCharactersOfTheEditedText)
{
    Click(Pixel(50, 80));
    auto* text = dynamic_cast<CTextSeg*>(document.GetSegAt(0));
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(&view, "Ab");
    std::vector<uint16_t> codes;
    for (int i = 0; i < text->Boxes().GetSize(); ++i)
        if (auto* item = dynamic_cast<CCharBox*>(text->Boxes()[i]))
            codes.push_back(item->m_Code);
    EXPECT_EQ(codes, (std::vector<uint16_t> { 'A', 'b' }));
}
