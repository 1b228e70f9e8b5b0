/*
 * Drives the delayed relayout of a Text block with ticks made by hand instead of a real clock.
 * ScheduleRelayout notes the changed index and starts the view timer, and OnTimer counts ticks
 * until the fourth after the latest change, which reflows from the lowest changed index and stops
 * the timer. ManualTimers takes the place of the installed view timers, and CountingLayout records
 * where reflows start. The last test keeps the block's ordinary layout and looks at the characters
 * and the box afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BoxTestSupport.h"
#include "model/DesignView.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/TextSegTimer.h"

namespace {

// View timers ticked by the test: a tick reaches the block only while its timer runs.
class ManualTimers : public CViewTimers {
public:
    // Installing replaces a shared setting, so the previous timers are kept and put back by the
    // destructor; nested objects have to end in reverse order.
    ManualTimers() { m_previous = SetViewTimers(this); }
    ~ManualTimers() override { SetViewTimers(m_previous); }

    void SetTimer(CDesignViewServices*, int id, int interval) override
    {
        ++starts;
        // A start with another id or interval leaves running false, so a wrong timer shows up as
        // missing reflows.
        running = id == kRelayoutTimerId && interval == kRelayoutTimerInterval;
    }
    void KillTimer(CDesignViewServices*, int id) override
    {
        if (id == kRelayoutTimerId)
            running = false;
    }
    void Tick(CDesignViewServices* view, CSeg& seg)
    {
        if (running)
            seg.OnTimer(view, kRelayoutTimerId);
    }

    int starts = 0;
    bool running = false;

private:
    CViewTimers* m_previous = nullptr;
};

// Counts the reflows and where they start.
class CountingLayout : public CTextLayout {
public:
    // The base is not called, so no character moves and only the starting index is kept.
    void Reflow(int from) override { reflows.push_back(from); }
    std::vector<int> reflows;
};

struct TimerCase {
    const char* what;
    // Changed indices, each followed by the given number of ticks before the next.
    std::vector<std::pair<int, int>> changes;
    int ticksAfterLast;
    std::vector<int> reflows;
};

TEST(TextSegTimerTest, OneRelayoutOnTheFourthTickAfterTheLastChange)
{
    // In the last case the changes at 6, 2 and 9 each restart the count, and the start goes from 6
    // to 2 and stays there, so four more ticks reflow once from 2. In the case before it, three
    // ticks, a change and three ticks make six in all, yet none follows as a fourth.
    const TimerCase cases[] = {
        { "one change, three ticks", { { 4, 0 } }, 3, {} },
        { "one change, four ticks", { { 4, 0 } }, 4, { 4 } },
        { "one change, ten ticks", { { 4, 0 } }, 10, { 4 } },
        { "three changes 30 ms apart", { { 0, 1 }, { 1, 0 }, { 2, 0 } }, 4, { 0 } },
        { "ticks before a change do not count", { { 3, 3 }, { 4, 0 } }, 3, {} },
        { "an earlier change moves the start back", { { 6, 1 }, { 2, 1 }, { 9, 0 } }, 4, { 2 } },
    };
    for (const TimerCase& c : cases) {
        ManualTimers timers;
        CDesignViewServices view;
        CTextSeg seg;
        auto owned = std::make_unique<CountingLayout>();
        // SetLayout takes ownership, so this plain pointer is good for as long as the block keeps
        // that layout.
        CountingLayout* layout = owned.get();
        seg.SetLayout(std::move(owned));
        for (const auto& [index, ticks] : c.changes) {
            seg.ScheduleRelayout(&view, index);
            for (int i = 0; i < ticks; ++i)
                timers.Tick(&view, seg);
        }
        for (int i = 0; i < c.ticksAfterLast; ++i)
            timers.Tick(&view, seg);
        EXPECT_EQ(layout->reflows, c.reflows) << c.what;
        EXPECT_EQ(timers.starts, 1) << c.what << ": one timer for the whole pause";
        EXPECT_EQ(timers.running, c.reflows.empty()) << c.what << ": the timer stops with the relayout";
        if (!c.reflows.empty()) {
            // Here -1 stands for no relayout pending; a scheduled one that has seen no tick has a
            // count of 0.
            EXPECT_EQ(seg.m_tickCount, -1) << c.what;
            EXPECT_EQ(seg.m_relayoutAnchor, -1) << c.what;
        }
    }
}

TEST(TextSegTimerTest, OtherTimersAreNotTheBlocks)
{
    ManualTimers timers;
    CDesignViewServices view;
    CTextSeg seg;
    auto owned = std::make_unique<CountingLayout>();
    CountingLayout* layout = owned.get();
    seg.SetLayout(std::move(owned));
    seg.ScheduleRelayout(&view, 0);
    // Eight calls are twice what a relayout needs, and they go straight to the block, past the id
    // check in Tick.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(seg.OnTimer(&view, 2));
    EXPECT_EQ(seg.m_tickCount, 0);
    EXPECT_TRUE(layout->reflows.empty());
    EXPECT_TRUE(timers.running);
}

// The relayout places the characters the layout moved and takes the box from them.
TEST(TextSegTimerTest, RelayoutPlacesMovedCharactersAndSetsTheBox)
{
    ManualTimers timers;
    CDesignViewServices view;
    CTextSeg seg(0, 10, 20, 200, 20);
    seg.Boxes().Add(MakeChar(0, 'A', 5, 6, 1).release());
    seg.Boxes().Add(MakeCtrl(CTRL_CHAR_GAP).release());
    seg.Boxes().Add(MakeChar(0, 'B', 4, 8, 1).release());
    seg.ScheduleRelayout(&view, 0);
    for (int i = 0; i < kRelayoutTicks; ++i)
        timers.Tick(&view, seg);
    // Item 1 is the gap control, which must not be cast to a character.
    for (const int i : { 0, 2 }) {
        auto* item = static_cast<CCharBox*>(seg.Boxes()[i]);
        EXPECT_EQ(item->m_Attr & CHAR_PENDING_REDRAW, 0) << i;
        EXPECT_GT(item->m_Box.bottom, item->m_Box.top) << i;
    }
    const auto* a = static_cast<CCharBox*>(seg.Boxes()[0]);
    const auto* b = static_cast<CCharBox*>(seg.Boxes()[2]);
    // The expected box is the union of the two character boxes, so the test does not depend on
    // where the layout puts them.
    EXPECT_EQ(seg.m_box.left, std::min(a->m_Box.left, b->m_Box.left));
    EXPECT_EQ(seg.m_box.right, std::max(a->m_Box.right, b->m_Box.right));
    EXPECT_EQ(seg.m_box.top, std::min(a->m_Box.top, b->m_Box.top));
    EXPECT_EQ(seg.m_box.bottom, std::max(a->m_Box.bottom, b->m_Box.bottom));
}

} // namespace
