/*
 * Keeps a block of text as an array of boxes, characters mixed with control items, and a layout
 * that places them in the block's own coordinates. The block's matrix takes those coordinates to
 * the page, so drawing and outlines go through the cell matrix, then the block's, then the
 * caller's, while hit tests go the other way. The layout holds pointers to the block's matrix and
 * array, which SetLayout attaches. ScheduleRelayout starts a timer whose ticks lead to Relayout,
 * and that reflows, repaints and refreshes the bounds. Control items are removed through
 * DropItemAt, which keeps them for Undo.
 */
#include "text/TextSeg.h"

#include "text/StraightLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/OutlinePath.h"
#include "model/ShapeSegSupport.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "text/Box.h"
#include "text/CharBox.h"
#include "text/TextLayout.h"
#include "text/TextSegTimer.h"
#include "text/TextUndoRecords.h"

using namespace shapeseg;

namespace {

// Lead byte of the record, and also the key under which RegisterTextSegKind registers the reader.
constexpr uint8_t kRecordChar = '!';
constexpr uint8_t kRecordEnd = 0xF1;
constexpr uint8_t kMemoryEnd = 0xFF;
// Bytes the writer's memory holds beyond the counted record.
constexpr size_t kRecordSlack = 9;
// Offsets in the '!' record.
constexpr size_t kAtBox = 8;
// A rectangle takes 16 bytes (4 f32), so the offsets follow from each other: 8 + 16 = 24 for the
// frame, 24 + 16 = 40 for the matrix.
constexpr size_t kAtFrame = 24;
constexpr size_t kAtMatrix = 40;
// The straight layout's record: character '1' + mode, u32 length, u8 mode, the box (4 f32).
constexpr uint32_t kStraightRecordLength = 22;
// Pixels a character's repaint reaches past its box.
constexpr int kInvalidateMargin = 2;

// Gives null both for a null pointer and for a control item, so the loops below skip either with
// one test.
CCharBox* AsChar(CBox* item)
{
    return item && item->IsCharBox() ? static_cast<CCharBox*>(item) : nullptr;
}

// Grows a union of rectangles; the first sets it.
void Widen(CFloatRect& total, bool& any, const CFloatRect& r)
{
    if (!any) {
        total = r;
        any = true;
        return;
    }
    total.left = std::min(total.left, r.left);
    total.top = std::min(total.top, r.top);
    total.right = std::max(total.right, r.right);
    total.bottom = std::max(total.bottom, r.bottom);
}

// The rectangle's bounds after the matrix (the rectangle itself for the identity).
CFloatRect MappedBounds(const CMatrix& m, CFloatRect r)
{
    if (!m.IsIdentity())
        m.TransformRectBounds(r, nullptr);
    return r;
}

// Edges count as inside.
bool Contains(const CFloatRect& r, FloatPoint p)
{
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

} // namespace

CTextSeg::CTextSeg()
{
    m_kind = SEG_TEXT;
}

// The box and the text frame start out equal. A code outside the straight range, such as the
// arc's, falls back to left to right.
CTextSeg::CTextSeg(int layoutCode, float x0, float y0, float x1, float y1)
    : CTextSeg()
{
    m_box = CFloatRect(x0, y0, x1, y1);
    m_textFrame = m_box;
    uint8_t mode = LAYOUT_LEFT_TO_RIGHT;
    if (layoutCode >= LAYOUT_LEFT_TO_RIGHT && layoutCode <= LAYOUT_TOP_DOWN_RIGHT_TO_LEFT)
        mode = static_cast<uint8_t>(layoutCode);
    auto layout = std::make_unique<CStraightLayout>(m_box.left, m_box.top, m_box.right, m_box.bottom, &m_matrix, &m_boxes);
    layout->SetCode(mode);
    SetLayout(std::move(layout));
}

// The array holds plain pointers, so the boxes are deleted by hand. The layout points into this
// object and goes while the matrix and the array still exist.
CTextSeg::~CTextSeg()
{
    DeleteBoxes(m_boxes);
    m_pLayout.reset();
}

// Takes over the new layout and returns the old one to the caller, who may drop it or keep it.
// Null is accepted and leaves the block without a layout; methods that need one then do nothing or
// return an empty result.
std::unique_ptr<CTextLayout> CTextSeg::SetLayout(std::unique_ptr<CTextLayout> layout)
{
    std::swap(layout, m_pLayout);
    if (m_pLayout) {
        m_pLayout->SetMatrix(&m_matrix);
        m_pLayout->SetBoxArray(&m_boxes);
    }
    return layout;
}

int CTextSeg::GetLayoutCode() const
{
    return m_pLayout ? m_pLayout->GetCode() : 0;
}

// ---- Record ----

std::unique_ptr<CSeg> CTextSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    // This check comes before the other bytes are read, so the loads at fixed offsets below stay
    // inside the memory.
    if (!record || size < kTextRecordOverhead + kLayoutRecordHead || record[0] != kRecordChar)
        return nullptr;
    const uint32_t length = LoadU32(record + 1);
    // The counted length may be smaller than the size, since the writer's memory reaches past the
    // record, but never larger. The end byte is looked for at the counted length, not at the end
    // of the memory.
    if (length > size || length < kTextRecordOverhead + kLayoutRecordHead || record[5] != SEG_TEXT
        || record[length - 1] != kRecordEnd)
        return nullptr;
    // The layout record's own length places the item blob: both must lie inside the record,
    // before its end byte.
    const uint32_t layoutLength = LoadU32(record + kTextRecordHead + 1);
    // The length is at least the overhead plus a layout head by now, so the subtraction cannot
    // wrap below zero.
    if (layoutLength < kLayoutRecordHead || layoutLength > length - kTextRecordOverhead)
        return nullptr;
    // What the layout leaves over is the blob: a 22 byte layout in a record of overhead + 22
    // leaves 0, a block without boxes. Otherwise the blob's own count has to match exactly.
    const uint32_t blobLength = length - kTextRecordOverhead - layoutLength;
    const uint8_t* blob = record + kTextRecordHead + layoutLength;
    if (blobLength != 0 && (blobLength < kBoxBlobHeader || LoadU32(blob + 1) != blobLength))
        return nullptr;

    auto seg = std::make_unique<CTextSeg>();
    seg->m_kind = record[5];
    seg->m_stateFlags = LoadU16(record + 6);
    // The load stands before "&& ok" in the next two lines, so that it runs even after an earlier
    // one failed; the result is tested once, after all three.
    bool ok = LoadRect(record + kAtBox, seg->m_box);
    ok = LoadRect(record + kAtFrame, seg->m_textFrame) && ok;
    ok = LoadMatrix(record + kAtMatrix, seg->m_matrix) && ok;
    if (!ok)
        return nullptr;
    // A block without a layout could not be drawn, edited or written again.
    std::unique_ptr<CTextLayout> layout
        = CTextLayout::CreateLayoutFromRecord(record + kTextRecordHead, layoutLength);
    if (!layout)
        return nullptr;
    if (blobLength != 0) {
        OwnedBoxArray items = CBoxArray::ReadFromMemory(blob, blobLength);
        if (items && !items->IsEmpty()) {
            // The box pointers move over to the block's array, and the temporary one is emptied
            // right after so that the boxes keep a single owner.
            seg->m_boxes.InsertAt(0, *items);
            items->RemoveAll();
            seg->m_caretIndex = 0;
            seg->m_caretSide = 1;
        }
    }
    // Comes through SetLayout rather than a plain assignment, because the layout made from the
    // record still has to learn this block's matrix and boxes.
    seg->SetLayout(std::move(layout));
    return seg;
}

// Returns the counted length, or 0 with an empty handle when the layout is missing, a part fails
// or the sum is too long. The parts are written to their own memory first, as their sizes decide
// how much to allocate.
uint32_t CTextSeg::WriteRecord(MemoryHandle& out)
{
    out.reset();
    if (!m_pLayout)
        return 0;
    MemoryHandle layout;
    const uint32_t layoutLength = m_pLayout->WriteRecord(layout);
    if (layoutLength < kLayoutRecordHead || !layout || layout->Size() < layoutLength)
        return 0;
    MemoryHandle blob;
    const uint32_t blobLength = m_boxes.WriteToMemory(blob);
    if (blobLength != 0 && (!blob || blob->Size() < blobLength))
        return 0;
    // Added up as size_t and then held against the u32 limit, since the record stores its length
    // in 4 bytes.
    const size_t length = size_t { layoutLength } + blobLength + kTextRecordOverhead;
    if (length > UINT32_MAX)
        return 0;

    out = MovableMemory::Allocate(length + kRecordSlack, true);
    uint8_t* p = out->MutableData();
    p[0] = kRecordChar;
    StoreU32(p + 1, static_cast<uint32_t>(length));
    p[5] = m_kind;
    StoreU16(p + 6, m_stateFlags);
    StoreRect(p + kAtBox, m_box);
    StoreRect(p + kAtFrame, m_textFrame);
    StoreMatrix(p + kAtMatrix, m_matrix);
    std::memcpy(p + kTextRecordHead, layout->Data(), layoutLength);
    if (blobLength != 0)
        std::memcpy(p + kTextRecordHead + layoutLength, blob->Data(), blobLength);
    // The end byte is the last one counted. The memory end byte follows in the slack, so it is
    // outside the length that is stored and returned.
    p[length - 1] = kRecordEnd;
    p[length] = kMemoryEnd;
    return static_cast<uint32_t>(length);
}

void RegisterTextSegKind()
{
    CSeg::RegisterRecordReader(kRecordChar, &CTextSeg::CreateFromRecord);
}

// ---- Relayout ----

void CTextSeg::ScheduleRelayout(CDesignViewServices* view, int index)
{
    // A new change starts the count again, so a run of quick edits holds the relayout back until
    // they pause.
    m_tickCount = 0;
    index = std::max(index, 0);
    const bool pending = m_relayoutAnchor >= 0;
    // The earliest change counts: a relayout from a later one would leave the characters
    // between the two where they stood.
    if (!pending || index < m_relayoutAnchor)
        m_relayoutAnchor = index;
    // The timer starts only for the first pending change; later ones just move the anchor. Changes
    // at 7, 3 and 9 give one timer and a relayout from 3.
    if (!pending)
        GetViewTimers().SetTimer(view, kRelayoutTimerId, kRelayoutTimerInterval);
}

// True means that the timer was this block's own, whether or not the tick led to a relayout.
bool CTextSeg::OnTimer(CDesignViewServices* view, int timerId)
{
    if (timerId != kRelayoutTimerId)
        return false;
    if (++m_tickCount < kRelayoutTicks)
        return true;
    GetViewTimers().KillTimer(view, kRelayoutTimerId);
    m_tickCount = -1;
    Relayout(view, m_relayoutAnchor);
    // Relayout clears the anchor itself, but not when it returns early for want of a layout. An
    // anchor left at 0 or more would count as pending and keep ScheduleRelayout from starting the
    // timer again.
    m_relayoutAnchor = -1;
    return true;
}

// Works without a view too: the characters are still reflowed and placed, only the repaint, the
// caret and the modified mark are left out.
void CTextSeg::Relayout(CDesignViewServices* view, int from)
{
    if (!m_pLayout)
        return;
    // The caret goes while characters move and comes back where its character now stands.
    const bool caretShown = m_caretShown != 0;
    if (view && caretShown) {
        if (std::unique_ptr<DeviceContext> dc = view->GetDC())
            HideCaret(*dc, view->GetViewMatrix());
    }
    if (view)
        view->SetDocumentModified();
    // A negative start means the pending anchor, or 0 if there is none: with -1 and an anchor of 5
    // the reflow starts at 5.
    m_pLayout->Reflow(from >= 0 ? from : (m_relayoutAnchor >= 0 ? m_relayoutAnchor : 0));
    m_relayoutAnchor = -1;

    CFloatRect placed;
    bool any = false;
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item || item->IsLineEnd())
            continue;
        if (item->m_Attr & CHAR_PENDING_REDRAW) {
            // The box is invalidated before and after it is placed, so that the old spot is erased
            // and the new one painted.
            if (view)
                InvalidateBox(view, item);
            m_pLayout->PlaceBox(item);
            if (view)
                InvalidateBox(view, item);
            item->m_Attr = static_cast<uint16_t>(item->m_Attr & ~CHAR_PENDING_REDRAW);
        }
        // Characters that did not move are counted as well, because the block's box has to cover
        // the whole text and not just the changed part.
        Widen(placed, any, item->m_Box);
    }
    // With no character left the old box stays, as there is nothing to measure.
    if (any)
        m_box = MappedBounds(m_matrix, placed);
    if (view && caretShown)
        PlaceCaret(view, m_caretIndex, m_caretSide);
}

// Builds two unions in one pass: one on the page for the block's box and frame, one in the block's
// own coordinates for the layout. Mixing them up would apply the matrix twice to the layout's box.
void CTextSeg::RecalcBounds()
{
    CFloatRect mapped, own;
    bool anyMapped = false, anyOwn = false;
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        const CCharBox* item = AsChar(m_boxes.GetAt(i));
        // Unplaced characters (all sides -1) and line ends have no height.
        if (!item || item->m_Box.top == item->m_Box.bottom)
            continue;
        // Characters are mapped one by one before the union. Under a turned matrix this can give
        // tighter bounds than mapping the finished union.
        Widen(mapped, anyMapped, MappedBounds(m_matrix, item->m_Box));
        Widen(own, anyOwn, item->m_Box);
    }
    // Nothing placed means nothing to measure: box, frame and layout keep their former values.
    if (!anyMapped)
        return;
    m_box = mapped;
    m_textFrame = mapped;
    if (m_pLayout)
        m_pLayout->SetBox(own.left, own.top, own.right, own.bottom);
}

void CTextSeg::InvalidateBox(CViewServices* view, const CBox* item)
{
    if (!view || !item || !item->IsCharBox())
        return;
    CFloatRect r = MappedBounds(m_matrix, static_cast<const CCharBox*>(item)->m_Box);
    // These truncated page values are used as they are when the view has no matrix; otherwise
    // TransformRectBounds replaces them with pixel bounds.
    DeviceRect pixels { TruncateToInt(r.left), TruncateToInt(r.top), TruncateToInt(r.right),
        TruncateToInt(r.bottom) };
    if (const CMatrix* viewMatrix = view->GetViewMatrix())
        viewMatrix->TransformRectBounds(r, &pixels);
    // The margin also makes up for the truncation without a view matrix: a right edge at 20.9
    // becomes 20 and then 22, a left edge at 10.7 becomes 10 and then 8.
    pixels.left -= kInvalidateMargin;
    pixels.top -= kInvalidateMargin;
    pixels.right += kInvalidateMargin;
    pixels.bottom += kInvalidateMargin;
    view->InvalidateRect(pixels, false);
}

bool CTextSeg::GetBoxSize(int index, FloatPoint& size) const
{
    const CCharBox* item = AsChar(m_boxes.GetAt(index));
    if (!item)
        return false;
    size = { item->m_Width, item->m_Height };
    if (!m_matrix.IsIdentity()) {
        // Lengths on the page: the vectors through the matrix without its translation.
        size.x = std::hypot(item->m_Width * m_matrix.m11, item->m_Width * m_matrix.m12);
        size.y = std::hypot(item->m_Height * m_matrix.m21, item->m_Height * m_matrix.m22);
    }
    return true;
}

// ---- Block operations ----

bool CTextSeg::IsEmpty()
{
    // Control items do not count: a block holding only indents and gaps is empty.
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        if (AsChar(m_boxes.GetAt(i)))
            return false;
    }
    return true;
}

void CTextSeg::SetStateFlags(CDesignViewServices* view, uint16_t set, uint16_t clear)
{
    CSeg::SetStateFlags(view, set, clear);
    // The characters are touched only when the filled flag is among the bits to clear. To fill
    // them the caller has to name the flag in both masks, since the new value is read from the set
    // bits.
    if (!(clear & SEG_FLAG_FILLED))
        return;
    // The characters follow the filled flag: the selected ones while the text is edited, else
    // all of them.
    int first = 0, last = m_boxes.GetSize() - 1;
    // Only the first and the last selected index are kept and passed on as one range: with 2 and 5
    // selected the range is 2 to 5.
    if (m_editMode == SEG_MODE_TEXT) {
        first = -1;
        for (int i = 0; i < m_boxes.GetSize(); ++i) {
            const CCharBox* item = AsChar(m_boxes.GetAt(i));
            if (item && item->IsSelected()) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        if (first < 0)
            return;
    }
    // Each character's bit goes with an undo record, so that Undo gives the characters their
    // fill back with the block's flags.
    SetCharRangeFlag(first, last, (set & SEG_FLAG_FILLED) ? CHAR_FILLED : 0, CHAR_FILLED, view);
}

void CTextSeg::Draw(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip)
{
    if (!m_pLayout)
        return;
    // Order matters in the products: the cell matrix acts first, then the block's, then the
    // caller's.
    CMatrix toDevice = m_matrix;
    if (matrix)
        toDevice *= *matrix;
    const bool alongPath = GetLayoutCode() == LAYOUT_PATH;
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item)
            continue;
        // The clip is compared on the page, before the caller's matrix, so it has to be given in
        // page coordinates.
        if (clip) {
            // Touching edges count as overlap.
            const CFloatRect b = MappedBounds(m_matrix, item->m_Box);
            if (b.right < clip->left || b.left > clip->right || b.bottom < clip->top || b.top > clip->bottom)
                continue;
        }
        // Null from the layout counts as the identity. The index has to be the one in the box
        // array, control items included.
        std::unique_ptr<CMatrix> cell = m_pLayout->GetBoxMatrixAt(i);
        CMatrix m = cell ? *cell : CMatrix();
        m *= toDevice;
        // The path layout turns the cell itself; the character's own angle would turn it twice.
        const float angle = item->m_Angle;
        if (alongPath)
            item->m_Angle = 0;
        // The angle is changed on the item itself for the length of this call, so it must be put
        // back before anyone else reads it.
        item->Draw(dc, &m);
        item->m_Angle = angle;
    }
}

// Shared by Print, GetOutline and ConvertToGlyph, so that they place a character alike. Without an
// extra matrix the outline lands in page coordinates. The result may be null, and the callers skip
// such a character.
std::unique_ptr<COutlinePath> CTextSeg::PlacedOutline(CCharBox& item, const CMatrix* extra)
{
    if (!m_pLayout)
        return nullptr;
    std::unique_ptr<CMatrix> cell = m_pLayout->GetBoxMatrix(&item);
    CMatrix m = cell ? *cell : CMatrix();
    m *= m_matrix;
    if (extra)
        m *= *extra;
    // As in Draw: with the path layout the cell matrix carries the turn already.
    const float angle = item.m_Angle;
    if (GetLayoutCode() == LAYOUT_PATH)
        item.m_Angle = 0;
    std::unique_ptr<COutlinePath> path = item.PlaceOutline(&m);
    item.m_Angle = angle;
    return path;
}

void CTextSeg::Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings*)
{
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item)
            continue;
        std::unique_ptr<COutlinePath> path = PlacedOutline(*item, matrix);
        if (!path)
            continue;
        // The pen is needed in both branches. The former pen and brush go back into the context
        // after the character, so its colour does not stay behind for later drawing.
        const Pen oldPen = dc.SelectPen(CreatePenFromColor(item->m_Color, PS_SOLID, 1));
        if (item->m_Attr & CHAR_FILLED) {
            const Brush oldBrush = dc.SelectBrush(CreateBrushFromColor(item->m_Color, BS_SOLID));
            path->DrawOnDC(dc);
            dc.SelectBrush(oldBrush);
        } else {
            path->Stroke(dc, nullptr);
        }
        dc.SelectPen(oldPen);
    }
}

bool CTextSeg::OnSelectButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y)
{
    if (!CSeg::OnSelectButtonUp(view, flags, x, y))
        return false;
    // The -1 leaves the start to Relayout: the pending anchor, or else the first item.
    Relayout(view, -1);
    return true;
}

void CTextSeg::DrawSelectionMarks(DeviceContext& dc, const CMatrix* matrix)
{
    if (!m_pLayout)
        return;
    CMatrix m = m_matrix;
    if (matrix)
        m *= *matrix;
    m_pLayout->DrawGuides(dc, &m);
}

void CTextSeg::DrawHandleDrag(CViewServices* view, int32_t, float, float)
{
    if (!view)
        return;
    // The frame is part of the saved record, so it is put back to what it was before the drawing.
    const CFloatRect frame = m_textFrame;
    std::unique_ptr<DeviceContext> dc = view->GetDC();
    if (dc)
        DrawSelectionMarks(*dc, view->GetViewMatrix());
    m_textFrame = frame;
}

void CTextSeg::MoveHandle(uint32_t flags, int32_t handle, float x, float y)
{
    if (!m_pLayout)
        return;
    // The press point and the current point are both taken into the block's own coordinates before
    // they are subtracted. With a matrix that doubles sizes, a drag of 10 on the page thus becomes
    // 5 for the layout.
    FloatPoint point { x, y }, origin = g_SegDragState.press;
    if (!ToOwn(m_matrix, point) || !ToOwn(m_matrix, origin))
        return;
    m_pLayout->DragHandle(flags, handle, point.x, point.y, point.x - origin.x, point.y - origin.y);
}

bool CTextSeg::HitTest(CViewServices*, float x, float y)
{
    // The page box rules out most points cheaply. A point inside it still has to fall in some
    // character's box, so gaps between characters are not a hit.
    if (!Contains(m_box, { x, y }))
        return false;
    FloatPoint p { x, y };
    if (!ToOwn(m_matrix, p))
        return false;
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        const CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (item && Contains(item->m_Box, p))
            return true;
    }
    return false;
}

// Mode 0 looks for an unselected character, 1 for a selected one, 2 for either. A box that
// contains the point but fails the mode does not end the search; where boxes overlap, the first
// fit in the array wins. Without a hit the index is -1.
CCharBox* CTextSeg::CharAtPoint(float x, float y, int mode, int& index)
{
    index = -1;
    if (m_boxes.IsEmpty())
        return nullptr;
    FloatPoint p { x, y };
    if (!ToOwn(m_matrix, p))
        return nullptr;
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item || !Contains(item->m_Box, p))
            continue;
        const bool selected = item->IsSelected();
        if ((mode == 0 && !selected) || (mode == 1 && selected) || mode == 2) {
            index = i;
            return item;
        }
    }
    return nullptr;
}

// Without a layout there are no handles, and the output is left as it was.
bool CTextSeg::HitHandle(CViewServices* view, float x, float y, int32_t& handle)
{
    return m_pLayout && m_pLayout->HitTestHandle(view, x, y, handle);
}

void CTextSeg::Offset(float dx, float dy)
{
    CSeg::Offset(dx, dy);
    // Boxes hold the block's own coordinates, which equal the page only under the identity. With a
    // matrix that doubles sizes, shifting the boxes by 5 would move the text by 10, so only the
    // translation changes then.
    if (m_matrix.IsIdentity()) {
        for (int i = 0; i < m_boxes.GetSize(); ++i) {
            if (CCharBox* item = AsChar(m_boxes.GetAt(i)))
                item->Offset(dx, dy);
        }
        if (m_pLayout)
            m_pLayout->Offset(dx, dy);
    } else {
        m_matrix.m31 += dx;
        m_matrix.m32 += dy;
    }
}

void CTextSeg::ScaleToRect(float left, float top, float right, float bottom, int flag)
{
    // With flag 0 a block that still has the identity is left alone; one that already has a matrix
    // is fitted whatever the flag.
    if (flag == 0 && m_matrix.IsIdentity())
        return;
    FitMatrixToRect(left, top, right, bottom);
    CSeg::ScaleToRect(left, top, right, bottom, flag);
}

void CTextSeg::ApplyMatrix(const CMatrix& matrix)
{
    // The new matrix is multiplied on the right, so it acts after the existing one. The boxes keep
    // their own coordinates, and the page bounds are then worked out anew.
    m_matrix *= matrix;
    RecalcBounds();
}

// ---- Conversions ----

std::unique_ptr<COutlinePath> CTextSeg::GetOutline(const CMatrix* matrix, CFloatRect*)
{
    std::unique_ptr<COutlinePath> result;
    // Once the first characters show how many records a character takes, room for the whole
    // text is made at once: growing a long text's outline step by step would copy it, and fault
    // fresh pages in, again at every step.
    constexpr int kSampleCharacters = 64;
    int placedCharacters = 0;
    const int items = m_boxes.GetSize();
    for (int i = 0; i < items; ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item)
            continue;
        std::unique_ptr<COutlinePath> path = PlacedOutline(*item, matrix);
        if (!path)
            continue;
        // The first outline becomes the result itself, and later ones are merged into it. A text
        // without outlines returns null.
        if (!result)
            result = std::move(path);
        else
            result->Merge(path.get());
        // The equality lets this run once, and only for more than 256 items. If 64 characters took
        // 640 records, 1000 items get 1.25 * 640 / 64 * 1000 = 12500. The limit of 1e8 keeps the
        // cast within int32.
        if (++placedCharacters == kSampleCharacters && items > 4 * kSampleCharacters) {
            const double estimate = 1.25 * result->Count() / kSampleCharacters * items;
            result->ReserveRecords(static_cast<int32_t>(std::min(estimate, 1e8)));
        }
    }
    if (result)
        result->ApplyMatrix();
    return result;
}

std::unique_ptr<CSeg> CTextSeg::ConvertToGlyph(int32_t colorFilter)
{
    std::vector<std::unique_ptr<CSeg>> glyphs;
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        // A filter of -1 takes characters of every colour; other values are compared with the
        // character's colour bit for bit.
        if (!item || (colorFilter != -1 && item->m_Color != static_cast<uint32_t>(colorFilter)))
            continue;
        std::unique_ptr<COutlinePath> path = PlacedOutline(*item, nullptr);
        if (!path)
            continue;
        path->ApplyMatrix();
        // A character becomes a glyph of its own, so that it can keep its own colour and fill.
        auto glyph = std::make_unique<CGlyphSeg>();
        glyph->TakeOverPoints(*path);
        glyph->m_color = item->m_Color;
        glyph->m_selected = 0;
        glyph->m_stateFlags = (item->m_Attr & CHAR_FILLED) ? SEG_FLAG_FILLED : 0;
        glyphs.push_back(std::move(glyph));
    }
    // The type of the result depends on the count: null for none, the bare glyph for one, a group
    // for more. Callers cannot count on a group.
    if (glyphs.empty())
        return nullptr;
    if (glyphs.size() == 1)
        return std::move(glyphs.front());
    auto group = std::make_unique<CGroupSeg>();
    for (std::unique_ptr<CSeg>& glyph : glyphs)
        group->AddChild(std::move(glyph));
    return group;
}

std::unique_ptr<CSeg> CTextSeg::GetTextLineStrokes()
{
    if (!m_pLayout)
        return nullptr;
    std::unique_ptr<CGlyphSeg> strokes = m_pLayout->MakeLineStrokes();
    if (!strokes)
        return nullptr;
    // The strokes come in the block's own coordinates; the matrix moves them to the page and is
    // then committed.
    strokes->ApplyMatrix(m_matrix);
    strokes->CommitMatrix();
    return strokes;
}

// Appends to the text without clearing it. A code above 0xFF gives two bytes, high byte first:
// 0x8140 adds 0x81 and then 0x40, while 0x41 adds one byte.
void CTextSeg::GetText(std::string& text)
{
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        const CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item)
            continue;
        if (item->m_Code >> 8)
            text.push_back(static_cast<char>(item->m_Code >> 8));
        text.push_back(static_cast<char>(item->m_Code & 0xFF));
    }
}

void CTextSeg::GetTextLines(std::string& text)
{
    // The size is compared because the caller's text may already hold something; the line breaks
    // are added only if this block contributed.
    const size_t before = text.size();
    GetText(text);
    if (text.size() != before)
        text += "\r\n\r\n";
}

// ---- Text commands: size modes, indents and gap controls ----

namespace {

// Indent items and gap items are control items; their code decides what they do.
CCtrlBox* AsCtrl(CBox* item)
{
    return item && item->IsCtrlBox() ? static_cast<CCtrlBox*>(item) : nullptr;
}

// The end half of a pair has bit 0x8000 in its code; matching looks at the other bits only.
bool MatchesMask(const CCtrlBox* ctrl, uint16_t mask)
{
    // A mask of 0x0001 matches both 0x0001 and 0x8001, the two halves of a pair; IsPairEnd then
    // tells them apart.
    return ctrl && (ctrl->m_Code & mask & 0x7FFF) != 0;
}

// Does not accept null, so it is called after MatchesMask has ruled that out.
bool IsPairEnd(const CCtrlBox* ctrl)
{
    return (ctrl->m_Code & 0x8000) != 0;
}

} // namespace

// Takes the item out of the array and settles its ownership: the undo item gets it while the
// active view records, otherwise it is deleted and pointers to it are dead. Later items move down
// by one, which the callers' loops have to allow for.
void CTextSeg::DropItemAt(int index)
{
    CDesignViewServices* view = GetActiveDesignViewServices();
    CBox* item = RemoveAt(index);
    if (!item)
        return;
    if (view && view->IsUndoRecording())
        view->GetUndoStack().AppendUndoItem(new CUndoDeleteChar(this, item, index));
    else
        delete item;
}

// Both ends of the range are included, and items that are not characters are passed over.
void CTextSeg::SetSizeMode(CDesignViewServices* view, int from, int to, uint16_t bits, uint16_t mask)
{
    const bool recording = view && view->IsUndoRecording();
    bool first = true;
    const int last = std::min(to, m_boxes.GetSize() - 1);
    for (int i = std::max(from, 0); i <= last; ++i) {
        CCharBox* item = AsChar(m_boxes.GetAt(i));
        if (!item)
            continue;
        if (recording) {
            // The caret record goes in once, ahead of the first character's record, and not at all
            // if the range holds no character.
            if (first)
                view->GetUndoStack().AppendUndoItem(new CUndoCaret(this, from));
            view->GetUndoStack().AppendUndoItem(new CUndoCharSizeMode(this, item));
        }
        first = false;
        // Clears the masked bits, then sets the new ones: 0x13 with mask 0x30 and bits 0x20
        // becomes 0x23.
        item->m_Attr = static_cast<uint16_t>((item->m_Attr & ~mask) | bits);
    }
    m_relayoutAnchor = from;
    Relayout(view, from);
}

// The index is the caller's own item and goes down with each removal in front of it, so that it
// still names that item. For start, start, end, end and index 3 the depth runs 2, 1, 0, the three
// others go, and the index ends at 0.
void CTextSeg::RemoveMatchingOpen(int& index, uint16_t mask)
{
    // Walking back, an end item opens one more level and a start item closes one; the partner
    // is the start item that brings the count to 0. Every matching item met goes with it.
    int depth = 1;
    for (int i = std::min(index, m_boxes.GetSize()) - 1; i >= 0 && depth > 0; --i) {
        CCtrlBox* ctrl = AsCtrl(m_boxes.GetAt(i));
        if (!MatchesMask(ctrl, mask))
            continue;
        depth += IsPairEnd(ctrl) ? 1 : -1;
        DropItemAt(i);
        --index;
    }
}

// Mirror image of RemoveMatchingOpen. Removals lie behind the index, so it needs no correction.
// After a drop the next item slides into place i, which is why i moves on only past items that
// stay.
void CTextSeg::RemoveMatchingClose(int index, uint16_t mask)
{
    int depth = 1;
    for (int i = std::max(index + 1, 0); i < m_boxes.GetSize() && depth > 0;) {
        CCtrlBox* ctrl = AsCtrl(m_boxes.GetAt(i));
        if (!MatchesMask(ctrl, mask)) {
            ++i;
            continue;
        }
        depth += IsPairEnd(ctrl) ? -1 : 1;
        DropItemAt(i);
    }
}

// Clears matching control items from the first selected box up to the next unselected character,
// along with their partners, which may lie outside the selection. Without a selection nothing
// happens.
void CTextSeg::NormalizeIndent(uint16_t mask)
{
    int i = -1;
    if (m_boxes.IsEmpty() || !GetFirstSelectedBox(i))
        return;
    while (i >= 0 && i < m_boxes.GetSize()) {
        CBox* item = m_boxes.GetAt(i);
        CCtrlBox* ctrl = AsCtrl(item);
        if (MatchesMask(ctrl, mask)) {
            if (IsPairEnd(ctrl))
                RemoveMatchingOpen(i, mask);
            else
                RemoveMatchingClose(i, mask);
            // The item itself goes last, after its partner; i still names it because
            // RemoveMatchingOpen corrected it. The next item then stands at i, so the loop goes on
            // without a step.
            DropItemAt(i);
            continue;
        }
        if (item->IsCharBox() && !item->IsSelected())
            break;
        ++i;
    }
}

// Removes pairs with no character between their halves. Nested empty pairs go from the outside in:
// after the outer one is dropped, i stays and finds the inner one.
void CTextSeg::RemoveEmptyCtrlPairs(uint16_t mask)
{
    for (int i = 0; i < m_boxes.GetSize();) {
        CCtrlBox* start = AsCtrl(m_boxes.GetAt(i));
        if (!MatchesMask(start, mask) || IsPairEnd(start)) {
            ++i;
            continue;
        }
        // A character at any depth inside makes the pair hold something.
        int depth = 1, end = -1;
        for (int j = i + 1; j < m_boxes.GetSize(); ++j) {
            CBox* item = m_boxes.GetAt(j);
            if (item->IsCharBox())
                break;
            CCtrlBox* ctrl = AsCtrl(item);
            if (!MatchesMask(ctrl, mask))
                continue;
            depth += IsPairEnd(ctrl) ? -1 : 1;
            if (depth == 0) {
                end = j;
                break;
            }
        }
        if (end < 0) {
            ++i;
            continue;
        }
        // The end half goes first; dropping the start first would shift the end by one.
        DropItemAt(end);
        DropItemAt(i);
    }
}

int CTextSeg::Indent(CDesignViewServices* view)
{
    const bool recording = view && view->IsUndoRecording();
    if (recording)
        view->GetUndoStack().AppendUndoItem(new CUndoCaret(this, -1));
    // Old indents in the selection go first. The indices are read only afterwards, as the removals
    // shift them.
    NormalizeIndent(CTRL_INDENT_START);
    int first = -1, last = -1;
    GetFirstSelectedBox(first);
    GetLastSelectedBox(last);
    if (first < 0 || last < 0)
        return 0;
    // The new pair encloses the selection. For characters 3 to 5 the start item goes in at 3, the
    // last character moves to 6, and the end item goes in at 5 + 2 = 7.
    auto* open = new CCtrlBox;
    open->m_Code = CTRL_INDENT_START;
    if (recording)
        view->GetUndoStack().AppendUndoItem(new CUndoInsertChar(this, open));
    m_boxes.InsertAt(first, open);
    auto* close = new CCtrlBox;
    close->m_Code = CTRL_INDENT_END;
    if (recording)
        view->GetUndoStack().AppendUndoItem(new CUndoInsertChar(this, close));
    // The last selected character moved up by one with the start item.
    m_boxes.InsertAt(last + 2, close);
    // Taking old halves out and putting new ones in can leave a pair around nothing, so such pairs
    // are cleared before the reflow.
    RemoveEmptyCtrlPairs(CTRL_INDENT_START);
    Relayout(view, std::max(first - 1, 0));
    return 1;
}

// Removes the indent pairs met from the first character to the one at the end index, both
// included, and returns 1 even if there were none.
int CTextSeg::UnIndent(CDesignViewServices* view, int from, int to)
{
    // The indent items standing right before the first character belong to it.
    int start = std::clamp(from, 0, m_boxes.GetSize());
    while (start > 0 && !m_boxes.GetAt(start - 1)->IsCharBox())
        --start;
    if (view && view->IsUndoRecording())
        view->GetUndoStack().AppendUndoItem(new CUndoCaret(this, -1));
    // The range ends with the item at `to` (the last selected character); removals move it.
    const CBox* endItem = m_boxes.GetAt(to);
    for (int i = start; i < m_boxes.GetSize();) {
        CBox* item = m_boxes.GetAt(i);
        CCtrlBox* ctrl = AsCtrl(item);
        // Only the two exact indent codes are taken; gaps and other control items in the range
        // stay.
        if (!ctrl || (ctrl->m_Code != CTRL_INDENT_START && ctrl->m_Code != CTRL_INDENT_END)) {
            if (item == endItem)
                break;
            ++i;
            continue;
        }
        if (ctrl->m_Code == CTRL_INDENT_END)
            RemoveMatchingOpen(i, CTRL_INDENT_START);
        else
            RemoveMatchingClose(i, CTRL_INDENT_START);
        DropItemAt(i);
    }
    // A partner may have been removed far in front of the range, so the reflow starts at the first
    // item.
    Relayout(view, 0);
    return 1;
}

// Finds the gaps in force at an index: the last gap item of a kind before it wins, and the item at
// the index itself is not looked at. Without one the attribute keeps the value the caller put in.
void CTextSeg::GetGapsAt(int index, CTextAttr& attr) const
{
    const int end = std::min(index, m_boxes.GetSize());
    for (int i = 0; i < end; ++i) {
        const CCtrlBox* ctrl = AsCtrl(m_boxes.GetAt(i));
        if (!ctrl)
            continue;
        if (ctrl->m_Code == CTRL_CHAR_GAP)
            attr.m_CharGap = ctrl->GetGap();
        else if (ctrl->m_Code == CTRL_LINE_GAP)
            attr.m_LineGap = ctrl->GetGap();
    }
}

// The end of the range is not included: 2 to 5 tests 4, 3 and 2. Going backwards keeps the lower
// indices valid after a drop. Unlike MatchesMask, bit 0x8000 counts here if the mask has it.
void CTextSeg::RemoveCtrlBoxes(int from, int to, uint16_t mask)
{
    for (int i = std::min(to, m_boxes.GetSize()) - 1; i >= std::max(from, 0); --i) {
        const CCtrlBox* ctrl = AsCtrl(m_boxes.GetAt(i));
        if (ctrl && (ctrl->m_Code & mask) != 0)
            DropItemAt(i);
    }
}

// A gap item is redundant when another of its kind follows before any character, since the later
// one overrides it. With a character gap at 1, a line gap at 2 and a character gap at 3, only the
// one at 1 goes.
void CTextSeg::RemoveRedundantGaps()
{
    // Not filled in order, as the two kinds are tracked side by side: character gap 0, line gaps 1
    // and 2, character gap 3 give 1 and then 0. Hence the sort before the drops.
    std::vector<int> redundant;
    int lastCharGap = -1, lastLineGap = -1;
    for (int i = 0; i < m_boxes.GetSize(); ++i) {
        CBox* item = m_boxes.GetAt(i);
        if (item->IsCharBox()) {
            // A character uses the gaps in front of it, so those are no longer candidates for
            // removal.
            lastCharGap = lastLineGap = -1;
            continue;
        }
        const CCtrlBox* ctrl = AsCtrl(item);
        int* last = ctrl->m_Code == CTRL_CHAR_GAP ? &lastCharGap
            : ctrl->m_Code == CTRL_LINE_GAP       ? &lastLineGap
                                                  : nullptr;
        if (!last)
            continue;
        if (*last >= 0)
            redundant.push_back(*last);
        *last = i;
    }
    // From the back, so that the indices still name the items.
    std::sort(redundant.rbegin(), redundant.rend());
    for (int index : redundant)
        DropItemAt(index);
}
