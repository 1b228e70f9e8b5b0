// Link-only stand-ins for the tracing pieces until they land; deleted at the merge.
#include <cstdlib>

#include "library/ImageVectorizer.h"

// Row length in bytes, padded to a multiple of 4 as a DIB needs: 5 pixels at 24 bits are 120 bits,
// (120 + 31) / 32 is 4, so 16 bytes. The cast comes first so that the product is not computed as
// an int.
size_t DibRows::RowBytes() const
{
    return (size_t(header.width) * header.bitCount + 31) / 32 * 4;
}

const uint8_t* DibRows::Row(int storedRow) const
{
    return bits.data() + RowBytes() * size_t(storedRow);
}

bool GetDibRows(const QImage& picture, DibRows& rows)
{
    if (picture.isNull())
        return false;
    const bool mono = picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB;
    rows.header = {};
    rows.header.size = sizeof(BitmapInfoHeader);
    rows.header.width = picture.width();
    rows.header.height = picture.height();
    rows.header.planes = 1;
    rows.header.bitCount = mono ? 1 : 24;
    // RowBytes works from the header, so width and bitCount must be set by now. The zero fill
    // clears the row padding and lets the mono branch set bits only.
    rows.bits.assign(rows.RowBytes() * size_t(picture.height()), 0);
    for (int y = 0; y < picture.height(); ++y) {
        // Rows are stored bottom first: in a picture of 3 rows, y 0 lands in stored row 2.
        uint8_t* row = rows.bits.data() + rows.RowBytes() * size_t(picture.height() - 1 - y);
        for (int x = 0; x < picture.width(); ++x) {
            if (mono) {
                // The stored bit is the palette index, not a brightness.
                if (picture.pixelIndex(x, y))
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else {
                const QRgb c = picture.pixel(x, y);
                row[3 * x] = uint8_t(qBlue(c));
                row[3 * x + 1] = uint8_t(qGreen(c));
                row[3 * x + 2] = uint8_t(qRed(c));
            }
        }
    }
    return true;
}

// At 24 bits red is the high byte, so pure red is 0xFF0000; depths other than 1 and 24 read as 0.
uint32_t GetDibPixel(const uint8_t* row, int bitsPerPixel, int x)
{
    if (bitsPerPixel == 1)
        return (row[x / 8] >> (7 - x % 8)) & 1;
    if (bitsPerPixel == 24)
        return row[3 * x] | (uint32_t(row[3 * x + 1]) << 8) | (uint32_t(row[3 * x + 2]) << 16);
    return 0;
}

// Lists values in the order met, starting at stored row 0. With capacity 2, a third value ends the
// count at once with 3 and the list keeps the first two.
unsigned CountImageColors(const DibRows& rows, std::vector<uint32_t>& list, unsigned capacity)
{
    list.clear();
    for (int y = 0; y < std::abs(rows.header.height); ++y)
        for (int x = 0; x < rows.header.width; ++x) {
            const uint32_t v = GetDibPixel(rows.Row(y), rows.header.bitCount, x);
            bool known = false;
            for (uint32_t c : list)
                known = known || c == v;
            if (known)
                continue;
            if (list.size() >= capacity)
                return capacity + 1;
            list.push_back(v);
        }
    return unsigned(list.size());
}

// One byte per pixel without row padding, rows in the same order as stored.
std::vector<uint8_t> MakeColorMask(const DibRows& rows, uint32_t value)
{
    const int height = std::abs(rows.header.height);
    std::vector<uint8_t> mask(size_t(rows.header.width) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < rows.header.width; ++x)
            mask[size_t(y) * size_t(rows.header.width) + size_t(x)]
                = GetDibPixel(rows.Row(y), rows.header.bitCount, x) == value;
    return mask;
}

CVectorDll::CVectorDll()
    : CDllLoader("Vector.dll")
{
}

void* CVectorDll::Load(const char* fileName)
{
    return CDllLoader::Load(fileName);
}

std::vector<uint8_t> CVectorDll::ImageVector(const std::vector<uint8_t>&, int, int, void*)
{
    return {};
}

void CVectorDll::OnRelease()
{
    m_entry = nullptr;
}
