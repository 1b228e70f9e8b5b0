/*
 * Checks how the undo stack groups, limits, runs and frees its records. A command opens a step,
 * hands over records that the stack then owns, and closes it; undoing runs the newest step's
 * records from last to first and then destroys them. The log items write down both moments, so one
 * list of strings shows order and ownership together. The log is declared before the stack or view
 * that uses it, because an item destroyed as late as the stack still writes to it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/DesignView.h"
#include "model/UndoStack.h"
#include "platform/Commands.h"
#include "platform/MessageBox.h"
#include "resources/Resource.h"

namespace {

// Appends its name to a log when undone and when destroyed.
class LogItem : public CUndoItem {
public:
    LogItem(std::vector<std::string>& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    // The tilde tells freeing from undoing, so a record dropped without being undone leaves only
    // this entry.
    ~LogItem() override { m_log.push_back("~" + m_name); }
    int Undo(CDesignViewServices*) override
    {
        m_log.push_back(m_name);
        return 1;
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// The repaint record writes nothing to the log, so its run is seen by counting the calls it makes
// on the view.
class CountingView : public CDesignViewServices {
public:
    void Invalidate(bool) override { ++invalidations; }
    int invalidations = 0;
};

void RecordCommand(CUndoStack& stack, std::vector<std::string>& log, const std::string& name)
{
    // One item in one step, so the number of calls equals the number of steps offered to the
    // stack.
    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new LogItem(log, name));
    stack.EndUndoStep();
}

} // namespace

TEST(UndoStack, EmptyCommandsTakeNoStep)
{
    CUndoStack stack;
    stack.BeginUndoStep(false);
    stack.EndUndoStep();
    EXPECT_EQ(stack.GetSize(), 0);
    EXPECT_EQ(stack.IsRecording(), 0);
}

TEST(UndoStack, LimitTenKeepsElevenSteps)
{
    std::vector<std::string> log;
    CUndoStack stack(10);
    for (int i = 0; i < 12; ++i)
        RecordCommand(stack, log, "c" + std::to_string(i));
    // Twelve commands, c0 to c11, against a limit of 10: one step more than the limit is kept, so
    // c11 pushes out c0, which is freed but not undone.
    EXPECT_EQ(stack.GetSize(), 11);
    EXPECT_EQ(log, std::vector<std::string> { "~c0" }); // the first command was dropped

    // By the same rule a limit of 0 still keeps one step, and "b" takes the place of "a".
    CUndoStack none(0);
    RecordCommand(none, log, "a");
    RecordCommand(none, log, "b");
    EXPECT_EQ(none.GetSize(), 1);

    CUndoStack negative(-1); // a bad setting falls back to the default
    EXPECT_EQ(negative.GetStepLimit(), 10);
}

TEST(UndoStack, NestedStepsFormOneStepAndReportDeepNesting)
{
    std::vector<std::string> texts;
    // Keeps only the depth texts and copies them, as the pointer is not relied on after the call.
    SetMainWindowCommandSink([&](int id, const void* param) {
        if (id == ID_STATUS_UNDO_DEPTH)
            texts.push_back(static_cast<const char*>(param));
    });
    std::vector<std::string> log;
    CUndoStack stack;
    for (int i = 0; i < 7; ++i)
        stack.BeginUndoStep(false);
    stack.AppendUndoItem(new LogItem(log, "a"));
    stack.AppendUndoItem(new LogItem(log, "b"));
    for (int i = 0; i < 7; ++i)
        stack.EndUndoStep();
    stack.EndUndoStep(); // one too many: the depth stays at 0
    // The sink refers to the local texts, so it is removed before the first ASSERT could end the
    // test and leave it dangling.
    SetMainWindowCommandSink(nullptr);
    EXPECT_EQ(stack.GetSize(), 1);
    // Only the outermost End closes the step, so both records land in the same one.
    EXPECT_EQ(stack.GetStep(-1)->GetSize(), 2);
    EXPECT_EQ(stack.IsRecording(), 0);
    ASSERT_EQ(texts.size(), 7u);
    // Seven Begin calls gave seven texts: the first six are empty, and the last reports a depth of
    // 6.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(texts[i], "");
    EXPECT_EQ(texts[6], "iStartRecord=6,iStartRecord");
}

TEST(UndoStack, RepaintRecordHeadsTheStepOnceAndRunsLast)
{
    std::vector<std::string> log;
    CountingView view;
    CUndoStack& stack = view.GetUndoStack();
    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new LogItem(log, "first"));
    stack.BeginUndoStep(true); // nested, asking for a repaint
    stack.AppendUndoItem(new LogItem(log, "second"));
    stack.AppendUndoRepaintItem();
    stack.EndUndoStep();
    stack.EndUndoStep();
    CUndoStep* step = stack.GetStep(-1);
    // Two log items and a single repaint record, though a repaint was asked for twice. It sits at
    // index 0 even though "first" was appended before the request, and since undoing runs from the
    // end, it comes last.
    ASSERT_EQ(step->GetSize(), 3);
    EXPECT_EQ(step->GetItem(0)->Kind(), CUndoItem::kRepaintKind);
    EXPECT_EQ(step->GetItem(1)->Kind(), 0);

    EXPECT_TRUE(stack.UndoLastStep(&view));
    EXPECT_EQ(view.invalidations, 1);
    // Both records are undone before either is destroyed, so a record may still refer to another
    // one of its step while it runs.
    EXPECT_EQ(log, (std::vector<std::string> { "second", "first", "~second", "~first" }));
    EXPECT_EQ(stack.GetSize(), 0);
    EXPECT_FALSE(stack.UndoLastStep(&view));
}

TEST(UndoStack, RecordsOutsideAStepAreDropped)
{
    std::vector<std::string> log;
    CUndoStack stack;
    // The stack takes ownership even when it refuses: the item is already destroyed when -1 comes
    // back, so the caller must not delete it.
    EXPECT_EQ(stack.AppendUndoItem(new LogItem(log, "stray")), -1);
    EXPECT_EQ(log, std::vector<std::string> { "~stray" });
    EXPECT_EQ(stack.GetSize(), 0);

    // No step at all: the stack shows nothing itself, it hands the failure to its owner.
    MessageBoxCapture capture;
    std::vector<std::string> handed;
    stack.SetFailureHandler([&handed](const std::string& caption, const std::string& text) {
        handed = { caption, text };
    });
    stack.AppendUndoRepaintItem();
    EXPECT_TRUE(capture.Shown().empty());
    EXPECT_EQ(handed,
        (std::vector<std::string> {
            "Error", "Cant't AppendUndo Repaint Item,Because can't find UndoStep!" }));
    EXPECT_EQ(stack.LastFailureText(), "Cant't AppendUndo Repaint Item,Because can't find UndoStep!");
}

// The design view owns the stack and the window: the records the stack must refuse for want of
// a step are told there, in the stack's words.
TEST(UndoStack, TheViewTellsWhatTheStackRefuses)
{
    std::vector<std::string> log;
    // Declared before the view, which is given its address, so that it is destroyed after it.
    CQUORVINXDoc document;
    document.OnNewDocument();
    CQUORVINXView view { &document };
    CUndoStack& stack = view.GetUndoStack();
    const struct {
        const char* text;
        std::function<void()> refuse;
    } cases[] = {
        { "Cant't AppendUndo Repaint Item,Because can't find UndoStep!",
            [&] { stack.AppendUndoRepaintItem(); } },
        // A step whose records were dropped while it is still open.
        { "Cant't AppendUndoItem,Because can't find UndoStep!",
            [&] {
                stack.BeginUndoStep(false);
                stack.AppendUndoItem(new LogItem(log, "kept"));
                // This removes the step but not the recording state, so the next append gets as
                // far as looking for a step and finds none. The End that follows still balances
                // the Begin.
                stack.RemoveAll();
                EXPECT_EQ(stack.AppendUndoItem(new LogItem(log, "refused")), -1);
                stack.EndUndoStep();
            } },
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the count of one covers that case's message alone.
        MessageBoxCapture capture;
        c.refuse();
        ASSERT_EQ(capture.Shown().size(), 1u) << c.text;
        EXPECT_EQ(capture.Shown()[0].title, "Error");
        EXPECT_EQ(capture.Shown()[0].text, c.text);
    }
}

TEST(UndoStack, NothingRecordsWhileAStepIsUndone)
{
    std::vector<std::string> log;
    CDesignViewServices view;
    CUndoStack& stack = view.GetUndoStack();
    struct Reentrant : CUndoItem {
        CUndoStack& stack;
        std::vector<std::string>& log;
        Reentrant(CUndoStack& s, std::vector<std::string>& l)
            : stack(s)
            , log(l)
        {
        }
        int Undo(CDesignViewServices*) override
        {
            stack.BeginUndoStep(false);
            // The refused item is destroyed inside the append, before its result is turned into
            // text and pushed, hence "~inner" ahead of "-1" in the log.
            log.push_back(std::to_string(stack.AppendUndoItem(new LogItem(log, "inner"))));
            stack.EndUndoStep();
            return 1;
        }
    };
    stack.BeginUndoStep(false);
    stack.AppendUndoItem(new Reentrant(stack, log));
    stack.EndUndoStep();
    stack.UndoLastStep(&view);
    EXPECT_EQ(log, (std::vector<std::string> { "~inner", "-1" }));
    // The undone step is gone and the attempt made during Undo has left none in its place.
    EXPECT_EQ(stack.GetSize(), 0);
}
