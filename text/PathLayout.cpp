#include "text/PathLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/Bezier.h"
#include "model/DesignView.h"
#include "model/GlyphSeg.h"
#include "model/GuideLine.h"
#include "model/Helpers.h"
#include "model/OutlinePoint.h"
#include "model/OutlineWalk.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/SharedPens.h"
#include "text/ArcLayoutGuide.h"
#include "text/Box.h"
#include "text/BoxArray.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"

namespace {

// Bytes before the nested path record, and the byte that ends the layout record.
constexpr uint32_t kPathRecordHead = 42;
constexpr uint8_t kPathRecordEnd = 0xF1;
// Samples of each curve while the text is placed.
constexpr int kPlaceSteps = 100;
constexpr float kPi = 3.1415926f;
// Page controls of the path bar.
constexpr int kOffLineEdit = 1174;
constexpr int kGapEdit = 1200;

// One piece of the first contour: a line (p[0] to p[3]) or a cubic. A cubic keeps its samples
// and the running chord length up to each, so that points at a distance are interpolated
// between samples rather than snapped to them.
struct PathPiece {
    FloatPoint p[4];
    bool cubic = false;
    float length = 0;
    std::vector<FloatPoint> samples;
    std::vector<float> reach;
};

void SampleCubic(PathPiece& piece)
{
    const CBezier curve(piece.p[0], piece.p[1], piece.p[2], piece.p[3]);
    piece.samples.resize(kPlaceSteps + 1);
    piece.reach.resize(kPlaceSteps + 1);
    piece.samples[0] = piece.p[0];
    piece.reach[0] = 0;
    for (int k = 1; k <= kPlaceSteps; ++k) {
        piece.samples[k] = k == kPlaceSteps ? piece.p[3] : curve.PointAt(static_cast<float>(k) / kPlaceSteps);
        const FloatPoint& a = piece.samples[k - 1];
        const FloatPoint& b = piece.samples[k];
        piece.reach[k] = piece.reach[k - 1] + std::hypot(b.x - a.x, b.y - a.y);
    }
    piece.length = piece.reach.back();
}

// The pieces of the path's first contour, in order. Only the records of that contour are looked
// at: a curve takes its control points only when both lie inside the contour after its start.
std::vector<PathPiece> FirstContour(const CGlyphSeg& path)
{
    std::vector<PathPiece> pieces;
    const OutlinePoint* pts = path.Points();
    if (!pts)
        return pieces;
    const int32_t n = WalkLimit(path.Count(), path.Capacity() + 2);
    bool started = false;
    int32_t start = 0;
    FloatPoint current { 0, 0 };
    for (int32_t i = 0; i < n && pts[i].flag != OF_END; ++i) {
        const OutlinePoint& r = pts[i];
        if (!IsOnCurve(r.flag))
            continue;
        const FloatPoint at { r.x, r.y };
        if (!started || (r.flag & OF_START)) {
            if (started)
                break; // only the first contour carries text
            started = true;
            start = i;
            current = at;
            continue;
        }
        PathPiece piece;
        if (i - 2 > start && IsControl(pts[i - 1].flag) && IsControl(pts[i - 2].flag)) {
            piece.cubic = true;
            piece.p[0] = current;
            piece.p[1] = { pts[i - 2].x, pts[i - 2].y };
            piece.p[2] = { pts[i - 1].x, pts[i - 1].y };
            piece.p[3] = at;
            SampleCubic(piece);
        } else {
            piece.p[0] = piece.p[1] = current;
            piece.p[2] = piece.p[3] = at;
            piece.length = std::hypot(at.x - current.x, at.y - current.y);
        }
        pieces.push_back(piece);
        current = at;
    }
    return pieces;
}

// The point at distance d along the piece; before its start or past its end the line is
// extended, the curve held at its end.
FloatPoint PointOnPiece(const PathPiece& piece, float d)
{
    if (piece.cubic) {
        if (d <= 0)
            return piece.p[0];
        if (d >= piece.length)
            return piece.p[3];
        const auto k = static_cast<size_t>(
            std::upper_bound(piece.reach.begin(), piece.reach.end(), d) - piece.reach.begin());
        const size_t i = std::clamp<size_t>(k, 1, piece.reach.size() - 1);
        const float span = piece.reach[i] - piece.reach[i - 1];
        const float f = span > 0 ? (d - piece.reach[i - 1]) / span : 0;
        const FloatPoint& a = piece.samples[i - 1];
        const FloatPoint& b = piece.samples[i];
        return { a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f };
    }
    const float t = piece.length > 0 ? d / piece.length : 0;
    return { piece.p[0].x + (piece.p[3].x - piece.p[0].x) * t,
        piece.p[0].y + (piece.p[3].y - piece.p[0].y) * t };
}

CCharBox* CharAt(const CBoxArray* boxes, int index)
{
    CBox* item = boxes ? boxes->GetAt(index) : nullptr;
    return item && item->IsCharBox() ? static_cast<CCharBox*>(item) : nullptr;
}

void MoveBy(OutlinePoint& point, float dx, float dy)
{
    point.x += dx;
    point.y += dy;
}

} // namespace

CPathLayout::CPathLayout()
{
    m_Code = LAYOUT_PATH;
}

CPathLayout::CPathLayout(std::unique_ptr<CGlyphSeg> path, CMatrix* matrix, CBoxArray* boxes)
    : m_pPath(std::move(path))
{
    m_Code = LAYOUT_PATH;
    m_Flags = LAYOUT_FILL | LAYOUT_TURN_ALONG_PATH;
    m_pMatrix = matrix;
    m_pBoxes = boxes;
    m_LargestHeight = g_DefaultTextAttr.m_Height;
    // A path's record holds its points up to an end record: without one the path would not be
    // saved with the text.
    if (m_pPath && m_pPath->Count() > 0 && m_pPath->Points()[m_pPath->Count() - 1].flag != OF_END)
        m_pPath->AddEnd();
}

CPathLayout::~CPathLayout() = default;

std::unique_ptr<CGlyphSeg> CPathLayout::TakePath()
{
    return std::move(m_pPath);
}

std::unique_ptr<CPathLayout> CPathLayout::CreateFromRecord(const uint8_t* record, size_t size)
{
    if (!record || size < kPathRecordHead + 1 || record[0] != '7')
        return nullptr;
    const uint32_t length = LoadU32(record + 1);
    if (length < kPathRecordHead + 1 || length > size || record[length - 1] != kPathRecordEnd)
        return nullptr;
    auto layout = std::make_unique<CPathLayout>();
    layout->m_Code = record[5];
    layout->m_Flags = LoadU16(record + 6);
    layout->m_OffLine = LoadF32(record + 8);
    layout->m_LargestHeight = LoadF32(record + 12);
    layout->m_PathLength = LoadF32(record + 16);
    layout->m_TextLength = LoadF32(record + 20);
    layout->m_CharCount = LoadU32(record + 24);
    layout->m_Gap = LoadF32(record + 28);
    layout->m_StartOffset = LoadF32(record + 32);
    layout->m_SegmentDrag = LoadU16(record + 36);
    layout->m_Closed = LoadU32(record + 38);
    if (!AllFinite({ layout->m_OffLine, layout->m_LargestHeight, layout->m_PathLength, layout->m_TextLength,
            layout->m_Gap, layout->m_StartOffset }))
        return nullptr;
    // The nested path fills the bytes between the head and the end byte exactly; its own
    // reader checks its length against them.
    const uint32_t nested = length - kPathRecordHead - 1;
    if (nested > 0) {
        if (nested < kLayoutRecordHead || LoadU32(record + kPathRecordHead + 1) != nested)
            return nullptr;
        std::unique_ptr<CSeg> seg = CSeg::CreateFromRecord(record + kPathRecordHead, nested);
        auto* path = dynamic_cast<CGlyphSeg*>(seg.get());
        if (!path)
            return nullptr;
        seg.release();
        layout->m_pPath.reset(path);
    }
    return layout;
}

uint32_t CPathLayout::WriteRecord(MemoryHandle& out) const
{
    MemoryHandle pathRecord;
    uint32_t n = m_pPath ? m_pPath->WriteRecord(pathRecord) : 0;
    if (!pathRecord)
        n = 0;
    const uint32_t length = kPathRecordHead + n + 1;
    out = MovableMemory::Allocate(length + 2);
    MemoryLock lock(out.get());
    uint8_t* p = lock.Data();
    p[0] = '7';
    StoreU32(p + 1, length);
    p[5] = m_Code;
    StoreU16(p + 6, m_Flags);
    StoreF32(p + 8, m_OffLine);
    StoreF32(p + 12, m_LargestHeight);
    StoreF32(p + 16, m_PathLength);
    // The text length and the closed flag are refreshed by the next reflow; they are not kept.
    StoreF32(p + 20, 0);
    StoreU32(p + 24, m_CharCount);
    StoreF32(p + 28, m_Gap);
    StoreF32(p + 32, m_StartOffset);
    StoreU16(p + 36, m_SegmentDrag);
    StoreU32(p + 38, 0);
    if (n > 0) {
        MemoryLock nested(pathRecord.get());
        std::copy_n(nested.Data(), n, p + kPathRecordHead);
    }
    p[kPathRecordHead + n] = kPathRecordEnd;
    return length;
}

void CPathLayout::PlaceBox(CCharBox* item)
{
    CArcLayout::PlaceBox(item);
}

std::unique_ptr<CMatrix> CPathLayout::GetBoxMatrix(const CCharBox* item) const
{
    std::unique_ptr<CCharBox> standIn;
    if (!item) {
        standIn = DefaultCharAt(0, 0);
        item = standIn.get();
    }
    std::unique_ptr<CMatrix> m = CellMatrix(*item, m_Flags, m_LargestHeight, 0);
    // Lifted off the line across the character, before it is turned along the path.
    if (m_OffLine != 0)
        *m *= CMatrix(1, 0, 0, 1, 0, -m_OffLine);
    if (m_Flags & LAYOUT_TURN_ALONG_PATH) {
        std::unique_ptr<CMatrix> turn(
            MakeRotationAboutPoint(item->m_OriginX, item->m_OriginY, item->m_Angle));
        *m *= *turn;
    }
    return m;
}

std::unique_ptr<CMatrix> CPathLayout::GetBoxMatrixAt(int index) const
{
    return CArcLayout::GetBoxMatrixAt(index);
}

void CPathLayout::DrawGuides(DeviceContext& dc, const CMatrix* matrix) const
{
    if (!m_pPath)
        return;
    const Pen oldPen = dc.SelectPen(g_PenRed);
    const Brush oldBrush = dc.SelectBrush(g_StockNullBrush);
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    // The guide is the path's outline in red whatever its own colour and fill; drawing it
    // leaves the path as it was.
    const uint32_t color = m_pPath->m_color;
    m_pPath->m_color = 0xFF0000;
    m_pPath->DrawOutline(dc, matrix, nullptr);
    m_pPath->m_color = color;
    m_pPath->DrawNodes(dc, matrix);
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void CPathLayout::GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const
{
    const CCharBox* item = CharAt(m_pBoxes, index);
    std::unique_ptr<CMatrix> m = GetBoxMatrix(item);
    const float x = side == 0 && item ? item->m_AdvanceFactor * kGlyphCell : 0;
    p1 = { x, 0 };
    p2 = { x, kGlyphCell };
    m->TransformPoint(p1);
    m->TransformPoint(p2);
}

int CPathLayout::GetSideAt(int index, float x, float y) const
{
    return CArcLayout::GetSideAt(index, x, y);
}

int CPathLayout::GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const
{
    return CArcLayout::GetCaretAt(index, x, y, p1, p2);
}

void CPathLayout::GetLineStart(FloatPoint& p1, FloatPoint& p2, float, float) const
{
    std::unique_ptr<CMatrix> m = GetBoxMatrixAt(GetCount() > 0 ? 0 : -1);
    p1 = { 0, 0 };
    p2 = { 0, kGlyphCell };
    m->TransformPoint(p1);
    m->TransformPoint(p2);
}

bool CPathLayout::HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const
{
    // The kind of the last hit is the layout's state between the hit and the drag.
    const_cast<CPathLayout*>(this)->m_SegmentDrag = 0;
    handle = -1;
    if (!m_pPath)
        return false;
    FloatPoint p { x, y };
    if (m_pMatrix) {
        if (!m_pMatrix->IsInvertible())
            return false;
        std::unique_ptr<CMatrix> inverse(m_pMatrix->Inverse());
        inverse->TransformPoint(p);
    }
    int kind = CGlyphSeg::NODE_MISS;
    const int32_t node = m_pPath->FindNodeAt(view, p.x, p.y, kind);
    if (node >= 0 && kind != CGlyphSeg::NODE_MISS) {
        handle = node;
        return true;
    }
    if (m_pPath->HitTestSegment(view, p.x, p.y) != PICKED_NONE) {
        const_cast<CPathLayout*>(this)->m_SegmentDrag = 1;
        handle = m_pPath->NodeEdit().currentNode;
        return true;
    }
    return false;
}

void CPathLayout::Reflow(int)
{
    if (m_Flags & LAYOUT_FILL) {
        // Unmeasured characters are measured first, so that the spread and the walk use the
        // same advances.
        for (int i = NextCharIndex(-1); i >= 0; i = NextCharIndex(i))
            if (CCharBox* item = CharAt(m_pBoxes, i); item && item->m_AdvanceFactor == 0)
                item->GetAdvance(LAYOUT_LEFT_TO_RIGHT);
        // The length is measured on the same samples the walk uses, so that a spread text
        // ends where the path ends.
        int closed = 0;
        m_PathLength = 0;
        if (m_pPath) {
            m_pPath->GetPathLength(closed);
            for (const PathPiece& piece : FirstContour(*m_pPath))
                m_PathLength += piece.length;
        }
        m_Closed = closed ? 1 : 0;
        float length = 0, height = 0;
        int count = 0;
        if (m_pBoxes)
            m_pBoxes->GetLineMetrics(&length, &height, &count, closed != 0);
        m_TextLength = length;
        m_LargestHeight = height;
        m_CharCount = static_cast<uint32_t>(std::max(count, 0));
        if (count < 2)
            m_Gap = 0;
        else
            m_Gap = (m_PathLength - m_TextLength) / static_cast<float>(closed ? count : count - 1);
    }
    if (m_Flags & LAYOUT_THROW_BACK)
        PlaceBackward();
    else
        PlaceAlongPath();
}

namespace {

// Walks the pieces with the characters: each character's origin at the running distance, its
// angle from the origin towards the point half an advance on. The walk ends with the pieces;
// characters after that keep their places.
void WalkPieces(std::vector<PathPiece>& pieces, CTextLayout& layout, CBoxArray* boxes, float startOffset,
    float gap, bool turn)
{
    if (pieces.empty() || !boxes)
        return;
    size_t at = 0;
    float d = startOffset;
    float L = pieces[0].length;
    // Moves on while the distance lies past the current piece; false at the end of the path
    // (the distance and piece then stay as they were).
    auto advance = [&]() {
        while (L <= 0 || L <= d) {
            if (at + 1 >= pieces.size())
                return L > 0 && d <= L;
            d -= L;
            L = pieces[++at].length;
        }
        return true;
    };
    for (int i = layout.NextCharIndex(-1); i >= 0; i = layout.NextCharIndex(i)) {
        CCharBox* item = CharAt(boxes, i);
        if (!item)
            continue;
        if (!advance())
            break;
        const float half = item->GetAdvance(LAYOUT_LEFT_TO_RIGHT) / 2;
        if (!item->IsLineEnd()) {
            const FloatPoint origin = PointOnPiece(pieces[at], d);
            item->m_OriginX = origin.x;
            item->m_OriginY = origin.y;
        }
        d += half;
        // The middle of a character may lie on a later piece; past the end of the path it is
        // taken at the end, and no character follows.
        bool last = false;
        if (d > L)
            last = !advance();
        const FloatPoint middle = PointOnPiece(pieces[at], std::min(d, L));
        item->m_Angle = 0;
        if (turn && (middle.x != item->m_OriginX || middle.y != item->m_OriginY))
            item->m_Angle = -(GetAngle(item->m_OriginX, item->m_OriginY, middle.x, middle.y) * 180 / kPi);
        d += half + gap;
        item->m_Attr |= CHAR_PENDING_REDRAW;
        if (last)
            break;
    }
}

} // namespace

void CPathLayout::PlaceAlongPath()
{
    if (!m_pPath)
        return;
    m_pPath->CommitMatrix();
    std::vector<PathPiece> pieces = FirstContour(*m_pPath);
    WalkPieces(pieces, *this, m_pBoxes, m_StartOffset, m_Gap, (m_Flags & LAYOUT_TURN_ALONG_PATH) != 0);
}

void CPathLayout::PlaceBackward()
{
    // The text runs from the end of the first contour towards its start.
    if (!m_pPath)
        return;
    m_pPath->CommitMatrix();
    std::vector<PathPiece> pieces = FirstContour(*m_pPath);
    std::reverse(pieces.begin(), pieces.end());
    for (PathPiece& piece : pieces) {
        std::swap(piece.p[0], piece.p[3]);
        std::swap(piece.p[1], piece.p[2]);
        if (piece.cubic)
            SampleCubic(piece);
    }
    WalkPieces(pieces, *this, m_pBoxes, m_StartOffset, m_Gap, (m_Flags & LAYOUT_TURN_ALONG_PATH) != 0);
}

bool CPathLayout::DragHandle(uint32_t flags, int32_t handle, float x, float y, float dx, float dy)
{
    if (!(flags & 1) || !m_pPath)
        return false;
    if (m_SegmentDrag) {
        if (dx == 0 && dy == 0)
            return false;
        m_pPath->DragSegment(dx, dy);
        return true;
    }
    const int32_t n = m_pPath->Count();
    OutlinePoint* p = m_pPath->MutablePoints();
    if (!p || handle < 0 || handle >= n || !IsGeometry(p[handle].flag))
        return false;
    auto moveIfControl = [&](int32_t i) {
        if (i >= 0 && i < n && IsControl(p[i].flag))
            MoveBy(p[i], dx, dy);
    };
    constexpr uint8_t kKindBits = OF_START | OF_OPEN_END | OF_CLOSE;
    const uint8_t kind = IsOnCurve(p[handle].flag) ? (p[handle].flag & kKindBits) : 0;
    p[handle].x = x;
    p[handle].y = y;
    if (kind & OF_START) {
        moveIfControl(handle + 1);
        // The closing point of the contour follows its start.
        for (int32_t i = handle + 1; i < n && IsGeometry(p[i].flag); ++i) {
            if (!IsOnCurve(p[i].flag) || !(p[i].flag & kKindBits))
                continue;
            if (p[i].flag & OF_CLOSE) {
                p[i].x = x;
                p[i].y = y;
                moveIfControl(i - 1);
            }
            break;
        }
    } else if (kind & OF_CLOSE) {
        moveIfControl(handle - 1);
        for (int32_t i = handle - 1; i >= 0; --i) {
            if (!IsOnCurve(p[i].flag) || !(p[i].flag & kKindBits))
                continue;
            if (p[i].flag & OF_START) {
                p[i].x = x;
                p[i].y = y;
                moveIfControl(i + 1);
            }
            break;
        }
    } else if (kind & OF_OPEN_END) {
        moveIfControl(handle - 1);
    } else {
        moveIfControl(handle - 1);
        moveIfControl(handle + 1);
    }
    return true;
}

void CPathLayout::Offset(float dx, float dy)
{
    if (m_pPath)
        m_pPath->ApplyMatrix(CMatrix(1, 0, 0, 1, dx, dy));
}

bool CPathLayout::CreatePropertyPage(CPropertyHost* window)
{
    return CreateBar(window);
}

void CPathLayout::ShowProperties(CPropertyHost* window)
{
    CPageControls* page = PageOf(window, kPathLayoutPageId);
    if (!page)
        return;
    ShowPageFlags(*page, m_Flags);
    page->SetItemText(kOffLineEdit, arcguide::FormatPageValue(m_OffLine));
    page->SetItemText(kGapEdit, arcguide::FormatPageValue(m_Gap));
}

bool CPathLayout::ReadProperties(CPropertyHost* window)
{
    // Another layout's page has none of these controls: reading it would set every value to 0.
    CPageControls* page = PageOf(window, kPathLayoutPageId);
    if (!page)
        return false;
    auto read = [&](int id, float& value) {
        const std::string text = page->GetItemText(id).substr(0, 20);
        char* end = nullptr;
        const float v = std::strtof(text.c_str(), &end);
        if (end != text.c_str() && std::isfinite(v))
            value = v;
    };
    m_Flags = static_cast<uint16_t>(ReadPageFlags(*page) | LAYOUT_TURN_ALONG_PATH);
    read(kOffLineEdit, m_OffLine);
    read(kGapEdit, m_Gap);
    return true;
}

void CPathLayout::SetPropertyTitle(CPropertyHost* window)
{
    if (window)
        window->SetTitle("沿线排版");
}

int CPathLayout::GetPropertyPageId() const
{
    return kPathLayoutPageId;
}
