#pragma once
// Readers of the bitmap files that Image blocks, the splash picture and Get Image show: plain
// uncompressed TIF files of one sample per pixel and Windows BMP files. Each reader keeps the
// whole file in memory and checks every length and offset against it; a file it cannot show is
// refused with a message, never read past its end. Pictures come out as QImages that keep the
// file's depth where Qt has one (1 bit, palette, true colour).

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

#pragma pack(push, 1)
// The description of a picture file that both readers fill; the caller clears it first.
struct ImageInfo {
    uint16_t signature; // "II"/"MM" of a TIF file, "BM" of a BMP file
    uint32_t width;
    uint32_t height; // always the row count: top-down BMP files report it positive too
    uint32_t dataOffset;
    uint32_t dataSize;
    uint8_t reserved1[4];
    uint16_t planes;
    uint16_t bits;
    uint16_t compression;
    uint8_t reserved2[2];
    uint16_t resolutionUnit;
    uint32_t xResolution;
    uint32_t yResolution;
};
#pragma pack(pop)
static_assert(sizeof(ImageInfo) == 40);

// Colours of a palette are 0x00RRGGBB.
using ImagePalette = std::vector<uint32_t>;

class CTifReader {
public:
    explicit CTifReader(const std::string& path);

    // 1, or 0 when the file does not open or its header and directory do not fit in it.
    int ReadHeader();
    // 1 when the picture can be shown; else 0, the first failing test shown on the parent (when
    // one is given) and kept in LastError().
    int CheckFile(QWidget* parent);
    // The picture, or a null image (the reason in LastError(), shown on the parent).
    QImage CreateBitmap(QWidget* parent);
    // The colours of the pixel values, honouring the photometric interpretation; empty when the
    // file is not usable.
    ImagePalette ReadPalette();
    // The pixel rows top row first, each packed in whole bytes, strips joined; empty on failure.
    std::vector<uint8_t> ReadBits();
    void GetImageInfo(ImageInfo& info) const;
    uint32_t GetColorCount() const { return m_bitsPerSample < 32 ? 1u << m_bitsPerSample : 0; }

    const std::string& LastError() const { return m_error; }
    uint16_t ByteOrder() const { return m_byteOrder; }
    uint16_t EntryCount() const { return m_entryCount; }

private:
    bool Fail(QWidget* parent, const std::string& text, bool stopIcon = true);
    uint16_t U16(size_t at) const;
    uint32_t U32(size_t at) const;
    bool ReadArray(size_t entry, std::vector<uint32_t>& values);
    size_t RowBytes() const;

    std::string m_path;
    std::vector<uint8_t> m_data;
    bool m_opened = false;
    bool m_headerOk = false;
    std::string m_error;
    uint16_t m_byteOrder = 0;
    uint16_t m_version = 0;
    uint32_t m_ifdOffset = 0;
    uint16_t m_entryCount = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_rowsPerStrip = 0;
    std::vector<uint32_t> m_stripOffsets;
    std::vector<uint32_t> m_stripCounts;
    uint32_t m_colorMapOffset = 0;
    uint32_t m_colorMapCount = 0;
    uint16_t m_samplesPerPixel = 1;
    uint16_t m_bitsPerSample = 1;
    uint16_t m_compression = 1;
    uint16_t m_photometric = 1;
};

class CBmpReader {
public:
    explicit CBmpReader(const std::string& path);

    // 1, or 0 when the file does not open or is shorter than its headers.
    int ReadHeader();
    // 1 when usable; else 0, every failing test gathered into one message (shown on the parent
    // when one is given, kept in LastError()).
    int CheckFile(QWidget* parent);
    QImage CreateBitmap(QWidget* parent);
    uint32_t GetColorCount();
    // The colour table as stored after the file's own header; empty without one.
    ImagePalette ReadPalette();
    // The pixel rows as stored, each padded to four bytes; with topFirst the top row comes
    // first whatever order the file keeps. Empty when the file is not usable.
    std::vector<uint8_t> ReadBits(bool topFirst);
    void GetImageInfo(ImageInfo& info);

    const std::string& LastError() const { return m_error; }
    bool TopDown() const { return m_topDown; }

private:
    bool Usable();
    size_t RowBytes() const;

    std::string m_path;
    std::vector<uint8_t> m_data;
    bool m_opened = false;
    bool m_headerRead = false;
    bool m_headerOk = false;
    std::string m_error;
    uint32_t m_colorCount = 0;
    // File header.
    uint16_t m_type = 0;
    uint32_t m_fileSize = 0;
    uint32_t m_offBits = 0;
    // Info header (a 12-byte core header is widened into these).
    uint32_t m_headerSize = 0;
    int32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_topDown = false;
    uint16_t m_planes = 0;
    uint16_t m_bitCount = 0;
    uint32_t m_compression = 0;
    int32_t m_xPels = 0;
    int32_t m_yPels = 0;
    uint32_t m_clrUsed = 0;
    uint32_t m_masks[3] = { 0, 0, 0 };
};

namespace imagereaders {
// Turns packed pixel rows into an image: rows top row first, each stride bytes; bits 1, 4 or 8
// index the palette (values past its end are black), 16 bits use the masks (red, green, blue),
// 24 bits are blue, green, red. Null for anything else.
QImage RowsToImage(const uint8_t* rows, size_t stride, uint32_t width, uint32_t height, unsigned bits,
    const ImagePalette& palette, const uint32_t* masks16);
} // namespace imagereaders
