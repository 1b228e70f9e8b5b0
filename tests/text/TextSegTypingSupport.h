#pragma once
// Shared pieces of the typing tests: a design view double with its undo stack, hand-ticked view
// timers and a Text block in text mode on a straight layout, typed into as the view does (one
// undo step per character).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/DesignView.h"
#include "model/Seg.h"
#include "platform/MovableMemory.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/TextSegTimer.h"

namespace {

// View timers ticked by the test: a tick reaches the block only while its timer runs.
class ManualTimers : public CViewTimers {
public:
    ManualTimers() { m_previous = SetViewTimers(this); }
    ~ManualTimers() override { SetViewTimers(m_previous); }
    ManualTimers(const ManualTimers&) = delete;
    ManualTimers& operator=(const ManualTimers&) = delete;

    void SetTimer(CDesignViewServices*, int id, int interval) override
    {
        ++starts;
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
    void Reflow(int from) override { reflows.push_back(from); }
    std::vector<int> reflows;
};

struct TypingFixture {
    TypingFixture()
        : saved(g_DefaultTextAttr)
    {
        g_DefaultTextAttr = CTextAttr();
        g_DefaultTextAttr.m_Width = 10;
        g_DefaultTextAttr.m_Height = 10;
        view.m_keyboardCharset = 0;
        view.m_editSeg = &seg;
        seg.m_editMode = SEG_MODE_TEXT;
        seg.CanTextEdit();
    }
    ~TypingFixture() { g_DefaultTextAttr = saved; }
    TypingFixture(const TypingFixture&) = delete;
    TypingFixture& operator=(const TypingFixture&) = delete;

    // Each character in a step of its own, as the view sends them.
    void Type(const std::string& text)
    {
        for (const char ch : text) {
            view.GetUndoStack().BeginUndoStep();
            seg.OnEditChar(&view, static_cast<uint8_t>(ch), 0);
            view.GetUndoStack().EndUndoStep();
        }
    }
    // The Delete command.
    void Delete()
    {
        view.GetUndoStack().BeginUndoStep();
        seg.OnEditDelete(&view);
        view.GetUndoStack().EndUndoStep();
    }
    bool Undo() { return view.GetUndoStack().UndoLastStep(&view); }
    // Ticks until a pending relayout has run.
    void Settle()
    {
        for (int i = 0; i < kRelayoutTicks; ++i)
            timers.Tick(&view, seg);
    }
    // The record with the bounds taken from the characters, as leaving text mode leaves them
    // (typing moves characters; only that and the caret record recompute the frame).
    std::vector<uint8_t> Record()
    {
        seg.RecalcBounds();
        MemoryHandle out;
        const uint32_t length = seg.WriteRecord(out);
        if (length == 0)
            return {};
        return std::vector<uint8_t>(out->Data(), out->Data() + length);
    }

    CTextAttr saved;
    ManualTimers timers;
    CDesignViewServices view;
    CTextSeg seg { 0, 0, 0, 200, 50 };
};

// Character set and code of each character item.
inline std::vector<std::pair<int, uint16_t>> CharsOf(const CTextSeg& seg)
{
    std::vector<std::pair<int, uint16_t>> chars;
    for (int i = 0; i < seg.Boxes().GetSize(); ++i) {
        const CBox* item = seg.Boxes()[i];
        if (item->IsCharBox()) {
            const auto* ch = static_cast<const CCharBox*>(item);
            chars.emplace_back(ch->GetCharset(), ch->m_Code);
        }
    }
    return chars;
}

inline std::string TextOf(CTextSeg& seg)
{
    std::string text;
    seg.GetText(text);
    return text;
}

} // namespace
