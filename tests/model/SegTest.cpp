/*
 * Exercises the base block class CSeg: its records, hit tests, drags with undo, cursors, feedback
 * drawing, property page and edit modes. Two small subclasses stand in for real blocks, one moved
 * by its own handles and saved as a record, the other reshaped with the Node tool. Most drag tests
 * go through Drag, which sends press, moves and release to a block inside one undo step, while
 * TestView notes what gets invalidated. The drag state and the record reader table are global, so
 * the fixture sets them before each test and takes the test reader out again afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePath.h"
#include "model/Seg.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/Commands.h"
#include "platform/DeviceContext.h"
#include "resources/Resource.h"

namespace {

// First byte of the test records, by which CreateFromRecord finds the reader that SetUp registers.
// It has to differ from the characters of the real block kinds, or registering it would displace
// one of their readers.
constexpr uint8_t kTestRecordChar = '~';

// A block with two end points that are its own handles, and a record of them.
class HandleSeg : public CSeg {
public:
    HandleSeg(FloatPoint a, FloatPoint b)
        : m_points { a, b }
    {
        m_kind = 77;
        // The points may come in any order, so the box is built from the smaller and larger
        // coordinate on each axis. StateFlagsWithUndo derives its expected rectangle from this
        // box.
        m_box = CFloatRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }

    bool HitHandle(CViewServices*, float x, float y, int32_t& handle) override
    {
        // The tolerance is a square of 1 mm to each side, not a circle, and the lower index wins
        // if both points are in reach. On a miss the caller's handle is left untouched.
        for (int i = 0; i < 2; ++i) {
            if (std::abs(m_points[i].x - x) <= 1 && std::abs(m_points[i].y - y) <= 1) {
                handle = i;
                return true;
            }
        }
        return false;
    }
    void MoveHandle(uint32_t, int32_t handle, float x, float y) override
    {
        if (handle >= 0 && handle < 2)
            m_points[handle] = { x, y };
        // Counts calls, including those with an index out of range, so a test can prove that a
        // drag never reached this method even if the points look unchanged.
        ++moves;
    }
    uint32_t WriteRecord(MemoryHandle& out) override
    {
        ByteWriter w;
        w.U8(kTestRecordChar);
        // The counted length is 25: 8 bytes of header (character 1, length 4, kind 1, flags 2), 16
        // for four floats and 1 for the closing 0xF1. It must equal the size returned below, since
        // the factory refuses a length past the end of the data.
        w.U32(8 + 16 + 1);
        w.U8(m_kind);
        w.U16(m_stateFlags);
        for (const FloatPoint& p : m_points) {
            w.F32(p.x);
            w.F32(p.y);
        }
        w.U8(0xF1);
        // One byte more than the record is allocated, but the return value leaves it out, so
        // callers must go by the returned length and not by the size of the memory.
        out = MovableMemory::Allocate(w.Size() + 1, true);
        std::memcpy(out->MutableData(), w.Bytes().data(), w.Size());
        return static_cast<uint32_t>(w.Size());
    }
    static std::unique_ptr<CSeg> FromRecord(const uint8_t* record, size_t size)
    {
        ByteReader r(record, size);
        if (r.U8() != kTestRecordChar)
            return nullptr;
        // Steps over the length (4 bytes) and the kind (1 byte). The constructor sets the kind
        // again and works out the box from the points, so neither has to be taken from the record.
        r.Skip(5);
        const uint16_t flags = r.U16();
        FloatPoint p[2];
        for (FloatPoint& q : p) {
            q.x = r.F32();
            q.y = r.F32();
        }
        // Checked after the last read and before any value is used, so a record cut off in the
        // middle yields no block instead of one with made-up points.
        if (!r.Ok())
            return nullptr;
        auto seg = std::make_unique<HandleSeg>(p[0], p[1]);
        seg->m_stateFlags = flags;
        return seg;
    }
    std::vector<uint8_t> RecordBytes()
    {
        MemoryHandle mem;
        const uint32_t n = WriteRecord(mem);
        return std::vector<uint8_t>(mem->Data(), mem->Data() + n);
    }

    FloatPoint m_points[2];
    int moves = 0;
};

// A design view at 4 pixels per millimetre whose invalidations are counted.
class TestView : public CDesignViewServices {
public:
    TestView()
    {
        SetViewMatrix(CMatrix(4, 0, 0, 4, 0, 0));
        // 200 pixels are 50 mm at this scale, which leaves room for the farthest feedback point
        // used below, (45, 45), at pixel 180.
        ResizeBackBuffer(200, 200);
        m_currentTool = ID_TOOL_SELECT;
    }
    void InvalidateRect(const DeviceRect& rect, bool erase) override
    {
        invalidated.push_back(rect);
        lastErase = erase;
    }
    void Invalidate(bool) override { ++fullInvalidations; }
    std::vector<DeviceRect> invalidated;
    bool lastErase = false;
    int fullInvalidations = 0;
};

// Press, moves and release of the left button as the view hands them to a block, inside one
// undo step as the view's mouse handling opens it.
void Drag(TestView& view, CSeg& seg, FloatPoint from, const std::vector<FloatPoint>& moves)
{
    // The step is open before the press because the block adds its undo entry during the drag. If
    // nothing is added, closing the step leaves the stack empty, which the short drag test relies
    // on.
    view.GetUndoStack().BeginUndoStep(false);
    seg.OnLButtonDown(&view, MK_LBUTTON_DOWN, from.x, from.y);
    FloatPoint at = from;
    for (const FloatPoint& p : moves) {
        seg.OnMouseMove(&view, MK_LBUTTON_DOWN, p.x, p.y);
        at = p;
    }
    // The release comes at the last move, or at the press if there were no moves, and its flags
    // are 0 because the button is already up.
    seg.OnLButtonUp(&view, 0, at.x, at.y);
    view.GetUndoStack().EndUndoStep();
}

class SegTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSeg::RegisterRecordReader(kTestRecordChar, &HandleSeg::FromRecord);
        // A press point or started flag left by an earlier test would otherwise carry over, as
        // PressBesideTheHandlesIsNotTaken writes to this state directly.
        g_SegDragState = SegDragState {};
    }
    void TearDown() override { CSeg::RegisterRecordReader(kTestRecordChar, nullptr); }
};

} // namespace

TEST_F(SegTest, ConstructorState)
{
    CSeg seg;
    EXPECT_EQ(seg.m_kind, 0);
    EXPECT_EQ(seg.m_stateFlags, 0);
    EXPECT_EQ(seg.m_selected, 0u);
    EXPECT_TRUE(seg.m_box.IsZero());
    EXPECT_TRUE(seg.m_matrix.IsIdentity());
    EXPECT_EQ(seg.m_editMode, 0u);
    // Nothing sets these before the first edit; a new block has no handle and no cursor to restore.
    EXPECT_EQ(seg.m_handleIndex, -1);
    EXPECT_EQ(seg.m_cursorMode, 0u);
}

// The texts are compared letter for letter, spelling included, so a change to one in GetKindName
// has to be made here too. Numbers without a name of their own, such as 0, 4 and 255, share one
// fallback text.
TEST_F(SegTest, KindNames)
{
    const std::pair<int, const char*> table[] = { { 1, "Line Block" }, { 2, "(Round)Rectangle Block" },
        { 3, "Cirlce(Arc) Block" }, { 8, "Rightpolygon Block" }, { 9, "Transform Block" },
        { 128, "Glyph Block" }, { 129, "Group Block" }, { 130, "Text Block" }, { 131, "Graphlib Block" },
        { 133, "Image Block" }, { 4, "unknow Block" }, { 0, "unknow Block" }, { 255, "unknow Block" } };
    for (const auto& [kind, text] : table) {
        std::string name;
        CSeg::GetKindName(static_cast<uint8_t>(kind), name);
        EXPECT_EQ(name, text) << kind;
    }
}

// The distance counts from the press, not from the previous move: the last two moves lie 1.5 mm
// apart on each axis, yet neither is more than 0.75 mm from (10, 10). Exactly 0.75 still counts as
// short, and these coordinates are exact in binary, so the limit itself is tested.
TEST_F(SegTest, ShortDragChangesNothingAndRecordsNoStep)
{
    TestView view;
    HandleSeg seg({ 10, 10 }, { 30, 20 });
    const std::vector<uint8_t> before = seg.RecordBytes();
    // 3 pixels are 0.75 mm here: moves of at most that much in each direction do not start.
    Drag(view, seg, { 10, 10 }, { { 10.5f, 10.25f }, { 10.75f, 9.25f }, { 9.25f, 10.75f } });
    EXPECT_EQ(seg.RecordBytes(), before);
    EXPECT_EQ(seg.moves, 0);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
    EXPECT_EQ(g_SegDragState.dragStarted, 0u);
}

TEST_F(SegTest, LongDragRecordsOneStepAndUndoRestoresTheRecord)
{
    TestView view;
    HandleSeg seg({ 10, 10 }, { 30, 20 });
    const std::vector<uint8_t> before = seg.RecordBytes();
    // The press takes handle 1. The first move is 0.5 mm and too short, the second is 2 mm (8
    // pixels) and starts the drag, and the third sets the final place. However many moves follow,
    // one step with one entry is expected.
    Drag(view, seg, { 30, 20 }, { { 30.5f, 20 }, { 32, 21 }, { 35, 25 } });
    EXPECT_NE(seg.RecordBytes(), before);
    EXPECT_FLOAT_EQ(seg.m_points[1].x, 35);
    EXPECT_FLOAT_EQ(seg.m_points[1].y, 25);
    ASSERT_EQ(view.GetUndoStack().GetSize(), 1);
    EXPECT_EQ(view.GetUndoStack().GetStep(-1)->GetSize(), 1);

    // Only the constructor and MoveHandle write m_points, so undo has to bring the old position
    // back through MoveHandle. Comparing whole records shows that it returns exactly, not just
    // nearly.
    ASSERT_TRUE(view.GetUndoStack().UndoLastStep(&view));
    EXPECT_EQ(seg.RecordBytes(), before);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
    EXPECT_GE(view.fullInvalidations, 1);
}

TEST_F(SegTest, NoHandleStaysArmedAfterTheRelease)
{
    TestView view;
    HandleSeg seg({ 10, 10 }, { 30, 20 });
    Drag(view, seg, { 10, 10 }, { { 15, 15 } });
    const std::vector<uint8_t> after = seg.RecordBytes();
    // A drag that begins elsewhere sends moves with the button down: nothing may follow them.
    EXPECT_FALSE(seg.OnMouseMove(&view, MK_LBUTTON_DOWN, 50, 50));
    EXPECT_EQ(seg.RecordBytes(), after);
}

// (20, 15) is the middle of the box but 10 mm from either handle in x. The odd press point (1, 2)
// set beforehand shows that a refused press does not overwrite the shared drag state.
TEST_F(SegTest, PressBesideTheHandlesIsNotTaken)
{
    TestView view;
    HandleSeg seg({ 10, 10 }, { 30, 20 });
    g_SegDragState.press = { 1, 2 };
    EXPECT_FALSE(seg.OnLButtonDown(&view, MK_LBUTTON_DOWN, 20, 15));
    EXPECT_FLOAT_EQ(g_SegDragState.press.x, 1);
    EXPECT_FLOAT_EQ(g_SegDragState.press.y, 2);
}

// The second argument holds the bits to set and the third those to clear. Clearing comes first:
// 0x0001 without 0x0101 is 0, and setting 0x0100 gives 0x0100. In the other order the result would
// be 0.
TEST_F(SegTest, StateFlagsWithUndo)
{
    TestView view;
    HandleSeg seg({ 10, 10 }, { 30, 20 });
    seg.m_stateFlags = 0x0001;
    view.GetUndoStack().BeginUndoStep(false);
    // A bit in both masks stays set.
    seg.SetStateFlags(&view, 0x0100, 0x0101);
    view.GetUndoStack().EndUndoStep();
    EXPECT_EQ(seg.m_stateFlags, 0x0100);
    ASSERT_EQ(view.invalidated.size(), 1u);
    EXPECT_FALSE(view.lastErase);
    // The box (10,10)-(30,20) at 4 pixels per millimetre, grown by 3 pixels.
    EXPECT_EQ(view.invalidated[0], (DeviceRect { 37, 37, 123, 83 }));

    ASSERT_TRUE(view.GetUndoStack().UndoLastStep(&view));
    EXPECT_EQ(seg.m_stateFlags, 0x0001);
    // The change itself invalidates without erasing, while undoing it asks for the background to
    // be erased as well.
    EXPECT_TRUE(view.lastErase);
}

TEST_F(SegTest, StateFlagsWithoutViewUseTheActiveViewForUndoOnly)
{
    TestView view;
    SetActiveDesignViewServices(&view);
    CSeg seg;
    view.GetUndoStack().BeginUndoStep(false);
    seg.SetStateFlags(nullptr, 0x100, 0);
    view.GetUndoStack().EndUndoStep();
    // The active view is a global pointer to a local object, so it must be cleared before the test
    // returns and the view is destroyed.
    SetActiveDesignViewServices(nullptr);
    EXPECT_EQ(view.GetUndoStack().GetSize(), 1);
    EXPECT_TRUE(view.invalidated.empty());
}

// In y the height goes from 10 to 40, so the scale is 4 and the offset 0 - 10 * 4 = -40. In x the
// width is 0 and cannot be divided by: the scale stays 1, the offset is 7 - 5 = 2, and the box
// ends at x = 7 instead of reaching 9.
TEST_F(SegTest, FitMatrixToRectKeepsScaleOneForADegenerateAxis)
{
    CSeg seg;
    seg.m_box = CFloatRect(5, 10, 5, 20);
    seg.FitMatrixToRect(7, 0, 9, 40);
    EXPECT_FLOAT_EQ(seg.m_matrix.m11, 1);
    EXPECT_FLOAT_EQ(seg.m_matrix.m22, 4);
    EXPECT_FLOAT_EQ(seg.m_matrix.m31, 2);
    EXPECT_FLOAT_EQ(seg.m_matrix.m32, -40);
    EXPECT_EQ(seg.m_box, CFloatRect(7, 0, 7, 40));

    CSeg flat;
    flat.m_box = CFloatRect(0, 3, 10, 3);
    flat.FitMatrixToRect(0, 0, 20, 8);
    EXPECT_FLOAT_EQ(flat.m_matrix.m11, 2);
    EXPECT_FLOAT_EQ(flat.m_matrix.m22, 1);
}

// The margin is one pixel, 0.25 mm: 9.8 is within it and 9.7 is not, and a point exactly one pixel
// past the bottom edge already misses.
TEST_F(SegTest, BaseHitTest)
{
    TestView view; // a pixel is 0.25 mm
    CSeg seg;
    seg.m_box = CFloatRect(10, 10, 20, 20);
    EXPECT_TRUE(seg.HitTest(&view, 9.8f, 15));
    EXPECT_FALSE(seg.HitTest(&view, 9.7f, 15));
    EXPECT_FALSE(seg.HitTest(&view, 15, 20.25f));
    // A box without width would be hard to hit, so its margin is three pixels, 0.75 mm: 10.7 hits
    // and 10.8 does not.
    seg.m_box = CFloatRect(10, 10, 10, 20);
    EXPECT_TRUE(seg.HitTest(&view, 10.7f, 15));
    EXPECT_FALSE(seg.HitTest(&view, 10.8f, 15));
}

// With no cursor mode set there is nothing to restore, and the handle index must survive the call.
// Once a mode is set, the call resets both fields and brings back the arrow.
TEST_F(SegTest, RestoreCursor)
{
    TestView view;
    CSeg seg;
    seg.m_handleIndex = 4;
    EXPECT_FALSE(seg.RestoreCursor(&view));
    EXPECT_EQ(seg.m_handleIndex, 4);

    seg.m_cursorMode = SEG_MODE_SELECT;
    EXPECT_TRUE(seg.RestoreCursor(&view));
    EXPECT_EQ(seg.m_handleIndex, -1);
    EXPECT_EQ(seg.m_cursorMode, 0u);
    EXPECT_EQ(view.GetCursor(), ID_CURSOR_SYSTEM_ARROW);
}

TEST_F(SegTest, CursorOverTheBlockWithTheSelectTool)
{
    TestView view;
    CSeg seg;
    seg.m_box = CFloatRect(10, 10, 20, 20);
    EXPECT_FALSE(seg.UpdateCursor(&view, 0, 25, 15));
    // The far corner belongs to the box. With the button down, the last check below, the cursor is
    // left alone even inside it.
    EXPECT_TRUE(seg.UpdateCursor(&view, 0, 20, 20));
    EXPECT_EQ(view.GetCursor(), ID_CURSOR_DRAG_ITEM);
    EXPECT_EQ(seg.m_cursorMode, SEG_MODE_SELECT);
    EXPECT_FALSE(seg.UpdateCursor(&view, MK_LBUTTON_DOWN, 15, 15));
}

TEST_F(SegTest, FeedbackDrawnTwiceRestoresThePicture)
{
    TestView view;
    CSeg seg;
    seg.m_box = CFloatRect(5, 5, 30, 20);
    {
        std::unique_ptr<DeviceContext> dc = view.GetDC();
        dc->SelectBrush(Brush { BS_SOLID, 0x336699 });
        dc->Rectangle(10, 10, 150, 150);
    }
    // This has to be a copy. A reference would follow the drawing and make every later comparison
    // equal.
    const Bitmap before = view.BackBuffer();

    g_SegDragState.press = { 3, 4 };
    g_SegDragState.last = { 40, 33 };
    for (uint16_t kind :
        { uint16_t(0x23), uint16_t(0x10), uint16_t(0x31), uint16_t(0x220), uint16_t(0xA2) }) {
        g_SegDragState.rubberBand = kind;
        g_SegDragState.bezier[0] = { 2, 2 };
        g_SegDragState.bezier[1] = { 30, 5 };
        g_SegDragState.bezier[2] = { 10, 40 };
        g_SegDragState.bezier[3] = { 45, 45 };
        seg.DrawRubberBand(&view, nullptr);
        // Checked between the two drawings, since feedback that draws nothing would also leave the
        // picture as it was.
        EXPECT_FALSE(view.BackBuffer().SamePixels(before)) << kind;
        seg.DrawRubberBand(&view, nullptr);
        EXPECT_TRUE(view.BackBuffer().SamePixels(before)) << kind;
    }
    {
        std::unique_ptr<DeviceContext> dc = view.GetDC();
        seg.DrawSelectionMarks(*dc, view.GetViewMatrix());
        EXPECT_FALSE(view.BackBuffer().SamePixels(before));
        seg.DrawSelectionMarks(*dc, view.GetViewMatrix());
        // The marks must put the drawing mode back, or whatever is drawn next with the same
        // context would be combined with the picture instead of replacing it.
        EXPECT_EQ(dc->GetROP2(), R2_COPYPEN);
    }
    EXPECT_TRUE(view.BackBuffer().SamePixels(before));
}

TEST_F(SegTest, CloneIsTheRecordReadBack)
{
    HandleSeg seg({ 1, 2 }, { 3, 4 });
    seg.m_stateFlags = 0x0105;
    std::unique_ptr<CSeg> clone = seg.Clone();
    ASSERT_TRUE(clone);
    auto* copy = dynamic_cast<HandleSeg*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->RecordBytes(), seg.RecordBytes());

    CSeg plain;
    EXPECT_EQ(plain.Clone(), nullptr);
    // Starts with memory in the handle, to show that a block without a record empties it and does
    // not merely leave a null handle null.
    MemoryHandle none = MovableMemory::Allocate(4);
    EXPECT_EQ(plain.WriteRecord(none), 0u);
    EXPECT_EQ(none, nullptr);
}

TEST_F(SegTest, FactoryRefusesWhatDoesNotFit)
{
    HandleSeg seg({ 1, 2 }, { 3, 4 });
    std::vector<uint8_t> good = seg.RecordBytes();
    // The unchanged record has to be accepted first, otherwise the refusals below could have some
    // other cause.
    ASSERT_TRUE(CSeg::CreateFromRecord(good.data(), good.size()));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t size;
    };
    std::vector<Case> cases;
    auto withLength = [&](uint32_t length) {
        std::vector<uint8_t> b = good;
        StoreU32(b.data() + 1, length);
        return b;
    };
    cases.push_back({ "empty", {}, 0 });
    // The header takes 8 bytes, so 7 is the longest data that cannot hold it.
    cases.push_back({ "shorter than the header", good, 7 });
    cases.push_back({ "zero length", withLength(0), good.size() });
    cases.push_back(
        { "length past the end", withLength(static_cast<uint32_t>(good.size()) + 1), good.size() });
    // Adding anything to this length in 32 bits wraps round to a small number, so a bounds check
    // written as a sum would let it through.
    cases.push_back({ "huge length", withLength(0xFFFFFFFFu), good.size() });
    std::vector<uint8_t> plus = good;
    plus[0] = '+';
    cases.push_back({ "unknown character +", plus, plus.size() });
    std::vector<uint8_t> space = good;
    space[0] = ' ';
    cases.push_back({ "space", space, space.size() });
    for (const Case& c : cases) {
        // The data lives in a buffer of exactly its size, so a read past it shows under ASan.
        std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.begin() + std::min(c.size, c.bytes.size()));
        EXPECT_EQ(CSeg::CreateFromRecord(exact.empty() ? nullptr : exact.data(), exact.size()), nullptr)
            << c.name;
    }
    EXPECT_EQ(CSeg::CreateFromRecord(nullptr, 100), nullptr);
}

TEST_F(SegTest, ShowPropertiesPlacesTheEmptyPage)
{
    struct Host : CPropertyHost {
        bool HasWindow() const override { return true; }
        int PageId() const override { return page; }
        void DestroyPage() override { page = 0; }
        bool CreatePage(int id) override
        {
            page = id;
            return true;
        }
        void HidePage() override { hidden = true; }
        DeviceRect WindowRect() const override { return { 100, 200, 400, 500 }; }
        DevicePoint PageClientSize() const override { return { 300, 250 }; }
        // Keeps edges instead of sizes, so the expected rectangle further down stands for x 100, y
        // 480, width 100 and height 20, with its bottom on the window's bottom edge at 500.
        void MoveWindow(int x, int y, int w, int h) override { placed = { x, y, x + w, y + h }; }
        void ShowWindow() override { shown = true; }
        void SetTitle(const std::string& t) override { title = t; }
        int page = 300;
        bool hidden = false, shown = false;
        DeviceRect placed;
        std::string title;
    } host;

    std::string status;
    CommandSink previous = SetMainWindowCommandSink([&](int id, const void* param) {
        // The parameter is read as text for this command only, as other commands need not carry a
        // string.
        if (id == ID_STATUS_TEXT)
            status = static_cast<const char*>(param);
    });
    CSeg seg;
    seg.m_kind = SEG_GLYPH;
    EXPECT_TRUE(seg.ShowProperties(&host));
    EXPECT_FALSE(seg.ShowProperties(nullptr));
    // The sink refers to the local status string, so the previous one has to be back before the
    // test ends.
    SetMainWindowCommandSink(previous);

    EXPECT_EQ(status, "Glyph Block");
    EXPECT_EQ(host.page, IDD_EMPTY_PROPERTY_PAGE);
    EXPECT_TRUE(host.hidden);
    EXPECT_TRUE(host.shown);
    EXPECT_EQ(host.placed, (DeviceRect { 100, 480, 200, 500 }));
    EXPECT_EQ(host.title, "Non Properties");
}

namespace {

// A shape with one edit handle (its corner), dragged with the Node tool.
class ShapeSeg : public CSeg {
public:
    ShapeSeg() { m_box = CFloatRect(0, 0, 10, 10); }
    bool HitEditHandle(CViewServices*, float x, float y, int32_t& handle) override
    {
        // The handle is set to 0 even on a miss, so callers must go by the return value.
        handle = 0;
        return std::abs(x - corner.x) <= 1 && std::abs(y - corner.y) <= 1;
    }
    void MoveEditHandle(CViewServices*, uint32_t, int32_t handle, float x, float y) override
    {
        if (handle == 0)
            corner = { x, y };
    }
    // A line from the origin to the corner.
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix*, CFloatRect*) override
    {
        auto path = std::make_unique<COutlinePath>();
        path->AddPoint(0, 0, OF_MOVE);
        path->AddPoint(corner.x, corner.y, OF_OPEN_POINT);
        path->AddEnd();
        return path;
    }
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t filter) override
    {
        return ConvertOutlineToGlyph(filter, 0x0000FF);
    }
    FloatPoint corner { 10, 10 };
};

} // namespace

TEST_F(SegTest, EditHandleDragWithTheNodeTool)
{
    TestView view;
    view.m_currentTool = ID_TOOL_NODE;
    ShapeSeg seg;
    Drag(view, seg, { 10, 10 }, { { 10.5f, 10.5f } });
    EXPECT_EQ(view.GetUndoStack().GetSize(), 0);
    EXPECT_FLOAT_EQ(seg.corner.x, 10);

    Drag(view, seg, { 10, 10 }, { { 12, 10 }, { 14, 13 } });
    EXPECT_FLOAT_EQ(seg.corner.x, 14);
    EXPECT_FLOAT_EQ(seg.corner.y, 13);
    EXPECT_EQ(seg.m_handleIndex, -1);
    ASSERT_EQ(view.GetUndoStack().GetSize(), 1);
    // ShapeSeg writes no record, and its corner changes only in MoveEditHandle, so undo of an edit
    // handle has to go through that method with the old position.
    ASSERT_TRUE(view.GetUndoStack().UndoLastStep(&view));
    EXPECT_FLOAT_EQ(seg.corner.x, 10);
    EXPECT_FLOAT_EQ(seg.corner.y, 10);
}

TEST_F(SegTest, OutlineKindsConvertToGlyphs)
{
    ShapeSeg seg;
    seg.corner = { 4, 3 };
    // The shape converts with colour 0x0000FF, so a filter for another colour yields nothing,
    // while -1 lets it through.
    EXPECT_EQ(seg.ConvertToGlyph(0x00FF00), nullptr);
    std::unique_ptr<CSeg> glyph = seg.ConvertToGlyph(-1);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->m_kind, SEG_GLYPH);
    // The glyph's box comes from the outline, (0, 0) to (4, 3), and not from the shape's own box,
    // which is still 10 by 10.
    EXPECT_EQ(glyph->m_box, CFloatRect(0, 0, 4, 3));
    MemoryHandle record;
    EXPECT_EQ(glyph->WriteRecord(record), 69u + 27u);
}

TEST_F(SegTest, EditModes)
{
    TestView view;
    CSeg plain;
    EXPECT_FALSE(plain.EnterMode(SEG_MODE_NODE, &view));
    EXPECT_FALSE(plain.EnterMode(SEG_MODE_TEXT, &view));
    EXPECT_EQ(plain.m_editMode, 0u);
    EXPECT_TRUE(plain.LeaveEditMode(&view));

    CGlyphSeg glyph;
    EXPECT_TRUE(glyph.EnterMode(SEG_MODE_NODE, &view));
    EXPECT_EQ(glyph.m_editMode, SEG_MODE_NODE);
    // Being in node mode is not enough to count as editing: a node must be selected too.
    EXPECT_FALSE(glyph.IsEditing(0));
    glyph.m_selectedNodes = 1;
    EXPECT_TRUE(glyph.IsEditing(0));
    EXPECT_FALSE(glyph.OnEditChar(&view, 'x', 0));
    EXPECT_TRUE(glyph.LeaveEditMode(&view));
    EXPECT_EQ(glyph.m_editMode, 0u);
}
