// A drive of the started program with the default undo history: two rectangles, weld, expand,
// envelope, a polygon and a node drag, with many tool picks between them. Picking a tool other
// than Select or node editing spends no undo step, so every press of Ctrl+Z takes back exactly
// the newest edit left: the blocks, their selection and the tool are as they were before it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "app/ExpandDlg.h"
#include "app/QUORVINXView.h"
#include "model/SegArray.h"
#include "model/TransformDll.h"
#include "platform/DialogRunner.h"
#include "resources/CommandIds.h"

namespace {

// What Undo must give back: the records, which blocks are selected, and the tool.
struct DriveState {
    std::vector<uint8_t> records;
    // One number per entry of the block list, in list order, with -1 where the list holds a null
    // pointer, so a changed selection shows apart from the record bytes.
    std::vector<int> selected;
    int tool = 0;

    // Compares the three members in turn. ASSERT_NE below works through it too, since C++20
    // derives != from ==.
    bool operator==(const DriveState&) const = default;
};

class UndoDrive : public StartedProgram {
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already need the frame and g_TransformDll.
        StartedProgram::SetUp();
        ASSERT_NE(g_TransformDll->Load(QVX_KESTREL_LIBRARY), nullptr);
        CExpandDlg::SetLibraryFile(QVX_KESTREL_LIBRARY);
        CQUORVINXView::s_weldLibraryFile = QVX_KESTREL_LIBRARY;
        view = Frame()->GetActiveView();
        ASSERT_NE(view, nullptr);
        view->OnActivateView(true);
        // The drive's points have coordinates between 20 and 330, so with this square in view the
        // mouse can reach them.
        CFloatRect shown(0, 0, 400, 400);
        view->ZoomToRect(&shown);
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        view->setFocus();
        RunPosted();
    }
    void TearDown() override
    {
        // Both library settings are static and would outlast this fixture, so they are reset
        // before the program is torn down.
        CQUORVINXView::s_weldLibraryFile = nullptr;
        CExpandDlg::SetLibraryFile({});
        StartedProgram::TearDown();
    }

    DriveState State() const
    {
        DriveState state;
        CSegArray& segs = view->GetDocument()->GetSegArray();
        segs.AppendToBuffer(state.records);
        // A null entry still gets its place, which keeps the numbers aligned with the list
        // positions.
        for (CSeg* seg : segs)
            state.selected.push_back(seg ? seg->m_selected : -1);
        state.tool = view->m_currentTool;
        return state;
    }
    QPoint Pixel(float x, float y) const
    {
        // Goes through the view matrix as it is at the moment of the call and ends on a whole
        // pixel, so a point has to be converted when it is used and not before a zoom.
        FloatPoint p { x, y };
        DevicePoint d;
        view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    void Move(QPoint to, Qt::MouseButtons held)
    {
        // A move event names no button that caused it; the ones kept down go in the separate held
        // argument, which is what makes it a drag. sendEvent returns only after the view has
        // handled it.
        QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, held, {});
        QApplication::sendEvent(view, &move);
    }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // The stop halfway gives the view two moves between press and release, the last one
        // exactly at the release point.
        Move((from + to) / 2, Qt::LeftButton);
        Move(to, Qt::LeftButton);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        RunPosted();
    }
    static void RunPosted()
    {
        // Qt's events run before the router's queue, so a command posted while they are handled is
        // still carried out by this call.
        QApplication::processEvents();
        CommandRouter::Instance().RunPosted();
    }
    // A dialog command whose dialog the script fills and closes with OK.
    static void RunDialog(int command, const std::function<void(QDialog&)>& fill)
    {
        // The script must be in place before Execute, which does not come back until the dialog
        // has been answered.
        DialogScriptScope script([&](QDialog& dialog) {
            fill(dialog);
            dialog.findChild<QPushButton*>("1")->click();
            return dialog.result();
        });
        // A failed ASSERT leaves only this helper, not the test; the step count checked after the
        // edit still stops the drive if nothing was recorded.
        ASSERT_TRUE(Execute(command));
        ASSERT_EQ(script.Runs(), 1);
        RunPosted();
    }

    CQUORVINXView* view = nullptr;
};

TEST_F(UndoDrive, EachCtrlZUndoesOneEdit)
{
    // The table below makes nine edits, so with this limit no step is pushed out before it can be
    // undone.
    ASSERT_EQ(view->GetUndoStack().GetStepLimit(), 10) << "the default history";
    // The rows build on each other. The rectangles overlap between 60 and 80, and select all gives
    // weld both of them. Up to expand, a row with picks ends on the rectangle tool: a pick has no
    // step of its own, so ending on another tool could make Undo of an earlier edit miss its
    // snapshot.
    const struct {
        const char* what;
        std::vector<int> toolPicks; // no undo step of their own
        std::function<void()> edit;
    } drive[] = {
        { "first rectangle", { ID_TOOL_RECTANGLE }, [&] { Drag(Pixel(20, 20), Pixel(80, 80)); } },
        { "second rectangle", { ID_TOOL_CIRCLE, ID_TOOL_LINE, ID_TOOL_RECTANGLE },
            [&] { Drag(Pixel(60, 60), Pixel(120, 120)); } },
        { "select all", { ID_TOOL_ZOOM_IN, ID_TOOL_BEZIER, ID_TOOL_RECTANGLE },
            [&] { QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); } },
        { "weld", {}, [] { ASSERT_TRUE(Execute(ID_WELD)); } },
        { "expand", { ID_TOOL_CIRCLE, ID_TOOL_RECTANGLE },
            [] {
                RunDialog(ID_EXPAND, [](QDialog& dialog) {
                    dialog.findChild<QLineEdit*>(QString::number(IDC_EXPAND_THICKNESS))->setText("2");
                });
            } },
        { "envelope", {},
            [] {
                RunDialog(ID_TRANSFORM,
                    [](QDialog& dialog) { dialog.findChild<QComboBox*>("1148")->setCurrentIndex(0); });
            } },
        { "polygon", { ID_TOOL_LINE, ID_TOOL_POLYGON },
            [&] {
                // Three left clicks set the corners; the right click on the last one ends the
                // polygon, and the whole series must count as one step.
                for (const QPoint& at : { Pixel(200, 200), Pixel(300, 200), Pixel(250, 300) }) {
                    QTest::mouseClick(view, Qt::LeftButton, {}, at);
                    RunPosted();
                }
                QTest::mouseClick(view, Qt::RightButton, {}, Pixel(250, 300));
                RunPosted();
            } },
        { "node editing", {},
            [&] {
                // Halfway along the polygon's edge from (200, 200) to (300, 200), so the double
                // click hits its outline. The next row then drags the corner at (300, 200).
                QTest::mouseDClick(view, Qt::LeftButton, {}, Pixel(250, 200));
                RunPosted();
            } },
        { "node drag", {}, [&] { Drag(Pixel(300, 200), Pixel(330, 230)); } },
    };

    std::vector<DriveState> before;
    for (const auto& step : drive) {
        SCOPED_TRACE(step.what);
        const int steps = view->GetUndoStack().GetSize();
        for (int tool : step.toolPicks) {
            ASSERT_TRUE(Execute(tool));
            RunPosted();
        }
        ASSERT_EQ(view->GetUndoStack().GetSize(), steps) << "a tool pick is no undo step";
        // Taken after the picks and before the edit: Undo takes back the edit alone, so the tool
        // to return to is the last one picked.
        before.push_back(State());
        step.edit();
        ASSERT_EQ(view->GetUndoStack().GetSize(), steps + 1) << "one undo step";
        ASSERT_NE(State(), before.back());
    }
    // The undoing has to start in the middle of node editing, with a block still open, as the last
    // two rows leave it.
    ASSERT_EQ(view->m_currentTool, ID_TOOL_NODE);
    ASSERT_NE(view->m_editSeg, nullptr);

    // The dialogs took the focus for a while: the keys go to the design view again.
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    view->setFocus();
    // The test reads i before lowering it, so the body sees 8 down to 0 and the unsigned index
    // never wraps inside it. After row i is undone, i steps remain: the first press goes from 9 to
    // 8.
    for (size_t i = std::size(drive); i-- > 0;) {
        SCOPED_TRACE(drive[i].what);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        RunPosted();
        ASSERT_EQ(view->GetUndoStack().GetSize(), static_cast<int>(i));
        EXPECT_TRUE(State() == before[i]);
    }
    EXPECT_EQ(view->GetUndoStack().GetSize(), 0);
    EXPECT_TRUE(view->GetDocument()->GetSegArray().IsEmpty());
}

} // namespace
