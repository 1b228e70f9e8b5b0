#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "model/GuideLine.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "resources/Resource.h"

namespace {

// A guide line through (12.5, -4) at 30 degrees, written out by hand from the record layout.
const std::vector<uint8_t> kGuideRecord = {
    'A', 20, 0, 0, 0, // character, length
    0x00, 0x00, // flags, written 0
    0x00, 0x00, 0xF0, 0x41, // angle 30
    0x00, 0x00, 0x48, 0x41, // x 12.5
    0x00, 0x00, 0x80, 0xC0, // y -4
    0xF0, // end byte at offset 19
};

// Two pixels per millimetre over a 200 x 150 bitmap: the visible page is (0, 0)-(100, 75).
const CMatrix kMatrix(2, 0, 0, 2, 0, 0);
const CFloatRect kArea(0, 0, 100, 75);

struct Page : CPageControls {
    std::string GetItemText(int id) const override
    {
        auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetItemText(int id, const std::string& text) override { texts[id] = text; }
    bool IsButtonChecked(int id) const override { return checked == id; }
    void CheckRadioButton(int, int, int id) override { checked = id; }
    std::map<int, std::string> texts;
    int checked = 0;
};

} // namespace

TEST(GuideLine, RecordReadsAndWritesBackIdentical)
{
    auto guide = CGuideLine::CreateFromRecord(kGuideRecord.data(), kGuideRecord.size());
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->m_kind, 'A');
    EXPECT_EQ(guide->m_flags, 0);
    EXPECT_EQ(guide->m_selection, 0);
    EXPECT_EQ(guide->m_x, 12.5f);
    EXPECT_EQ(guide->m_y, -4.0f);
    EXPECT_EQ(guide->m_angle, 30.0);
    EXPECT_TRUE(guide->CanRotate());

    MemoryHandle out;
    ASSERT_EQ(guide->WriteRecord(out), 20u);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::vector<uint8_t>(out->Data(), out->Data() + out->Size()), kGuideRecord);

    // The factory of all kinds gives the same.
    auto object = CAuxObject::CreateFromRecord(kGuideRecord.data(), kGuideRecord.size());
    ASSERT_TRUE(dynamic_cast<CGuideLine*>(object.get()));
}

TEST(GuideLine, RecordLengthAndEndByteAreChecked)
{
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t keep;
    };
    const Case cases[] = {
        { "another kind", 0, 'B', 20 },
        { "stored length 0", 1, 0, 20 },
        { "stored length 19", 1, 19, 20 },
        { "no end byte", 19, 0xFE, 20 },
        { "data cut before the end byte", 0, 'A', 19 },
        { "data cut inside the length", 0, 'A', 3 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data(kGuideRecord.begin(), kGuideRecord.begin() + static_cast<long>(c.keep));
        data[c.at] = c.value;
        EXPECT_FALSE(CGuideLine::CreateFromRecord(data.data(), data.size())) << c.what;
    }
    // A longer stored length is fine as long as the fields and the end byte are there.
    std::vector<uint8_t> longer = kGuideRecord;
    longer[1] = 24;
    longer.insert(longer.end(), { 0, 0, 0, 0 });
    EXPECT_TRUE(CGuideLine::CreateFromRecord(longer.data(), longer.size()));
}

TEST(GuideLine, HitTestMeasuresTheDistanceToTheLine)
{
    // 30 degrees rises to the right on the screen, where y grows downward.
    CGuideLine rising(0, 0, 30);
    EXPECT_TRUE(rising.HitTest(10, -5.7735f, 0.001f));
    EXPECT_FALSE(rising.HitTest(10, 5.7735f, 1));
    EXPECT_TRUE(rising.HitTest(10, -4.8f, 1)); // 0.97 * cos 30 from the line
    CGuideLine horizontal(0, 40, 180);
    EXPECT_TRUE(horizontal.HitTest(1e6f, 41.5f, 1.5f));
    EXPECT_FALSE(horizontal.HitTest(0, 41.6f, 1.5f));
    CGuideLine vertical(40, 0, 270);
    EXPECT_TRUE(vertical.HitTest(38.5f, -1e6f, 1.5f));
    EXPECT_FALSE(vertical.HitTest(38.4f, 0, 1.5f));
    // Moving keeps the angle.
    vertical.Offset(5, 7);
    EXPECT_EQ(vertical.m_x, 45);
    EXPECT_EQ(vertical.m_y, 7);
    EXPECT_EQ(vertical.m_angle, 270);
}

TEST(GuideLine, DrawsAcrossTheVisibleArea)
{
    Bitmap bitmap(200, 150);
    DeviceContext dc(bitmap);
    CGuideLine horizontal(30, 30, 0);
    horizontal.DrawFrame(dc, kMatrix, &kArea);
    for (int x : { 0, 100, 199 })
        EXPECT_EQ(bitmap.Pixel(x, 60), 0xFF0000u) << x;
    EXPECT_EQ(bitmap.Pixel(100, 59), 0xFFFFFFu);
    EXPECT_EQ(bitmap.CountPixelsNot(0xFFFFFF), 200);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(dc.CurrentPen(), Pen {});

    bitmap.Fill(0xFFFFFF);
    CGuideLine vertical(40, 0, 90);
    vertical.DrawXor(dc, kMatrix, &kArea);
    for (int y : { 0, 75, 149 })
        EXPECT_EQ(bitmap.Pixel(80, y), 0x00FF00u) << y;
    EXPECT_EQ(bitmap.CountPixelsNot(0xFFFFFF), 150);

    // 60 degrees is steep: the line is drawn from the top edge to the bottom edge.
    bitmap.Fill(0xFFFFFF);
    CGuideLine steep(50, 37.5f, 60);
    steep.DrawFrame(dc, kMatrix, &kArea);
    int rowsHit = 0;
    for (int y = 0; y < 150; ++y) {
        // Where the line crosses this row: x = 50 + (37.5 - y/2) / tan 60, in pixels.
        const int x = static_cast<int>(2 * (50 + (37.5 - y / 2.0) / std::tan(60 * 3.1415926 / 180)));
        bool hit = false;
        for (int dx = -1; dx <= 1; ++dx)
            hit = hit || (x + dx >= 0 && x + dx < 200 && bitmap.Pixel(x + dx, y) == 0xFF0000u);
        rowsHit += hit;
    }
    EXPECT_EQ(rowsHit, 150);

    // Without a visible area there is nothing to span.
    bitmap.Fill(0xFFFFFF);
    horizontal.DrawFrame(dc, kMatrix, nullptr);
    EXPECT_EQ(bitmap.CountPixelsNot(0xFFFFFF), 0);
}

TEST(GuideLine, SelectionMarksComeOffExactly)
{
    Bitmap bitmap(200, 150);
    DeviceContext dc(bitmap);
    CGuideLine guide(50, 37.5f, 45);
    guide.DrawFrame(dc, kMatrix, &kArea); // state 0: the frame drawing
    const Bitmap atRest = bitmap;

    // State 1 shows both drawings; on white they make blue.
    guide.m_selection = 1;
    guide.DrawXor(dc, kMatrix, &kArea);
    EXPECT_FALSE(bitmap.SamePixels(atRest));
    const Bitmap selected = bitmap;
    bool blue = false;
    for (int x = 0; x < 200 && !blue; ++x)
        for (int y = 0; y < 150 && !blue; ++y)
            blue = bitmap.Pixel(x, y) == 0x0000FFu;
    EXPECT_TRUE(blue);

    // Picking takes the frame drawing off (state 2), the release puts it back (state 1).
    guide.ShowSelection(dc, kMatrix, &kArea);
    EXPECT_EQ(guide.m_selection, 2);
    EXPECT_FALSE(bitmap.SamePixels(selected));
    guide.HideSelection(dc, kMatrix, &kArea);
    EXPECT_EQ(guide.m_selection, 1);
    EXPECT_TRUE(bitmap.SamePixels(selected));

    // The tracking drawing twice leaves the image as it was.
    guide.DrawXor(dc, kMatrix, &kArea);
    guide.DrawXor(dc, kMatrix, &kArea);
    EXPECT_TRUE(bitmap.SamePixels(selected));
    guide.DrawXor(dc, kMatrix, &kArea);
    EXPECT_TRUE(bitmap.SamePixels(atRest));
}

TEST(GuideLine, DrawingBringsTheAngleIntoOneTurn)
{
    Bitmap bitmap(200, 150);
    DeviceContext dc(bitmap);
    struct Case {
        double stored;
        double reduced;
    };
    const Case cases[] = {
        { 450, 90 }, // drawn as a vertical line
        { -90, 270 }, // two points entered bottom to top: vertical, so it snaps
        { -45, 315 }, { 359.5, 359.5 }, // already in range: kept
        { 360, 0 }, { 720, 0 }, { 1e20, std::fmod(1e20, 360.0) }, // subtracting 360 would never get anywhere
    };
    for (const Case& c : cases) {
        CGuideLine guide(40, 30, c.stored);
        guide.DrawFrame(dc, kMatrix, &kArea);
        EXPECT_EQ(guide.m_angle, c.reduced) << c.stored;
    }
    bitmap.Fill(0xFFFFFF);
    CGuideLine turned(40, 30, 450);
    turned.DrawFrame(dc, kMatrix, &kArea);
    EXPECT_EQ(bitmap.Pixel(80, 0), 0xFF0000u);
    EXPECT_EQ(bitmap.Pixel(80, 149), 0xFF0000u);
}

TEST(GuideLine, PageShowsTheLineAndTakesItBack)
{
    Page page;
    CGuideLine guide(10, 20, 90);
    guide.FillControls(page, 0.2);
    EXPECT_EQ(page.checked, IDC_GUIDE_POINT_ANGLE);
    EXPECT_EQ(page.texts[IDC_GUIDE_ANGLE], "90.00");
    EXPECT_EQ(page.texts[IDC_GUIDE_X1], "10.00");
    EXPECT_EQ(page.texts[IDC_GUIDE_Y1], "20.00");
    EXPECT_EQ(page.texts[IDC_GUIDE_X2], "10.00");
    EXPECT_EQ(page.texts[IDC_GUIDE_Y2], "-10.00");

    // Two points, the second below the first: -45 degrees, kept within one turn as 315.
    page.checked = IDC_GUIDE_TWO_POINTS;
    page.texts[IDC_GUIDE_X1] = "0";
    page.texts[IDC_GUIDE_Y1] = "0";
    page.texts[IDC_GUIDE_X2] = "10";
    page.texts[IDC_GUIDE_Y2] = "10";
    guide.ApplyControls(page, 0.2);
    EXPECT_NEAR(guide.m_angle, 315.0, 1e-5);
    EXPECT_EQ(page.checked, IDC_GUIDE_POINT_ANGLE);
    EXPECT_EQ(page.texts[IDC_GUIDE_ANGLE], "315.00");

    // Point and angle; text that is no finite number reads as 0.
    page.texts[IDC_GUIDE_X1] = "12.5";
    page.texts[IDC_GUIDE_Y1] = "abc";
    page.texts[IDC_GUIDE_ANGLE] = "inf";
    guide.ApplyControls(page, 0.2);
    EXPECT_EQ(guide.m_x, 12.5f);
    EXPECT_EQ(guide.m_y, 0.0f);
    EXPECT_EQ(guide.m_angle, 0.0);
}

TEST(GuideLine, AnglesThatComeInStayWithinOneTurn)
{
    // Two points one above the other, or side by side, give exactly the angles that snapping
    // compares with; a negative angle typed or stored comes into [0, 360).
    struct Case {
        const char* x2;
        const char* y2;
        double angle;
    };
    const Case twoPoints[] = {
        { "0", "10", 270 }, // the second point below: straight down
        { "0", "-10", 90 },
        { "-10", "0", 180 },
        { "10", "0", 0 },
        { "0", "0", 0 }, // one point twice: horizontal
    };
    Page page;
    CGuideLine guide;
    for (const Case& c : twoPoints) {
        page.checked = IDC_GUIDE_TWO_POINTS;
        page.texts[IDC_GUIDE_X1] = "0";
        page.texts[IDC_GUIDE_Y1] = "0";
        page.texts[IDC_GUIDE_X2] = c.x2;
        page.texts[IDC_GUIDE_Y2] = c.y2;
        guide.ApplyControls(page, 0.2);
        EXPECT_EQ(guide.m_angle, c.angle) << c.x2 << "," << c.y2;
    }
    page.checked = IDC_GUIDE_POINT_ANGLE;
    page.texts[IDC_GUIDE_ANGLE] = "-90";
    guide.ApplyControls(page, 0.2);
    EXPECT_EQ(guide.m_angle, 270.0);
    EXPECT_EQ(page.texts[IDC_GUIDE_ANGLE], "270.00");

    std::vector<uint8_t> record = kGuideRecord;
    record[7] = 0x00, record[8] = 0x00, record[9] = 0xB4, record[10] = 0xC2; // -90
    auto read = CGuideLine::CreateFromRecord(record.data(), record.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->m_angle, 270.0);
}

// The record holds the angle in single precision: an angle just below a full turn must not be
// written as 360 and read back as 0, or every save would change the file.
TEST(GuideLine, AnglesJustBelowAFullTurnKeepTheirBytesFromSaveToSave)
{
    for (const double angle : { -1e-6, -1e-30, 359.99999999, 720.0 - 1e-6, 360.0 }) {
        CGuideLine guide(1, 2, angle);
        guide.ReduceAngle();
        EXPECT_GE(guide.m_angle, 0.0) << angle;
        EXPECT_LT(static_cast<float>(guide.m_angle), 360.0f) << angle;
        MemoryHandle first;
        ASSERT_EQ(guide.WriteRecord(first), 20u);
        auto read = CGuideLine::CreateFromRecord(first->Data(), first->Size());
        ASSERT_TRUE(read) << angle;
        MemoryHandle second;
        ASSERT_EQ(read->WriteRecord(second), 20u);
        EXPECT_EQ(std::vector<uint8_t>(first->Data(), first->Data() + 20),
            std::vector<uint8_t>(second->Data(), second->Data() + 20))
            << angle;
    }
}
