#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "model/AuxObjArray.h"
#include "model/AuxObject.h"
#include "model/CircleSeg.h"
#include "model/GlyphSeg.h"
#include "model/LineSeg.h"
#include "model/RectangleSeg.h"
#include "model/RegularPolygonSeg.h"
#include "model/SegArray.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/CommandRouter.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"

namespace {

std::vector<uint8_t> RecordOf(CSeg& seg)
{
    std::vector<uint8_t> bytes;
    seg.AppendRecord(bytes);
    return bytes;
}

CSeg* NewLine()
{
    auto* line = new CLineSeg;
    line->m_start = { 10, 20 };
    line->m_end = { 70, 45 };
    line->m_color = 0x0000FF;
    line->RecalcBox();
    return line;
}

CSeg* NewRectangle()
{
    auto* rect = new CRectangleSeg;
    rect->m_rect = CFloatRect(5, 6, 45, 36);
    rect->m_ratioX = 0.25f;
    rect->m_ratioY = 0.75f;
    rect->m_box = rect->m_rect;
    return rect;
}

CSeg* NewCircle()
{
    auto* circle = new CCircleSeg;
    circle->m_rect = CFloatRect(0, 0, 80, 40);
    circle->m_box = circle->m_rect;
    circle->m_start = 0.5f;
    circle->m_end = 2.5f;
    circle->m_arcStyle = 6;
    return circle;
}

CSeg* NewPolygon()
{
    auto* polygon = new CRightPolygonSeg;
    polygon->m_centre = { 50, 60 };
    polygon->m_outerRadius = 30;
    polygon->m_sides = 7;
    polygon->m_startAngle = 1.5f;
    polygon->m_box = CFloatRect(20, 30, 80, 90);
    return polygon;
}

CSeg* NewGlyph(float x = 100, float y = 100)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(x, y, x + 40, y + 20);
    glyph->AddEnd();
    return glyph;
}

// A block of a text-carrying kind: it gives its text and, when it has one, a record no reader
// here takes.
class TextLikeSeg : public CSeg {
public:
    TextLikeSeg(std::string text, bool withRecord)
        : m_text(std::move(text))
        , m_withRecord(withRecord)
    {
        m_kind = SEG_GROUP;
        m_box = CFloatRect(0, 0, 10, 10);
    }
    void GetText(std::string& text) override { text += m_text; }
    uint32_t WriteRecord(MemoryHandle& out) override
    {
        if (!m_withRecord)
            return CSeg::WriteRecord(out);
        out = MovableMemory::Allocate(10, true);
        uint8_t* p = out->MutableData();
        p[0] = '!';
        StoreU32(p + 1, 10);
        p[5] = SEG_GROUP;
        return 10;
    }

private:
    std::string m_text;
    bool m_withRecord;
};

// A block of a copied kind that writes no record.
class NoRecordSeg : public CSeg {
public:
    NoRecordSeg()
    {
        m_kind = SEG_LINE;
        m_box = CFloatRect(0, 0, 10, 10);
    }
};

// A design view of a new document with the Select tool, on the route, and an empty clipboard.
class ClipboardCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetKeyStates();
        RegisterPrivateClipboardFormats();
        SetClipboardData({});
        document.OnNewDocument();
        document.GetPageInfo().m_width = 400;
        document.GetPageInfo().m_height = 900;
        document.GetPageInfo().m_gridSize = 0;
        view.show();
        view.resize(315 + view.VerticalScrollBar()->sizeHint().width(),
            565 + view.HorizontalScrollBar()->sizeHint().height());
        view.OnInitialUpdate();
        m_previousRoute = CommandRouter::Instance().SetRouteProvider(
            [this] { return std::vector<CCmdTarget*> { &view }; });
        CommandRouter::Instance().RunPosted();
        m_charset = g_DefaultTextAttr.m_Charset;
    }
    void TearDown() override
    {
        CommandRouter::Instance().SetRouteProvider(m_previousRoute);
        g_DefaultTextAttr.m_Charset = m_charset;
        ResetKeyStates();
    }

    static bool Execute(int id) { return CommandRouter::Instance().Execute(id); }
    static bool Enabled(int id) { return CommandRouter::Instance().Update(id).m_bEnabled; }
    CSeg* Add(CSeg* seg, bool selected)
    {
        document.AddSeg(seg);
        if (selected)
            view.m_segTracker.SelectSeg(seg);
        return seg;
    }
    std::vector<uint8_t> Records()
    {
        std::vector<uint8_t> bytes;
        document.GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }
    int Count() { return document.GetSegArray().GetSize(); }
    QPoint Pixel(float x, float y)
    {
        FloatPoint p { x, y };
        DevicePoint d;
        view.GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }

    CQUORVINXDoc document;
    CQUORVINXView view { &document };
    CommandRouter::RouteProvider m_previousRoute;
    uint8_t m_charset = 0;
};

} // namespace

// Pasted blocks go to the end of the list, exactly under the copied ones; each paste is one undo
// step.
TEST_F(ClipboardCommandsTest, CopyThenPasteTwiceLaysCopiesUnderneath)
{
    CSeg* a = Add(NewLine(), true);
    Add(NewGlyph(200, 200), false);
    CSeg* c = Add(NewGlyph(), true);
    const std::vector<uint8_t> copiedA = RecordOf(*a);
    const std::vector<uint8_t> copiedC = RecordOf(*c);

    ASSERT_TRUE(Enabled(ID_EDIT_COPY));
    ASSERT_TRUE(Execute(ID_EDIT_COPY));
    ASSERT_TRUE(IsClipboardFormatAvailable(g_ClipboardFormats.segMulti));
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    const std::vector<uint8_t> afterFirst = Records();
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    ASSERT_EQ(Count(), 7);
    for (int i : { 3, 5 }) {
        EXPECT_EQ(RecordOf(*document.GetSegAt(i)), copiedA) << i;
        EXPECT_EQ(RecordOf(*document.GetSegAt(i + 1)), copiedC) << i;
        EXPECT_EQ(document.GetSegAt(i)->m_selected, 0u);
    }
    EXPECT_TRUE(document.IsModified());

    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Records(), afterFirst);
}

TEST_F(ClipboardCommandsTest, CopyNeedsASelectionAndPasteWithoutDataDoesNothing)
{
    Add(NewGlyph(), false);
    EXPECT_FALSE(Enabled(ID_EDIT_COPY));
    EXPECT_FALSE(Enabled(ID_EDIT_CUT));
    // Paste is always offered; with none of its formats it changes nothing and keeps no step.
    QGuiApplication::clipboard()->setText("plain words");
    const std::vector<uint8_t> before = Records();
    const int steps = view.GetUndoStack().GetSize();
    MessageBoxCapture boxes;
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(view.GetUndoStack().GetSize(), steps);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Each shape kind's record comes back byte for byte from the clipboard.
TEST_F(ClipboardCommandsTest, RecordsRoundTripThroughTheClipboard)
{
    const struct {
        const char* kind;
        std::function<CSeg*()> make;
    } cases[] = {
        { "line", NewLine },
        { "rectangle", NewRectangle },
        { "circle", NewCircle },
        { "regular polygon", NewPolygon },
        { "glyph", [] { return NewGlyph(); } },
    };
    for (const auto& c : cases) {
        view.m_segTracker.DeselectAll(nullptr, true);
        CSeg* seg = Add(c.make(), true);
        const std::vector<uint8_t> record = RecordOf(*seg);
        ASSERT_FALSE(record.empty()) << c.kind;
        ASSERT_TRUE(Execute(ID_EDIT_COPY)) << c.kind;
        ASSERT_TRUE(Execute(ID_EDIT_PASTE)) << c.kind;
        CSeg* pasted = document.GetSegAt(Count() - 1);
        ASSERT_NE(pasted, seg) << c.kind;
        EXPECT_EQ(pasted->m_kind, seg->m_kind) << c.kind;
        EXPECT_EQ(RecordOf(*pasted), record) << c.kind;
    }
}

// The texts of the selection go out whole, however long, converted from the document's code
// page.
TEST_F(ClipboardCommandsTest, TextsGoOutWholeInTheDocumentsCodePage)
{
    g_DefaultTextAttr.m_Charset = 134;
    // "Sign" and two GB2312 characters, then enough to pass any fixed buffer.
    const std::string first = "Sign \xD6\xD0\xCE\xC4";
    const std::string second(70000, 'x');
    Add(new TextLikeSeg(first, true), true);
    Add(new TextLikeSeg(second, true), true);
    ASSERT_TRUE(Execute(ID_EDIT_COPY));
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(text.size(), std::string("Sign \u4E2D\u6587").size() + second.size());
    EXPECT_EQ(text.substr(0, 11), "Sign \u4E2D\u6587");
    const std::vector<uint8_t> back = GetClipboardData(CF_TEXT, 936);
    ASSERT_FALSE(back.empty());
    // Compared whole, but not printed whole.
    EXPECT_EQ(back.size() - 1, first.size() + second.size());
    EXPECT_TRUE(std::string(back.begin(), back.end() - 1) == first + second);
}

// Cut deletes only what went onto the clipboard.
TEST_F(ClipboardCommandsTest, CutWithACopyThatPutNothingDeletesNothing)
{
    const struct {
        const char* what;
        std::function<CSeg*()> make;
    } cases[] = {
        { "a block without a record", [] { return new NoRecordSeg; } },
        { "a text block without a record", [] { return new TextLikeSeg("words", false); } },
    };
    for (const auto& c : cases) {
        CSeg* seg = Add(c.make(), true);
        const int count = Count();
        ASSERT_TRUE(Enabled(ID_EDIT_CUT)) << c.what;
        ASSERT_TRUE(Execute(ID_EDIT_CUT)) << c.what;
        EXPECT_EQ(Count(), count) << c.what;
        EXPECT_EQ(document.IndexOfSeg(seg), count - 1) << c.what;
        EXPECT_FALSE(IsClipboardFormatAvailable(g_ClipboardFormats.segMulti)) << c.what;
    }
}

TEST_F(ClipboardCommandsTest, CutDeletesWhatItCopiedAndPasteBringsItBack)
{
    CSeg* kept = Add(NewGlyph(200, 200), false);
    CSeg* cut = Add(NewRectangle(), true);
    const std::vector<uint8_t> record = RecordOf(*cut);
    ASSERT_TRUE(Execute(ID_EDIT_CUT));
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(document.GetSegAt(0), kept);
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(RecordOf(*document.GetSegAt(1)), record);
}

TEST_F(ClipboardCommandsTest, CutWithTheOutputAreaToolMovesTheAreas)
{
    ASSERT_TRUE(Execute(ID_TOOL_SELECT_OUTAREA));
    auto* first = new COutArea(100, 100, 160, 140);
    auto* second = new COutArea(200, 100, 260, 140);
    view.m_outAreaTracker.AddArea(first);
    view.m_outAreaTracker.AddArea(second);
    view.m_outAreaTracker.SelectArea(first);
    ASSERT_TRUE(Enabled(ID_EDIT_COPY));
    ASSERT_TRUE(Execute(ID_EDIT_CUT));
    CAuxObjArray& areas = document.GetOutAreaList();
    ASSERT_EQ(areas.GetSize(), 1);
    EXPECT_EQ(areas.GetAt(0), second);
    ASSERT_TRUE(IsClipboardFormatAvailable(g_ClipboardFormats.objMulti));
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    ASSERT_EQ(areas.GetSize(), 2);
    auto* pasted = dynamic_cast<COutArea*>(areas.GetAt(1));
    ASSERT_NE(pasted, nullptr);
    EXPECT_FLOAT_EQ(pasted->m_rect.left, 100);
    EXPECT_FLOAT_EQ(pasted->m_rect.bottom, 140);
    EXPECT_EQ(pasted->m_selection, 0);
    // No block was touched on the way.
    EXPECT_EQ(Count(), 0);
}

namespace {

// A whole block buffer of the records, as the copy writes it.
std::vector<uint8_t> SegBuffer(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> buffer { kSegBufferTag, 0, 0, 0, 0 };
    for (const auto& r : records)
        buffer.insert(buffer.end(), r.begin(), r.end());
    buffer.push_back(kSegBufferEnd);
    StoreU32(buffer.data() + 1, static_cast<uint32_t>(buffer.size()));
    return buffer;
}

std::vector<uint8_t> AreaRecord()
{
    CAuxObjArray list;
    list.Add(std::make_unique<COutArea>(10, 20, 30, 40));
    MemoryHandle memory;
    const uint32_t total = list.WriteToMemory(memory);
    // The record sits between the header and the end byte.
    return std::vector<uint8_t>(memory->Data() + kAuxBlobHeader, memory->Data() + total - 1);
}

std::vector<uint8_t> AreaBlob(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> blob { kAuxBlobStart, 0, 0, 0, 0 };
    for (const auto& r : records)
        blob.insert(blob.end(), r.begin(), r.end());
    blob.push_back(kAuxBlobEnd);
    StoreU32(blob.data() + 1, static_cast<uint32_t>(blob.size()));
    return blob;
}

} // namespace

// Any program may put a blob under our formats: a damaged one pastes nothing and is told by the
// block reader's message.
TEST_F(ClipboardCommandsTest, DamagedBlobsPasteNothing)
{
    auto* line = new CLineSeg;
    line->m_end = { 5, 5 };
    line->RecalcBox();
    const std::vector<uint8_t> good = RecordOf(*line);
    delete line;
    std::vector<uint8_t> zeroLength = good;
    StoreU32(zeroLength.data() + 1, 0);
    std::vector<uint8_t> unknown = good;
    unknown[0] = 'z';
    std::vector<uint8_t> longTotal = SegBuffer({ good });
    StoreU32(longTotal.data() + 1, 0xFFFFFFF0u);
    std::vector<uint8_t> noEnd = SegBuffer({ good });
    noEnd.back() = 0;
    std::vector<uint8_t> stray = SegBuffer({ good, { 7 } });
    std::vector<uint8_t> area = AreaRecord();
    std::vector<uint8_t> areaZero = area;
    StoreU32(areaZero.data() + 1, 0);
    std::vector<uint8_t> areaLong = AreaBlob({ area });
    StoreU32(areaLong.data() + 1, 1u << 30);

    const struct {
        const char* what;
        bool areas;
        std::vector<uint8_t> blob;
        bool message;
    } cases[] = {
        { "length past the data", false, longTotal, true },
        { "no end byte", false, noEnd, true },
        { "a record of length 0 after a good one", false, SegBuffer({ good, zeroLength }), true },
        { "an unknown record after a good one", false, SegBuffer({ good, unknown }), true },
        { "a stray byte after a good record", false, stray, true },
        { "a good record cut short", false, SegBuffer({ std::vector<uint8_t>(good.begin(), good.end() - 3) }),
            true },
        { "only a header", false, { kSegBufferTag, 3 }, true },
        { "another buffer kind", false, { 9, 1, 2 }, false },
        { "no bytes", false, {}, false },
        { "area blob with a length past the data", true, areaLong, false },
        { "area record of length 0 after a good one", true, AreaBlob({ area, areaZero }), false },
        { "a stray byte after a good area", true, AreaBlob({ area, { 'B' } }), false },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Execute(c.areas ? ID_TOOL_SELECT_OUTAREA : ID_TOOL_SELECT)) << c.what;
        ASSERT_TRUE(SetClipboardData(
            { { c.areas ? g_ClipboardFormats.objMulti : g_ClipboardFormats.segMulti, c.blob } }))
            << c.what;
        MessageBoxCapture boxes;
        ASSERT_TRUE(Execute(ID_EDIT_PASTE)) << c.what;
        EXPECT_EQ(Count(), 0) << c.what;
        EXPECT_EQ(document.GetOutAreaList().GetSize(), 0) << c.what;
        ASSERT_EQ(boxes.Shown().size(), c.message ? 1u : 0u) << c.what;
        if (c.message)
            EXPECT_EQ(boxes.Shown()[0].text, kSegBufferDamagedText) << c.what;
    }
    // The good ones paste.
    ASSERT_TRUE(SetClipboardData({ { g_ClipboardFormats.objMulti, AreaBlob({ area }) } }));
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    EXPECT_EQ(document.GetOutAreaList().GetSize(), 1);
    ASSERT_TRUE(Execute(ID_TOOL_SELECT));
    ASSERT_TRUE(SetClipboardData({ { g_ClipboardFormats.segMulti, SegBuffer({ good }) } }));
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    EXPECT_EQ(Count(), 1);
}

// Ctrl at the end of a move leaves a copy where the selection was.
// A pasted text block whose character list breaks off: the list's reader only notes it, and the
// view tells the user in the reader's own words; the block comes with the characters before the
// break.
TEST_F(ClipboardCommandsTest, ATextWithADamagedCharacterListIsToldAndPastesWhatCameBefore)
{
    RegisterTextSegKind();
    CTextSeg text(0, 10, 20, 110, 20);
    for (int i = 0; i < 2; ++i) {
        auto gap = std::make_unique<CCtrlBox>();
        gap->m_Code = CTRL_CHAR_GAP;
        text.Boxes().Add(gap.release());
    }
    std::vector<uint8_t> record = RecordOf(text);
    // The list sits before the record's end byte; its second item gets a type no reader takes.
    MemoryHandle list;
    const uint32_t listLength = text.Boxes().WriteToMemory(list);
    ASSERT_GT(listLength, kBoxBlobHeader);
    const size_t at = record.size() - 1 - listLength;
    ASSERT_EQ(std::vector<uint8_t>(record.begin() + at, record.end() - 1),
        std::vector<uint8_t>(list->Data(), list->Data() + listLength));
    record[at + kBoxBlobHeader + LoadU32(list->Data() + kBoxBlobHeader + 1)] = 0x7F;
    ASSERT_TRUE(SetClipboardData({ { g_ClipboardFormats.segMulti, SegBuffer({ record }) } }));

    MessageBoxCapture boxes;
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].title, " Data Structure error");
    EXPECT_EQ(boxes.Shown()[0].text, "Invalidate CBoxArray Data Structure!");
    ASSERT_EQ(Count(), 1);
    auto* pasted = dynamic_cast<CTextSeg*>(document.GetSegAt(0));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Boxes().GetSize(), 1);
}

TEST_F(ClipboardCommandsTest, CtrlMoveLeavesACopyBehind)
{
    CSeg* moved = Add(NewGlyph(100, 100), true);
    const std::vector<uint8_t> record = RecordOf(*moved);
    const QPoint from = Pixel(120, 110);
    const QPoint to = from + QPoint(30, 20);
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    QTest::mouseMove(&view, (from + to) / 2);
    QTest::mouseMove(&view, to);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ControlModifier, to);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(document.GetSegAt(0), moved);
    EXPECT_NE(RecordOf(*moved), record);
    EXPECT_EQ(RecordOf(*document.GetSegAt(1)), record);
    EXPECT_EQ(moved->m_selected, 1u);
    EXPECT_EQ(document.GetSegAt(1)->m_selected, 0u);
    // The drag is one step: Undo takes the copy and the move back.
    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(RecordOf(*document.GetSegAt(0)), record);
}

// So does Ctrl at the end of a rotation by a corner mark; skewing by a middle mark copies
// nothing.
TEST_F(ClipboardCommandsTest, CtrlRotationByACornerLeavesACopyBehind)
{
    for (const int handle : { 8, 7 }) {
        document.GetSegArray().DeleteAll();
        view.m_segTracker.DeselectAll(nullptr, true);
        CSeg* turned = Add(NewGlyph(100, 100), true);
        const std::vector<uint8_t> record = RecordOf(*turned);
        CSegTracker& tracker = view.m_segTracker;
        tracker.m_handleMode = kHandleModeRotate;
        // The mark of corner 8 lies beyond the box's bottom right corner, that of 7 below its
        // bottom middle.
        const float s = static_cast<float>(view.GetScale());
        const float hx = handle == 8 ? 140 + 8 * s : 120;
        const float hy = 120 + 8 * s;
        int mode = 0;
        int hit = -1;
        ASSERT_TRUE(tracker.HitBoxHandle(hx, hy, &mode, &hit)) << handle;
        ASSERT_EQ(hit, handle);
        view.GetUndoStack().BeginUndoStep();
        ASSERT_EQ(tracker.OnLButtonDown(MK_LBUTTON, hx, hy), 1) << handle;
        tracker.OnMouseMove(MK_LBUTTON, hx - 30, hy + 20);
        tracker.OnLButtonUp(MK_CONTROL, hx - 30, hy + 20);
        view.GetUndoStack().EndUndoStep();
        EXPECT_NE(RecordOf(*turned), record) << handle;
        if (handle == 8) {
            ASSERT_EQ(Count(), 2);
            EXPECT_EQ(RecordOf(*document.GetSegAt(1)), record);
        } else {
            EXPECT_EQ(Count(), 1);
        }
    }
}
