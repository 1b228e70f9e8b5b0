/*
 * Places the characters of a text along a circular arc, turns each one to match its spot, and
 * answers caret, hit-test, drag and property-page requests from the same geometry. The stored
 * circle, angles and flags are turned into a temporary guide by ArcGuideOf, and placement,
 * matrices, drawing and hit-testing all work from that guide. Reflow has to run first: it writes
 * each character's origin and the largest height, and the box matrix is built from those two.
 * PlaceBox, the caret methods and the side test then derive their results from that matrix. Drags,
 * offsets and page input change only the stored arc, so the characters follow at the next Reflow.
 */
#include "text/ArcLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "model/DesignView.h"
#include "model/FeedbackDrawing.h"
#include "model/GuideLine.h"
#include "model/Helpers.h"
#include "model/OutlineBuilders.h"
#include "model/OutlinePath.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "text/ArcLayoutGuide.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"

// ---- Guide arithmetic shared with the arch ----

namespace arcguide {

namespace {

// Beyond this many turns an angle can only come from a damaged record; far enough out, a
// character's step no longer moves a float angle at all.
constexpr double kFarAngle = 64.0 * kTwoPi;

bool Finite(const FloatPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

// The remainder is taken in double and keeps the sign of the angle, so a negative one is lifted by
// a turn: -1 becomes about 5.283.
float WrapAngle(float a)
{
    if (!std::isfinite(a))
        return a;
    double r = std::fmod(static_cast<double>(a), static_cast<double>(kTwoPi));
    if (r < 0)
        r += kTwoPi;
    // A tiny negative angle such as -1e-9 ends just below a full turn in double but rounds to
    // kTwoPi as a float. Returning 0 for it keeps the upper bound exclusive.
    const float wrapped = static_cast<float>(r);
    return wrapped >= kTwoPi ? 0.0f : wrapped;
}

// Only an end below the start is changed; one that lies several turns above it stays as it is.
// With start 5 and end 1 the remainder is -4, the sweep becomes 2.283 and the result is 7.283. An
// end exactly whole turns below the start gives an empty sweep, not a full circle.
float RaiseEndAngle(float start, float end)
{
    if (!std::isfinite(start) || !std::isfinite(end) || !(end < start))
        return end;
    // One remainder instead of a turn at a time: a far end would take for ever, and at large
    // magnitudes a float plus one turn is the same float.
    double sweep = std::fmod(static_cast<double>(end) - start, static_cast<double>(kTwoPi));
    if (sweep < 0)
        sweep += kTwoPi;
    const float raised = static_cast<float>(start + sweep);
    return raised < start ? start : raised;
}

void BringAnglesIntoRange(float& start, float& end)
{
    // Both angles are wrapped as soon as one is far out, so that they stay comparable. 500 and 501
    // become about 3.628 and 4.628 and keep their sweep of 1, while 0 and 500 become 0 and 3.628,
    // which drops the whole turns between them. Below the limit, a sweep of more than one turn
    // survives.
    if (std::fabs(static_cast<double>(start)) > kFarAngle
        || std::fabs(static_cast<double>(end)) > kFarAngle) {
        start = WrapAngle(start);
        end = WrapAngle(end);
    }
    end = RaiseEndAngle(start, end);
}

// The sine is subtracted because y grows downward on the page while angles count with y upward. A
// result that overflows or is not a number falls back to the centre, so callers get a finite point
// as long as the centre is finite.
FloatPoint Guide::PointAt(float angle) const
{
    const double a = angle;
    const FloatPoint p { static_cast<float>(centreX + static_cast<double>(radius) * std::cos(a)),
        static_cast<float>(centreY - static_cast<double>(radius) * std::sin(a)) };
    return Finite(p) ? p : FloatPoint { centreX, centreY };
}

float Guide::Length() const
{
    if (straight)
        return static_cast<float>(
            std::hypot(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y));
    // This is not negative only while the end is not below the start and the radius is not
    // negative, which is why the angles are brought into range before a guide is used.
    return (end - start) * radius;
}

// The distance is not limited to the guide's length, so text that is too long simply runs on past
// the far end. On an arc the step in radians comes to distance over radius: 50 along a radius of
// 100 is a turn of 0.5, added to the start angle or, when backward, taken from the end angle.
FloatPoint Guide::PointAlong(double distance, bool backward) const
{
    if (straight) {
        const double dx = static_cast<double>(to.x) - from.x;
        const double dy = static_cast<double>(to.y) - from.y;
        const double length = std::hypot(dx, dy);
        // Base points on one another leave no direction: every character stands there.
        const double ux = length > 0 ? dx / length : 0;
        const double uy = length > 0 ? dy / length : 0;
        const FloatPoint& base = backward ? to : from;
        const double sign = backward ? -1 : 1;
        const FloatPoint p { static_cast<float>(base.x + sign * distance * ux),
            static_cast<float>(base.y + sign * distance * uy) };
        return Finite(p) ? p : base;
    }
    // The step along the arc in turns of the circle, as the distance over its circumference.
    double turn = distance / (2.0 * radius * kPi) * 2.0 * kPi;
    // A radius of 0 has no steps: the characters stay where the walk begins.
    if (!std::isfinite(turn))
        turn = 0;
    return PointAt(static_cast<float>(backward ? end - turn : start + turn));
}

float Guide::TurnAt(float x, float y) const
{
    if (straight)
        return 0;
    // A character at the top of the circle stands at angle pi/2 and gets no turn; one at the far
    // right, at angle 0, gets a quarter turn.
    return 1.5707963f - GetAngle(centreX, centreY, x, y);
}

// Origins are the middles of the characters, so the distance between two neighbours is half of
// each advance plus any spacing. With fill, a first pass measures the text and a second one places
// it; without fill the spacing stays 0. The first character always stands exactly at the beginning
// of the walk.
float PlaceAlongGuide(CTextLayout& layout, const Guide& guide, bool backward, bool fill)
{
    const int count = layout.GetCount();
    const int direction = layout.GetCode();
    auto charAt = [&layout](int i) -> CCharBox* {
        CBox* item = layout.GetBoxAt(i);
        return item && item->IsCharBox() ? static_cast<CCharBox*>(item) : nullptr;
    };
    auto advanceOf = [direction](CCharBox& ch) {
        // A factor of 0 is taken as not yet worked out, so GetAdvance is called before the factor
        // is read.
        if (ch.m_AdvanceFactor == 0)
            ch.GetAdvance(direction);
        return ch.m_Width * ch.m_AdvanceFactor;
    };

    float spacing = 0;
    if (fill) {
        int n = 0;
        float sum = 0;
        float previousHalf = 0;
        for (int i = 0; i < count; ++i) {
            CCharBox* ch = charAt(i);
            if (!ch)
                continue;
            const float half = advanceOf(*ch) / 2;
            // Only the distances between middles are summed; the outer halves of the first and
            // last characters hang over the ends of the guide.
            if (n > 0)
                sum += previousHalf + half;
            previousHalf = half;
            ++n;
        }
        // Fewer than two characters leave nothing to spread. Advances of 10, 20 and 10 on a guide
        // of length 100 give a sum of 30 and a spacing of 35, so the middles land at 0, 50 and
        // 100. Text longer than the guide gives a negative spacing and the characters move closer
        // together.
        if (n >= 2)
            spacing = (guide.Length() - sum) / static_cast<float>(n - 1);
        if (!std::isfinite(spacing))
            spacing = 0;
    }

    float largest = 0;
    float gap = 0;
    float carried = 0;
    double along = 0;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        CBox* item = layout.GetBoxAt(i);
        if (item->IsCtrlBox()) {
            const auto* control = static_cast<const CCtrlBox*>(item);
            // A gap stays in force until the next box of this kind; other control boxes are passed
            // over and take no room on the guide.
            if (control->m_Code == CTRL_CHAR_GAP)
                gap = control->GetGap();
            continue;
        }
        auto& ch = static_cast<CCharBox&>(*item);
        const float advance = advanceOf(ch);
        largest = std::max(largest, ch.m_Height);
        if (!first)
            along += advance / 2 + spacing + carried;
        first = false;
        const FloatPoint p = guide.PointAlong(along, backward);
        ch.m_OriginX = p.x;
        ch.m_OriginY = p.y;
        // The box gap goes between characters, not after the first one.
        carried = advance / 2 + (along != 0 ? gap : 0);
        ch.m_Attr |= CHAR_PENDING_REDRAW;
    }
    return largest;
}

std::string FormatPageValue(float v)
{
    // The largest float needs 39 digits before the point, so with sign, decimal and terminator the
    // text fits well within this buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

bool ReadPageValue(const CPageControls& page, int id, float& value)
{
    // Characters of an edit field that are read.
    constexpr size_t kEditTextLength = 20;
    const std::string text = page.GetItemText(id).substr(0, kEditTextLength);
    const double v = std::strtod(text.c_str(), nullptr);
    // Written as a negated comparison so that a NaN, for which every comparison is false, is
    // refused along with infinities and values too large for a float. The caller's value is left
    // untouched then.
    if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
        return false;
    value = static_cast<float>(v);
    return true;
}

} // namespace arcguide

using namespace arcguide;

namespace {

constexpr int kStartAngleEdit = 1278;
constexpr int kEndAngleEdit = 1279;
constexpr int kRadiusEdit = 1446;

CCharBox* CharOf(CBox* item)
{
    return item && item->IsCharBox() ? static_cast<CCharBox*>(item) : nullptr;
}

// The position buttons in the order in which the page is read (a later checked one wins) with
// the position each stands for.
struct PositionButton {
    int id;
    uint16_t position;
};
constexpr PositionButton kPositionButtons[] = {
    { kLayoutOutsideButton, 0 },
    { kLayoutCenterLineButton, 1 },
    { kLayoutInsideButton, 2 },
    { kLayoutCenterWordButton, 3 },
};

struct FlagBox {
    int id;
    uint16_t bit;
};
constexpr FlagBox kFlagBoxes[] = {
    { kLayoutAutoFillCheck, LAYOUT_FILL },
    { kLayoutRotate180Check, LAYOUT_ROTATE_180 },
    { kLayoutThrowBackCheck, LAYOUT_THROW_BACK },
};

// No matrix means that layout and view coordinates are the same, so the point stays as it is.
void MapPoint(const CMatrix* matrix, FloatPoint& p)
{
    if (matrix)
        matrix->TransformPoint(p);
}

} // namespace

// ---- Construction and record ----

CArcLayout::CArcLayout()
{
    m_Code = LAYOUT_ARC;
}

// The radius has to be known before the centre, and the centre before the angles, since each is
// worked out from the one before. The matrix and the box list are kept as the pointers passed in.
CArcLayout::CArcLayout(float x0, float y0, float x1, float y1, CMatrix* matrix, CBoxArray* boxes)
{
    m_Code = LAYOUT_ARC;
    m_Flags = LAYOUT_FILL;
    m_pMatrix = matrix;
    m_pBoxes = boxes;
    FloatPoint centre { 0, 0 };
    m_Radius = GetArchCircle(x0, y0, x1, y1, centre);
    m_CenterX = (x0 + x1) / 2;
    m_LargestHeight = g_DefaultTextAttr.m_Height;
    if (y1 <= y0) {
        m_CenterY = y0 - m_Radius;
        m_StartAngle = GetAngle(m_CenterX, m_CenterY, x0, y0);
        m_EndAngle = GetAngle(m_CenterX, m_CenterY, x1, y0);
    } else {
        // A box dragged downward, the usual way: the text runs over the top from the left.
        m_Flags |= LAYOUT_THROW_BACK;
        // The top of the circle lies at y0, so the centre is one radius below it. Angles grow
        // counterclockwise, so the arc starts at the corner at x1 and ends at the one at x0. For a
        // box from (0, 0) to (200, 100) with radius 100, the centre is (100, 100) and the angles
        // are 0 and pi; the throw-back flag makes the text begin at pi, on the left.
        m_CenterY = y0 + m_Radius;
        m_StartAngle = GetAngle(m_CenterX, m_CenterY, x1, y1);
        m_EndAngle = GetAngle(m_CenterX, m_CenterY, x0, y1);
    }
}

std::unique_ptr<CArcLayout> CArcLayout::CreateFromRecord(const uint8_t* record, size_t size)
{
    // The size is checked before any byte is read, so a short buffer is refused without being
    // touched.
    if (!record || size < kArcLayoutRecordSize || record[0] != '5')
        return nullptr;
    const uint32_t length = LoadU32(record + 1);
    // The length in the record may exceed the known layout as long as the buffer holds it; the
    // additional bytes are ignored.
    if (length < kArcLayoutRecordSize || length > size)
        return nullptr;
    auto layout = std::make_unique<CArcLayout>();
    layout->m_Radius = LoadF32(record + 6);
    layout->m_CenterX = LoadF32(record + 10);
    layout->m_CenterY = LoadF32(record + 14);
    // The angles are taken as stored. They are brought into range when a guide is made or the text
    // is reflowed, not here.
    layout->m_StartAngle = LoadF32(record + 18);
    layout->m_EndAngle = LoadF32(record + 22);
    layout->m_Flags = LoadU16(record + 26);
    layout->m_Reserved = LoadF32(record + 28);
    layout->m_LargestHeight = LoadF32(record + 32);
    // A number that is no number places every character nowhere: such a record is damaged.
    for (float v : { layout->m_Radius, layout->m_CenterX, layout->m_CenterY, layout->m_StartAngle,
             layout->m_EndAngle, layout->m_LargestHeight }) {
        if (!std::isfinite(v))
            return nullptr;
    }
    return layout;
}

uint32_t CArcLayout::WriteRecord(MemoryHandle& out) const
{
    // The block is larger than the record. The return value is the length of the record itself,
    // which is also what the length field holds.
    out = MovableMemory::Allocate(kArcLayoutRecordSize + 10);
    MemoryLock lock(out.get());
    uint8_t* p = lock.Data();
    p[0] = '5';
    StoreU32(p + 1, kArcLayoutRecordSize);
    p[5] = m_Code;
    // These offsets must stay in step with CreateFromRecord. Most of the floats are not aligned to
    // four bytes, so they go through the store helpers and not through a struct.
    StoreF32(p + 6, m_Radius);
    StoreF32(p + 10, m_CenterX);
    StoreF32(p + 14, m_CenterY);
    StoreF32(p + 18, m_StartAngle);
    StoreF32(p + 22, m_EndAngle);
    StoreU16(p + 26, m_Flags);
    StoreF32(p + 28, m_Reserved);
    StoreF32(p + 32, m_LargestHeight);
    return kArcLayoutRecordSize;
}

// ---- Placement ----

namespace {

// Works on a copy, so const methods get usable angles even when the stored end still lies below
// the start, as it can after a drag or page input.
Guide ArcGuideOf(const CArcLayout& layout)
{
    Guide guide;
    guide.centreX = layout.m_CenterX;
    guide.centreY = layout.m_CenterY;
    guide.radius = layout.m_Radius;
    guide.start = layout.m_StartAngle;
    guide.end = layout.m_EndAngle;
    BringAnglesIntoRange(guide.start, guide.end);
    return guide;
}

} // namespace

// The index is ignored and the whole text is placed again: with fill, a change in one character's
// width alters the spacing of them all.
void CArcLayout::Reflow(int)
{
    if (m_Flags & LAYOUT_THROW_BACK)
        PlaceBackward();
    else
        PlaceForward();
}

void CArcLayout::PlaceForward()
{
    // Unlike the const methods, placement writes the adjusted angles back, so the stored pair is
    // in order from here on.
    BringAnglesIntoRange(m_StartAngle, m_EndAngle);
    m_LargestHeight = PlaceAlongGuide(*this, ArcGuideOf(*this), false, (m_Flags & LAYOUT_FILL) != 0);
}

void CArcLayout::PlaceBackward()
{
    BringAnglesIntoRange(m_StartAngle, m_EndAngle);
    // Walking from the end angle towards the start runs clockwise, which reads from left to right
    // over the top of the circle.
    m_LargestHeight = PlaceAlongGuide(*this, ArcGuideOf(*this), true, (m_Flags & LAYOUT_FILL) != 0);
}

// Maps the glyph cell, factor * kGlyphCell wide and kGlyphCell high, to its place on the page. The
// order of the products matters: the half turn happens inside the cell, the scaling sets it
// upright at its origin, and only then is it turned about that origin.
std::unique_ptr<CMatrix> CArcLayout::CellMatrix(
    const CCharBox& item, uint16_t flags, float largestHeight, float phi)
{
    const float factor = item.m_AdvanceFactor;
    const bool turned = (flags & LAYOUT_ROTATE_180) != 0;
    auto matrix = std::make_unique<CMatrix>();
    // The shift by the cell's own width and height brings the turned cell back onto itself, so the
    // steps below need not know about it.
    if (turned)
        *matrix = CMatrix(-1, 0, 0, -1, factor * kGlyphCell, kGlyphCell);
    const float ox = item.m_OriginX;
    const float oy = item.m_OriginY;
    const float h = item.m_Height;
    float top;
    // Chooses the top edge of the still upright cell. With origin y 100 and largest height 20, a
    // character of height 10 spans 90 to 100 by default, 100 to 110 in case 1, 100 to 110 in case
    // 2 and 95 to 105 in case 3. In case 1 a character of height 20 spans 90 to 110, so different
    // sizes share a bottom line. For turned text the default aligns the upper edges, where the
    // feet of the glyphs now are: height 10 spans 80 to 90.
    switch (flags & LAYOUT_POSITION_MASK) {
    case 1: top = turned ? oy - largestHeight : oy - h + largestHeight / 2; break;
    case 2: top = oy; break;
    case 3: top = oy - h / 2; break;
    default: top = turned ? oy - largestHeight : oy - h; break;
    }
    *matrix *= CMatrix(item.m_Width / kGlyphCell, 0, 0, h / kGlyphCell, ox - item.m_Width * factor / 2, top);
    // The translation that goes with this rotation is chosen so that the point (ox, oy) maps to
    // itself; the character turns in place and does not swing around the page origin.
    const float c = static_cast<float>(std::cos(static_cast<double>(phi)));
    const float s = static_cast<float>(std::sin(static_cast<double>(phi)));
    *matrix *= CMatrix(c, s, -s, c, oy * s + (1 - c) * ox, (1 - c) * oy - ox * s);
    return matrix;
}

std::unique_ptr<CCharBox> CArcLayout::DefaultCharAt(float x, float y)
{
    auto item = std::make_unique<CCharBox>();
    item->m_Width = g_DefaultTextAttr.m_Width;
    item->m_Height = g_DefaultTextAttr.m_Height;
    item->m_OriginX = x;
    item->m_OriginY = y;
    return item;
}

// The turn is derived from the character's stored origin, so the result is meaningful only after a
// Reflow. Without a character, one of default size is put at the end angle, which is where a
// backward walk begins.
std::unique_ptr<CMatrix> CArcLayout::GetBoxMatrix(const CCharBox* item) const
{
    const Guide guide = ArcGuideOf(*this);
    if (!item) {
        const FloatPoint p = guide.PointAt(guide.end);
        const std::unique_ptr<CCharBox> standIn = DefaultCharAt(p.x, p.y);
        return CellMatrix(*standIn, m_Flags, m_LargestHeight, guide.TurnAt(p.x, p.y));
    }
    return CellMatrix(*item, m_Flags, m_LargestHeight, guide.TurnAt(item->m_OriginX, item->m_OriginY));
}

// A negative index asks for the placement without a character. A box that is not a character gets
// the identity matrix, so callers always receive a matrix.
std::unique_ptr<CMatrix> CArcLayout::GetBoxMatrixAt(int index) const
{
    if (index < 0)
        return GetBoxMatrix(nullptr);
    if (const CCharBox* ch = CharOf(GetBoxAt(index)))
        return GetBoxMatrix(ch);
    return std::make_unique<CMatrix>();
}

void CArcLayout::PlaceBox(CCharBox* item)
{
    if (!item || !item->IsCharBox())
        return;
    const std::unique_ptr<CMatrix> matrix = GetBoxMatrix(item);
    FloatPoint quad[4];
    matrix->TransformRectToQuad(CFloatRect(0, 0, item->m_AdvanceFactor * kGlyphCell, kGlyphCell), quad);
    // Starts from the first corner and not from an empty rectangle, which would pull the point (0,
    // 0) into the bounds. The result is the upright rectangle around the turned cell, so it is
    // usually larger than the glyph.
    CFloatRect box(quad[0].x, quad[0].y, quad[0].x, quad[0].y);
    for (const FloatPoint& p : quad) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    item->m_Box = box;
}

// ---- Caret ----

void CArcLayout::GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const
{
    // Cleared first, because an index that names no character returns early and then leaves a line
    // of no length at the origin.
    p1 = { 0, 0 };
    p2 = { 0, 0 };
    std::unique_ptr<CMatrix> matrix;
    float x = 0;
    if (index < 0) {
        // Before the first character: at its leading edge; in an empty text where the first
        // character would stand.
        const CCharBox* first = CharOf(GetBoxAt(NextCharIndex(-1)));
        matrix = GetBoxMatrix(first);
    } else {
        const CCharBox* ch = CharOf(GetBoxAt(index));
        if (!ch)
            return;
        matrix = GetBoxMatrix(ch);
        // Side 0 is the trailing edge of the cell; other values keep x at 0, the leading edge.
        // GetSideAt uses the same numbering.
        if (side == 0)
            x = ch->m_AdvanceFactor * kGlyphCell;
    }
    p1 = { matrix->MapX(x, 0), matrix->MapY(x, 0) };
    p2 = { matrix->MapX(x, kGlyphCell), matrix->MapY(x, kGlyphCell) };
}

// Takes the point back into the upright cell, where the test is a plain comparison with half the
// advance whatever the turn or the Rotate180 flag. With an advance factor of 0.5, points left of a
// quarter of kGlyphCell give side 1.
int CArcLayout::GetSideAt(int index, float x, float y) const
{
    const CCharBox* ch = CharOf(GetBoxAt(index));
    if (!ch)
        return 1;
    const std::unique_ptr<CMatrix> matrix = GetBoxMatrix(ch);
    // A character of zero width or height flattens the cell and has no inverse; the leading side
    // is reported for it.
    if (!matrix->IsInvertible())
        return 1;
    const std::unique_ptr<CMatrix> inverse(matrix->Inverse());
    FloatPoint cell { x, y };
    inverse->TransformPoint(cell);
    return cell.x < ch->m_AdvanceFactor * kGlyphCell / 2 ? 1 : 0;
}

int CArcLayout::GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const
{
    const int side = GetSideAt(index, x, y);
    GetCaretLine(index, side, p1, p2);
    return side;
}

// Gives the same line as GetCaretLine with a negative index; the two sizes are not used.
void CArcLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float, float) const
{
    const std::unique_ptr<CMatrix> matrix = GetBoxMatrix(CharOf(GetBoxAt(NextCharIndex(-1))));
    p1 = { matrix->MapX(0, 0), matrix->MapY(0, 0) };
    p2 = { matrix->MapX(0, kGlyphCell), matrix->MapY(0, kGlyphCell) };
}

// ---- Guide and handles ----

void CArcLayout::DrawGuides(DeviceContext& dc, const CMatrix* matrix) const
{
    const Guide guide = ArcGuideOf(*this);
    const Pen oldPen = dc.SelectPen(g_PenRed);
    const Brush oldBrush = dc.SelectBrush(g_StockNullBrush);
    // In this mode drawing the same shape a second time restores the pixels, so a guide is removed
    // by drawing it again with the same arc and matrix.
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    const float r = guide.radius;
    std::unique_ptr<COutlinePath> arc = MakeArcPath(
        guide.centreX - r, guide.centreY - r, guide.centreX + r, guide.centreY + r, guide.start, guide.end);
    if (arc) {
        arc->Transform(matrix);
        arc->Stroke(dc, nullptr);
    }
    const float mid = guide.start + (guide.end - guide.start) / 2;
    for (float angle : { guide.start, guide.end, mid }) {
        FloatPoint p = guide.PointAt(angle);
        DevicePoint d;
        const CMatrix identity;
        (matrix ? *matrix : identity).TransformToIntPoint(p, &d);
        DrawHandleSquare(dc, d.x, d.y, 3);
    }
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// Handles are 1 for the middle, 2 for the start, 3 for the end and 4 for the arc between them; -1
// means no hit. The point is expected in coordinates after m_pMatrix. The middle is tested first,
// so it wins where the squares of a short arc overlap.
bool CArcLayout::HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const
{
    handle = -1;
    if (!view)
        return false;
    const float tolerance = static_cast<float>(3 * view->GetScale());
    const Guide guide = ArcGuideOf(*this);
    const float sweep = guide.end - guide.start;
    const float handles[3] = { guide.start + sweep / 2, guide.start, guide.end };
    for (int i = 0; i < 3; ++i) {
        FloatPoint p = guide.PointAt(handles[i]);
        MapPoint(m_pMatrix, p);
        if (std::fabs(x - p.x) <= tolerance && std::fabs(y - p.y) <= tolerance) {
            handle = i + 1;
            return true;
        }
    }
    // The arc itself: the point back in layout coordinates, its angle counted from the start.
    FloatPoint local { x, y };
    if (m_pMatrix) {
        if (!m_pMatrix->IsInvertible())
            return false;
        const std::unique_ptr<CMatrix> inverse(m_pMatrix->Inverse());
        inverse->TransformPoint(local);
    }
    const float angle = GetAngle(guide.centreX, guide.centreY, local.x, local.y);
    // Counting from the start makes the test work across angle 0. With start 5 and sweep 2.283, a
    // point at angle 0.5 gives -4.5, wrapped to 1.783, which lies within the arc.
    const float fromStart = WrapAngle(angle - guide.start);
    if (!(fromStart > 0 && fromStart < sweep))
        return false;
    // The nearest arc point is mapped forward again so that the distance is measured in the same
    // units as the tolerance, even when the matrix scales.
    FloatPoint onArc = guide.PointAt(guide.start + fromStart);
    MapPoint(m_pMatrix, onArc);
    if (std::hypot(x - onArc.x, y - onArc.y) < tolerance) {
        handle = 4;
        return true;
    }
    return false;
}

// The point is compared with the centre directly, so unlike in HitTestHandle it must be in layout
// coordinates. All changes go to the local guide and reach the members only at the end, so a
// refused drag leaves the layout untouched.
bool CArcLayout::DragHandle(uint32_t, int32_t handle, float x, float y, float, float)
{
    if (handle < 1 || handle > 4)
        return false;
    Guide guide = ArcGuideOf(*this);
    float& start = guide.start;
    float& end = guide.end;
    const float pointAngle = GetAngle(guide.centreX, guide.centreY, x, y);
    switch (handle) {
    case 1: {
        // Both ends get the same turn, so the sweep is kept. With ends at 0.5 and 2.5, dragging
        // the middle from 1.5 to 2 moves them to 1 and 3.
        const float turn = pointAngle - WrapAngle(start + (end - start) / 2);
        start += turn;
        end += turn;
        break;
    }
    case 2: start = pointAngle; break;
    case 3: end = pointAngle; break;
    default: {
        // Bend through the point: the circle through both ends and the point. Points on one
        // line have no such circle; the drag is refused and the arc stays as it was.
        const FloatPoint a = guide.PointAt(start);
        const FloatPoint b = guide.PointAt(end);
        // Twice the signed area of the triangle formed by the two ends and the point; it is zero
        // when they lie on one line or when two of them coincide.
        const double cross = (static_cast<double>(x) - a.x) * (static_cast<double>(b.y) - a.y)
            - (static_cast<double>(y) - a.y) * (static_cast<double>(b.x) - a.x);
        if (cross == 0 || !std::isfinite(cross))
            return false;
        FloatPoint centre { 0, 0 };
        const float radius = CircleFrom3Points(a.x, a.y, x, y, b.x, b.y, &centre);
        // The helper's answer for "no circle".
        if (!std::isfinite(radius) || (radius == 100000 && centre.x == 0 && centre.y == 0))
            return false;
        // The end points were computed from the old circle above, so the circle may be replaced
        // only now.
        guide.centreX = centre.x;
        guide.centreY = centre.y;
        guide.radius = radius;
        start = GetAngle(centre.x, centre.y, a.x, a.y);
        end = RaiseEndAngle(start, GetAngle(centre.x, centre.y, b.x, b.y));
        // With start 0 and end 1, a point at angle 4 gives 4, which is past the end, so the ends
        // are swapped to 1 and 0. The next guide raises that end to 6.283, and the arc then passes
        // through 4.
        const float through = RaiseEndAngle(start, GetAngle(centre.x, centre.y, x, y));
        // The point off the sweep from start to end: the arc runs the other way round.
        if (through > end)
            std::swap(start, end);
        break;
    }
    }
    // An end raised in an earlier step can be more than a turn away from a newly dragged start:
    // 7.283 against 0.5 becomes 1. An end below the start is left alone here and is raised when
    // the next guide is made.
    if (end - start > kTwoPi)
        end -= kTwoPi;
    m_CenterX = guide.centreX;
    m_CenterY = guide.centreY;
    m_Radius = guide.radius;
    m_StartAngle = start;
    m_EndAngle = end;
    return true;
}

// The radius and angles do not depend on position, so moving the centre moves the whole arc. The
// character origins keep their old values until the next Reflow.
void CArcLayout::Offset(float dx, float dy)
{
    m_CenterX += dx;
    m_CenterY += dy;
}

// ---- Property page ----

CPageControls* CArcLayout::PageOf(CPropertyHost* window, int templateId)
{
    // The template id is compared before the cast, because the layout bars share control ids and
    // another layout's page would otherwise be read as this one's.
    if (!window || window->PageId() != templateId)
        return nullptr;
    return dynamic_cast<CPageControls*>(window);
}

bool CArcLayout::CreateBar(CPropertyHost* window)
{
    // The page id comes from a virtual call, so a derived layout gets its own template through
    // this same code. The title is set only once the page exists.
    if (!window || !window->CreatePage(GetPropertyPageId()))
        return false;
    SetPropertyTitle(window);
    return true;
}

void CArcLayout::ShowPageFlags(CPageControls& page, uint16_t flags)
{
    const uint16_t position = flags & LAYOUT_POSITION_MASK;
    // Positions beyond the four are placed as OutSide, and shown so.
    int button = kLayoutOutsideButton;
    for (const PositionButton& b : kPositionButtons) {
        if (b.position == position)
            button = b.id;
    }
    // The first and last ids span the whole group of four, so checking one button clears the
    // others.
    page.CheckRadioButton(kLayoutOutsideButton, kLayoutCenterWordButton, button);
    // A check box is a group of one: checked by its own id, cleared by none.
    for (const FlagBox& box : kFlagBoxes)
        page.CheckRadioButton(box.id, box.id, (flags & box.bit) ? box.id : 0);
}

// The word is built from nothing, so it holds only the bits that have a control on the page.
uint16_t CArcLayout::ReadPageFlags(const CPageControls& page)
{
    uint16_t flags = 0;
    for (const PositionButton& b : kPositionButtons) {
        // The position is a number from 0 to 3 and is assigned, not combined: 1 and 2 joined by an
        // or would read as 3. This loop must come before the flag bits, which it would otherwise
        // overwrite.
        if (page.IsButtonChecked(b.id))
            flags = b.position;
    }
    for (const FlagBox& box : kFlagBoxes) {
        if (page.IsButtonChecked(box.id))
            flags = static_cast<uint16_t>(flags | box.bit);
    }
    return flags;
}

bool CArcLayout::CreatePropertyPage(CPropertyHost* window)
{
    return CreateBar(window);
}

void CArcLayout::ShowProperties(CPropertyHost* window)
{
    CPageControls* page = PageOf(window, GetPropertyPageId());
    if (!page)
        return;
    ShowPageFlags(*page, m_Flags);
    // Angles are stored in radians and shown in degrees just as they stand, so a raised end of
    // 7.283 appears as 417.3.
    page->SetItemText(kStartAngleEdit, FormatPageValue(m_StartAngle * 180 / kPi));
    page->SetItemText(kEndAngleEdit, FormatPageValue(m_EndAngle * 180 / kPi));
    page->SetItemText(kRadiusEdit, FormatPageValue(m_Radius));
}

bool CArcLayout::ReadProperties(CPropertyHost* window)
{
    // Only the arc's own bar: another page's controls are not the arc's values.
    CPageControls* page = PageOf(window, GetPropertyPageId());
    if (!page)
        return false;
    m_Flags = ReadPageFlags(*page);
    float radius = 0;
    // A field without a number reads as 0, which is refused as a radius but accepted as an angle.
    // A refused value leaves the previous one in place.
    if (ReadPageValue(*page, kRadiusEdit, radius) && radius > 0)
        m_Radius = radius;
    float degrees = 0;
    // Degrees that fit a float can still overflow when multiplied by pi, so the converted value is
    // tested as well.
    if (ReadPageValue(*page, kStartAngleEdit, degrees) && std::isfinite(degrees * kPi / 180))
        m_StartAngle = degrees * kPi / 180;
    if (ReadPageValue(*page, kEndAngleEdit, degrees) && std::isfinite(degrees * kPi / 180))
        m_EndAngle = degrees * kPi / 180;
    // True means that the page was the arc's own, not that each field was accepted.
    return true;
}

void CArcLayout::SetPropertyTitle(CPropertyHost* window)
{
    if (window)
        window->SetTitle("弧形排列");
}

int CArcLayout::GetPropertyPageId() const
{
    return kArcLayoutPageId;
}
