/*
 * Loads a TIF or BMP file whole into memory, parses its header, checks sizes and offsets against
 * the loaded bytes and turns the pixels into a QImage. In both readers the path runs from
 * ReadHeader, which fills the members, through CheckFile, which decides whether the picture can be
 * shown, to ReadBits and ReadPalette, whose results CreateBitmap hands to the shared RowsToImage.
 * The byte accessors do no bounds checks of their own, so a range has to be tested with Inside or
 * a size test before it is read. CheckFile and ReadBits load the file again on each call, while
 * the TIF constructor reads the header at once and the BMP reader waits for the first request.
 */
#include "library/ImageReaders.h"

#include "platform/MessageBox.h"

#include <QImage>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

// Pictures larger than this are refused rather than allocated: a damaged header must not make
// the program ask for gigabytes.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
// A file is held in memory as a whole, so one above 1 GiB is refused before the buffer is sized.
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 30;

// Returns false when the file cannot be opened, measured or read in full. An empty file succeeds
// with empty data; the minimum-length tests in the header readers then turn it away.
bool LoadFile(const std::string& path, std::vector<uint8_t>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg reports -1 on failure, so the sign is tested before the cast to unsigned would turn it
    // into a huge size.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes)
        return false;
    in.seekg(0);
    data.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size))
        return false;
    return true;
}

// The text is cut at 255 characters, so a long path in a message loses its end instead of
// overrunning the buffer.
std::string Format(const char* format, auto... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The caller must have checked that at + 1 lies inside the data; Le32 likewise needs at + 3.
uint16_t Le16(const std::vector<uint8_t>& d, size_t at)
{
    return uint16_t(d[at] | (d[at + 1] << 8));
}
uint32_t Le32(const std::vector<uint8_t>& d, size_t at)
{
    return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16)
        | (uint32_t(d[at + 3]) << 24);
}

// Whether [offset, offset + length) lies inside a block of the given size.
bool Inside(uint64_t offset, uint64_t length, uint64_t size)
{
    // Written with a subtraction because offset + length could wrap round for large values and
    // pass. The first test keeps size - offset from going below zero.
    return offset <= size && length <= size - offset;
}

// A channel of n bits widened to 8 by repeating its bits, so full scale stays full scale.
uchar Widen(uint32_t value, int n)
{
    // A channel whose mask is empty has no bits to repeat and would never end the loop below; it
    // comes out as 0.
    if (n <= 0)
        return 0;
    // Wider channels keep their top 8 bits.
    if (n >= 8)
        return uchar(value >> (n - 8));
    // With 5 bits, 31 becomes 1023 after two rounds (10 bits) and 1023 >> 2 gives 255; 16 becomes
    // 528 and then 132. A plain shift left by 3 would stop at 248 for full scale.
    uint32_t r = 0;
    int have = 0;
    while (have < 8) {
        r = (r << n) | value;
        have += n;
    }
    return uchar(r >> (have - 8));
}

// Palette entries carry 0 in their top byte, which QRgb takes as fully transparent, so the alpha
// is set here.
QRgb Opaque(uint32_t color)
{
    return 0xFF000000u | color;
}

} // namespace

namespace imagereaders {

// The caller guarantees that rows holds height rows of stride bytes and that stride covers a
// packed row; neither is checked here. masks16 is read only for 16 bits, so it may be null at
// other depths.
QImage RowsToImage(const uint8_t* rows, size_t stride, uint32_t width, uint32_t height, unsigned bits,
    const ImagePalette& palette, const uint32_t* masks16)
{
    // The product is taken in 64 bits so it cannot wrap. As both sides are nonzero, the pixel
    // limit also bounds each of them to 2^28, which makes the casts to int below lossless.
    if (width == 0 || height == 0 || uint64_t(width) * height > kMaxPixels
        || width > uint32_t(std::numeric_limits<int>::max()))
        return {};
    const int w = int(width);
    const int h = int(height);
    QImage image;
    if (bits == 1 || bits == 4 || bits == 8) {
        // Qt has no 4-bit format, so 4-bit pixels are spread to one byte each in an 8-bit indexed
        // image; the colour table still has just 16 entries.
        image = QImage(w, h, bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        if (image.isNull())
            return {};
        // Values past the end of a short table show black.
        QList<QRgb> table(1 << bits, Opaque(0));
        for (size_t i = 0; i < palette.size() && i < size_t(table.size()); ++i)
            table[qsizetype(i)] = Opaque(palette[i]);
        image.setColorTable(table);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = rows + size_t(y) * stride;
            uchar* dst = image.scanLine(y);
            // Format_Mono keeps the leftmost pixel in the highest bit, as the packed rows do, so
            // whole bytes can be copied.
            if (bits == 1)
                std::memcpy(dst, src, (size_t(w) + 7) / 8);
            else if (bits == 8)
                std::memcpy(dst, src, size_t(w));
            else
                for (int x = 0; x < w; ++x)
                    dst[x] = (x & 1) ? (src[x / 2] & 0x0F) : (src[x / 2] >> 4);
        }
        return image;
    }
    if (bits != 16 && bits != 24)
        return {};
    image = QImage(w, h, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // For 16-bit pixels each mask is split into the position of its lowest bit (shift), the mask
    // moved down to bit 0 (top) and its width in bits (span). 0x7C00 gives shift 10, top 0x1F and
    // span 5; 0x07E0 gives 5, 0x3F and 6.
    int shift[3] = { 0, 0, 0 };
    uint32_t top[3] = { 0, 0, 0 };
    int span[3] = { 0, 0, 0 };
    if (bits == 16)
        for (int c = 0; c < 3; ++c) {
            uint32_t m = masks16[c] & 0xFFFF;
            // The test of m itself ends the loop for an empty mask, which has no set bit to find.
            // Its span stays 0 and Widen returns 0 for that channel.
            while (m && !(m & 1)) {
                m >>= 1;
                ++shift[c];
            }
            top[c] = m;
            while (m) {
                m >>= 1;
                ++span[c];
            }
        }
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = rows + size_t(y) * stride;
        uchar* dst = image.scanLine(y);
        for (int x = 0; x < w; ++x, dst += 3) {
            if (bits == 24) {
                // The file keeps blue first, Format_RGB888 red first, so the outer bytes change
                // places.
                dst[0] = src[3 * x + 2];
                dst[1] = src[3 * x + 1];
                dst[2] = src[3 * x];
                continue;
            }
            // The pixel is assembled from bytes, low byte first, so the result depends neither on
            // the machine's byte order nor on the alignment of src.
            const uint32_t v = uint32_t(src[2 * x]) | (uint32_t(src[2 * x + 1]) << 8);
            for (int c = 0; c < 3; ++c)
                dst[c] = Widen((v >> shift[c]) & top[c], span[c]);
        }
    }
    return image;
}

} // namespace imagereaders

// ---------------------------------------------------------------------------------------------
// TIF

CTifReader::CTifReader(const std::string& path)
    : m_path(path)
{
    // The header is read at once so that the accessors and the const GetImageInfo have values
    // without a CheckFile first.
    ReadHeader();
}

// Swaps the bytes for files marked 0x4D4D ("MM"). m_byteOrder must therefore be set before the
// first call, and the caller must have checked the range.
uint16_t CTifReader::U16(size_t at) const
{
    const uint16_t v = Le16(m_data, at);
    return m_byteOrder == 0x4D4D ? uint16_t((v >> 8) | (v << 8)) : v;
}

uint32_t CTifReader::U32(size_t at) const
{
    const uint32_t v = Le32(m_data, at);
    if (m_byteOrder != 0x4D4D)
        return v;
    // Reverses the four bytes: 00 00 01 00 in an "MM" file is first read as 0x00010000 and becomes
    // 0x100, that is 256.
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// The SHORT or LONG values of a directory entry, inline when they fit in its value field.
bool CTifReader::ReadArray(size_t entry, std::vector<uint32_t>& values)
{
    // A directory entry is 12 bytes: tag at 0, type at 2, count at 4, and at 8 either the values
    // or their offset in the file.
    const uint16_t type = U16(entry + 2);
    const uint32_t count = U32(entry + 4);
    // Refusing a count of zero is what lets ReadHeader use values[0] without a test. The upper
    // limit keeps a damaged count from asking for a huge array.
    if ((type != 3 && type != 4) || count == 0 || count > (1u << 24))
        return false;
    const uint64_t unit = type == 3 ? 2 : 4;
    uint64_t at = entry + 8;
    // Two SHORTs fill the four-byte field and stay inline; three need 6 bytes, so the field then
    // holds an offset that must be checked. Inline values need no check, since the caller has
    // verified the whole directory.
    if (count * unit > 4) {
        at = U32(entry + 8);
        if (!Inside(at, count * unit, m_data.size()))
            return false;
    }
    values.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = type == 3 ? U16(size_t(at + i * unit)) : U32(size_t(at + i * unit));
    return true;
}

// Starts from a clean state, so a repeated call keeps no strips or sizes of an earlier read. If
// the file does not open, m_error stays empty and m_opened tells CheckFile to word that message
// itself.
int CTifReader::ReadHeader()
{
    m_data.clear();
    m_headerOk = false;
    m_error.clear();
    m_stripOffsets.clear();
    m_stripCounts.clear();
    m_width = m_height = m_rowsPerStrip = m_colorMapOffset = m_colorMapCount = 0;
    m_entryCount = 0;
    // These values hold for tags the directory leaves out: one sample, one bit, uncompressed,
    // black as zero. m_rowsPerStrip stays 0 when absent, which is later taken as one strip for the
    // whole picture.
    m_samplesPerPixel = 1;
    m_bitsPerSample = 1;
    m_compression = 1;
    m_photometric = 1;
    m_opened = LoadFile(m_path, m_data);
    if (!m_opened)
        return 0;
    if (m_data.size() < 8) {
        m_error = "The TIF file is too short for its header!";
        return 0;
    }
    // The byte order comes first because U16 and U32 depend on it. Its two letters are equal, so
    // reading them low byte first works for either kind of file.
    m_byteOrder = Le16(m_data, 0);
    m_version = U16(2);
    m_ifdOffset = U32(4);
    if (!Inside(m_ifdOffset, 2, m_data.size())) {
        m_error = "The TIF file's directory lies past its end!";
        return 0;
    }
    m_entryCount = U16(m_ifdOffset);
    // The directory is a two-byte count followed by 12 bytes per entry. Once this passes, the
    // fields of all entries can be read without further tests.
    if (!Inside(uint64_t(m_ifdOffset) + 2, uint64_t(m_entryCount) * 12, m_data.size())) {
        m_error = "The TIF file's directory runs past its end!";
        return 0;
    }
    for (uint32_t i = 0; i < m_entryCount; ++i) {
        const size_t e = size_t(m_ifdOffset) + 2 + size_t(i) * 12;
        const uint16_t tag = U16(e);
        std::vector<uint32_t> values;
        // Only the tags the reader uses must be well formed; damage in others does not matter. Tag
        // 320, the colour map, is left out because only its count and offset are noted here, and
        // its range is tested when it is needed.
        const bool known = tag == 256 || tag == 257 || tag == 258 || tag == 259 || tag == 262 || tag == 273
            || tag == 277 || tag == 278 || tag == 279;
        if (known && !ReadArray(e, values)) {
            m_error = Format("The TIF file's tag %u is damaged!", unsigned(tag));
            return 0;
        }
        switch (tag) {
        case 256: m_width = values[0]; break;
        case 257: m_height = values[0]; break;
        case 258: m_bitsPerSample = uint16_t(values[0]); break;
        case 259: m_compression = uint16_t(values[0]); break;
        case 262: m_photometric = uint16_t(values[0]); break;
        case 273: m_stripOffsets = values; break;
        case 277: m_samplesPerPixel = uint16_t(values[0]); break;
        case 278: m_rowsPerStrip = values[0]; break;
        case 279: m_stripCounts = values; break;
        case 320:
            m_colorMapCount = U32(e + 4);
            m_colorMapOffset = U32(e + 8);
            break;
        default: break;
        }
    }
    m_headerOk = true;
    return 1;
}

// Records the reason and shows it if there is a parent. The false it returns becomes the 0 of
// CheckFile.
bool CTifReader::Fail(QWidget* parent, const std::string& text, bool stopIcon)
{
    m_error = text;
    if (parent)
        ShowMessageBox("Error", text, stopIcon ? MB_ICON_STOP : MB_ICON_NONE);
    return false;
}

size_t CTifReader::RowBytes() const
{
    // Rows end on a whole byte, without the four-byte padding of BMP: 10 pixels of 4 bits take 5
    // bytes. The sum assumes one sample per pixel, which CheckFile enforces.
    return (size_t(m_width) * m_bitsPerSample + 7) / 8;
}

// Reads the file afresh and stops at the first failing test. The order matters: the tests of the
// depth and of zero sizes come before the arithmetic on colour map and strips that relies on them.
int CTifReader::CheckFile(QWidget* parent)
{
    if (!ReadHeader() && !m_opened)
        return Fail(parent, Format("File :[%s] Open failed!", m_path.c_str()));
    if (!m_headerOk)
        return Fail(parent, m_error);
    // ReadHeader also understands the "MM" order, so such a file can still be described by
    // GetImageInfo, but only "II" files are shown.
    if (m_byteOrder != 0x4949)
        return Fail(parent, "Not a INTER Type TIF!");
    if (m_entryCount > 50)
        return Fail(parent, Format("File IFD＝[%d]!", int(m_entryCount)));
    if (m_compression != 1)
        return Fail(parent, "Can't Process 压缩格式TIF文件!");
    // Colour files keep several samples per pixel in one page: say so, not that they had pages.
    if (m_samplesPerPixel != 1)
        return Fail(parent,
            Format("Can't Process TIF file of %d samples per pixel (colour)! Only black-and-white, grey "
                   "and palette TIF files (one sample per pixel) are read.",
                int(m_samplesPerPixel)));
    if (m_bitsPerSample > 8)
        return Fail(parent, "Can't Process 大于256色TIF文件!");
    if (m_bitsPerSample != 1 && m_bitsPerSample != 4 && m_bitsPerSample != 8)
        return Fail(parent, Format("Can't Process %d bit TIF file!", int(m_bitsPerSample)));
    if (m_width == 0 || m_height == 0)
        return Fail(parent, Format("The TIF picture has no pixels (%u x %u)!", m_width, m_height));
    if (uint64_t(m_width) * m_height > kMaxPixels)
        return Fail(parent, Format("The TIF picture is too large (%u x %u)!", m_width, m_height));
    if (m_photometric > 1 && m_photometric != 3)
        return Fail(parent, Format("Can't Process photometric %d TIF file!", int(m_photometric)));
    if (m_photometric == 3) {
        // A colour map holds three 16-bit values per colour, 6 bytes in all: 8-bit pixels need 768
        // values, or 1536 bytes.
        const uint64_t entries = uint64_t(1) << m_bitsPerSample;
        if (m_colorMapCount != 3 * entries || !Inside(m_colorMapOffset, 6 * entries, m_data.size()))
            return Fail(parent, "The TIF file's colour map is missing or damaged!");
    }
    // The rows may come in many strips (the usual layout); each must hold its rows.
    const uint32_t perStrip = m_rowsPerStrip == 0 || m_rowsPerStrip > m_height ? m_height : m_rowsPerStrip;
    // Rounds up to count a shorter last strip: 100 rows at 30 per strip make 4 strips, the last
    // with 10 rows. perStrip cannot be 0 here, because an empty picture was refused above.
    const uint64_t strips = (uint64_t(m_height) + perStrip - 1) / perStrip;
    if (m_stripOffsets.size() < strips || m_stripCounts.size() != m_stripOffsets.size())
        return Fail(parent, "The TIF file's strips do not cover the picture!");
    for (uint64_t i = 0; i < strips; ++i) {
        const uint64_t rows = std::min<uint64_t>(perStrip, m_height - i * perStrip);
        // The need is computed from the picture's size, so a strip that declares more bytes than
        // its rows take is accepted. ReadBits relies on this test for its unchecked copies.
        const uint64_t need = rows * RowBytes();
        if (m_stripCounts[i] < need || !Inside(m_stripOffsets[i], need, m_data.size()))
            return Fail(parent, "The TIF file's picture data ends early!");
    }
    return 1;
}

ImagePalette CTifReader::ReadPalette()
{
    if (!m_headerOk || m_bitsPerSample == 0 || m_bitsPerSample > 8)
        return {};
    // At least 2, since zero bits were turned away above; the grey ramp divides by n - 1.
    const size_t n = size_t(1) << m_bitsPerSample;
    ImagePalette palette(n, 0);
    if (m_photometric == 3) {
        if (m_colorMapCount != 3 * n || !Inside(m_colorMapOffset, 6 * n, m_data.size()))
            return {};
        for (size_t i = 0; i < n; ++i) {
            // 16-bit map values scaled to 8 bits, rounded.
            auto scale = [](uint32_t v) { return (v * 255 + 32767) / 65535; };
            // The map stores all reds, then all greens, then all blues. For colour 5 of 256 the
            // values are numbers 5, 261 and 517, at bytes 10, 522 and 1034 of the map.
            const uint32_t r = scale(U16(m_colorMapOffset + 2 * i));
            const uint32_t g = scale(U16(m_colorMapOffset + 2 * (n + i)));
            const uint32_t b = scale(U16(m_colorMapOffset + 2 * (2 * n + i)));
            palette[i] = (r << 16) | (g << 8) | b;
        }
        return palette;
    }
    // A grey ramp; WhiteIsZero files store it reversed.
    for (size_t i = 0; i < n; ++i) {
        // Spreads the values evenly from 0 to 255. With 4 bits the step is 17, so value 7 gives
        // 119, or 136 when reversed.
        uint32_t v = uint32_t(i * 255 / (n - 1));
        if (m_photometric == 0)
            v = 255 - v;
        palette[i] = (v << 16) | (v << 8) | v;
    }
    return palette;
}

// Runs the check itself, so it can be called without CheckFile; the null parent keeps it from
// showing a message.
std::vector<uint8_t> CTifReader::ReadBits()
{
    if (!CheckFile(nullptr))
        return {};
    const size_t r = RowBytes();
    const uint32_t perStrip = m_rowsPerStrip == 0 || m_rowsPerStrip > m_height ? m_height : m_rowsPerStrip;
    std::vector<uint8_t> rows(r * m_height);
    for (uint32_t y = 0; y < m_height; ++y) {
        // With 30 rows per strip, row 65 is row 5 of strip 2. Strips are looked up by their own
        // offsets, as they need not follow one another in the file.
        const uint32_t strip = y / perStrip;
        const size_t at = size_t(m_stripOffsets[strip]) + size_t(y - strip * perStrip) * r;
        std::memcpy(rows.data() + size_t(y) * r, m_data.data() + at, r);
    }
    return rows;
}

QImage CTifReader::CreateBitmap(QWidget* parent)
{
    // This is the check that shows its message on the parent; ReadBits below repeats it silently.
    if (!CheckFile(parent))
        return {};
    const std::vector<uint8_t> rows = ReadBits();
    QImage image = imagereaders::RowsToImage(
        rows.data(), RowBytes(), m_width, m_height, m_bitsPerSample, ReadPalette(), nullptr);
    if (image.isNull())
        m_error = "Not enough memory for the TIF picture!";
    return image;
}

void CTifReader::GetImageInfo(ImageInfo& info) const
{
    info.signature = m_byteOrder;
    info.width = m_width;
    info.height = m_height;
    info.dataOffset = m_stripOffsets.empty() ? 0 : m_stripOffsets[0];
    uint64_t total = 0;
    for (uint32_t count : m_stripCounts)
        total += count;
    // Summed in 64 bits and capped, so that large strip counts cannot wrap round to a small size.
    info.dataSize = uint32_t(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
    info.planes = m_samplesPerPixel;
    info.bits = m_bitsPerSample;
    info.compression = m_compression;
    info.resolutionUnit = 0;
    info.xResolution = 0;
    info.yResolution = 0;
}

// ---------------------------------------------------------------------------------------------
// BMP

CBmpReader::CBmpReader(const std::string& path)
    : m_path(path)
{
}

int CBmpReader::ReadHeader()
{
    // Set before anything can fail, so the getters that read the header on demand do not load an
    // unreadable file again each time.
    m_headerRead = true;
    m_headerOk = false;
    m_data.clear();
    m_opened = LoadFile(m_path, m_data);
    if (!m_opened)
        return 0;
    const size_t size = m_data.size();
    // 18 bytes are the 14 of the file header plus the four that give the size of the info header,
    // which decides how the rest is read.
    if (size < 18) {
        m_error = "The BMP file is too short for its header!";
        return 0;
    }
    m_type = Le16(m_data, 0);
    m_fileSize = Le32(m_data, 2);
    m_offBits = Le32(m_data, 10);
    m_headerSize = Le32(m_data, 14);
    const bool core = m_headerSize == 12;
    const bool known = core || m_headerSize == 40 || m_headerSize == 52 || m_headerSize == 56
        || m_headerSize == 64 || m_headerSize == 108 || m_headerSize == 124;
    if (!known) {
        m_error = Format("Can't Process a BMP header of %u bytes!", m_headerSize);
        return 0;
    }
    // The fields read below end at byte 26 for the core header and at byte 50 for the others, so
    // this one test covers them all.
    if (!Inside(14, m_headerSize, size)) {
        m_error = "The BMP file is too short for its header!";
        return 0;
    }
    // 64 bits wide, because negating the smallest 32-bit height would overflow in 32 bits.
    int64_t height;
    if (core) {
        // The core header has unsigned 16-bit sizes, so its height is never negative and its rows
        // always count as bottom-up.
        m_width = Le16(m_data, 18);
        height = Le16(m_data, 20);
        m_planes = Le16(m_data, 22);
        m_bitCount = Le16(m_data, 24);
        m_compression = 0;
        m_xPels = m_yPels = 0;
        m_clrUsed = 0;
    } else {
        m_width = int32_t(Le32(m_data, 18));
        height = int32_t(Le32(m_data, 22));
        m_planes = Le16(m_data, 26);
        m_bitCount = Le16(m_data, 28);
        m_compression = Le32(m_data, 30);
        m_xPels = int32_t(Le32(m_data, 38));
        m_yPels = int32_t(Le32(m_data, 42));
        m_clrUsed = Le32(m_data, 46);
    }
    // A negative height marks rows stored top row first.
    m_topDown = height < 0;
    m_height = uint32_t(height < 0 ? -height : height);
    // Five bits for each channel, used for 16-bit pixels when the file brings no masks of its own.
    m_masks[0] = 0x7C00;
    m_masks[1] = 0x03E0;
    m_masks[2] = 0x001F;
    if (m_compression == 3) {
        // Bit fields sit in the longer headers, or right after the 40-byte one.
        const size_t at = 14 + 40;
        // The masks end at byte 66, past the 54 that the earlier test covers for a 40-byte header,
        // so they need their own.
        if (!Inside(at, 12, size)) {
            m_error = "The BMP file is too short for its colour masks!";
            return 0;
        }
        for (int c = 0; c < 3; ++c)
            m_masks[c] = Le32(m_data, at + 4 * size_t(c));
    }
    // The guard avoids a shift by 32 or more, which is undefined for a 32-bit value.
    m_colorCount = m_bitCount < 32 ? 1u << m_bitCount : 0;
    m_headerOk = true;
    return 1;
}

size_t CBmpReader::RowBytes() const
{
    // Rounds the row up to a multiple of four bytes: 10 pixels of 24 bits are 240 bits, or 30
    // bytes, stored as 32.
    return ((size_t(uint32_t(m_width)) * m_bitCount + 31) / 32) * 4;
}

// Reads the file afresh. Unlike the TIF check it goes on after a failure and gathers the messages,
// one per line; only a file that does not open or has a bad header ends with a single one.
int CBmpReader::CheckFile(QWidget* parent)
{
    if (!ReadHeader() && !m_opened) {
        m_error = Format("File:[%s]Open fail!", m_path.c_str());
        if (parent)
            ShowMessageBox("Error", m_error);
        return 0;
    }
    std::string message;
    auto add = [&message](const std::string& line) { message += (message.empty() ? "" : "\n") + line; };
    if (!m_headerOk) {
        add(m_error);
    } else {
        if (m_type != 0x4D42)
            add("Invalidate BitMap Format!");
        if (m_compression == 1 || m_compression == 2)
            add("This is a Compressed BitMap,Can't Process !");
        else if (m_compression > 3)
            add("This is a JPEG Compressed BitMap,Can't Process !");
        else if (m_compression == 3 && m_bitCount != 16 && m_bitCount != 32)
            add("This BitMap's colour masks do not fit its pixels!");
        const bool knownBits
            = m_bitCount == 1 || m_bitCount == 4 || m_bitCount == 8 || m_bitCount == 16 || m_bitCount == 24;
        if (!knownBits)
            add(Format("Can't Process %d bit %llu color BMP File !", int(m_bitCount),
                m_bitCount < 64 ? (unsigned long long)(1) << m_bitCount : 0ULL));
        if (m_width <= 0 || m_height == 0)
            add(Format("The BitMap has no pixels (%d x %u)!", int(m_width), m_height));
        else if (uint64_t(m_width) * m_height > kMaxPixels)
            add(Format("The BitMap is too large (%d x %u)!", int(m_width), m_height));
        else if (knownBits && (m_compression == 0 || m_compression == 3)) {
            // Reached only with a known depth, usable sizes and uncompressed pixels, since
            // RowBytes would mean nothing otherwise. The pixels must start after the headers and
            // fit in the file in full; ReadBits copies that range without testing it again.
            if (m_offBits < 14 + m_headerSize)
                add("The BitMap's pixel data overlaps its header!");
            else if (!Inside(m_offBits, uint64_t(RowBytes()) * m_height, m_data.size()))
                add("The BitMap's pixel data runs past the end of the file!");
        }
    }
    if (!message.empty()) {
        m_error = message;
        if (parent)
            ShowMessageBox("Error", message);
        return 0;
    }
    // Removes the message of an earlier failed check.
    m_error.clear();
    return 1;
}

bool CBmpReader::Usable()
{
    return CheckFile(nullptr) == 1;
}

uint32_t CBmpReader::GetColorCount()
{
    if (!m_headerRead)
        ReadHeader();
    // Follows from the bit depth alone; a shorter table declared by the file does not lower it.
    return m_colorCount;
}

ImagePalette CBmpReader::ReadPalette()
{
    if (!m_headerRead)
        ReadHeader();
    if (!m_headerOk || m_bitCount > 8 || m_bitCount == 0)
        return {};
    // The table follows the file's own header, whatever its size, and ends before the pixels.
    const size_t entrySize = m_headerSize == 12 ? 3 : 4;
    const size_t at = 14 + m_headerSize;
    // A declared count of 0, or one not below the full count, means a full table.
    uint64_t entries = m_clrUsed != 0 && m_clrUsed < m_colorCount ? m_clrUsed : m_colorCount;
    const uint64_t end = std::min<uint64_t>(m_offBits, m_data.size());
    if (end < at)
        return {};
    // Cuts the table off where the pixels begin: 40 bytes of room at 4 bytes each leave 10 colours
    // even if 256 are declared. RowsToImage shows the missing ones black.
    entries = std::min<uint64_t>(entries, (end - at) / entrySize);
    ImagePalette palette(entries);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* p = m_data.data() + at + i * entrySize;
        palette[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    return palette;
}

std::vector<uint8_t> CBmpReader::ReadBits(bool topFirst)
{
    if (!Usable())
        return {};
    const size_t s = RowBytes();
    std::vector<uint8_t> rows(m_data.begin() + m_offBits, m_data.begin() + m_offBits + s * m_height);
    // Swaps rows from the outside in when the file keeps the bottom row first. With 5 rows, 0 and
    // 4 change places, then 1 and 3; the middle row stays.
    if (topFirst && !m_topDown)
        for (uint32_t y = 0; y < m_height / 2; ++y)
            std::swap_ranges(rows.begin() + ptrdiff_t(y * s), rows.begin() + ptrdiff_t((y + 1) * s),
                rows.begin() + ptrdiff_t((m_height - 1 - y) * s));
    return rows;
}

QImage CBmpReader::CreateBitmap(QWidget* parent)
{
    if (!CheckFile(parent))
        return {};
    // RowsToImage expects the top row first, so the file's own order is evened out here.
    const std::vector<uint8_t> rows = ReadBits(true);
    QImage image = imagereaders::RowsToImage(
        rows.data(), RowBytes(), uint32_t(m_width), m_height, m_bitCount, ReadPalette(), m_masks);
    if (image.isNull()) {
        m_error = "BMP Open fail!!!";
        if (parent)
            ShowMessageBox("Error", m_error, MB_ICON_STOP);
    }
    return image;
}

void CBmpReader::GetImageInfo(ImageInfo& info)
{
    // Allows the description to be asked for before any check. The result of the read is not
    // tested, so a file that fails to parse is described by whatever the members hold.
    if (!m_headerRead)
        ReadHeader();
    info.signature = m_type;
    info.width = uint32_t(m_width);
    info.height = m_height;
    info.dataOffset = m_offBits;
    // The real size of the file: its header's own count is not trusted.
    info.dataSize = uint32_t(m_data.size());
    info.planes = m_planes;
    info.bits = m_bitCount;
    info.xResolution = uint32_t(m_xPels);
    info.yResolution = uint32_t(m_yPels);
}
