// Pictures (BMP, TIF) come in as one Image block that names the file: the program reads and
// draws the pixels itself, so only the picture's size and resolution are read here, and every
// offset is checked against the file.

#include <cstring>
#include <fstream>
#include <iterator>

#include "components/import/Outline.h"

namespace import {

namespace {

// Pictures that do not say their resolution are taken at this many pixels per inch.
constexpr double kDefaultDpi = 72.0;
// The Image record: '(' u32 length, u8 kind, u16 flags, box (4 f32), the path in 60 bytes, 0xF1.
constexpr uint32_t kImageRecordLength = 85;
constexpr size_t kPathField = 60;
constexpr uint8_t kImageKind = 133;

uint32_t U16(const std::vector<uint8_t>& d, size_t at, bool big)
{
    return big ? (d[at] << 8) | d[at + 1] : d[at] | (d[at + 1] << 8);
}

uint32_t U32(const std::vector<uint8_t>& d, size_t at, bool big)
{
    return big ? (U16(d, at, true) << 16) | U16(d, at + 2, true)
               : U16(d, at, false) | (U16(d, at + 2, false) << 16);
}

bool BmpSize(const std::vector<uint8_t>& d, PictureSize& size, std::string& error)
{
    if (d.size() < 54 || U32(d, 14, false) < 40) {
        error = "the BMP file is shorter than its header";
        return false;
    }
    const int32_t w = static_cast<int32_t>(U32(d, 18, false));
    const int32_t h = static_cast<int32_t>(U32(d, 22, false));
    size.width = w < 0 ? 0 : static_cast<uint32_t>(w);
    // Top-down files store a negative height.
    size.height = h < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(h)) : static_cast<uint32_t>(h);
    const uint32_t xPerMetre = U32(d, 38, false), yPerMetre = U32(d, 42, false);
    if (xPerMetre > 0 && yPerMetre > 0) {
        size.dpiX = xPerMetre * 0.0254;
        size.dpiY = yPerMetre * 0.0254;
    }
    return true;
}

bool TifSize(const std::vector<uint8_t>& d, PictureSize& size, std::string& error)
{
    const bool big = d[0] == 'M';
    const uint32_t ifd = U32(d, 4, big);
    if (ifd > d.size() || d.size() - ifd < 2) {
        error = "the TIF file's directory lies past its end";
        return false;
    }
    const uint32_t count = U16(d, ifd, big);
    if ((d.size() - ifd - 2) / 12 < count) {
        error = "the TIF file's directory lies past its end";
        return false;
    }
    double xRes = 0, yRes = 0;
    uint32_t unit = 2;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + 12 * size_t(i);
        const uint32_t tag = U16(d, e, big), type = U16(d, e + 2, big);
        const uint32_t value = type == 3 ? U16(d, e + 8, big) : U32(d, e + 8, big);
        if (tag == 256)
            size.width = value;
        else if (tag == 257)
            size.height = value;
        else if (tag == 296)
            unit = value;
        else if ((tag == 282 || tag == 283) && type == 5 && value <= d.size() && d.size() - value >= 8) {
            const uint32_t num = U32(d, value, big), den = U32(d, value + 4, big);
            (tag == 282 ? xRes : yRes) = den ? double(num) / den : 0;
        }
    }
    if (xRes > 0 && yRes > 0 && (unit == 2 || unit == 3)) {
        const double perInch = unit == 3 ? 2.54 : 1.0;
        size.dpiX = xRes * perInch;
        size.dpiY = yRes * perInch;
    }
    return true;
}

} // namespace

bool ReadPictureSize(const std::string& path, PictureSize& size, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": the file cannot be opened";
        return false;
    }
    // The headers sit in the first bytes, but a TIF directory may be anywhere.
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size = {};
    bool read = false;
    if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M')
        read = BmpSize(d, size, error);
    else if (d.size() >= 8 && ((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M')))
        read = TifSize(d, size, error);
    else
        error = "neither a BMP nor a TIF picture";
    if (read && (size.width == 0 || size.height == 0)) {
        error = "the picture has no pixels";
        read = false;
    }
    if (!read)
        error = path + ": " + error;
    return read;
}

std::vector<uint8_t> PictureSegBuffer(const std::string& path, const PictureSize& size, std::string& error)
{
    if (path.size() >= kPathField) {
        error = path + ": the path of the picture is too long for a document to keep (at most "
            + std::to_string(kPathField - 1) + " bytes)";
        return {};
    }
    const float right = static_cast<float>(size.width / size.dpiX * 25.4);
    const float bottom = static_cast<float>(size.height / size.dpiY * 25.4);
    std::vector<uint8_t> buffer(5 + kImageRecordLength + 1, 0);
    buffer[0] = 0x02;
    const uint32_t total = static_cast<uint32_t>(buffer.size());
    std::memcpy(&buffer[1], &total, 4);
    uint8_t* r = &buffer[5];
    r[0] = '(';
    std::memcpy(r + 1, &kImageRecordLength, 4);
    r[5] = kImageKind;
    const float box[4] = { 0, 0, right, bottom };
    std::memcpy(r + 8, box, sizeof box);
    std::memcpy(r + 24, path.data(), path.size());
    r[kImageRecordLength - 1] = 0xF1;
    buffer.back() = 0xFE;
    return buffer;
}

} // namespace import
