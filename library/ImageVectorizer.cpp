/*
 * Turns a two-colour picture into an outline block with the help of an outside tracing library.
 * The picture is first copied into bottom-up DIB rows, its distinct pixel values are listed with
 * the background in front, and the other value becomes a mask of 0 and 1 bytes. The binding of the
 * chosen library fills a parameter record from the settings, passes it with the mask to the entry
 * point and copies the returned record, from which the Glyph block is built. Each step relies on
 * the one before: the header must be filled before rows can be measured, and the background must
 * stand first before masks are made. The mask buffer is shared by successive traces of one
 * vectorizer.
 */
#include "library/ImageVectorizer.h"

#include <QApplication>
#include <QCursor>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "model/GlyphSeg.h"
#include "model/Helpers.h"
#include "platform/HandleTable.h"
#include "platform/Profile.h"
#include "text/BitmapTracer.h"

namespace {

// The fitting parameters without presets. ReparameterizeThreshold differs by library and by
// where it is read; the callers set it.
void SetBuiltIn(ImageVectorParams& p)
{
    p.AlignThreshold = 0.5f;
    p.CornerAlwaysThreshold = 60.0f;
    p.CornerSurround = 3;
    p.CornerThreshold = 100.0f;
    p.ErrorThreshold = 0.5f;
    p.FilterAlternativeSurround = 1.0f;
    p.FilterEpsilon = 10.0f;
    p.FilterIterationCount = 3;
    p.FilterPercent = 0.33f;
    p.FilterSecondarySurround = 2;
    p.FilterSurround = 2;
    p.KeepKnees = 0;
    p.LineReversionThreshold = 0.01f;
    p.LineThreshold = 0.5f;
    p.ReparameterizeImprovement = 0.1f;
    // Stands for Vector.dll; CTraceDll::ReadParams overwrites it with 30 after this function has
    // run.
    p.ReparameterizeThreshold = 40.0f;
    p.SubdivideSearch = 0.1f;
    p.SubdivideSurround = 4;
    p.SubdivideThreshold = 0.03f;
    p.TangentSurround = 4;
}

// Each field from the key of its own name, stored as text; integer fields are truncated.
void ReadKeys(const char* section, ImageVectorParams& p)
{
    // A missing key gives the fallback. These repeat the values of SetBuiltIn except for
    // ReparameterizeThreshold, so a default changed there has to be changed here too.
    auto f
        = [section](const char* key, float fallback) { return g_Profile.GetFloat(section, key, fallback); };
    // Integer keys go through the float reader, so a stored 3.7 arrives as 3.
    auto i = [&f](const char* key, float fallback) { return static_cast<int32_t>(f(key, fallback)); };
    p.AlignThreshold = f("AlignThreshold", 0.5f);
    p.CornerAlwaysThreshold = f("CornerAlwaysThreshold", 60.0f);
    p.CornerSurround = i("CornerSurround", 3);
    p.CornerThreshold = f("CornerThreshold", 100.0f);
    p.ErrorThreshold = f("ErrorThreshold", 0.5f);
    p.FilterAlternativeSurround = f("FilterAlternativeSurround", 1.0f);
    p.FilterEpsilon = f("FilterEpsilon", 10.0f);
    p.FilterIterationCount = i("FilterIterationCount", 3);
    p.FilterPercent = f("FilterPercent", 0.33f);
    p.FilterSecondarySurround = i("FilterSecondarySurround", 2);
    p.FilterSurround = i("FilterSurround", 2);
    p.KeepKnees = i("KeepKnees", 0);
    p.LineReversionThreshold = f("LineReversionThreshold", 0.01f);
    p.LineThreshold = f("LineThreshold", 0.5f);
    p.ReparameterizeImprovement = f("ReparameterizeImprovement", 0.1f);
    // The fallback is 30 for both sections, so Vector.dll gets 40 from the built-in path but 30
    // from this one when the key is absent.
    p.ReparameterizeThreshold = f("ReparameterizeThreshold", 30.0f);
    p.SubdivideSearch = f("SubdivideSearch", 0.1f);
    p.SubdivideSurround = i("SubdivideSurround", 4);
    p.SubdivideThreshold = f("SubdivideThreshold", 0.03f);
    p.TangentSurround = i("TangentSurround", 4);
}

// Overlays a preset on values already in the record, so SetBuiltIn has to run first: fields a case
// does not name keep what they had. Preset 2, for instance, lowers FilterIterationCount from 3 to
// 2 and TangentSurround from 4 to 2 and leaves the rest. Delta 0 or above 4 changes nothing.
void ApplyPreset(int delta, ImageVectorParams& p)
{
    switch (delta) {
    case 1:
        p.AlignThreshold = 0.1f;
        p.CornerSurround = 4;
        p.CornerThreshold = 120.0f;
        p.FilterAlternativeSurround = 0.0f;
        p.FilterIterationCount = 1;
        p.LineThreshold = 0.1f;
        p.SubdivideSurround = 2;
        p.TangentSurround = 2;
        break;
    case 2:
        p.FilterIterationCount = 2;
        p.TangentSurround = 2;
        break;
    case 3:
        p.AlignThreshold = 0.8f;
        p.CornerSurround = 4;
        p.CornerThreshold = 100.0f;
        p.FilterAlternativeSurround = 1.0f;
        p.LineThreshold = 0.8f;
        p.SubdivideSurround = 6;
        p.TangentSurround = 5;
        break;
    case 4:
        p.AlignThreshold = 1.0f;
        p.CornerSurround = 5;
        p.CornerThreshold = 100.0f;
        p.FilterAlternativeSurround = 2.0f;
        p.FilterIterationCount = 4;
        p.LineThreshold = 1.0f;
        p.SubdivideSurround = 6;
        p.TangentSurround = 5;
        break;
    default: break;
    }
}

// Fills the record and calls the library; the record's bytes as the library returned them.
std::vector<uint8_t> CallImageVector(void* entry, ImageVectorParams& params, const std::vector<uint8_t>& mask,
    int width, int height, void* window)
{
    if (!entry || mask.empty() || width < 3 || height < 3)
        return {};
    // The library reads width x height bytes: a shorter mask is not handed over.
    if (mask.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    params.window = window;
    params.height = height;
    params.width = width;
    // The record borrows the vector's memory for the length of the call; the pointer is cleared
    // afterwards so that the caller's record does not keep an address that may go stale.
    params.mask = mask.data();
    const uint32_t handle = reinterpret_cast<ImageVectorFn>(entry)(&params);
    params.mask = nullptr;
    if (!handle)
        return {};
    // The library answers with a handle number, not a pointer; the table turns it into a block.
    // Both a zero handle and one that yields no block count as nothing traced.
    MemoryHandle block = GlobalMemoryHandles().Take(handle);
    if (!block)
        return {};
    // The bytes are copied out so that the result does not depend on how long the block lives.
    std::vector<uint8_t> record(block->Size());
    if (!record.empty())
        std::memcpy(record.data(), block->Lock(), record.size());
    block->Unlock();
    return record;
}

// Brightness of a pixel value, for choosing between two colours of equal count.
int Brightness(const DibRows& rows, uint32_t value)
{
    // The mask drops the alpha byte of 32-bit values, so transparent black and opaque black are
    // equally dark here although they count as two colours.
    uint32_t rgb = value & 0xFFFFFF;
    const int bits = rows.header.bitCount;
    // At 8 bits or fewer the value is an index, not a colour, and says nothing about brightness
    // until it is looked up in the table.
    if (bits <= 8)
        rgb = value < rows.colors.size() ? rows.colors[value] : 0;
    else if (bits == 16)
        rgb = ((value >> 11) & 0x1F) << 19 | ((value >> 5) & 0x3F) << 10 | (value & 0x1F) << 3;
    // The weights add up to 1000 and the sum is not divided, since it is just compared with
    // another. White gives 255000, well within an int.
    return static_cast<int>(((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 + (rgb & 0xFF) * 114);
}

// Shows the wait cursor for the length of a scope. Qt keeps override cursors on a stack, so the
// constructor's push must be matched by exactly one pop, which the destructor does on every way
// out of the scope.
class CursorWait {
public:
    CursorWait()
        : m_shown(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CursorWait()
    {
        if (m_shown)
            QApplication::restoreOverrideCursor();
    }
    // A copy would pop the cursor stack a second time.
    CursorWait(const CursorWait&) = delete;
    CursorWait& operator=(const CursorWait&) = delete;

private:
    bool m_shown;
};

} // namespace

// Rounds the row up to whole 32-bit words: 33 pixels of 1 bit give (33 + 31) / 32 = 2 words, 8
// bytes; 5 pixels of 24 bits give 16 bytes. The product is taken in 64 bits so that a wide picture
// cannot overflow an int, and a negative width counts as 0.
size_t DibRows::RowBytes() const
{
    const uint64_t bits
        = static_cast<uint64_t>(header.bitCount) * static_cast<uint64_t>(std::max(header.width, 0));
    return static_cast<size_t>((bits + 31) / 32 * 4);
}

// Row 0 is the bottom line of the picture. Null means the index is out of range or the stored
// bytes end before the row does; the loops in this file stop at the first null.
const uint8_t* DibRows::Row(int storedRow) const
{
    if (storedRow < 0 || storedRow >= header.height)
        return nullptr;
    const size_t offset = RowBytes() * static_cast<size_t>(storedRow);
    if (offset + RowBytes() > bits.size())
        return nullptr;
    return bits.data() + offset;
}

bool GetDibRows(const QImage& picture, DibRows& rows)
{
    // Cleared before the first test, so that a failed call leaves no rows of an earlier picture
    // behind.
    rows = DibRows {};
    if (picture.isNull())
        return false;
    // The rows keep the picture's own depth; formats a DIB does not store take the nearest
    // one it does, keeping 32 bits for pictures of 32 bits or more.
    QImage image;
    switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
    case QImage::Format_RGB444:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: image = picture; break;
    // GetDibPixel takes bit 7 of a byte as the first pixel, the reverse of MonoLSB.
    case QImage::Format_MonoLSB: image = picture.convertToFormat(QImage::Format_Mono); break;
    case QImage::Format_Grayscale8: {
        image = picture;
        // The bytes stay as they are and just change meaning, from grey level to table index, so
        // the table below maps each index to the grey of the same number: 200 becomes 0xC8C8C8.
        // QImage shares data until it is written, so the caller's picture keeps its format.
        image.reinterpretAsFormat(QImage::Format_Indexed8);
        QList<QRgb> grey(256);
        for (int i = 0; i < 256; ++i)
            grey[i] = qRgb(i, i, i);
        image.setColorTable(grey);
        break;
    }
    case QImage::Format_RGB888:
    // BGR888 has the byte order of a 24-bit DIB: blue, green, red.
    case QImage::Format_RGB666: image = picture.convertToFormat(QImage::Format_BGR888); break;
    default:
        // Alpha is kept where the format has it, so that transparent pixels stay distinct from
        // opaque ones of the same colour.
        image = picture.convertToFormat(
            picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    if (image.isNull())
        return false;

    BitmapInfoHeader& h = rows.header;
    h.size = sizeof(BitmapInfoHeader);
    h.width = image.width();
    h.height = image.height();
    h.planes = 1;
    h.bitCount = static_cast<uint16_t>(image.depth());
    h.compression = 0;
    // RowBytes reads the width and bit count from the header, so both have to be set before this
    // line.
    const size_t rowBytes = rows.RowBytes();
    h.sizeImage = static_cast<uint32_t>(rowBytes * static_cast<size_t>(h.height));
    if (image.depth() <= 8) {
        const QList<QRgb> table = image.colorTable();
        const size_t entries = size_t { 1 } << image.depth();
        // The table gets its full size of 2, 16 or 256 entries even if the picture's own is
        // shorter; the entries left over are black.
        rows.colors.assign(entries, 0);
        for (size_t i = 0; i < entries && i < static_cast<size_t>(table.size()); ++i)
            rows.colors[i] = table[static_cast<qsizetype>(i)] & 0xFFFFFF;
        h.clrUsed = static_cast<uint32_t>(entries);
    }
    rows.bits.assign(rowBytes * static_cast<size_t>(h.height), 0);
    // The picture's lines may be padded differently from the DIB's, so the shorter length is
    // copied. Padding bits can come along with it, which is why CountIndexed masks them out.
    const size_t copy = std::min(rowBytes, static_cast<size_t>(image.bytesPerLine()));
    for (int y = 0; y < h.height; ++y)
        std::memcpy(rows.bits.data() + rowBytes * static_cast<size_t>(h.height - 1 - y),
            image.constScanLine(y), copy);
    return true;
}

// Neither the row nor x is checked: the caller passes a row that is not null and an x from 0 to
// below the width.
uint32_t GetDibPixel(const uint8_t* row, int bitsPerPixel, int x)
{
    switch (bitsPerPixel) {
    // The first pixel sits in the highest bit: x = 10 reads byte 1, bit 5.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    // An even x is the high half of the byte, an odd x the low half.
    case 4: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 8: return row[x];
    // The low byte comes first: bytes 0x34 0x12 give 0x1234.
    case 16: return static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
    case 24: return static_cast<uint32_t>(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    case 32:
        // The whole value, alpha included: a transparent background differs from black ink.
        return static_cast<uint32_t>(row[4 * x]) | static_cast<uint32_t>(row[4 * x + 1]) << 8
            | static_cast<uint32_t>(row[4 * x + 2]) << 16 | static_cast<uint32_t>(row[4 * x + 3]) << 24;
    default: return 0;
    }
}

namespace {

// Set bits of each byte value: the processor's own count is not assumed to be there.
constexpr std::array<uint8_t, 256> kBitsSet = [] {
    // Built at compile time by adding up the bits of each index: 0xB1 is 10110001, so its entry is
    // 4.
    std::array<uint8_t, 256> table {};
    for (int i = 0; i < 256; ++i)
        for (int b = i; b; b >>= 1)
            table[size_t(i)] = uint8_t(table[size_t(i)] + (b & 1));
    return table;
}();

// How many pixels of each value a picture of 1, 4 or 8 bits has, in whole rows at a time: the
// pixel-by-pixel reading is what tracing a large picture would otherwise spend its time on.
// For 1 bit the padding of each row is left out of the count.
bool CountIndexed(const DibRows& rows, std::vector<size_t>& counts)
{
    const int bits = rows.header.bitCount;
    const int width = std::max(rows.header.width, 0);
    // False sends CountImageColors to its pixel-by-pixel path; at higher depths a counter for each
    // possible value would take too much room.
    if (bits != 1 && bits != 4 && bits != 8)
        return false;
    // One counter for each value the depth can express, so a pixel can index the array without a
    // range check.
    counts.assign(size_t { 1 } << bits, 0);
    for (int y = 0; y < rows.header.height; ++y) {
        const uint8_t* row = rows.Row(y);
        if (!row)
            break;
        if (bits == 8) {
            for (int x = 0; x < width; ++x)
                ++counts[row[x]];
        } else if (bits == 4) {
            for (int x = 0; x + 1 < width; x += 2) {
                ++counts[row[x / 2] >> 4];
                ++counts[row[x / 2] & 0x0F];
            }
            // With an odd width the last pixel has no partner and sits in the high half: a width
            // of 5 takes two pairs, then the top of byte 2.
            if (width % 2)
                ++counts[row[width / 2] >> 4];
        } else {
            size_t ones = 0;
            const int whole = width / 8;
            for (int i = 0; i < whole; ++i)
                ones += kBitsSet[row[i]];
            // Keeps the bits that belong to the picture: with a width of 11, 3 pixels remain and
            // 0xFF00 >> 3 leaves 0xE0 in the low byte, the top three bits.
            if (width % 8)
                ones += kBitsSet[row[whole] & (0xFF00 >> (width % 8)) & 0xFF];
            counts[1] += ones;
            counts[0] += static_cast<size_t>(width) - ones;
        }
    }
    return true;
}

// The values in the order a walk over the rows meets them first, at most limit of them.
std::vector<uint32_t> FirstSeen(const DibRows& rows, const std::vector<size_t>& counts, size_t limit)
{
    // The number of values present tells the walk when it has met them all. A picture of one
    // colour ends after its first pixel instead of being read to the end in search of a second.
    size_t present = 0;
    for (size_t count : counts)
        present += count != 0;
    std::vector<uint32_t> order;
    std::vector<bool> seen(counts.size(), false);
    const int bits = rows.header.bitCount;
    for (int y = 0; y < rows.header.height && order.size() < std::min(present, limit); ++y) {
        const uint8_t* row = rows.Row(y);
        if (!row)
            break;
        for (int x = 0; x < rows.header.width && order.size() < std::min(present, limit); ++x) {
            const uint32_t value = GetDibPixel(row, bits, x);
            if (!seen[value]) {
                seen[value] = true;
                order.push_back(value);
            }
        }
    }
    return order;
}

} // namespace

// Works in two stages: collect the values in the order they are met, then move the most frequent
// one to the front. When there are more than capacity, the second stage is skipped and the list
// holds the first ones met, in no particular role.
unsigned CountImageColors(const DibRows& rows, std::vector<uint32_t>& list, unsigned capacity)
{
    list.clear();
    const int bits = rows.header.bitCount;
    const int width = rows.header.width;
    std::vector<size_t> counts;
    if (CountIndexed(rows, counts)) {
        size_t present = 0;
        for (size_t count : counts)
            present += count != 0;
        list = FirstSeen(rows, counts, capacity);
        if (present > capacity)
            return capacity + 1;
        if (list.size() < 2)
            return static_cast<unsigned>(list.size());
        // So far counts is indexed by pixel value; from here on it follows the positions in the
        // list, as the choice of background below expects from both branches.
        std::vector<size_t> listed;
        for (uint32_t value : list)
            listed.push_back(counts[value]);
        counts = std::move(listed);
    } else {
        // Neighbouring pixels are mostly equal, so comparing with the last one saves a search of
        // the list. The separate flag is needed because 0xFFFFFFFF is itself a real value, opaque
        // white at 32 bits.
        uint32_t previous = 0xFFFFFFFF;
        bool havePrevious = false;
        for (int y = 0; y < rows.header.height; ++y) {
            const uint8_t* row = rows.Row(y);
            if (!row)
                break;
            for (int x = 0; x < width; ++x) {
                const uint32_t value = GetDibPixel(row, bits, x);
                if (havePrevious && value == previous)
                    continue;
                previous = value;
                havePrevious = true;
                if (std::find(list.begin(), list.end(), value) != list.end())
                    continue;
                // Tested before adding, so the list does not grow past capacity and the reading
                // ends at the first value too many.
                if (list.size() >= capacity)
                    return capacity + 1;
                list.push_back(value);
            }
        }
        if (list.size() < 2)
            return static_cast<unsigned>(list.size());
        // Counting waits for a second pass, so that a picture with too many colours is turned down
        // without paying for it.
        counts.assign(list.size(), 0);
        for (int y = 0; y < rows.header.height; ++y) {
            const uint8_t* row = rows.Row(y);
            if (!row)
                break;
            for (int x = 0; x < width; ++x) {
                const uint32_t value = GetDibPixel(row, bits, x);
                for (size_t k = 0; k < list.size(); ++k)
                    if (list[k] == value) {
                        ++counts[k];
                        break;
                    }
            }
        }
    }
    // The background is the colour most pixels have (the lighter one on a tie): a dark pixel in
    // the first corner must not turn the trace inside out.
    size_t best = 0;
    // Both comparisons are strict: if count and brightness are equal, the value met first stays
    // the background.
    for (size_t k = 1; k < list.size(); ++k)
        if (counts[k] > counts[best]
            || (counts[k] == counts[best] && Brightness(rows, list[k]) > Brightness(rows, list[best])))
            best = k;
    // Moves the background to the front and keeps the others in order: A, B, C with C chosen
    // becomes C, A, B. Vectorize relies on this when it starts at index 1.
    std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(best),
        list.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    return static_cast<unsigned>(list.size());
}

std::vector<uint8_t> MakeColorMask(const DibRows& rows, uint32_t value)
{
    std::vector<uint8_t> mask;
    MakeColorMask(rows, value, mask);
    return mask;
}

void MakeColorMask(const DibRows& rows, uint32_t value, std::vector<uint8_t>& mask)
{
    const int width = std::max(rows.header.width, 0);
    const int height = std::max(rows.header.height, 0);
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Every byte is written below; a buffer kept from an earlier trace is used again as it is.
    mask.resize(size);
    const int bits = rows.header.bitCount;
    for (int y = 0; y < height; ++y) {
        uint8_t* out = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint8_t* row = rows.Row(y);
        if (!row) {
            // If the stored rows run out, the rest must be cleared, as a reused buffer still holds
            // the previous mask there.
            std::fill(mask.begin() + static_cast<std::ptrdiff_t>(out - mask.data()), mask.end(), uint8_t(0));
            break;
        }
        if (bits == 1) {
            // Eight pixels at a time: each bit of a byte becomes a byte of 0 or 1, first pixel first.
            const uint8_t flip = value == 0 ? 0xFF : 0x00;
            // A 1-bit pixel cannot equal a value above 1, so the whole mask is 0 in that case.
            const bool none = value > 1;
            const int whole = width / 8;
            for (int i = 0; i < whole; ++i) {
                const uint8_t b = none ? 0 : uint8_t(row[i] ^ flip);
                // Bit 7 - k of b lands on bit 7 of byte k (a little-endian word, as on this system).
                const uint64_t spread = ((b * 0x8040201008040201ULL) & 0x8080808080808080ULL) >> 7;
                // Copied rather than stored through a 64-bit pointer, since a row need not start
                // at a multiple of 8.
                std::memcpy(out + 8 * i, &spread, 8);
            }
            // The last width % 8 pixels go one by one; another 8-byte write would run past the
            // row, and in the last row past the buffer.
            for (int x = whole * 8; x < width; ++x)
                out[x] = GetDibPixel(row, 1, x) == value ? 1 : 0;
        } else if (bits == 8) {
            for (int x = 0; x < width; ++x)
                out[x] = row[x] == value ? 1 : 0;
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = GetDibPixel(row, bits, x) == value ? 1 : 0;
        }
    }
}

// ---- The bindings ----

CImageVectorDll::CImageVectorDll(const char* fileName)
    : CDllLoader(fileName)
{
}

// Succeeds only if the module is loaded and has the entry point. A module without it gives null
// here, and again on later calls without a name, which do not load it anew.
void* CImageVectorDll::Load(const char* fileName)
{
    if (IsLoaded() && !fileName)
        return m_entry ? Module() : nullptr;
    if (!CDllLoader::Load(fileName))
        return nullptr;
    m_entry = GetProc("ImageVector");
    return m_entry ? Module() : nullptr;
}

void CImageVectorDll::OnRelease()
{
    // The address lies inside the module and must not be used once that is gone; Load and
    // ImageVector test it for null.
    m_entry = nullptr;
}

std::vector<uint8_t> CImageVectorDll::ImageVector(
    const std::vector<uint8_t>& mask, int width, int height, void* window)
{
    if (!IsLoaded() || !m_entry)
        return {};
    // Value-initialised, so a field that the settings do not fill is not left undefined when the
    // record goes to the library.
    ImageVectorParams params {};
    ReadLibraryParams(params);
    return CallImageVector(m_entry, params, mask, width, height, window);
}

CVectorDll::CVectorDll()
    : CImageVectorDll("Vector.dll")
{
}

void CVectorDll::ReadParams(ImageVectorParams& params)
{
    params.Delta = g_Profile.GetInt("VECTOR", "Delta", 2);
    // A Delta of 0 or more chooses built-in values plus a preset, and the single keys are then
    // ignored; a negative one makes the keys count. With no settings at all, Delta is 2 and preset
    // 2 applies.
    if (params.Delta >= 0) {
        SetBuiltIn(params);
        ApplyPreset(params.Delta, params);
    } else {
        ReadKeys("VECTOR", params);
    }
}

CTraceDll::CTraceDll()
    : CImageVectorDll("Trace.dll")
{
}

void CTraceDll::ReadParams(ImageVectorParams& params)
{
    const float delta = g_Profile.GetFloat("TRACE", "Delta", 50.0f);
    // Converting a float that does not fit an int is undefined, so NaN, infinities and magnitudes
    // from 2e9 up become 50 first. The cast drops the fraction: -0.5 turns into 0 and still takes
    // the built-in path below.
    params.Delta = std::isfinite(delta) && std::fabs(delta) < 2e9f ? static_cast<int32_t>(delta) : 50;
    if (params.Delta >= 0) {
        SetBuiltIn(params);
        // Has to follow SetBuiltIn, which writes 40. ApplyPreset is not used here: Delta reaches
        // this library just as a field of the record.
        params.ReparameterizeThreshold = 30.0f;
    } else {
        ReadKeys("TRACE", params);
    }
}

// ---- Tracing a picture ----

// The libraries are loaded when first used, so that one that is missing is reported only
// when it is asked for.
CImageVectorizer::CImageVectorizer() = default;

CImageVectorizer::~CImageVectorizer() = default;

std::unique_ptr<CSeg> CImageVectorizer::Vectorize(const QImage& picture, bool useVector, QWidget* window)
{
    DibRows rows;
    if (!GetDibRows(picture, rows))
        return nullptr;
    std::vector<uint32_t> colors;
    // With a capacity of 2, a result of 3 means three or more colours.
    const unsigned count = CountImageColors(rows, colors, 2);
    if (count > 2) {
        ShowMessage(window, MSG_KIND_ERROR, "彩色图像色彩不能超过2色");
        return nullptr;
    }
    if (count < 2)
        return nullptr;
    // The libraries refuse larger masks: none is made.
    if (rows.header.width > QVX_TRACE_MAX_SIDE || rows.header.height > QVX_TRACE_MAX_SIDE)
        return nullptr;
    // Comes after the checks of the picture, so that one turned down above does not cause a
    // library to be loaded, and touches just the library asked for.
    if (useVector ? !m_vector.Load() : !m_trace.Load())
        return nullptr;

    std::unique_ptr<CGlyphSeg> result;
    // Starts at 1 because entry 0 is the background, which is not traced.
    for (size_t k = 1; k < colors.size(); ++k) {
        // Calls on the same object share this buffer, and the library reads from it, so they must
        // not overlap.
        std::vector<uint8_t>& mask = m_mask;
        MakeColorMask(rows, colors[k], mask);
        std::vector<uint8_t> record;
        {
            // The inner scope ends the wait cursor as soon as the library returns, before the
            // record is turned into a block.
            CursorWait wait;
            record = useVector ? m_vector.ImageVector(mask, rows.header.width, rows.header.height, window)
                               : m_trace.ImageVector(mask, rows.header.width, rows.header.height, window);
        }
        if (record.empty())
            continue;
        std::unique_ptr<CSeg> block = CGlyphSeg::CreateFromRecord(record.data(), record.size());
        if (!block)
            continue;
        auto* glyph = static_cast<CGlyphSeg*>(block.get());
        if (!result) {
            // Ownership moves from the base pointer to the derived one. The first block becomes
            // the result; a later one would just lend its outline and be destroyed at the end of
            // its pass.
            block.release();
            result.reset(glyph);
        } else {
            result->AppendOutline(*glyph);
        }
    }
    return result;
}

// ---- The text layer's tracer ----

namespace {

// Adapts CImageVectorizer to the interface the text layer knows, so that layer can trace without
// depending on this library.
class CLibraryBitmapTracer : public CBitmapTracer {
public:
    std::unique_ptr<CSeg> Vectorize(const QImage& picture, bool useVector, QWidget* window) override
    {
        return m_vectorizer.Vectorize(picture, useVector, window);
    }

private:
    CImageVectorizer m_vectorizer;
};

} // namespace

void RegisterBitmapTracer()
{
    // Registered by address, so it has to outlive the call; being static, it does, and a repeated
    // call registers the same object again.
    static CLibraryBitmapTracer tracer;
    SetBitmapTracer(&tracer);
}
