/*
 * Holds a packed DIB as one block of bytes and turns it into a QImage or a BMP file. Layout is the
 * gate for both: it checks the header against the block's real size, and CreateBitmap and SaveBmp
 * compute no offset until it has agreed. GetInfoHeader skips that check and needs only 40 bytes to
 * be there.
 */
#include "library/Dib.h"

#include "library/ImageReaders.h"

#include <cstring>
#include <fstream>
#include <limits>

void CDib::Assign(const uint8_t* dib, size_t size)
{
    m_dib.assign(dib, dib + size);
}

bool CDib::Layout(BitmapInfoHeader& header, uint32_t& colors, size_t& imageSize) const
{
    if (m_dib.size() < sizeof header)
        return false;
    std::memcpy(&header, m_dib.data(), sizeof header);
    const unsigned bits = header.bitCount;
    if (header.size != sizeof header || header.width <= 0 || header.height == 0 || header.compression != 0
        || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24))
        return false;
    if (header.clrUsed > 256)
        return false;
    // A count of 0 means the full table for the depth: 256 entries at 8 bits, 2 at 1 bit, none at
    // 16 or 24.
    colors = header.clrUsed != 0 ? header.clrUsed : (bits <= 8 ? 1u << bits : 0);
    // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
    const uint64_t rows = header.height < 0 ? -int64_t(header.height) : header.height;
    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
    // so 32 bytes.
    const uint64_t needed = ((uint64_t(header.width) * bits + 31) / 32) * 4 * rows;
    const uint64_t image = header.sizeImage != 0 ? header.sizeImage : needed;
    // The rows the header promises must be in the block, and the file must stay below 4 GB.
    if (image < needed || sizeof header + 4 * uint64_t(colors) + image > m_dib.size()
        || 14 + sizeof header + 4 * uint64_t(colors) + image > std::numeric_limits<uint32_t>::max())
        return false;
    imageSize = size_t(image);
    return true;
}

QImage CDib::CreateBitmap() const
{
    BitmapInfoHeader header;
    uint32_t colors = 0;
    size_t imageSize = 0;
    if (!Layout(header, colors, imageSize))
        return {};
    ImagePalette palette(colors);
    const uint8_t* table = m_dib.data() + sizeof header;
    // Table entries lie in memory as blue, green, red and a spare byte; the palette wants
    // 0xRRGGBB.
    for (uint32_t i = 0; i < colors; ++i)
        palette[i] = (uint32_t(table[4 * i + 2]) << 16) | (uint32_t(table[4 * i + 1]) << 8) | table[4 * i];
    const uint32_t height = uint32_t(header.height < 0 ? -int64_t(header.height) : header.height);
    const size_t stride = ((size_t(header.width) * header.bitCount + 31) / 32) * 4;
    const uint32_t masks[3] = { 0x7C00, 0x03E0, 0x001F };
    QImage image = imagereaders::RowsToImage(
        table + 4 * size_t(colors), stride, uint32_t(header.width), height, header.bitCount, palette, masks);
    // Rows are kept bottom row first unless the height says otherwise.
    return header.height > 0 ? image.mirrored(false, true) : image;
}

int CDib::GetInfoHeader(BitmapInfoHeader* header) const
{
    if (m_dib.size() < sizeof *header)
        return 0;
    std::memcpy(header, m_dib.data(), sizeof *header);
    return 1;
}

int CDib::SaveBmp(const std::string& path)
{
    BitmapInfoHeader header;
    uint32_t colors = 0;
    size_t imageSize = 0;
    if (!Layout(header, colors, imageSize))
        return 0;
    // The size is filled in within the held block itself, so the header written below agrees with
    // the file size computed from it.
    if (header.sizeImage == 0) {
        header.sizeImage = uint32_t(imageSize);
        std::memcpy(m_dib.data(), &header, sizeof header);
    }
    const uint32_t offBits = uint32_t(14 + sizeof header + 4 * colors);
    const uint32_t fileSize = offBits + header.sizeImage;
    uint8_t fileHeader[14] = { 'B', 'M' };
    for (int i = 0; i < 4; ++i) {
        fileHeader[2 + i] = uint8_t(fileSize >> (8 * i));
        fileHeader[10 + i] = uint8_t(offBits >> (8 * i));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return 0;
    out.write(reinterpret_cast<const char*>(fileHeader), sizeof fileHeader);
    // Only the header, table and promised image bytes go out; anything after them in the block is
    // left behind.
    out.write(reinterpret_cast<const char*>(m_dib.data()), std::streamsize(fileSize - 14));
    // Closing flushes the buffer, so a late write error shows in the stream's state tested next.
    out.close();
    return out ? 1 : 0;
}
