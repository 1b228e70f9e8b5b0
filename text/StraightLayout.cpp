/*
 * Sets characters in straight rows or columns inside m_Box, in one of four directions chosen by
 * m_Code. Reflow finds the character to restart from and calls the line filler until the boxes run
 * out; line position, line size and text attributes travel from call to call by reference. The
 * filler writes each character's origin and the line end mark into the character boxes. Carets,
 * bounds, indents and line strokes are then worked out from those origins and marks, so they are
 * right only after a reflow has run. Guides, handles and records use the box alone.
 */
#include "text/StraightLayout.h"

#include <algorithm>
#include <cmath>

#include "model/DesignView.h"
#include "model/FeedbackDrawing.h"
#include "model/GlyphSeg.h"
#include "model/OutlinePoint.h"
#include "model/PolygonBuilders.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"

// Non-zero makes the filler set a line again from its first character and justify it when it
// breaks. A layout with LAYOUT_FILL starts its lines again whatever this holds.
uint32_t g_AutoFill = 1;

namespace {

constexpr uint16_t kCR = 13;

bool IsCR(const CCharBox* ch)
{
    return ch->m_Code == kCR;
}

// The filler puts this mark on the last character of a line it breaks and on a CR it passes.
bool IsMarked(const CCharBox* ch)
{
    return (ch->m_Attr & CHAR_LINE_END_MARK) != 0;
}

// A CR ends its line even before the filler has marked it, so line searches also work on fresh
// text.
bool EndsLine(const CCharBox* ch)
{
    return IsCR(ch) || IsMarked(ch);
}

// The character's size along a column (modes 2 and 3).
float AlongColumn(const CCharBox* ch)
{
    return ch->IsSingleByte() ? ch->m_Width * ch->m_AdvanceFactor : ch->m_Height;
}

} // namespace

CStraightLayout::CStraightLayout(
    float left, float top, float right, float bottom, CMatrix* matrix, CBoxArray* boxes)
    : m_Box(left, top, right, bottom)
{
    m_pMatrix = matrix;
    m_pBoxes = boxes;
}

// Gives null for a null or short record, a first byte outside '1' to '4', or a stored length that
// doesn't fit. The mode comes from the first byte alone ('3' gives 2); byte 5 is not read. The
// matrix and the boxes are left for the caller to set.
std::unique_ptr<CStraightLayout> CStraightLayout::CreateFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kStraightLayoutRecordSize)
        return nullptr;
    if (record[0] < '1' || record[0] > '4')
        return nullptr;
    const uint32_t length = LoadU32(record + 1);
    // The stored length may not exceed the bytes at hand, because it decides below whether the
    // flag byte is read.
    if (length < kStraightLayoutRecordSize || length > size)
        return nullptr;
    auto layout = std::make_unique<CStraightLayout>();
    layout->m_Code = static_cast<uint8_t>(record[0] - '1');
    layout->m_Box
        = CFloatRect(LoadF32(record + 6), LoadF32(record + 10), LoadF32(record + 14), LoadF32(record + 18));
    if (length >= kStraightLayoutRecordSizeWithFlags)
        layout->m_Flags = record[22] & LAYOUT_FILL;
    return layout;
}

// The flag byte is written only when the fill flag is set; a shorter record reads back as fill
// off. The value returned is the record's length, not the size of the allocated block.
uint32_t CStraightLayout::WriteRecord(MemoryHandle& out) const
{
    const uint8_t flags = static_cast<uint8_t>(m_Flags & LAYOUT_FILL);
    const uint32_t length = flags ? kStraightLayoutRecordSizeWithFlags : kStraightLayoutRecordSize;
    out = MovableMemory::Allocate(32);
    MemoryLock lock(out.get());
    uint8_t* p = lock.Data();
    p[0] = static_cast<uint8_t>('1' + (m_Code & 3));
    StoreU32(p + 1, length);
    p[5] = m_Code;
    StoreF32(p + 6, m_Box.left);
    StoreF32(p + 10, m_Box.top);
    StoreF32(p + 14, m_Box.right);
    StoreF32(p + 18, m_Box.bottom);
    if (flags)
        p[22] = flags;
    return length;
}

// Null stands for a control box or no box. Callers pass the results of the previous and next
// character searches straight in and test for null instead of checking the index.
CCharBox* CStraightLayout::CharAt(int index) const
{
    CBox* item = GetBoxAt(index);
    return item && item->IsCharBox() ? static_cast<CCharBox*>(item) : nullptr;
}

// The edge where the pen of an unindented line starts, along the reading direction. For
// right-to-left rows it is the right edge, so the pen moves towards smaller x.
float CStraightLayout::StartEdge() const
{
    switch (m_Code) {
    case LAYOUT_LEFT_TO_RIGHT: return m_Box.left;
    case LAYOUT_RIGHT_TO_LEFT: return m_Box.right;
    default: return m_Box.top;
    }
}

float CStraightLayout::FarEdge() const
{
    switch (m_Code) {
    case LAYOUT_LEFT_TO_RIGHT: return m_Box.right;
    case LAYOUT_RIGHT_TO_LEFT: return m_Box.left;
    default: return m_Box.bottom;
    }
}

float CStraightLayout::BoxLength() const
{
    return IsVertical() ? m_Box.bottom - m_Box.top : m_Box.right - m_Box.left;
}

// The position across the lines where the first one begins. Columns that run right to left begin
// at the right edge, and the filler takes each column's size off from there.
float CStraightLayout::GetFirstLinePos() const
{
    switch (m_Code) {
    case LAYOUT_TOP_DOWN: return m_Box.left;
    case LAYOUT_TOP_DOWN_RIGHT_TO_LEFT: return m_Box.right;
    default: return m_Box.top;
    }
}

// In rows the origin is on the line's bottom, at the side where the character begins; in columns
// it is the top left corner. With origin (100, 200), width 20, height 30 and factor 0.5, a
// single-byte letter gets x 100 to 110, y 170 to 200 left to right, x 90 to 100 right to left, and
// x 100 to 130, y 200 to 210 in a column.
void CStraightLayout::PlaceBox(CCharBox* item)
{
    if (!item || !item->IsCharBox())
        return;
    float w;
    // The order of the tests matters: a CR takes no room, and a space takes half the width
    // whatever its advance factor says.
    if (IsCR(item))
        w = 0;
    else if (!item->IsSingleByte())
        w = item->m_Width;
    else if (item->m_Code == 32)
        w = item->m_Width / 2;
    else
        w = item->m_Width * item->m_AdvanceFactor;
    const float x = item->m_OriginX;
    const float y = item->m_OriginY;
    switch (m_Code) {
    case LAYOUT_LEFT_TO_RIGHT: item->m_Box = CFloatRect(x, y - item->m_Height, x + w, y); break;
    case LAYOUT_RIGHT_TO_LEFT: item->m_Box = CFloatRect(x - w, y - item->m_Height, x, y); break;
    default:
        if (item->IsSingleByte())
            item->m_Box = CFloatRect(x, y, x + item->m_Height, y + w);
        else
            item->m_Box = CFloatRect(x, y, x + item->m_Width, y + item->m_Height);
        break;
    }
}

// Scales the glyph cell to the character's size and moves it to where the origin puts it. Without
// a character the result is a default matrix, so GetBoxMatrixAt can be called for a control box.
std::unique_ptr<CMatrix> CStraightLayout::GetBoxMatrix(const CCharBox* item) const
{
    if (!item)
        return std::make_unique<CMatrix>();
    const float sx = item->m_Width / kGlyphCell;
    const float sy = item->m_Height / kGlyphCell;
    const float x = item->m_OriginX;
    const float y = item->m_OriginY;
    switch (m_Code) {
    case LAYOUT_LEFT_TO_RIGHT: return std::make_unique<CMatrix>(sx, 0.0f, 0.0f, sy, x, y - item->m_Height);
    // The origin is the right end here, so the cell starts one advance to the left of it.
    case LAYOUT_RIGHT_TO_LEFT:
        return std::make_unique<CMatrix>(
            sx, 0.0f, 0.0f, sy, x - item->m_Width * item->m_AdvanceFactor, y - item->m_Height);
    default:
        if (!item->IsSingleByte())
            return std::make_unique<CMatrix>(sx, 0.0f, 0.0f, sy, x, y);
        // A quarter turn about the origin takes the cell's x axis down the column.
        auto matrix = std::make_unique<CMatrix>(sx, 0.0f, 0.0f, sy, x, y - item->m_Height);
        *matrix *= CMatrix(0.0f, 1.0f, -1.0f, 0.0f, x + y, y - x);
        // The turn leaves the origin itself in place. With origin (100, 200) and height 30, the
        // cell's top left corner goes from (100, 170) to (130, 200), so the character hangs down
        // from the origin and reaches 30 across the column.
        return matrix;
    }
}

std::unique_ptr<CMatrix> CStraightLayout::GetBoxMatrixAt(int index) const
{
    return GetBoxMatrix(CharAt(index));
}

// Draws the edge on which the first line begins, with a square on each end. These are the same two
// points that HitTestHandle tests, so the two must change together.
void CStraightLayout::DrawGuides(DeviceContext& dc, const CMatrix* matrix) const
{
    FloatPoint a, b;
    switch (m_Code) {
    case LAYOUT_TOP_DOWN:
        a = { m_Box.left, m_Box.top };
        b = { m_Box.left, m_Box.bottom };
        break;
    case LAYOUT_TOP_DOWN_RIGHT_TO_LEFT:
        a = { m_Box.right, m_Box.top };
        b = { m_Box.right, m_Box.bottom };
        break;
    default:
        a = { m_Box.left, m_Box.top };
        b = { m_Box.right, m_Box.top };
        break;
    }
    const CMatrix identity;
    const CMatrix& m = matrix ? *matrix : identity;
    DevicePoint da, db;
    m.TransformToIntPoint(a, &da);
    m.TransformToIntPoint(b, &db);
    const Pen oldPen = dc.SelectPen(g_PenRed);
    const Brush oldBrush = dc.SelectBrush(g_StockNullBrush);
    // In this mode a second identical drawing removes the first, so one call shows the guides and
    // another hides them.
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    dc.MoveTo(da.x, da.y);
    dc.LineTo(db.x, db.y);
    DrawHandleSquare(dc, da.x, da.y, 3);
    DrawHandleSquare(dc, db.x, db.y, 3);
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

// Side 1 is the caret before the character, side 0 the one after it. A negative index means before
// the first character. When there is no character at the index both points stay at zero.
void CStraightLayout::GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const
{
    p1 = { 0, 0 };
    p2 = { 0, 0 };
    if (index < 0) {
        index = NextCharIndex(-1);
        side = 1;
    }
    const CCharBox* ch = CharAt(index);
    if (!ch)
        return;
    // After a CR the caret belongs on the next line, so it becomes the caret before the next
    // character.
    if (IsCR(ch) && side == 0) {
        const int next = NextCharIndex(index);
        if (next < 0) {
            // After a closing CR the caret stands on the empty line that follows it.
            const float x = ch->m_OriginX;
            const float y = ch->m_OriginY;
            const float h = ch->m_Height;
            // No character stands on that line yet, so its place comes from the CR: rows go on
            // below its origin, columns one character height further on.
            switch (m_Code) {
            case LAYOUT_LEFT_TO_RIGHT:
                p1 = { m_Box.left, y };
                p2 = { m_Box.left, y + h };
                break;
            case LAYOUT_RIGHT_TO_LEFT:
                p1 = { m_Box.right, y };
                p2 = { m_Box.right, y + h };
                break;
            case LAYOUT_TOP_DOWN:
                p1 = { x + h, m_Box.top };
                p2 = { x + 2 * h, m_Box.top };
                break;
            default:
                p1 = { x, m_Box.top };
                p2 = { x - h, m_Box.top };
                break;
            }
            return;
        }
        ch = CharAt(next);
        side = 1;
    }
    const float x = ch->m_OriginX;
    const float y = ch->m_OriginY;
    if (!IsVertical()) {
        p1 = { x, y };
        p2 = { x, y - ch->m_Height };
        if (side == 0) {
            const float d = ch->m_Width * ch->m_AdvanceFactor;
            const float dx = m_Code == LAYOUT_LEFT_TO_RIGHT ? d : -d;
            p1.x += dx;
            p2.x += dx;
        }
        return;
    }
    // In a column the caret lies across it, as long as the character's extent in that direction,
    // and side 0 moves it down by the advance.
    const bool single = ch->m_Code < 256;
    const float cross = single ? ch->m_Height : ch->m_Width;
    p1 = { x, y };
    p2 = { x + cross, y };
    if (side == 0) {
        const float along = (single ? ch->m_Width : ch->m_Height) * ch->m_AdvanceFactor;
        p1.y += along;
        p2.y += along;
    }
}

// Takes the point back into the character's own cell and compares it with the middle there, so
// turned or scaled text needs no special case. With factor 0.5 the middle of a single-byte
// character is at 256, and a point at cell x 300 in a left-to-right row gives side 0, after the
// character.
int CStraightLayout::GetSideAt(int index, float x, float y) const
{
    const CCharBox* ch = CharAt(index);
    if (!ch)
        return 1;
    auto full = ch->GetCellMatrix();
    auto box = GetBoxMatrix(ch);
    CMatrix m = full ? *full : CMatrix();
    m *= *box;
    // A character of zero width or height has no inverse; the caret then goes before it.
    if (!m.IsInvertible())
        return 1;
    std::unique_ptr<CMatrix> inverse(m.Inverse());
    FloatPoint cell { x, y };
    inverse->TransformPoint(cell);
    const bool single = ch->IsSingleByte();
    const float half = single ? 512 * ch->m_AdvanceFactor : 512;
    // Reading goes left, so the left half of the cell is the part after the middle.
    if (m_Code == LAYOUT_RIGHT_TO_LEFT)
        return cell.x < half ? 0 : 1;
    // An upright character in a column is halved from top to bottom. A single-byte one is turned,
    // so its cell x still runs along the column and the last test fits it.
    if (IsVertical() && !single)
        return cell.y < half ? 1 : 0;
    return cell.x >= half ? 0 : 1;
}

int CStraightLayout::GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const
{
    const int side = GetSideAt(index, x, y);
    GetCaretLine(index, side, p1, p2);
    return side;
}

// Uses only the box and the given sizes, so it also serves a layout that holds no characters.
void CStraightLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float sizeX, float sizeY) const
{
    const float l = m_Box.left, t = m_Box.top, r = m_Box.right;
    switch (m_Code) {
    case LAYOUT_LEFT_TO_RIGHT:
        p1 = { l, t };
        p2 = { l, t + sizeY };
        break;
    case LAYOUT_RIGHT_TO_LEFT:
        p1 = { r, t };
        p2 = { r, t + sizeY };
        break;
    case LAYOUT_TOP_DOWN:
        p1 = { l, t };
        p2 = { l + sizeX, t };
        break;
    default:
        p1 = { r, t };
        p2 = { r - sizeX, t };
        break;
    }
}

// The box corners go through m_pMatrix before the comparison, so x and y must be in the
// transformed space. The tolerance grows with the view's scale: 30 units at scale 10, on each axis
// separately. When both ends are within reach the first wins, and handle is left alone on a miss.
bool CStraightLayout::HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const
{
    if (!view)
        return false;
    const float tolerance = static_cast<float>(3 * view->GetScale());
    FloatPoint points[2];
    switch (m_Code) {
    case LAYOUT_TOP_DOWN:
        points[0] = { m_Box.left, m_Box.top };
        points[1] = { m_Box.left, m_Box.bottom };
        break;
    case LAYOUT_TOP_DOWN_RIGHT_TO_LEFT:
        points[0] = { m_Box.right, m_Box.top };
        points[1] = { m_Box.right, m_Box.bottom };
        break;
    default:
        points[0] = { m_Box.left, m_Box.top };
        points[1] = { m_Box.right, m_Box.top };
        break;
    }
    for (int i = 0; i < 2; ++i) {
        FloatPoint p = points[i];
        if (m_pMatrix)
            m_pMatrix->TransformPoint(p);
        if (std::fabs(x - p.x) <= tolerance && std::fabs(y - p.y) <= tolerance) {
            handle = i + 1;
            return true;
        }
    }
    return false;
}

// Moves only the box end along the reading direction; the other coordinate is ignored. Here x and
// y are written to the box as they come, with no matrix applied. The characters stay where they
// are until a reflow.
bool CStraightLayout::DragHandle(uint32_t, int32_t handle, float x, float y, float, float)
{
    const bool vertical = IsVertical();
    if (handle == 1) {
        if (vertical)
            m_Box.top = y;
        else
            m_Box.left = x;
        return true;
    }
    if (handle == 2) {
        if (vertical)
            m_Box.bottom = y;
        else
            m_Box.right = x;
        return true;
    }
    return false;
}

// Only the box moves; the origins kept in the characters are not touched.
void CStraightLayout::Offset(float dx, float dy)
{
    m_Box.left += dx;
    m_Box.right += dx;
    m_Box.top += dy;
    m_Box.bottom += dy;
}

void CStraightLayout::SetBox(float left, float top, float right, float bottom)
{
    m_Box = CFloatRect(left, top, right, bottom);
}

bool CStraightLayout::IsLineStart(int index) const
{
    const int prev = PrevCharIndex(index);
    return prev < 0 || EndsLine(CharAt(prev));
}

// Walks back over characters until the one before ends a line, passing over control boxes. An
// index already at a line start comes back unchanged.
int CStraightLayout::GetLineStartIndex(int index) const
{
    int first = index;
    for (int prev = PrevCharIndex(index); prev >= 0 && !EndsLine(CharAt(prev)); prev = PrevCharIndex(prev))
        first = prev;
    return first;
}

// Gives the origin across the lines of the nearest line end at or before index. In rows that is
// the bottom of that line and so the top of the next; callers pass the index before the one they
// start from.
float CStraightLayout::GetLinePos(int index) const
{
    for (int i = std::min(index, GetCount() - 1); i >= 0; --i) {
        const CCharBox* ch = CharAt(i);
        if (ch && EndsLine(ch))
            return IsVertical() ? ch->m_OriginX : ch->m_OriginY;
    }
    return GetFirstLinePos();
}

// An indent has no stored position: it is wherever the first character after its begin was placed.
// That character must already have its origin, or the result is stale.
float CStraightLayout::GetIndentPos(int index, int level) const
{
    if (level < 1)
        return StartEdge();
    // The innermost indent begin still open before index: its first character set the indent.
    int open = 1;
    for (int i = std::min(index, GetCount()) - 1; i >= 0; --i) {
        const CBox* item = GetBoxAt(i);
        if (!item->IsCtrlBox())
            continue;
        const uint16_t code = static_cast<const CCtrlBox*>(item)->m_Code;
        // Indents closed before index are skipped in pairs. For begin, a, begin, b, end, the count
        // goes 2, 1, 0 on the way back, and the position is that of a.
        if (code == CTRL_INDENT_END) {
            ++open;
        } else if (code == CTRL_INDENT_START && --open == 0) {
            const CCharBox* first = CharAt(NextCharIndex(i));
            if (!first)
                break;
            return IsVertical() ? first->m_OriginY : first->m_OriginX;
        }
    }
    return StartEdge();
}

// Counts begins against ends over all boxes before index and returns the level, with its position
// in pos. A level below 1 gives the start edge.
int CStraightLayout::GetIndentAtLineStart(int index, float& pos) const
{
    int level = 0;
    for (int i = std::min(index, GetCount()) - 1; i >= 0; --i) {
        const CBox* item = GetBoxAt(i);
        if (!item->IsCtrlBox())
            continue;
        const uint16_t code = static_cast<const CCtrlBox*>(item)->m_Code;
        if (code == CTRL_INDENT_START)
            ++level;
        else if (code == CTRL_INDENT_END)
            --level;
    }
    // The indent's position is taken where the previous lines set it, the same as the pen of a
    // line start finds it: an indent that begins at this line's start has no position yet.
    pos = GetIndentPos(PrevCharIndex(index), level);
    return level;
}

// Inside a line the pen stands at the far side of the previous character, without the character
// gap, which the filler adds. At a line start it stands at the indent.
float CStraightLayout::GetPenPos(int index, const CTextAttr& attr) const
{
    const int prev = PrevCharIndex(index);
    const CCharBox* ch = CharAt(prev);
    if (ch && !EndsLine(ch)) {
        switch (m_Code) {
        case LAYOUT_LEFT_TO_RIGHT: return ch->m_OriginX + ch->m_Width * ch->m_AdvanceFactor;
        case LAYOUT_RIGHT_TO_LEFT: return ch->m_OriginX - ch->m_Width * ch->m_AdvanceFactor;
        default: return ch->m_OriginY + AlongColumn(ch);
        }
    }
    // The level is kept unsigned; the cast turns 65535 back into -1, which counts as no indent.
    return GetIndentPos(prev, static_cast<int16_t>(attr.m_IndentLevel));
}

// Shares the room left after the last character among the gaps of the line, given the index of its
// last character. A mark already on that character does no harm, since the walk back tests only
// those before it.
void CStraightLayout::JustifyLine(int index)
{
    const CCharBox* last = CharAt(index);
    if (!last)
        return;
    int first = index;
    int count = 1;
    for (int prev = PrevCharIndex(index); prev >= 0 && !EndsLine(CharAt(prev)); prev = PrevCharIndex(prev)) {
        first = prev;
        ++count;
    }
    // A single character has no gap to widen, and the division below needs at least one.
    if (count < 2)
        return;
    const float along = last->m_Width * last->m_AdvanceFactor;
    float remaining;
    switch (m_Code) {
    case LAYOUT_LEFT_TO_RIGHT: remaining = m_Box.right - (last->m_OriginX + along); break;
    case LAYOUT_RIGHT_TO_LEFT: remaining = (last->m_OriginX - along) - m_Box.left; break;
    default: remaining = m_Box.bottom - (last->m_OriginY + along); break;
    }
    // With three characters and 12 left over, the step is 6 and they move by 0, 6 and 12. The rest
    // is negative when a character that may not begin a line was kept beyond the edge; the line is
    // then drawn together.
    const float step = remaining / static_cast<float>(count - 1);
    int k = 0;
    for (int i = first; i >= 0 && i <= index; i = NextCharIndex(i), ++k) {
        CCharBox* ch = CharAt(i);
        const float d = step * static_cast<float>(k);
        switch (m_Code) {
        case LAYOUT_LEFT_TO_RIGHT: ch->m_OriginX += d; break;
        case LAYOUT_RIGHT_TO_LEFT: ch->m_OriginX -= d; break;
        default: ch->m_OriginY += d; break;
        }
    }
}

// This and the three functions after it differ in name only: the direction is taken from m_Code
// inside FillLine.
int CStraightLayout::FillLineLeftToRight(int start, float& lineSize, float& linePos, CTextAttr& attr)
{
    return FillLine(start, lineSize, linePos, attr);
}

int CStraightLayout::FillLineRightToLeft(int start, float& lineSize, float& linePos, CTextAttr& attr)
{
    return FillLine(start, lineSize, linePos, attr);
}

int CStraightLayout::FillColumnLeftToRight(int start, float& lineSize, float& linePos, CTextAttr& attr)
{
    return FillLine(start, lineSize, linePos, attr);
}

int CStraightLayout::FillColumnRightToLeft(int start, float& lineSize, float& linePos, CTextAttr& attr)
{
    return FillLine(start, lineSize, linePos, attr);
}

// Sets at most one line from start and returns the index where the next call must go on. linePos
// and lineSize come in for the current line and leave ready for the next, and attr takes in the
// control boxes passed. Reflow must hand the same three variables to every call.
int CStraightLayout::FillLine(int start, float& lineSize, float& linePos, CTextAttr& attr)
{
    const int mode = m_Code;
    const bool vertical = IsVertical();
    const bool fill = (m_Flags & LAYOUT_FILL) != 0;
    const int count = GetCount();
    const float lineGap = attr.m_LineGap;

    // 1-2: where the pen starts. Spread lines are set again from their first character.
    bool atLineStart = IsLineStart(start);
    float pen;
    // Justified and spread origins are already shifted, so going on from them would build one
    // shift upon another. Such lines begin again at their first character; otherwise the pen goes
    // on after the last one placed.
    if ((!g_AutoFill && !fill) || atLineStart) {
        pen = GetPenPos(start, attr);
    } else {
        start = GetLineStartIndex(start);
        atLineStart = true;
        if (!fill) {
            float pos = 0;
            // The loop meets the control boxes from the line's first character on once more, so
            // the level must go back to the one in force there.
            attr.m_IndentLevel = static_cast<uint16_t>(GetIndentAtLineStart(start, pos));
            pen = pos;
        } else {
            pen = StartEdge();
        }
    }

    const float boxLength = BoxLength();
    float advanceSum = 0;
    int fillCount = 0;
    float lineMax = 0;
    bool placedAny = false;
    // The last character examined, whether or not it was placed. Its size is the first estimate
    // for the next line.
    int lastLooked = -1;
    int index = start;
    // 4: the characters of the line.
    while (index < count) {
        CBox* item = GetBoxAt(index);
        if (item->IsCtrlBox()) {
            static_cast<CCtrlBox*>(item)->ApplyTo(&attr);
            ++index;
            continue;
        }
        auto* ch = static_cast<CCharBox*>(item);
        lastLooked = index;
        // The line may now break elsewhere, so an old mark goes first and is set again below if it
        // still holds.
        ch->m_Attr &= static_cast<uint16_t>(~CHAR_LINE_END_MARK);
        const bool firstOfLine = atLineStart && !placedAny;
        // No gap before a line's first character, and none when filling, where the spacing comes
        // from the room left over.
        if (!firstOfLine && !fill)
            pen = Forward(pen, attr.m_CharGap);
        if (vertical)
            ch->m_OriginY = pen;
        else
            ch->m_OriginX = pen;
        // A CR always stays on its line and ends it. Its height counts only when nothing else has
        // given the line a size, so that an empty line still takes up room.
        if (IsCR(ch)) {
            ch->m_Attr |= CHAR_LINE_END_MARK;
            if (lineMax <= 0)
                lineMax = ch->m_Height;
            placedAny = true;
            ++index;
            break;
        }
        const float advance = ch->GetAdvance(mode);
        // A box shorter than one character grows to hold it: with left 0, right 10 and advance 25,
        // the right edge of a left-to-right row goes to 26.
        if (boxLength < advance) {
            switch (mode) {
            // Only ever wider: a second wide character of the same call must not undo the first.
            case LAYOUT_LEFT_TO_RIGHT:
                m_Box.right = std::max(m_Box.right, m_Box.left + advance + 1.0f);
                break;
            case LAYOUT_RIGHT_TO_LEFT: m_Box.left = std::min(m_Box.left, m_Box.right - advance); break;
            default: m_Box.bottom = std::max(m_Box.bottom, m_Box.top + advance); break;
            }
        }
        const float end = Forward(pen, advance);
        const bool beyond = mode == LAYOUT_RIGHT_TO_LEFT ? end < FarEdge() : end > FarEdge();
        // The first character of a line always stays on it: a line that takes nothing would be
        // begun again at the same character for ever.
        if (beyond && !IsNoLineStartChar(ch) && !firstOfLine) {
            // The line breaks before this character: the mark goes on the one before it, even if
            // an earlier call placed that one, and index stays here for the next call.
            const int prev = PrevCharIndex(index);
            if (CCharBox* before = CharAt(prev)) {
                before->m_Attr |= CHAR_LINE_END_MARK;
                if (g_AutoFill && !fill && placedAny)
                    JustifyLine(prev);
            }
            break;
        }
        const float cross = vertical && !ch->IsSingleByte() ? ch->m_Width : ch->m_Height;
        lineMax = std::max(lineMax, cross);
        if (fill) {
            advanceSum += advance;
            ++fillCount;
        }
        pen = end;
        placedAny = true;
        ++index;
    }

    // 5: nothing fitted on the rest of this line; the next call begins a new line at the
    // character that did not fit.
    if (!placedAny) {
        const CCharBox* ch = CharAt(lastLooked);
        // Only control boxes were left. They have been applied, and index is at the end, which
        // stops Reflow.
        if (!ch)
            return index;
        const float cross = vertical && !ch->IsSingleByte() ? ch->m_Width : ch->m_Height;
        switch (mode) {
        case LAYOUT_TOP_DOWN:
            linePos += lineGap + lineSize;
            lineSize = cross + lineGap;
            break;
        case LAYOUT_TOP_DOWN_RIGHT_TO_LEFT:
            linePos -= lineSize + lineGap;
            lineSize = 0;
            break;
        default:
            linePos += lineSize;
            // The first line, at the top of the box, has no line gap above it.
            if (linePos != m_Box.top)
                linePos += lineGap;
            lineSize = ch->m_Height + lineGap;
            break;
        }
        return lastLooked;
    }

    // 6: set the line across and, when filling, along.
    float spacing = 0;
    // Spreading needs at least one gap; a lone character keeps its place.
    const bool spread = fill && fillCount >= 2;
    if (spread) {
        // With a box length of 100 and three characters taking 70 together, each of the two gaps
        // gets 15.
        spacing = (boxLength - advanceSum) / static_cast<float>(fillCount - 1);
        pen = StartEdge();
    }
    float size = lineMax;
    int from = start;
    // In rows the gap above is part of the line's size: with linePos 50, height 20 and gap 5 the
    // origins go to 75, which is also the next linePos. The incoming lineSize is a lower limit, so
    // a line begun by an earlier call does not shrink.
    if (mode != LAYOUT_TOP_DOWN) {
        if (mode != LAYOUT_TOP_DOWN_RIGHT_TO_LEFT && linePos != m_Box.top)
            size += lineGap;
        if (size <= lineSize) {
            size = lineSize;
        } else {
            // A taller line: characters an earlier call put on it go down with it.
            from = GetLineStartIndex(start);
        }
    }
    // linePos is the right side of the new column here, while origins are on its left, so the size
    // comes off before the origins are set.
    if (mode == LAYOUT_TOP_DOWN_RIGHT_TO_LEFT)
        linePos -= size;
    for (int i = from; i < index; ++i) {
        CCharBox* ch = CharAt(i);
        if (!ch)
            continue;
        switch (mode) {
        case LAYOUT_LEFT_TO_RIGHT:
        case LAYOUT_RIGHT_TO_LEFT: ch->m_OriginY = linePos + size; break;
        default: ch->m_OriginX = linePos; break;
        }
        ch->m_Attr |= CHAR_PENDING_REDRAW;
        // Characters before start are moved across only; their places along the line stay.
        if (spread && i >= start) {
            if (vertical) {
                ch->m_OriginY = pen;
                pen += AlongColumn(ch) + spacing;
            } else {
                ch->m_OriginX = pen;
                pen = Forward(pen, ch->m_Width * ch->m_AdvanceFactor + spacing);
            }
        }
    }
    // This is the character that did not fit, which begins the next line, or else the last one
    // placed. The next call raises the size if a larger character follows.
    const CCharBox* looked = CharAt(lastLooked);
    const float lookedCross
        = !looked ? 0 : (vertical && !looked->IsSingleByte() ? looked->m_Width : looked->m_Height);
    switch (mode) {
    case LAYOUT_TOP_DOWN:
        lineSize = lookedCross + lineGap;
        linePos += size + lineGap;
        break;
    // The size was already taken off above, so only the gap is left to add and no size is carried
    // over.
    case LAYOUT_TOP_DOWN_RIGHT_TO_LEFT:
        linePos -= lineGap;
        lineSize = 0;
        break;
    default:
        lineSize = lookedCross + lineGap;
        linePos += size;
        break;
    }
    return index;
}

// Starts one character before from, because a change there can alter how the line before it ends.
// Everything from that point to the end is set again, and the box edge opposite the first line
// then follows the text.
void CStraightLayout::Reflow(int from)
{
    const int count = GetCount();
    if (count == 0)
        return;
    from = std::clamp(from, 0, count - 1);
    int start = 0;
    const int prev = PrevCharIndex(from);
    if (prev >= 0) {
        // Only a break made by the filler is lifted; a CR goes on ending its line.
        CCharBox* ch = CharAt(prev);
        // The line that ends there may take more characters now.
        if (prev >= 1 && !IsCR(ch) && IsMarked(ch))
            ch->m_Attr &= static_cast<uint16_t>(~CHAR_LINE_END_MARK);
        start = prev;
    }

    float lineSize = 0;
    float linePos = 0;
    std::unique_ptr<CTextAttr> attr = GetAttrAt(start, &lineSize, &linePos);
    if (!IsVertical()) {
        linePos = GetLinePos(start - 1);
        const int before = PrevCharIndex(start);
        // The character before start should stand on the bottom this line is about to get. If it
        // doesn't, the position and size don't belong together, so the line is set from its first
        // character with attributes read there.
        if (before >= 1 && CharAt(before)->m_OriginY != linePos + lineSize) {
            start = FindLineHome(start, 1);
            attr = GetAttrAt(start, &lineSize, nullptr);
            linePos = GetLinePos(start - 1);
        }
    } else if (m_Code == LAYOUT_TOP_DOWN && start > 0) {
        // In this mode the origins are on the column's left side, which is just what linePos
        // means, so any character of the column gives it.
        if (const CCharBox* ch = CharAt(start))
            linePos = ch->m_OriginX;
    }

    // Every call after the first starts at a line start, where the filler places at least one
    // character; the bound only guards against a layout that would never end.
    const int maxCalls = 2 * count + 2;
    int index = start;
    for (int calls = 0; index < count && calls < maxCalls; ++calls) {
        switch (m_Code) {
        case LAYOUT_LEFT_TO_RIGHT: index = FillLineLeftToRight(index, lineSize, linePos, *attr); break;
        case LAYOUT_RIGHT_TO_LEFT: index = FillLineRightToLeft(index, lineSize, linePos, *attr); break;
        case LAYOUT_TOP_DOWN:
            index = FillColumnLeftToRight(index, lineSize, linePos, *attr);
            // The right edge follows the columns as they are set. The first column hangs on the
            // left edge, so it stays in place; with right-to-left columns the roles are swapped.
            m_Box.right = linePos;
            break;
        default:
            index = FillColumnRightToLeft(index, lineSize, linePos, *attr);
            m_Box.left = linePos;
            break;
        }
    }
    if (!IsVertical())
        m_Box.bottom = linePos;
}

// Finds the first character of the line on which the caret stands. After a CR that is the
// following line, except for a closing CR, which has none and returns its own index.
int CStraightLayout::FindLineHome(int index, int side) const
{
    const CCharBox* ch = CharAt(index);
    if (ch && IsCR(ch) && side == 0) {
        const int next = NextCharIndex(index);
        if (next < 0)
            return index;
        index = next;
    }
    return GetLineStartIndex(index);
}

// Starts from the box and pulls the far sides in or out to the characters; the sides where the
// text begins stay the box's. Without characters the result is an empty rectangle.
CFloatRect CStraightLayout::GetTextBounds() const
{
    const int count = GetCount();
    const CCharBox* last = nullptr;
    for (int i = count - 1; i >= 0 && !last; --i)
        last = CharAt(i);
    if (!last)
        return CFloatRect();
    CFloatRect bounds = m_Box;
    bool first = true;
    float farSide = 0, alongEnd = 0;
    for (int i = 0; i < count; ++i) {
        const CCharBox* ch = CharAt(i);
        if (!ch)
            continue;
        const float along = ch->m_Width * ch->m_AdvanceFactor;
        // In a column a factor of exactly 1 is measured as an upright character, any other as a
        // turned one, whose height lies across and whose advance runs down.
        const bool fullWidth = ch->m_AdvanceFactor == 1.0f;
        float side, end = 0;
        switch (m_Code) {
        case LAYOUT_LEFT_TO_RIGHT: side = ch->m_OriginX + along; break;
        case LAYOUT_RIGHT_TO_LEFT: side = ch->m_OriginX - along; break;
        default:
            side = ch->m_OriginX + (fullWidth ? ch->m_Width : ch->m_Height);
            end = ch->m_OriginY + (fullWidth ? ch->m_Height : along);
            break;
        }
        // The first character gives the starting values. Starting from 0 would spoil the minimum
        // in right-to-left rows: sides at 40 and 60 would give 0 instead of 40.
        if (first) {
            farSide = side;
            alongEnd = end;
            first = false;
        } else {
            farSide = m_Code == LAYOUT_RIGHT_TO_LEFT ? std::min(farSide, side) : std::max(farSide, side);
            alongEnd = std::max(alongEnd, end);
        }
    }
    switch (m_Code) {
    case LAYOUT_LEFT_TO_RIGHT:
        bounds.right = farSide;
        bounds.bottom = last->m_OriginY;
        break;
    case LAYOUT_RIGHT_TO_LEFT:
        bounds.left = farSide;
        bounds.bottom = last->m_OriginY;
        break;
    case LAYOUT_TOP_DOWN:
        bounds.right = farSide;
        bounds.bottom = alongEnd;
        break;
    default:
        // Later columns lie further left, so the last character's origin is the left end of the
        // text.
        bounds.left = last->m_OriginX;
        bounds.bottom = alongEnd;
        break;
    }
    return bounds;
}

// Builds one glyph from the text's bounding rectangle and a stroke for each finished line, along
// the line's origin and as long as the rectangle. In rows that is the bottom of the line.
std::unique_ptr<CGlyphSeg> CStraightLayout::MakeLineStrokes() const
{
    const CFloatRect bounds = GetTextBounds();
    std::unique_ptr<CGlyphSeg> glyph
        = MakeRectangleGlyph(bounds.left, bounds.top, bounds.right, bounds.bottom);
    // The end markers come off so that the strokes can be added to the same glyph; AddEnd closes
    // it once, after the last stroke.
    glyph->DropTrailingEnds();
    const int count = GetCount();
    const CCharBox* lineFirst = nullptr;
    for (int i = 0; i < count; ++i) {
        const CCharBox* ch = CharAt(i);
        if (!ch)
            continue;
        // The first character after a finished line supplies the position of the next stroke;
        // control boxes have no origin and were skipped above.
        if (!lineFirst)
            lineFirst = ch;
        const bool marked = IsMarked(ch);
        // Columns all get their stroke, the last one too; a last line without its mark gets none.
        if (marked || (IsVertical() && NextCharIndex(i) < 0)) {
            if (IsVertical()) {
                glyph->AddPoint(lineFirst->m_OriginX, bounds.top, OF_MOVE);
                glyph->AddPoint(lineFirst->m_OriginX, bounds.bottom, OF_OPEN_POINT);
            } else {
                glyph->AddPoint(bounds.left, lineFirst->m_OriginY, OF_MOVE);
                glyph->AddPoint(bounds.right, lineFirst->m_OriginY, OF_OPEN_POINT);
            }
            lineFirst = nullptr;
        }
    }
    glyph->AddEnd();
    return glyph;
}
