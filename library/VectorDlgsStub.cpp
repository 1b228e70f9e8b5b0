// Link-only stand-ins for the tracing bindings until the tracer lands: rows in 24 bits, the
// majority colour as the background, and a "trace" that outlines the bounds of a mask's ones.

#include <QImage>

#include <algorithm>
#include <map>

#include "library/ImageVectorizer.h"
#include "model/GlyphSeg.h"
#include "platform/MovableMemory.h"

// Bytes in one stored row, rounded up to a multiple of four. At 24 bits a width of 5 gives (120 +
// 31) / 32 * 4 = 16 bytes, the last one padding.
size_t DibRows::RowBytes() const
{
    return (size_t(header.width) * header.bitCount + 31) / 32 * 4;
}

const uint8_t* DibRows::Row(int storedRow) const
{
    return bits.data() + size_t(storedRow) * RowBytes();
}

// Rows are stored bottom-up: in a picture three rows high, picture row 0 lands in stored row 2. A
// null picture returns false and leaves rows untouched.
bool GetDibRows(const QImage& picture, DibRows& rows)
{
    if (picture.isNull())
        return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    rows.header = {};
    rows.header.size = 40;
    rows.header.width = rgb.width();
    rows.header.height = rgb.height();
    rows.header.planes = 1;
    rows.header.bitCount = 24;
    rows.colors.clear();
    // RowBytes works from the header's width and bitCount, so this must come after they are set.
    // The zero fill also covers the padding bytes.
    rows.bits.assign(rows.RowBytes() * size_t(rgb.height()), 0);
    for (int y = 0; y < rgb.height(); ++y) {
        auto* out = rows.bits.data() + size_t(rgb.height() - 1 - y) * rows.RowBytes();
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            out[3 * x] = uint8_t(qBlue(c));
            out[3 * x + 1] = uint8_t(qGreen(c));
            out[3 * x + 2] = uint8_t(qRed(c));
        }
    }
    return true;
}

// Packs the blue, green and red bytes as 0xRRGGBB, so the bytes 1, 2, 3 give 0x030201. Any depth
// but 24 yields 0.
uint32_t GetDibPixel(const uint8_t* row, int bitsPerPixel, int x)
{
    if (bitsPerPixel != 24)
        return 0;
    return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
}

// With more distinct colours than capacity the result is capacity + 1 and the list is left empty.
unsigned CountImageColors(const DibRows& rows, std::vector<uint32_t>& list, unsigned capacity)
{
    std::map<uint32_t, size_t> counts;
    for (int y = 0; y < rows.header.height; ++y)
        for (int x = 0; x < rows.header.width; ++x)
            ++counts[GetDibPixel(rows.Row(y), rows.header.bitCount, x)];
    list.clear();
    if (counts.size() > capacity)
        return capacity + 1;
    for (const auto& entry : counts)
        list.push_back(entry.first);
    // Most frequent colour first; the map yields ascending values and the sort is stable, so equal
    // counts stay in ascending order of value.
    std::stable_sort(list.begin(), list.end(), [&](uint32_t a, uint32_t b) { return counts[a] > counts[b]; });
    return unsigned(list.size());
}

// One byte per pixel without row padding, in stored order, so the first width bytes are the bottom
// row of the picture.
std::vector<uint8_t> MakeColorMask(const DibRows& rows, uint32_t value)
{
    std::vector<uint8_t> mask(size_t(rows.header.width) * size_t(rows.header.height), 0);
    for (int y = 0; y < rows.header.height; ++y)
        for (int x = 0; x < rows.header.width; ++x)
            mask[size_t(y) * size_t(rows.header.width) + size_t(x)]
                = GetDibPixel(rows.Row(y), rows.header.bitCount, x) == value;
    return mask;
}

CVectorDll::CVectorDll()
    : CDllLoader("Vector.dll")
{
}

// Opens no library and ignores the name; the object's own address serves as the non-null result.
void* CVectorDll::Load(const char*)
{
    return this;
}

void CVectorDll::OnRelease() { }

std::vector<uint8_t> CVectorDll::ImageVector(const std::vector<uint8_t>& mask, int width, int height, void*)
{
    if (width < 3 || height < 3 || mask.size() < size_t(width) * size_t(height))
        return {};
    // The bounds start inverted, so right stays -1 when the mask has no set pixel.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (mask[size_t(y) * size_t(width) + size_t(x)]) {
                // Mask rows run bottom-up while the outline counts from the top: with height 5,
                // mask row 0 becomes row 4.
                const int row = height - 1 - y;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
    if (right < 0)
        return {};
    CGlyphSeg glyph;
    // The + 1 takes in the far edge of the last pixel: a single one at column 2, row 4 gives the
    // rectangle 2, 4, 3, 5.
    glyph.AddRectangle(float(left), float(top), float(right + 1), float(bottom + 1));
    glyph.AddEnd();
    MemoryHandle out;
    const uint32_t length = glyph.WriteRecord(out);
    if (!out)
        return {};
    return std::vector<uint8_t>(out->Data(), out->Data() + length);
}
