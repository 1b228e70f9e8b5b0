/*
 * Keeps a picture as a file name and a box, and reads the pixels only when something needs them.
 * All file access goes through one shared service pointer, so without an installed service nothing
 * is drawn or engraved. Screen painting keeps the decoded bitmap in the segment, while printing
 * reads its own copy and drops it afterwards. Engraving takes the gray rows instead, averages them
 * into one row per bar and traces each as a contour of varying height. Records are written and
 * read with the same fixed layout.
 */
#include "model/ImageSeg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "model/ShapeSegSupport.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/Profile.h"

using shapeseg::LoadRect;
using shapeseg::StoreRect;

namespace {

constexpr uint8_t kRecordChar = '(';
constexpr size_t kPathOffset = 24;

CImageFileService* g_imageFileService = nullptr;

// The rectangle's corners through the matrix, as whole device units.
DeviceRect DeviceBox(const CFloatRect& box, const CMatrix* matrix, bool allCorners)
{
    // The first two entries must stay opposite corners, because the short form uses only those.
    // Under a 45 degree turn a square's two opposite corners can fall on one vertical line and
    // give no width, while all four give the full extent.
    FloatPoint corners[4] = { { box.left, box.top }, { box.right, box.bottom }, { box.right, box.top },
        { box.left, box.bottom } };
    const int count = allCorners ? 4 : 2;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        if (matrix)
            matrix->TransformPoint(corners[i]);
        if (i == 0 || corners[i].x < left)
            left = corners[i].x;
        if (i == 0 || corners[i].x > right)
            right = corners[i].x;
        if (i == 0 || corners[i].y < top)
            top = corners[i].y;
        if (i == 0 || corners[i].y > bottom)
            bottom = corners[i].y;
    }
    return { TruncateToInt(left), TruncateToInt(top), TruncateToInt(right), TruncateToInt(bottom) };
}

void StretchInto(DeviceContext& dc, const DeviceRect& r, const Bitmap& picture)
{
    dc.StretchBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, picture, 0, 0, picture.Width(),
        picture.Height(), SRCCOPY);
}

} // namespace

// The service is not owned and must outlive its use here. The previous pointer is returned so that
// a caller can put it back.
CImageFileService* SetImageFileService(CImageFileService* service)
{
    CImageFileService* previous = g_imageFileService;
    g_imageFileService = service;
    return previous;
}

CImageFileService* GetImageFileService()
{
    return g_imageFileService;
}

CImageSeg::CImageSeg()
{
    m_kind = SEG_IMAGE;
}

CImageSeg::CImageSeg(std::string path)
    : m_fileName(std::move(path))
{
    m_kind = SEG_IMAGE;
}

CImageSeg::~CImageSeg() = default;

std::unique_ptr<CSeg> CImageSeg::CreateFromRecord(const uint8_t* record, size_t size)
{
    // The size is tested before any byte is read. Byte 0 holds the mark, 1 to 4 the length, 5 the
    // kind, 6 and 7 the flags; the box starts at 8 and the path at 24.
    if (!record || size < kImageRecordLength || record[0] != kRecordChar
        || LoadU32(record + 1) != kImageRecordLength || record[5] != SEG_IMAGE)
        return nullptr;
    auto seg = std::make_unique<CImageSeg>();
    seg->m_stateFlags = LoadU16(record + 6);
    if (!LoadRect(record + 8, seg->m_box))
        return nullptr;
    // The path ends at its terminator, or at the field's end in a record that has none.
    const char* name = reinterpret_cast<const char*>(record + kPathOffset);
    seg->m_fileName.assign(name, strnlen(name, kImagePathField));
    return seg;
}

bool CImageSeg::LoadBitmap()
{
    // A failed read also drops the bitmap held before.
    m_bitmap = CreateBitmap();
    return m_bitmap != nullptr;
}

std::unique_ptr<Bitmap> CImageSeg::CreateBitmap() const
{
    CImageFileService* service = GetImageFileService();
    if (!service || m_fileName.empty())
        return nullptr;
    auto picture = std::make_unique<Bitmap>();
    // A picture without area counts as unreadable, so callers get either null or a bitmap they can
    // stretch.
    if (!service->ReadPicture(m_fileName, *picture) || picture->IsNull() || picture->Width() <= 0
        || picture->Height() <= 0)
        return nullptr;
    return picture;
}

void CImageSeg::DrawPicture(DeviceContext& dc, const CMatrix* matrix)
{
    const DeviceRect r = DeviceBox(m_box, matrix, false);
    // A file that cannot be read draws nothing; the next paint tries again.
    if (!m_bitmap && !LoadBitmap())
        return;
    StretchInto(dc, r, *m_bitmap);
}

void CImageSeg::DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    DrawPicture(dc, matrix);
}

void CImageSeg::DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect*)
{
    DrawPicture(dc, matrix);
}

void CImageSeg::Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings)
{
    if (!settings || !settings->printImages)
        return;
    // Print uses all four corners, so a turned image fills the bounding box of its frame. The
    // bitmap is read anew and m_bitmap stays as it was.
    const DeviceRect r = DeviceBox(m_box, matrix, true);
    if (std::unique_ptr<Bitmap> picture = CreateBitmap())
        StretchInto(dc, r, *picture);
}

bool CImageSeg::CanNodeEdit()
{
    return true;
}

uint32_t CImageSeg::WriteRecord(MemoryHandle& out)
{
    // The two extra bytes lie beyond the returned length; the first of them takes the 0xFF.
    // Offsets here must match those in CreateFromRecord.
    out = MovableMemory::Allocate(kImageRecordLength + 2, true);
    uint8_t* p = out->MutableData();
    p[0] = kRecordChar;
    StoreU32(p + 1, kImageRecordLength);
    p[5] = m_kind;
    StoreU16(p + 6, m_stateFlags);
    StoreRect(p + 8, m_box);
    // A path longer than kImagePathMax is cut without notice.
    std::memcpy(p + kPathOffset, m_fileName.data(), std::min(m_fileName.size(), kImagePathMax));
    p[kImageRecordLength - 1] = 0xF1;
    p[kImageRecordLength] = 0xFF;
    return kImageRecordLength;
}

void AverageImageRows(const ImagePixelRows& pixels, float srcY, float n, std::vector<uint8_t>& row)
{
    std::fill(row.begin(), row.begin() + static_cast<long>(std::min(pixels.stride, row.size())), 0);
    // The row is already cleared, so an empty picture or a step that is not positive leaves zeros.
    if (pixels.height == 0 || !(n > 0))
        return;
    const size_t columns = std::min<size_t>({ pixels.width, pixels.stride, row.size() });
    const float yEnd = srcY + n;
    float y = srcY;
    // The sum of the row steps can end a hair past the last row: that row is the last one.
    size_t source = static_cast<size_t>(srcY);
    for (;;) {
        float next = std::trunc(y) + 1;
        if (!(next < yEnd))
            next = yEnd;
        // Each source row counts by the share of the span it covers. A span from 1.5 to 3.5 takes
        // rows 1, 2 and 3 with 0.25, 0.5 and 0.25, each lowered by 0.0025. A very thin slice can
        // thus fall below zero, which the clamp absorbs.
        float w = (next - y) / n - 0.0025f;
        if (w > 1)
            w = 1;
        const uint8_t* src = pixels.rows.data() + std::min<size_t>(source, pixels.height - 1) * pixels.stride;
        for (size_t k = 0; k < columns; ++k) {
            const int level = row[k] + static_cast<int>(src[k] * w);
            row[k] = static_cast<uint8_t>(std::clamp(level, 0, 255));
        }
        y = next;
        ++source;
        if (next >= yEnd)
            break;
    }
}

std::unique_ptr<CGlyphSeg> CImageSeg::MakeEngravingBars()
{
    const float barHeight = g_Profile.GetFloat("IMAGE", "BarHeight", 7.0f);
    const int minPercent = g_Profile.GetInt("IMAGE", "BarMinHeight", 15);
    const int maxPercent = g_Profile.GetInt("IMAGE", "BarMaxHeight", 85);
    const int threshold = g_Profile.GetInt("IMAGE", "GrayThreshold", 3);
    // A bar height of 0 or a box lower than one bar gives no bars (and no division by zero).
    const float boxHeight = std::fabs(m_box.bottom - m_box.top);
    if (!(barHeight > 0) || !std::isfinite(boxHeight) || boxHeight / barHeight < 1)
        return nullptr;
    CImageFileService* service = GetImageFileService();
    ImagePixelRows pixels;
    // The order of these tests matters: width above 0 and stride not below width guarantee a
    // nonzero divisor. Dividing the size avoids a product of stride and height that could
    // overflow.
    if (!service || m_fileName.empty() || !service->ReadPixelRows(m_fileName, pixels) || pixels.bits != 8
        || pixels.width == 0 || pixels.height == 0 || pixels.stride < pixels.width
        || pixels.rows.size() / pixels.stride < pixels.height)
        return nullptr;

    const float H = barHeight;
    const float minH = static_cast<float>(minPercent) / 100 * H;
    // Gray 0 gives the minimum height and 255 the maximum. With the defaults that is 1.05 to 5.95
    // of a bar 7 high.
    const float perLevel = static_cast<float>(maxPercent - minPercent) / 100 / 255 * H;
    const auto W = static_cast<int>(pixels.width);
    const auto bars = static_cast<int>(boxHeight / H);
    // Whole bars only, with the full picture spread over them: a box 100 high holds 14 bars of 7,
    // and 280 rows give 20 per bar.
    const float srcPerBar = static_cast<float>(pixels.height) / static_cast<float>(bars);
    // The spare entries let row[1] be read even when the picture is one pixel wide.
    std::vector<uint8_t> row(pixels.width + 10, 0);

    auto glyph = std::make_unique<CGlyphSeg>();
    // A column becomes as wide as a source row is high, 7 / 20 = 0.35 in that example, so the
    // picture keeps its proportions.
    glyph->m_matrix.m11 = H / srcPerBar;
    glyph->m_matrix.m31 = m_box.left;
    glyph->m_matrix.m32 = m_box.top;
    glyph->m_box = m_box;
    // One unit after scaling, expressed in columns.
    const float dx = 1 / glyph->m_matrix.m11;
    const auto fw = static_cast<float>(W);
    float srcY = 0;
    for (int r = 0; r < bars; ++r) {
        AverageImageRows(pixels, srcY, srcPerBar, row);
        const float y0 = static_cast<float>(r) * H;
        const float mid = y0 + H / 2;
        auto v
            = [&](int k) { return static_cast<float>(row[static_cast<size_t>(k)]) * perLevel + minH + y0; };
        glyph->AddPoint(fw + 1, mid, 17);
        glyph->AddPoint(fw + 1 + dx, mid, 1);
        glyph->AddPoint(fw + 1 + dx, y0, 1);
        glyph->AddPoint(0, y0, 1);
        glyph->AddPoint(0, mid, 1);
        glyph->AddPoint(dx, v(0), 1);
        int last = 0;
        float ax = 1, ay = row[1];
        for (int k = 2; k <= W - 1; ++k) {
            // Tests whether column k still lies near the line through the last kept column and its
            // neighbour, measured in columns and gray levels. For levels 10, 12, 14, 16, 40
            // columns 2 and 3 lie on the line; column 4 is 9.8 away, so column 3 gets a point and
            // a new line starts there. The end of the row always closes the pending run.
            const float d = PointLineDistance(static_cast<float>(last), row[static_cast<size_t>(last)], ax,
                ay, static_cast<float>(k), row[static_cast<size_t>(k)]);
            if (d <= static_cast<float>(threshold) && k != W - 1)
                continue;
            glyph->AddPoint(static_cast<float>(k - 1), v(k - 1), 1);
            last = k - 1;
            ax = static_cast<float>(k);
            ay = row[static_cast<size_t>(k)];
        }
        // The contour returns to the point where it began.
        glyph->AddPoint(fw + 1, mid, 0x41);
        srcY += srcPerBar;
    }
    glyph->AddEnd();
    return glyph;
}
