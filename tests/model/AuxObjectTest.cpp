/*
 * Checks single CAuxObject instances, mainly the output area: reading and writing its record, hit
 * testing, redraw requests, drawing and the property page. Expected bytes, pixels and rectangles
 * are worked out by hand from the coordinates and the view matrix, so a change of scale in a test
 * changes its numbers too. A recording view and a window made of plain fields stand in for the
 * screen, which lets the tests read back what an object asked for. The base class is tried along
 * the way as the case that does nothing.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/AuxObject.h"
#include "model/DesignView.h"
#include "model/GuideLine.h"
#include "model/Seg.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "resources/Resource.h"

namespace {

// An output area (10, 20)-(110, 70), flags 0x100, written out by hand from the record layout.
const std::vector<uint8_t> kAreaRecord = {
    'B',
    25,
    0,
    0,
    0, // character, length
    0x00,
    0x01, // flags
    0x00,
    0x00,
    0x20,
    0x41, // left 10
    0x00,
    0x00,
    0xA0,
    0x41, // top 20
    0x00,
    0x00,
    0xDC,
    0x42, // right 110
    0x00,
    0x00,
    0x8C,
    0x42, // bottom 70
    0xF0,
    0xFE,
};

// Keeps each request with its erase flag; rects and erases grow together, so the same index
// belongs to the same call.
class RecordingView : public CDesignViewServices {
public:
    void Invalidate(bool erase) override { wholeView.push_back(erase); }
    void InvalidateRect(const DeviceRect& rect, bool erase) override
    {
        rects.push_back(rect);
        erases.push_back(erase);
    }
    std::vector<bool> wholeView;
    std::vector<DeviceRect> rects;
    std::vector<bool> erases;
};

} // namespace

TEST(AuxObject, AreaRecordReadsAndWritesBackIdentical)
{
    auto object = CAuxObject::CreateFromRecord(kAreaRecord.data(), kAreaRecord.size());
    ASSERT_TRUE(object);
    // The dynamic cast proves that the kind byte led to the right class, and gives null rather
    // than a bad pointer if it did not.
    auto* area = dynamic_cast<COutArea*>(object.get());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->m_kind, 'B');
    EXPECT_EQ(area->m_flags, 0x100);
    EXPECT_EQ(area->m_selection, 0);
    EXPECT_EQ(area->m_rect, CFloatRect(10, 20, 110, 70));
    EXPECT_FALSE(area->CanRotate());

    MemoryHandle out;
    ASSERT_EQ(area->WriteRecord(out), 25u);
    ASSERT_TRUE(out);
    // The handle is one byte larger than the record, and that last byte is zero. The returned 25
    // is the true length, so callers must not take the handle's size for it.
    ASSERT_EQ(out->Size(), 26u);
    EXPECT_EQ(std::vector<uint8_t>(out->Data(), out->Data() + 25), kAreaRecord);
    EXPECT_EQ(out->Data()[25], 0);

    // A new area is drawn filled; the base writes no record.
    EXPECT_EQ(COutArea(1, 2, 3, 4).m_flags, AUX_FLAG_FILLED);
    CAuxObject base;
    // The handle still holds the area's record at this point, so the check below shows that a
    // failed write also clears it.
    EXPECT_EQ(base.WriteRecord(out), 0u);
    EXPECT_FALSE(out);
}

TEST(AuxObject, DamagedRecordsGiveNothing)
{
    auto withByte = [](std::vector<uint8_t> bytes, size_t at, uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case breaks one thing in a good record. Offset 1 is the low byte of the length, and 24
    // is one less than the 25 bytes needed. Offset 23 is the first closing byte, after 1 + 4 + 2 +
    // 16 bytes. The guide line claims 20 bytes but only 9 are there.
    const std::vector<Case> cases = {
        { "unknown kind", withByte(kAreaRecord, 0, 'C') },
        { "stored length 0", withByte(kAreaRecord, 1, 0) },
        { "stored length shorter than the fields", withByte(kAreaRecord, 1, 24) },
        { "data shorter than the record", std::vector<uint8_t>(kAreaRecord.begin(), kAreaRecord.end() - 2) },
        { "only the kind", { 'B' } },
        { "no end byte", withByte(kAreaRecord, 23, 0x00) },
        { "guide line record too short", { 'A', 20, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        // An exact-size copy on the heap, so a read past it is caught by the sanitizers.
        std::vector<uint8_t> data(c.bytes);
        EXPECT_FALSE(CAuxObject::CreateFromRecord(data.data(), data.size())) << c.what;
    }
    // A null pointer is refused even with a plausible size, and good data is refused when its size
    // is 0.
    EXPECT_FALSE(CAuxObject::CreateFromRecord(nullptr, 25));
    EXPECT_FALSE(CAuxObject::CreateFromRecord(kAreaRecord.data(), 0));
}

// The hit zone is a band around the frame, reaching the tolerance to either side. With 1.5 the
// left edge at 10 is hit between 8.5 and 11.5, so 11 hits and 8 does not, and the bottom edge at
// 70 is hit from above 68.5, so 69 hits.
TEST(AuxObject, AreaIsHitOnItsFrameNotInside)
{
    COutArea area(10, 20, 110, 70);
    EXPECT_FALSE(area.HitTest(60, 45, 1.5f)); // centre
    EXPECT_TRUE(area.HitTest(11, 45, 1.5f)); // one unit inside the left edge
    EXPECT_TRUE(area.HitTest(60, 69, 1.5f)); // near the bottom edge
    EXPECT_FALSE(area.HitTest(8, 45, 1.5f)); // outside the grown rectangle
    // Exactly the tolerance away from the edge: the band itself is open.
    EXPECT_FALSE(area.HitTest(8.5f, 45, 1.5f));
    EXPECT_TRUE(area.HitTest(8.6f, 45, 1.5f));
}

TEST(AuxObject, CornerHitFollowsTheListedOrder)
{
    CDesignViewServices view;
    view.SetViewMatrix(CMatrix(2, 0, 0, 2, 0, 0)); // half a millimetre per pixel: t = 1.5
    // Starts at a value that is no corner, so that the 0 expected next must have been written by
    // the call.
    int corner = 7;
    // A very narrow area: the point lies within reach of the left-top and right-top corners.
    COutArea narrow(10, 20, 11, 70);
    // The point is half a unit from both upper corners in x and y, so only the order of checking
    // decides, and left-top comes first.
    EXPECT_TRUE(narrow.HitCorner(&view, 10.5f, 20.5f, &corner));
    EXPECT_EQ(corner, 0);
    COutArea area(10, 20, 110, 70);
    // The distance is 1.5 in x and 1 in y from right-bottom. Each axis is compared by itself, as
    // the straight distance of about 1.8 would be too far, and unlike the frame's band the
    // tolerance itself still counts.
    EXPECT_TRUE(area.HitCorner(&view, 111.5f, 71, &corner));
    EXPECT_EQ(corner, 3);
    EXPECT_TRUE(area.HitCorner(&view, 9, 71.5f, &corner));
    EXPECT_EQ(corner, 2);
    // A point on the top edge but away from its ends is no corner: the call fails and also sets
    // the index to -1.
    EXPECT_FALSE(area.HitCorner(&view, 60, 20, &corner));
    EXPECT_EQ(corner, -1);
}

TEST(AuxObject, AreaInvalidatesItsPixelsGrownByEight)
{
    RecordingView view;
    // Doubles and then shifts by (5, 7): left 10 becomes 25, top 20 becomes 47, right 110 becomes
    // 225 and bottom 70 becomes 147, before 8 pixels are added on each side.
    view.SetViewMatrix(CMatrix(2, 0, 0, 2, 5, 7));
    COutArea area(110, 70, 10, 20); // corners in either order
    EXPECT_TRUE(area.Invalidate(&view, false));
    ASSERT_EQ(view.rects.size(), 1u);
    EXPECT_EQ(view.rects[0], (DeviceRect { 25 - 8, 47 - 8, 225 + 8, 147 + 8 }));
    EXPECT_FALSE(view.erases[0]);
    CAuxObject base;
    // The base has no rectangle to report, so it returns false and the count of requests stays at
    // one.
    EXPECT_FALSE(base.Invalidate(&view, true));
    EXPECT_EQ(view.rects.size(), 1u);
}

TEST(AuxObject, AreaDrawsFilledFrameAndExclusiveOrMark)
{
    // Differs from both the frame colour and the white fill, so an untouched pixel can be told
    // from a drawn one.
    const ColorValue gray = 0x808080;
    Bitmap bitmap(200, 150, gray);
    DeviceContext dc(bitmap);
    const CMatrix matrix(2, 0, 0, 2, 0, 0);
    COutArea area(10, 20, 60, 45); // pixels (20, 40)-(120, 90)
    area.Draw(dc, matrix, nullptr);
    EXPECT_EQ(bitmap.Pixel(20, 40), 0x0000FFu);
    EXPECT_EQ(bitmap.Pixel(70, 40), 0x0000FFu);
    EXPECT_EQ(bitmap.Pixel(20, 65), 0x0000FFu);
    EXPECT_EQ(bitmap.Pixel(70, 65), 0xFFFFFFu); // filled white
    EXPECT_EQ(bitmap.Pixel(10, 10), gray);
    EXPECT_EQ(bitmap.Pixel(130, 65), gray);
    // The context's objects are put back.
    EXPECT_EQ(dc.CurrentPen(), Pen {});
    EXPECT_EQ(dc.CurrentBrush(), Brush {});

    // Without the fill flag only the frame.
    bitmap.Fill(gray);
    area.m_flags = 0;
    area.Draw(dc, matrix, nullptr);
    EXPECT_EQ(bitmap.Pixel(20, 65), 0x0000FFu);
    EXPECT_EQ(bitmap.Pixel(70, 65), gray);

    // The mark changes the frame's pixels and comes off again exactly.
    const Bitmap before = bitmap;
    area.DrawXor(dc, matrix, nullptr);
    EXPECT_FALSE(bitmap.SamePixels(before));
    // The middle stays gray, so the mark touches the frame only. The drawing mode must be back to
    // copying afterwards, or later drawing would be combined with the pixels below.
    EXPECT_EQ(bitmap.Pixel(70, 65), gray);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    area.DrawXor(dc, matrix, nullptr);
    EXPECT_TRUE(bitmap.SamePixels(before));
}

TEST(AuxObject, PropertyPagesOfTheBaseAndTheGuideLine)
{
    // Plays both the host window and the controls on its page, keeping in fields what an object
    // sets. Page 300 is open at the start, so showing the area's properties has to replace it.
    struct Window : CPropertyHost, CPageControls {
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
        // Turns width and height into right and bottom edges, so that placements compare directly
        // with a DeviceRect.
        void MoveWindow(int x, int y, int w, int h) override { placed = { x, y, x + w, y + h }; }
        void ShowWindow() override { shown = true; }
        void SetTitle(const std::string& t) override { title = t; }
        std::string GetItemText(int id) const override
        {
            auto it = texts.find(id);
            return it == texts.end() ? std::string() : it->second;
        }
        void SetItemText(int id, const std::string& text) override { texts[id] = text; }
        bool IsButtonChecked(int id) const override { return checked == id; }
        void CheckRadioButton(int, int, int id) override { checked = id; }
        int page = 300;
        bool hidden = false, shown = false;
        DeviceRect placed;
        std::string title;
        std::map<int, std::string> texts;
        int checked = 0;
    };

    Window window;
    COutArea area(0, 0, 10, 10);
    EXPECT_TRUE(area.ShowProperties(&window));
    EXPECT_EQ(window.page, IDD_EMPTY_PROPERTY_PAGE);
    EXPECT_TRUE(window.hidden);
    // The empty page is 200 by 25 and sits in the lower left corner of the window, whose bottom is
    // at 500.
    EXPECT_EQ(window.placed, (DeviceRect { 100, 475, 300, 500 }));
    EXPECT_EQ(window.title, "Non Properties");
    EXPECT_FALSE(area.ApplyPage(&window));

    CDesignViewServices view;
    view.SetViewMatrix(CMatrix(5, 0, 0, 5, 0, 0)); // 0.2 mm per pixel
    // Set before the page is shown, since the guide line gets no view passed in. The pointer
    // refers to a local object and must be cleared before the test ends.
    SetActiveDesignViewServices(&view);
    CGuideLine guide(10, 20, 0);
    EXPECT_TRUE(guide.ShowProperties(&window));
    EXPECT_EQ(window.page, IDD_GUIDE_LINE_PAGE);
    // The client size of 300 by 250 grows by 10 in width and 25 in height; the bottom edge stays
    // at 500, so the top lands at 225.
    EXPECT_EQ(window.placed, (DeviceRect { 100, 500 - 25 - 250, 100 + 310, 500 }));
    EXPECT_EQ(window.title, "辅助线");
    EXPECT_EQ(window.checked, IDC_GUIDE_POINT_ANGLE);
    // The second point lies 30 units along the line from x = 10, which is 150 pixels at this
    // scale. At angle 0 its y stays 20.
    EXPECT_EQ(window.texts[IDC_GUIDE_X2], "40.00");
    EXPECT_EQ(window.texts[IDC_GUIDE_Y2], "20.00");

    window.texts[IDC_GUIDE_X1] = "0";
    window.texts[IDC_GUIDE_Y1] = "0";
    window.texts[IDC_GUIDE_X2] = "10";
    window.texts[IDC_GUIDE_Y2] = "-10";
    // The checked button decides which fields are read. From (0, 0) to (10, -10) the line rises to
    // the right, as y grows downwards, which gives +45 degrees. Applying then switches back to
    // point and angle and shows the computed angle.
    window.checked = IDC_GUIDE_TWO_POINTS;
    EXPECT_TRUE(guide.ApplyPage(&window));
    EXPECT_NEAR(guide.m_angle, 45.0, 1e-5);
    EXPECT_EQ(window.checked, IDC_GUIDE_POINT_ANGLE);
    EXPECT_EQ(window.texts[IDC_GUIDE_ANGLE], "45.00");

    // Another page in the window is neither filled nor read.
    window.page = IDD_EMPTY_PROPERTY_PAGE;
    window.texts.clear();
    guide.FillPage(&window);
    EXPECT_TRUE(window.texts.empty());
    EXPECT_FALSE(guide.ApplyPage(&window));
    SetActiveDesignViewServices(nullptr);
}
