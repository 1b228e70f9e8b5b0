// The path layout: texts along a circle and an open cubic against an arc-length walk of the
// test's own, AutoFill's spread, ThrowBack, paths that end early or hold nothing, the record in a
// Text block and damaged records, the guide drawing, node handles and the page.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/GlyphSeg.h"
#include "model/GuideLine.h"
#include "model/OutlinePoint.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "text/PathLayout.h"
#include "text/TextSeg.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Pt {
    double x;
    double y;
};

// The test's own arc-length walk: every piece sampled densely, the distance looked up by
// interpolating between samples.
class ArcLength {
public:
    // A cubic with its control points on its ends runs along the straight line. Its samples are
    // not evenly spaced, but At looks up by distance, so that does not matter.
    void AddLine(Pt a, Pt b) { AddCubic(a, a, b, b); }
    void AddCubic(Pt p0, Pt p1, Pt p2, Pt p3)
    {
        constexpr int kSamples = 4000;
        // From the second piece on, the sample at t = 0 is left out: the joint is already stored,
        // and a repeated point would give a stretch of zero length and a division by zero in At.
        for (int k = m_points.empty() ? 0 : 1; k <= kSamples; ++k) {
            const double t = static_cast<double>(k) / kSamples, u = 1 - t;
            const Pt p { u * u * u * p0.x + 3 * t * u * u * p1.x + 3 * t * t * u * p2.x + t * t * t * p3.x,
                u * u * u * p0.y + 3 * t * u * u * p1.y + 3 * t * t * u * p2.y + t * t * t * p3.y };
            // The length is pushed before its point because it needs the previous point at the
            // back of the list; both lists stay equally long, with each length belonging to the
            // point at the same index.
            m_length.push_back(m_points.empty()
                    ? 0
                    : m_length.back() + std::hypot(p.x - m_points.back().x, p.y - m_points.back().y));
            m_points.push_back(p);
        }
    }
    double Total() const { return m_length.back(); }
    Pt At(double s) const
    {
        // Finds the first sample at or beyond the distance, beginning with 1 so that a previous
        // sample exists. The search stops at the last sample, so a distance past the end continues
        // the last stretch in a straight line. At least two samples are needed.
        size_t i = 1;
        while (i + 1 < m_length.size() && m_length[i] < s)
            ++i;
        const double f = (s - m_length[i - 1]) / (m_length[i] - m_length[i - 1]);
        return { m_points[i - 1].x + (m_points[i].x - m_points[i - 1].x) * f,
            m_points[i - 1].y + (m_points[i].y - m_points[i - 1].y) * f };
    }
    // The character angle (degrees) the path gives between two distances: the direction of the
    // chord with the y axis up, negated.
    double AngleBetween(double s1, double s2) const
    {
        // A chord to the right gives 0, and one straight down the page, from (0, 0) to (0, 10),
        // gives 90.
        const Pt a = At(s1), b = At(s2);
        return -std::atan2(-(b.y - a.y), b.x - a.x) * 180 / kPi;
    }

private:
    std::vector<Pt> m_points;
    std::vector<double> m_length;
};

// Angles that differ by whole turns count as equal: 359 and -1 are 0 apart.
double AngleDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

// The circle of radius r about (cx, cy) from four cubics, clockwise on the page from its right.
constexpr double kCircleArm = 0.5522847498;
// The path under test and the reference walk are built from the same thirteen points, so the two
// cannot describe different circles. The walk may be null where only the path is wanted.
void AddCircle(CGlyphSeg& path, ArcLength* walk, double cx, double cy, double r)
{
    const double k = kCircleArm * r;
    const Pt q[13] = { { cx + r, cy }, { cx + r, cy + k }, { cx + k, cy + r }, { cx, cy + r },
        { cx - k, cy + r }, { cx - r, cy + k }, { cx - r, cy }, { cx - r, cy - k }, { cx - k, cy - r },
        { cx, cy - r }, { cx + k, cy - r }, { cx + r, cy - k }, { cx + r, cy } };
    path.AddPoint(static_cast<float>(q[0].x), static_cast<float>(q[0].y), OF_MOVE);
    for (int i = 1; i <= 12; ++i) {
        // Of each three points two are controls and the third ends a quarter; the last of them,
        // point 12, repeats point 0 and closes the ring.
        const uint8_t flag = (i % 3 != 0) ? OF_CONTROL : (i == 12 ? OF_CLOSE_POINT : OF_ONCURVE);
        path.AddPoint(static_cast<float>(q[i].x), static_cast<float>(q[i].y), flag);
    }
    path.AddEnd();
    if (walk)
        for (int i = 0; i < 12; i += 3)
            walk->AddCubic(q[i], q[i + 1], q[i + 2], q[i + 3]);
}

// The first point starts the contour and the last is marked as an open end, so the list must not
// be empty.
std::unique_ptr<CGlyphSeg> Polyline(std::initializer_list<Pt> points)
{
    auto path = std::make_unique<CGlyphSeg>();
    bool first = true;
    for (const Pt& p : points) {
        path->AddPoint(static_cast<float>(p.x), static_cast<float>(p.y), first ? OF_MOVE : OF_ONCURVE);
        first = false;
    }
    path->MarkLastOpenEnd();
    return path;
}

// A text of n letters (10 wide, advance factor `factor`) along a path the layout owns; every
// origin starts at a mark no placement gives.
class PathText {
public:
    // The layout is given the addresses of the matrix and the box array, so both are declared
    // before it: they exist when it is built and outlive it. The default flags 0x30 switch on both
    // AutoFill and turning along the path. A letter's advance is 10 * 0.8 = 8.
    PathText(std::unique_ptr<CGlyphSeg> path, int n, float factor = 0.8f, uint16_t flags = 0x30)
        : layout(std::move(path), &matrix, &boxes)
    {
        layout.SetFlags(flags);
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<CCharBox> c = MakeChar(0, static_cast<uint16_t>('A' + i % 26), 10, 10, factor);
            c->m_OriginX = c->m_OriginY = kUnplaced;
            // The array holds plain pointers; the boxes given up here are deleted by DeleteAll in
            // the destructor.
            boxes.Add(c.release());
        }
    }
    ~PathText() { boxes.DeleteAll(); }
    // A copy would hold a layout that points into the other object, and both destructors would
    // delete the same boxes.
    PathText(const PathText&) = delete;
    PathText& operator=(const PathText&) = delete;

    CCharBox& Char(int i) { return *static_cast<CCharBox*>(boxes.GetAt(i)); }
    // An exact comparison is sound here because the mark is a whole number that a float holds
    // exactly.
    bool Placed(int i) { return Char(i).m_OriginX != kUnplaced; }

    static constexpr float kUnplaced = -12345;
    CBoxArray boxes;
    CMatrix matrix;
    CPathLayout layout;
};

// Each character's origin and angle against the walk: origins one advance plus the gap apart
// from the start offset, each angle along the chord to the point half an advance on.
void ExpectAlong(
    PathText& text, const ArcLength& walk, int n, double advance, double tolerance, const char* what)
{
    // The gap is taken from the layout itself, so this helper checks only whether the characters
    // agree with it; the tests check the gap on its own.
    const double gap = text.layout.m_Gap;
    for (int i = 0; i < n; ++i) {
        const double s = i * (advance + gap);
        const Pt want = walk.At(s);
        EXPECT_NEAR(text.Char(i).m_OriginX, want.x, tolerance) << what << " character " << i;
        EXPECT_NEAR(text.Char(i).m_OriginY, want.y, tolerance) << what << " character " << i;
        // The second point of the chord is held at the end of the path, since the last characters
        // may have less than half an advance left.
        EXPECT_LT(AngleDifference(
                      text.Char(i).m_Angle, walk.AngleBetween(s, std::min(s + advance / 2, walk.Total()))),
            0.6)
            << what << " character " << i << " angle " << text.Char(i).m_Angle;
        EXPECT_TRUE(text.Char(i).m_Attr & CHAR_PENDING_REDRAW) << what << " character " << i;
    }
}

class PathLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTextSegKind(); }
};

TEST_F(PathLayoutTest, CircleAndOpenCubicPlaceCharactersByArcLengthAlongTheTangent)
{
    {
        ArcLength walk;
        auto path = std::make_unique<CGlyphSeg>();
        AddCircle(*path, &walk, 100, 80, 40);
        constexpr int n = 12;
        PathText text(std::move(path), n);
        text.layout.Reflow(0);
        // Closed: the free length is shared by every character, the last gap closes the ring.
        EXPECT_EQ(text.layout.m_Closed, 1u);
        EXPECT_NEAR(text.layout.m_PathLength, walk.Total(), 0.1);
        // A ring has as many gaps as characters: with a length of about 251.3, (251.3 - 12 * 8) /
        // 12 gives about 12.9.
        EXPECT_NEAR(text.layout.m_Gap, (walk.Total() - n * 8.0) / n, 0.01);
        ExpectAlong(text, walk, n, 8.0, 0.15, "circle");
    }
    {
        ArcLength walk;
        // An S-shaped curve, so the angles take both signs and a wrong sign cannot pass.
        const Pt p0 { 0, 0 }, p1 { 30, -60 }, p2 { 70, 60 }, p3 { 100, 0 };
        walk.AddCubic(p0, p1, p2, p3);
        auto path = std::make_unique<CGlyphSeg>();
        path->AddPoint(0, 0, OF_MOVE);
        path->AddPoint(30, -60, OF_CONTROL);
        path->AddPoint(70, 60, OF_CONTROL);
        path->AddPoint(100, 0, OF_OPEN_POINT);
        constexpr int n = 7;
        PathText text(std::move(path), n);
        text.layout.Reflow(0);
        // Open: the last character's middle stands half an advance before the end.
        EXPECT_EQ(text.layout.m_Closed, 0u);
        // Seven characters have six gaps between them, and the last one needs only half its
        // advance on the path. The last origin is then 6 * 8 + 6 * gap = length - 4, which is the
        // distance looked up below.
        EXPECT_NEAR(text.layout.m_Gap, (walk.Total() - (n - 0.5) * 8.0) / (n - 1), 0.03);
        ExpectAlong(text, walk, n, 8.0, 0.15, "cubic");
        const Pt end = walk.At(walk.Total() - 4.0);
        EXPECT_NEAR(text.Char(n - 1).m_OriginX, end.x, 0.15);
        EXPECT_NEAR(text.Char(n - 1).m_OriginY, end.y, 0.15);

        // The cell follows the character's angle: its baseline runs along the path.
        for (int i = 0; i < n; ++i) {
            // Maps the two ends of the cell's baseline through the character's matrix and compares
            // the direction between them with the stored angle.
            std::unique_ptr<CMatrix> m = text.layout.GetBoxMatrixAt(i);
            FloatPoint a { 0, kGlyphCell }, b { 0.8f * kGlyphCell, kGlyphCell };
            m->TransformPoint(a);
            m->TransformPoint(b);
            const double baseline = -std::atan2(-(b.y - a.y), b.x - a.x) * 180 / kPi;
            EXPECT_LT(AngleDifference(baseline, text.Char(i).m_Angle), 0.01) << "character " << i;
        }
    }
}

TEST_F(PathLayoutTest, WithoutTurningCharactersStandUprightAndWithoutAutoFillTheGapStays)
{
    // The path runs straight down the page, so turned characters would stand at 90 degrees; with
    // no flags set they keep 0.
    PathText text(Polyline({ { 0, 0 }, { 0, 100 } }), 3, 0.8f, 0x00);
    text.layout.m_Gap = 2;
    // Without AutoFill this value must survive the layout: advance 8 plus gap 2 puts the origins
    // at 0, 10 and 20.
    text.layout.Reflow(0);
    EXPECT_EQ(text.layout.m_Gap, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(text.Char(i).m_Angle, 0);
        EXPECT_NEAR(text.Char(i).m_OriginY, i * 10.0, 1e-4);
    }
}

// ThrowBack runs the text from the end of the path towards its start (typed characters used to
// be left where they were).
TEST_F(PathLayoutTest, ThrowBackPlacesTheTextFromTheEndBackwards)
{
    PathText text(Polyline({ { 0, 0 }, { 100, 0 } }), 3, 0.8f, 0x30 | LAYOUT_THROW_BACK);
    text.layout.Reflow(0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(text.Placed(i)) << i;
        // The gap is (100 - 2.5 * 8) / 2 = 40, so the origins stand 48 apart at 100, 52 and 4. The
        // direction of travel is reversed, which turns each letter by 180 degrees.
        EXPECT_NEAR(text.Char(i).m_OriginX, 100 - i * (8 + text.layout.m_Gap), 1e-3) << i;
        EXPECT_NEAR(text.Char(i).m_OriginY, 0, 1e-4);
        EXPECT_LT(AngleDifference(text.Char(i).m_Angle, 180), 1e-3) << i;
    }
    EXPECT_NEAR(text.Char(2).m_OriginX, 4, 1e-3) << "AutoFill spreads the text over the whole path";
}

// Only the records of the first contour carry text: records past the count, a second contour
// and curves without their control points inside the contour are not walked into.
TEST_F(PathLayoutTest, TheWalkStaysInsideTheFirstContour)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CGlyphSeg>()> make;
        int placed;
        // Applied to the path the layout holds.
        std::function<void(CGlyphSeg&)> after;
    };
    // All three cases leave the same usable line of 40 units. With an advance of 8 and no gap the
    // origins 0, 8, 16, 24, 32 and 40 fit, the end itself included, so six of the eight letters
    // are placed.
    const Case cases[] = {
        { "records past the count",
            [] {
                // The points at 1000 and 2000 stay in storage after the count is lowered to 2, so
                // a walk that ignores the count would reach them.
                return Polyline({ { 0, 0 }, { 40, 0 }, { 1000, 0 }, { 2000, 0 } });
            },
            6, [](CGlyphSeg& p) { p.m_count = 2; } },
        { "second contour",
            [] {
                // The second line lies at y = 50, so a letter that strayed onto it fails the check
                // for y = 0.
                auto p = Polyline({ { 0, 0 }, { 40, 0 } });
                p->AddPoint(0, 50, OF_MOVE);
                p->AddPoint(1000, 50, OF_OPEN_POINT);
                return p;
            },
            6, {} },
        { "control points before the start",
            [] {
                // The two control points have no on-curve point before them to start a cubic from;
                // the walk has to begin at (0, 0).
                auto p = std::make_unique<CGlyphSeg>();
                p->AddPoint(500, 500, OF_CONTROL);
                p->AddPoint(900, 900, OF_CONTROL);
                p->AddPoint(0, 0, OF_ONCURVE);
                p->AddPoint(40, 0, OF_OPEN_POINT);
                return p;
            },
            6, {} },
    };
    for (const Case& c : cases) {
        // AutoFill is off, because it would spread all eight letters over the line and hide where
        // the walk ends.
        PathText text(c.make(), 8, 0.8f, LAYOUT_TURN_ALONG_PATH);
        if (c.after)
            c.after(*text.layout.GetPath());
        text.layout.Reflow(0);
        int placed = 0;
        for (int i = 0; i < 8; ++i) {
            if (!text.Placed(i))
                continue;
            // Letters beyond the end keep their mark and are left out of the position checks; only
            // their number counts.
            ++placed;
            EXPECT_LE(text.Char(i).m_OriginX, 40.001f) << c.name << " " << i;
            EXPECT_EQ(text.Char(i).m_OriginY, 0) << c.name << " " << i;
        }
        EXPECT_EQ(placed, c.placed) << c.name;
    }
}

TEST_F(PathLayoutTest, EmptyOrPointLikePathsPlaceNothingAndGiveNoNaN)
{
    // No path at all, a path without records, a single point, and a line whose points coincide and
    // which has no length to divide by or take a direction from.
    const std::function<std::unique_ptr<CGlyphSeg>()> makers[] = {
        [] { return nullptr; },
        [] { return std::make_unique<CGlyphSeg>(); },
        [] {
            auto p = std::make_unique<CGlyphSeg>();
            p->AddPoint(5, 5, OF_MOVE);
            return p;
        },
        [] {
            return Polyline({ { 5, 5 }, { 5, 5 }, { 5, 5 } });
        },
    };
    for (const uint16_t flags : { uint16_t(0x30), uint16_t(0x8030), uint16_t(0x20) }) {
        for (size_t m = 0; m < std::size(makers); ++m) {
            PathText text(makers[m](), 4, 0.8f, flags);
            text.layout.Reflow(0);
            // Lays the text out again from a negative start offset, which must not place a letter
            // before the start of a path without length.
            text.layout.m_StartOffset = -3;
            text.layout.Reflow(0);
            EXPECT_TRUE(std::isfinite(text.layout.m_Gap)) << m;
            for (int i = 0; i < 4; ++i)
                EXPECT_FALSE(text.Placed(i)) << "path " << m << " flags " << flags << " character " << i;
            // A letter that was never placed still needs a usable matrix; a NaN here would spread
            // to whatever is drawn with it.
            std::unique_ptr<CMatrix> cell = text.layout.GetBoxMatrixAt(0);
            EXPECT_TRUE(std::isfinite(cell->m11) && std::isfinite(cell->m31)) << m;
        }
    }
}

// An empty vector stands for a record that could not be written, so a failure shows as a
// difference in the comparisons.
std::vector<uint8_t> RecordOf(CSeg& seg)
{
    MemoryHandle out;
    const uint32_t length = seg.WriteRecord(out);
    return length && out ? std::vector<uint8_t>(out->Data(), out->Data() + length) : std::vector<uint8_t>();
}

std::vector<uint8_t> LayoutRecordOf(const CTextLayout& layout)
{
    MemoryHandle out;
    const uint32_t length = layout.WriteRecord(out);
    return length && out ? std::vector<uint8_t>(out->Data(), out->Data() + length) : std::vector<uint8_t>();
}

// A Text block holding a path layout along a closed curve path, laid out once.
std::unique_ptr<CTextSeg> MakePathText()
{
    auto seg = std::make_unique<CTextSeg>(0, 0, 0, 100, 0);
    for (int i = 0; i < 5; ++i)
        seg->Boxes().Add(MakeChar(0, static_cast<uint16_t>('a' + i), 6, 7, 0.6f).release());
    auto path = std::make_unique<CGlyphSeg>();
    AddCircle(*path, nullptr, 50, 50, 30);
    path->m_color = 0x00336699;
    // The layout refers to the matrix and the boxes inside the block that will own it. The block
    // is on the heap, so these addresses stay valid when its pointer is returned.
    auto layout = std::make_unique<CPathLayout>(std::move(path), &seg->m_matrix, &seg->Boxes());
    layout->m_OffLine = 1.5f;
    layout->m_StartOffset = 3;
    seg->SetLayout(std::move(layout));
    // Gives the text length and the closed flag their values; without a layout run, the checks
    // that the record stores zeros for them would prove nothing.
    seg->Relayout(nullptr, 0);
    return seg;
}

TEST_F(PathLayoutTest, RecordRoundTripsByteForByteInsideATextBlock)
{
    std::unique_ptr<CTextSeg> seg = MakePathText();
    const std::vector<uint8_t> layoutRecord = LayoutRecordOf(*seg->GetLayout());
    // The first 43 bytes are the layout's own head, up to and including the kind byte of the
    // nested path record; the reads at fixed offsets need at least that much.
    ASSERT_GT(layoutRecord.size(), 43u);
    EXPECT_EQ(layoutRecord[0], '7');
    EXPECT_EQ(LoadU32(layoutRecord.data() + 1), layoutRecord.size());
    EXPECT_EQ(layoutRecord[5], LAYOUT_PATH);
    EXPECT_EQ(LoadF32(layoutRecord.data() + 8), 1.5f);
    EXPECT_EQ(LoadF32(layoutRecord.data() + 20), 0.0f) << "the text length is not kept";
    EXPECT_EQ(LoadU32(layoutRecord.data() + 38), 0u) << "nor the closed flag";
    EXPECT_EQ(layoutRecord[42], '#');
    // The nested record begins with its kind byte at 42, and its length takes in that byte but not
    // the layout's end byte: size - 42 - 1.
    EXPECT_EQ(LoadU32(layoutRecord.data() + 43), layoutRecord.size() - 43);
    EXPECT_EQ(layoutRecord.back(), 0xF1);

    const std::vector<uint8_t> record = RecordOf(*seg);
    std::unique_ptr<CSeg> read = CSeg::CreateFromRecord(record.data(), record.size());
    ASSERT_NE(read, nullptr);
    auto* text = dynamic_cast<CTextSeg*>(read.get());
    ASSERT_NE(text, nullptr);
    auto* layout = dynamic_cast<CPathLayout*>(text->GetLayout());
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layout->GetPath(), nullptr);
    EXPECT_EQ(layout->GetPath()->m_color, 0x00336699u);
    EXPECT_EQ(layout->m_TextLength, 0);
    // The block is written again without being laid out, so each stored field has to come through
    // the reading unchanged.
    EXPECT_EQ(RecordOf(*text), record);
    // The clone is written as well, to show that the copy takes the layout and its path along.
    EXPECT_EQ(RecordOf(*read->Clone()), record);
}

TEST_F(PathLayoutTest, DamagedRecordsAreRefused)
{
    std::unique_ptr<CTextSeg> seg = MakePathText();
    const std::vector<uint8_t> good = LayoutRecordOf(*seg->GetLayout());
    // The undamaged record must be accepted first; otherwise the refusals below could have some
    // other cause.
    ASSERT_NE(CTextLayout::CreateLayoutFromRecord(good.data(), good.size()), nullptr);
    const uint32_t n = static_cast<uint32_t>(good.size()) - 43;
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
    };
    // Each row spoils one thing and, where bytes are added or removed, usually corrects the outer
    // length, so that the check meant for the row is the one reached.
    const Damage damages[] = {
        { "short", [](std::vector<uint8_t>& r) { r.resize(30); } },
        { "head only",
            [](std::vector<uint8_t>& r) {
                r.resize(43);
                // The outer length is made to fit the shortened record, so it cannot be the reason
                // for the refusal.
                StoreU32(r.data() + 1, 43);
                r[42] = 0x20;
            } },
        { "length past the data",
            [](std::vector<uint8_t>& r) { StoreU32(r.data() + 1, static_cast<uint32_t>(r.size()) + 1); } },
        { "nested length past the end", [n](std::vector<uint8_t>& r) { StoreU32(r.data() + 43, n + 1); } },
        { "nested length far past the end",
            [](std::vector<uint8_t>& r) { StoreU32(r.data() + 43, 0x7FFFFFFF); } },
        { "nested length short of its slot",
            [n](std::vector<uint8_t>& r) { StoreU32(r.data() + 43, n - 9); } },
        { "bytes between the nested record and the end byte",
            [](std::vector<uint8_t>& r) {
                // The zeros go in front of the last byte, so the end byte stays in its place and
                // the outer length is right; only the nested length no longer reaches the end
                // byte.
                r.insert(r.end() - 1, 5, 0);
                StoreU32(r.data() + 1, static_cast<uint32_t>(r.size()));
            } },
        { "no end byte", [](std::vector<uint8_t>& r) { r.back() = 0; } },
        { "nested record of no kind", [](std::vector<uint8_t>& r) { r[42] = 0x01; } },
        { "gap not a number",
            [](std::vector<uint8_t>& r) {
                // Offset 28 holds the gap and offset 32 the start offset; a value that is not
                // finite would pass into each position computed from it.
                StoreF32(r.data() + 28, std::numeric_limits<float>::quiet_NaN());
            } },
        { "start offset infinite",
            [](std::vector<uint8_t>& r) {
                StoreF32(r.data() + 32, std::numeric_limits<float>::infinity());
            } },
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> record = good;
        d.apply(record);
        EXPECT_EQ(CTextLayout::CreateLayoutFromRecord(record.data(), record.size()), nullptr) << d.what;
    }
}

// Drawing the guide leaves the path as it was: its fill and its colour.
TEST_F(PathLayoutTest, DrawingTheGuidesLeavesThePathUnchanged)
{
    auto path = std::make_unique<CGlyphSeg>();
    AddCircle(*path, nullptr, 60, 60, 40);
    // Values that drawing might change for its own use; both are compared after the call.
    path->m_stateFlags = SEG_FLAG_FILLED;
    path->m_color = 0x00123456;
    PathText text(std::move(path), 3);
    Bitmap bitmap(120, 120, 0xFFFFFF);
    DeviceContext dc(bitmap);
    const Bitmap before = bitmap;
    text.layout.DrawGuides(dc, nullptr);
    EXPECT_EQ(text.layout.GetPath()->m_stateFlags, SEG_FLAG_FILLED);
    EXPECT_EQ(text.layout.GetPath()->m_color, 0x00123456u);
    EXPECT_FALSE(bitmap.SamePixels(before)) << "the guide was drawn";
    // The guide is drawn in a mode that undoes itself on the second pass, so the context must get
    // its normal copy mode back for later drawing.
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    text.layout.DrawGuides(dc, nullptr);
    EXPECT_TRUE(bitmap.SamePixels(before)) << "drawn twice, the guide is gone";
}

TEST_F(PathLayoutTest, NodeAndSegmentHandlesReshapeThePath)
{
    // A closed square: dragging its start node takes the closing point along.
    auto square = std::make_unique<CGlyphSeg>();
    square->AddRectangle(0, 0, 40, 40);
    PathText text(std::move(square), 2);
    int32_t handle = -1;
    // The point lies half a unit from the corner at (0, 0), near enough to take the node with
    // index 0.
    ASSERT_TRUE(text.layout.HitTestHandle(nullptr, 0.5f, 0.5f, handle));
    EXPECT_EQ(handle, 0);
    EXPECT_FALSE(text.layout.DragHandle(0, handle, 5, 6, 5, 6)) << "only with the left button";
    ASSERT_TRUE(text.layout.DragHandle(1, handle, 5, 6, 5, 6));
    // This pointer is used again after the second drag below, so dragging must change the points
    // in place and not move their storage.
    const OutlinePoint* p = text.layout.GetPath()->Points();
    const int32_t last = text.layout.GetPath()->Count() - 1;
    // The closing point is looked for from the end backwards, because the path may hold records
    // behind it.
    int32_t closing = last;
    while (closing > 0 && !(IsOnCurve(p[closing].flag) && (p[closing].flag & OF_CLOSE)))
        --closing;
    EXPECT_EQ(p[0].x, 5);
    EXPECT_EQ(p[0].y, 6);
    EXPECT_EQ(p[closing].x, 5);
    EXPECT_EQ(p[closing].y, 6);

    // A segment: the middle of the top side moves the whole side.
    ASSERT_TRUE(text.layout.HitTestHandle(nullptr, 22, 3, handle));
    EXPECT_EQ(text.layout.m_SegmentDrag, 1);
    // The last two arguments are the movement: 0 across and 10 down take the far end of the side
    // from y = 0 to 10.
    ASSERT_TRUE(text.layout.DragHandle(1, handle, 22, 13, 0, 10));
    EXPECT_EQ(p[1].y, 10);
    // The middle of the square lies on no node or side, and the miss also resets the handle to -1.
    EXPECT_FALSE(text.layout.HitTestHandle(nullptr, 20, 20, handle));
    EXPECT_EQ(handle, -1);
}

// A page of controls with an id, for the page reading.
class FakePage : public CPropertyHost, public CPageControls {
public:
    explicit FakePage(int id)
        : m_id(id)
    {
    }
    bool HasWindow() const override { return true; }
    int PageId() const override { return m_id; }
    void DestroyPage() override { }
    bool CreatePage(int) override { return false; }
    void HidePage() override { }
    DeviceRect WindowRect() const override { return {}; }
    DevicePoint PageClientSize() const override { return {}; }
    void MoveWindow(int, int, int, int) override { }
    void ShowWindow() override { }
    void SetTitle(const std::string&) override { }
    // Only two fields hold text, 2.5 and 4; the others read as empty, as on a page that is not
    // filled in.
    std::string GetItemText(int id) const override { return id == 1174 ? "2.5" : id == 1200 ? "4" : ""; }
    void SetItemText(int, const std::string&) override { }
    bool IsButtonChecked(int id) const override
    {
        return id == kLayoutInsideButton || id == kLayoutRotate180Check;
    }
    void CheckRadioButton(int, int, int) override { }

private:
    int m_id;
};

// The page is read only when it is the path bar: another layout's page has none of its controls.
TEST_F(PathLayoutTest, PageIsReadOnlyFromThePathBar)
{
    PathText text(Polyline({ { 0, 0 }, { 100, 0 } }), 2);
    const std::vector<uint8_t> before = LayoutRecordOf(text.layout);
    FakePage arcPage(kArcLayoutPageId);
    // Comparing whole records shows that a refused page has changed none of the stored fields.
    EXPECT_FALSE(text.layout.ReadProperties(&arcPage));
    EXPECT_EQ(LayoutRecordOf(text.layout), before);

    FakePage pathPage(kPathLayoutPageId);
    ASSERT_TRUE(text.layout.ReadProperties(&pathPage));
    // The page reports only two buttons as checked, yet the flag for turning along the path is set
    // in the result, so it does not depend on them.
    EXPECT_EQ(text.layout.GetFlags(), 2 | LAYOUT_ROTATE_180 | LAYOUT_TURN_ALONG_PATH);
    EXPECT_EQ(text.layout.m_OffLine, 2.5f);
    EXPECT_EQ(text.layout.m_Gap, 4.0f);
}

} // namespace
