#pragma once
// A packed device-independent bitmap in memory (40-byte info header, colour table, rows bottom
// row first), as scanning hands pictures over and as they are saved to BMP files.

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct BitmapInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40);

class CDib {
public:
    CDib() = default;
    // Keeps a copy of the packed DIB; the caller keeps its own.
    void Assign(const uint8_t* dib, size_t size);
    void Free() { m_dib.clear(); }
    bool IsNull() const { return m_dib.empty(); }
    // The picture; null when no DIB is held or the held one is inconsistent.
    QImage CreateBitmap() const;
    // 1 with the header copied, 0 when no DIB is held.
    int GetInfoHeader(BitmapInfoHeader* header) const;
    // 1 when written, 0 when no usable DIB is held or the file cannot be written.
    int SaveBmp(const std::string& path);

private:
    // Colour-table entries and the pixel bytes the header promises, checked against the block.
    bool Layout(BitmapInfoHeader& header, uint32_t& colors, size_t& imageSize) const;

    std::vector<uint8_t> m_dib;
};
