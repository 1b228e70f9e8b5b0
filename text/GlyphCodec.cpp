/*
 * Turns outline paths into compact glyph records and turns such records back into paths. Encoding
 * works in passes over shared member buffers: ScanOutline collects truncated points and measures
 * the largest step, PackFlags and PackCoordinates turn them into bit arrays, and EncodeOutline
 * joins these behind a size word and empties the buffers. The passes depend on that order, since
 * the later ones read members set by the earlier ones, so two encodings must not overlap on one
 * codec object. Decoding keeps its state in locals, sums the steps back into absolute positions
 * and works out point flags from each point's place in its contour.
 */
#include "text/GlyphCodec.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "platform/ByteIO.h"

CGlyphCodec g_GlyphCodec;

namespace {

// Contour ends are u16 indexes.
constexpr int kMaxPoints = 0x10000;
// The contour count is written as a u16, so 65535 is the most it can state. A count of 65536 would
// be stored as 0, which DecodePacked rejects.
constexpr int kMaxContours = 0xFFFF;

// Reads fields of up to 32 bits, least significant bit first, never past the data.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_bits(size * 8)
    {
    }
    // A failed read leaves the position where it was and gives 0. A count of 0 succeeds with value
    // 0, which is how a point without movement is read. The count must not exceed 32, because
    // value is built by shifting a 32-bit one.
    bool Read(int count, uint32_t& value)
    {
        value = 0;
        // m_pos never passes m_bits, so this subtraction cannot wrap, while adding count to m_pos
        // would need its own overflow check.
        if (static_cast<size_t>(count) > m_bits - m_pos)
            return false;
        for (int i = 0; i < count; ++i, ++m_pos) {
            if (m_data[m_pos >> 3] & (1u << (m_pos & 7)))
                value |= 1u << i;
        }
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_bits;
    size_t m_pos = 0;
};

// Appends one decoded point, mapped through the matrix when one is given.
void AddDecodedPoint(COutlinePath& path, float x, float y, uint8_t flag, const CMatrix* matrix)
{
    OutlinePoint point { x, y, flag };
    if (matrix)
        matrix->TransformOutlinePoint(point);
    path.AddPoint(point);
}

} // namespace

// Packing.

bool CGlyphCodec::ScanOutline(const COutlinePath& path)
{
    m_Points.clear();
    m_ContourEnds.clear();
    m_AllOnCurve = true;
    const OutlinePoint* records = path.Points();
    // A path without stored points counts as empty. It then fails the largest-step test at the end
    // of the scan.
    const int32_t count = records ? path.Count() : 0;

    bool contourOpen = false;
    PackedPoint start {};
    // Needs at least one stored point, which an open contour guarantees. The index fits 16 bits up
    // to 65536 points; beyond that the size check in the loop rejects the whole outline.
    auto endContour = [this]() { m_ContourEnds.push_back(static_cast<uint16_t>(m_Points.size() - 1)); };

    for (int32_t i = 0; i < count && records[i].flag != OF_END; ++i) {
        const OutlinePoint& r = records[i];
        if (!IsGeometry(r.flag))
            continue;
        // Set when the on-curve point handled below ends a curve. PackFlags later turns it into a
        // 1 bit, from which the decoder knows that two control points precede the end.
        bool cubic = false;
        if (IsControl(r.flag)) {
            // A curve is two control points and its on-curve end, and never starts a contour.
            if (!contourOpen || i + 2 >= count || !IsControl(records[i + 1].flag)
                || !IsOnCurve(records[i + 2].flag) || (records[i + 2].flag & OF_START))
                return false;
            for (int k = 0; k < 2; ++k)
                m_Points.push_back(
                    { TruncateToInt(records[i + k].x), TruncateToInt(records[i + k].y), false, false });
            m_AllOnCurve = false;
            // Moves on to the curve's end point, so that the code below treats it like the end of
            // a line, including its close and open-end flags.
            i += 2;
            cubic = true;
        }
        const OutlinePoint& p = records[i];
        const PackedPoint point { TruncateToInt(p.x), TruncateToInt(p.y), true, cubic };
        const int kind = p.flag & 0x70;
        // A subpath left without its end flag is ended where the next one starts, so that its
        // points stay part of a contour.
        if (kind == OF_START && contourOpen)
            endContour();
        if (!contourOpen || kind == OF_START) {
            start = point;
            contourOpen = true;
        }
        m_Points.push_back(point);
        if (kind == OF_OPEN_END) {
            endContour();
            contourOpen = false;
        } else if (kind == OF_CLOSE || kind == 0x60) {
            // The contour returns to its start even when the closing point lies elsewhere.
            if (point.x != start.x || point.y != start.y)
                m_Points.push_back({ start.x, start.y, true, false });
            // The decoder recognises a closed contour by its last point equalling its first, so
            // the added point carries the closure. Points (0,0), (10,0), (10,10) with a close flag
            // on the last gain a fourth point (0,0), reached by the step (-10,-10).
            endContour();
            contourOpen = false;
        }
        if (static_cast<int>(m_Points.size()) > kMaxPoints)
            return false;
    }
    // A last contour without an end flag still needs its end index, because the decoder takes the
    // point count from the final contour end.
    if (contourOpen)
        endContour();

    m_PointCount = static_cast<int>(m_Points.size());
    m_ContourCount = static_cast<int>(m_ContourEnds.size());
    m_OnCurveCount = 0;
    // Differences of two 32-bit coordinates can overflow 32 bits, so they are taken in 64. Once
    // the limit below has passed, the steps fit 16 bits and PackCoordinates can subtract in
    // int32_t.
    int64_t largest = 0;
    // The first step is measured from the origin, and the position is not reset between contours.
    // PackCoordinates and DecodePacked have to follow the same rule.
    int32_t px = 0, py = 0;
    for (const PackedPoint& point : m_Points) {
        if (point.onCurve)
            ++m_OnCurveCount;
        const int64_t dx = int64_t { point.x } - px;
        const int64_t dy = int64_t { point.y } - py;
        largest = std::max({ largest, dx < 0 ? -dx : dx, dy < 0 ? -dy : dy });
        px = point.x;
        py = point.y;
    }
    // A largest step of 0 covers both an empty outline and one with all points at the origin; its
    // bit length would be 0, which the decoder refuses. The largest step accepted is 32767, which
    // needs 15 bits.
    if (m_ContourCount > kMaxContours || largest < 1
        || largest >= (int64_t { 1 } << GlyphRecord::kMaxBitLength))
        return false;
    m_MaxStep = static_cast<int32_t>(largest);
    return true;
}

void CGlyphCodec::PackFlags()
{
    m_FlagBits.assign(m_AllOnCurve ? 0 : static_cast<size_t>((m_OnCurveCount + 7) / 8), 0);
    if (m_AllOnCurve)
        return;
    // Counts on-curve points rather than all points, since control points have no bit of their
    // own. A move, a curve and a line give the bits 0, 1, 0, stored as the byte 0x40.
    size_t bit = 0;
    for (const PackedPoint& point : m_Points) {
        if (!point.onCurve)
            continue;
        if (point.cubicEnd)
            m_FlagBits[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        ++bit;
    }
}

uint8_t CGlyphCodec::PackPoint(int32_t dx, int32_t dy, uint32_t& field, int& bits) const
{
    // The low two bits of the code describe x and the high two y: zero step, short positive, short
    // negative, or all clear for a long step. With a bit length of 9, the step (5, -300) gets code
    // 0x1: x is the 8-bit value 5, and y is 300 with sign bit 512 set, giving 812 in 10 bits.
    const int longBits = m_BitLength + 1;
    uint8_t code = 0;
    uint32_t xField = 0, yField = 0;
    int xBits = 0, yBits = 0;
    if (dx == 0) {
        code |= 0x2;
    } else if (std::abs(dx) <= GlyphRecord::kMaxShortStep) {
        code |= dx < 0 ? 0x3 : 0x1;
        xField = static_cast<uint32_t>(std::abs(dx));
        xBits = 8;
    } else {
        xField = static_cast<uint32_t>(std::abs(dx)) | (dx < 0 ? 1u << m_BitLength : 0);
        xBits = longBits;
    }
    if (dy == 0) {
        code |= 0x8;
    } else if (std::abs(dy) <= GlyphRecord::kMaxShortStep) {
        code |= dy < 0 ? 0xC : 0x4;
        yField = static_cast<uint32_t>(std::abs(dy));
        yBits = 8;
    } else {
        yField = static_cast<uint32_t>(std::abs(dy)) | (dy < 0 ? 1u << m_BitLength : 0);
        yBits = longBits;
    }
    // At a bit length of 15 a long step takes 16 bits, so both together just fill 32. Y lies in
    // the low bits: 5 and 812 from the example above become 5 * 1024 + 812 = 5932 in 18 bits.
    bits = xBits + yBits;
    field = static_cast<uint32_t>((uint64_t { xField } << yBits) | yField);
    return code;
}

void CGlyphCodec::PutBits(uint32_t value, int bits)
{
    // Fields follow one another without padding and may straddle bytes. A zero-width field writes
    // nothing, and new bytes start at 0 because bits are only ever set here, never cleared.
    for (int i = 0; i < bits; ++i, ++m_BitPosition) {
        if ((m_BitPosition >> 3) >= m_Coordinates.size())
            m_Coordinates.push_back(0);
        if (value & (1u << i))
            m_Coordinates[m_BitPosition >> 3] |= static_cast<uint8_t>(1u << (m_BitPosition & 7));
    }
}

void CGlyphCodec::PackCoordinates()
{
    // An odd number of points leaves the low nibble of the last byte 0. The codes must start out
    // zeroed, as the nibbles are OR-ed in.
    m_Codes.assign(static_cast<size_t>((m_PointCount + 1) / 2), 0);
    m_Coordinates.clear();
    m_BitPosition = 0;
    int32_t px = 0, py = 0;
    for (size_t j = 0; j < m_Points.size(); ++j) {
        uint32_t field = 0;
        int bits = 0;
        const uint8_t code = PackPoint(m_Points[j].x - px, m_Points[j].y - py, field, bits);
        m_Codes[j / 2] |= static_cast<uint8_t>(j % 2 == 0 ? code << 4 : code);
        PutBits(field, bits);
        px = m_Points[j].x;
        py = m_Points[j].y;
    }
}

uint32_t CGlyphCodec::EncodeOutline(const COutlinePath& path, MemoryHandle& out)
{
    // Emptied before the scan, so a failed encoding cannot leave the caller's earlier block in
    // place beside a returned size of 0.
    out.reset();
    if (!ScanOutline(path)) {
        Free();
        return 0;
    }
    // Must be set before PackCoordinates, because PackPoint takes the width of long steps and
    // their sign position from it. A largest step of 300 gives 9, since 256 <= 300 < 512.
    m_BitLength = std::bit_width(static_cast<uint32_t>(m_MaxStep));
    m_Header = static_cast<uint8_t>(m_BitLength | (m_AllOnCurve ? GlyphRecord::kAllOnCurve : 0));
    PackFlags();
    PackCoordinates();

    ByteWriter record;
    // Holds the place of the size word, which is patched once the lengths of the bit arrays are
    // known.
    record.U32(0);
    record.U8(m_Header);
    record.U16(static_cast<uint16_t>(m_ContourCount));
    for (uint16_t end : m_ContourEnds)
        record.U16(end);
    record.Append(m_FlagBits);
    record.Append(m_Codes);
    record.Append(m_Coordinates);
    const uint32_t size = static_cast<uint32_t>(record.Size());
    record.PatchU32(0, size);

    out = MovableMemory::Allocate(size, true);
    std::copy(record.Bytes().begin(), record.Bytes().end(), out->MutableData());
    Free();
    return size;
}

void CGlyphCodec::Free()
{
    m_Points = {};
    m_ContourEnds = {};
    m_FlagBits = {};
    m_Codes = {};
    m_Coordinates = {};
    m_BitPosition = 0;
}

// Unpacking.

std::unique_ptr<COutlinePath> CGlyphCodec::DecodeRecord(
    const uint8_t* bytes, size_t size, const CMatrix* matrix, float version) const
{
    if (!bytes)
        return nullptr;
    if (version >= GlyphRecord::kPackedVersion)
        return DecodePacked(bytes, size, matrix);
    return DecodeOldGlyph(bytes, size, matrix);
}

std::unique_ptr<COutlinePath> CGlyphCodec::DecodeHandle(
    MovableMemory* handle, const CMatrix* matrix, float version) const
{
    if (!handle)
        return nullptr;
    // The lock has to last until the decoder returns, as the bytes are read through its pointer.
    // The block must begin at the header byte: a block straight from EncodeOutline begins with its
    // size word and does not fit here.
    MemoryLock lock(handle);
    return DecodeRecord(lock.Data(), handle->Size(), matrix, version);
}

std::unique_ptr<COutlinePath> CGlyphCodec::DecodePacked(
    const uint8_t* bytes, size_t size, const CMatrix* matrix) const
{
    ByteReader in(bytes, bytes ? size : 0);
    const uint8_t header = in.U8();
    const int contours = in.U16();
    if (!in.Ok() || contours == 0)
        return nullptr;
    const int bitLength = header & GlyphRecord::kBitLengthMask;
    // A bit length above 15 could call for a field of more than 32 bits, which BitReader cannot
    // return.
    if (bitLength < 1 || bitLength > GlyphRecord::kMaxBitLength)
        return nullptr;
    const bool allOnCurve = (header & GlyphRecord::kAllOnCurve) != 0;

    std::vector<int> ends(static_cast<size_t>(contours));
    for (int c = 0; c < contours; ++c) {
        ends[static_cast<size_t>(c)] = in.U16();
        // Each contour holds at least one point.
        if (c > 0 && ends[static_cast<size_t>(c)] <= ends[static_cast<size_t>(c) - 1])
            return nullptr;
    }
    if (!in.Ok())
        return nullptr;
    // Contour ends are 0-based indexes here, so ends 3 and 6 mean seven points.
    const int points = ends.back() + 1;

    // The flag bits: as many as it takes to account for every point, and no point more.
    const uint8_t* flags = in.Current();
    int flagBits = 0;
    if (!allOnCurve) {
        int counted = 0;
        while (counted < points) {
            if (static_cast<size_t>(flagBits / 8) >= in.Remaining())
                return nullptr;
            // A set bit stands for two control points and the curve's end, a clear bit for one
            // point. With 5 points, the bits 0, 1, 0 count 1, 4, 5 and match; a further set bit in
            // third place would reach 7 and be refused.
            counted += (flags[flagBits / 8] & (0x80 >> (flagBits % 8))) ? 3 : 1;
            ++flagBits;
        }
        if (counted != points)
            return nullptr;
        // The flag bits are padded to a whole byte, so the codes start at the next byte boundary.
        in.Skip(static_cast<size_t>((flagBits + 7) / 8));
    }
    const uint8_t* codes = in.Current();
    if (!in.Skip(static_cast<size_t>((points + 1) / 2)))
        return nullptr;
    BitReader stream(in.Current(), in.Remaining());
    const int longBits = bitLength + 1;
    const uint32_t magnitudeMask = (1u << bitLength) - 1;

    auto path = std::make_unique<COutlinePath>();
    int64_t x = 0, y = 0, startX = 0, startY = 0;
    int j = 0;
    size_t contour = 0;
    bool contourStarts = true;
    // One point of the record: its code and field give the step; its place gives its flag.
    auto decodePoint = [&](bool onCurve) -> bool {
        const uint8_t code = (j % 2 == 0) ? codes[j / 2] >> 4 : codes[j / 2] & 0x0F;
        // Tests the short bit first, because for a short step the other bit means a negative sign
        // rather than a zero step.
        const int xBits = (code & 0x1) ? 8 : (code & 0x2) ? 0 : longBits;
        const int yBits = (code & 0x4) ? 8 : (code & 0x8) ? 0 : longBits;
        uint32_t field = 0;
        if (!stream.Read(xBits + yBits, field))
            return false;
        // Undoes PackPoint. For the 18-bit field 5932 with a bit length of 9, the upper part is 5;
        // the low 10 bits are 812, whose top bit is set and whose remaining bits are 300, giving a
        // y step of -300.
        const uint32_t xField = static_cast<uint32_t>(uint64_t { field } >> yBits);
        const uint32_t yField = yBits ? field & static_cast<uint32_t>((uint64_t { 1 } << yBits) - 1) : 0;
        // The width tells short from long. The encoder uses a long step only above 255, where the
        // bit length is at least 9 and the width at least 10, so its long fields are never 8 bits
        // wide.
        if (xBits == 8)
            x += (code & 0x2) ? -int64_t { xField } : int64_t { xField };
        else if (xBits)
            x += (xField >> bitLength) ? -int64_t { xField & magnitudeMask }
                                       : int64_t { xField & magnitudeMask };
        if (yBits == 8)
            y += (code & 0x8) ? -int64_t { yField } : int64_t { yField };
        else if (yBits)
            y += (yField >> bitLength) ? -int64_t { yField & magnitudeMask }
                                       : int64_t { yField & magnitudeMask };

        uint8_t flag = OF_ONCURVE;
        // The contour index stays in range because the last end is the last point, and the loop
        // below decodes exactly the number of points counted from the flags.
        const bool endsContour = j == ends[contour];
        if (!onCurve) {
            // A contour starts and ends on the outline.
            if (contourStarts || endsContour)
                return false;
            flag = OF_CONTROL;
        } else if (contourStarts) {
            flag = OF_MOVE;
            startX = x;
            startY = y;
            contourStarts = false;
        } else if (endsContour) {
            // Compares the integer positions before the matrix is applied, so rounding in the
            // transform cannot turn a closed contour into an open one.
            flag = (x == startX && y == startY) ? OF_CLOSE_POINT : OF_OPEN_POINT;
        }
        if (endsContour) {
            ++contour;
            contourStarts = true;
        }
        AddDecodedPoint(*path, static_cast<float>(x), static_cast<float>(y), flag, matrix);
        ++j;
        return true;
    };

    // The bit index moves once per on-curve point, while decodePoint moves j for control points
    // too. The flag bytes need no further bounds check, since the counting loop above already
    // walked the same bits.
    for (int bit = 0; j < points; ++bit) {
        const bool cubic = !allOnCurve && (flags[bit / 8] & (0x80 >> (bit % 8)));
        if (cubic && (!decodePoint(false) || !decodePoint(false)))
            return nullptr;
        if (!decodePoint(true))
            return nullptr;
    }
    path->AddEnd();
    return path;
}

std::unique_ptr<COutlinePath> CGlyphCodec::DecodeOldGlyph(
    const uint8_t* bytes, size_t size, const CMatrix* matrix) const
{
    ByteReader in(bytes, bytes ? size : 0);
    in.Skip(8);
    const int contours = in.U16();
    if (!in.Ok() || contours == 0)
        return nullptr;
    std::vector<int> ends(static_cast<size_t>(contours));
    for (int c = 0; c < contours; ++c) {
        ends[static_cast<size_t>(c)] = in.U16();
        // Ends are counts of points up to and including the contour, not indexes as in the packed
        // record. Ends 4 and 7 mean points 1 to 4 and 5 to 7, so the last end is itself the point
        // count and a first end of 0 is refused.
        const int previous = c > 0 ? ends[static_cast<size_t>(c) - 1] : 0;
        if (ends[static_cast<size_t>(c)] <= previous)
            return nullptr;
    }
    if (!in.Ok())
        return nullptr;
    const int points = ends.back();

    // Flags, a repeated flag standing for its count of points, never past the point count.
    std::vector<uint8_t> flags;
    flags.reserve(static_cast<size_t>(points));
    while (static_cast<int>(flags.size()) < points) {
        const uint8_t flag = in.U8();
        int repeat = 1;
        // The byte after a repeated flag is the total number of points it covers, this one
        // included: 3 means three points, and 0 is taken as 1.
        if (flag & 0x08)
            repeat = std::max<int>(1, in.U8());
        if (!in.Ok())
            return nullptr;
        repeat = std::min(repeat, points - static_cast<int>(flags.size()));
        flags.insert(flags.end(), static_cast<size_t>(repeat), flag);
    }

    // A short step is one byte, negative when the sign bit is set. Without the short bit, a set
    // sign bit means no movement and reads nothing; otherwise a signed 16-bit step follows.
    auto step = [&in](uint8_t flag, uint8_t shortBit, uint8_t signBit) -> float {
        if (flag & shortBit) {
            const float magnitude = in.U8();
            return (flag & signBit) ? -magnitude : magnitude;
        }
        if (flag & signBit)
            return 0.0f;
        return static_cast<float>(in.I16());
    };

    auto path = std::make_unique<COutlinePath>();
    float x = 0, y = 0, startX = 0, startY = 0;
    size_t contour = 0;
    bool contourStarts = true;
    int offCurveRun = 0;
    for (int i = 0; i < points; ++i) {
        const uint8_t f = flags[static_cast<size_t>(i)];
        // Each point's x and y steps lie side by side in the data, so x must be read before y,
        // both from the same read position.
        x += step(f, 0x02, 0x10);
        y += step(f, 0x04, 0x20);
        if (!in.Ok())
            return nullptr;
        const int number = i + 1;
        const bool endsContour = contour < ends.size() && number == ends[contour];
        bool onCurve = (f & 0x01) != 0;
        if (!onCurve && ++offCurveRun == 3)
            onCurve = true; // the third point of a cubic is its end on the outline
        uint8_t flag = OF_CONTROL;
        if (onCurve) {
            // Restarting the run lets curves follow one another: six off-curve points in a row
            // become two curves, with the third and sixth as their ends.
            offCurveRun = 0;
            flag = OF_ONCURVE;
            if (contourStarts) {
                flag = OF_MOVE;
                startX = x;
                startY = y;
                contourStarts = false;
            } else if (endsContour) {
                flag = (x == startX && y == startY) ? OF_CLOSE_POINT : OF_OPEN_POINT;
            }
        }
        if (endsContour) {
            ++contour;
            contourStarts = true;
            // Keeps an unfinished run of control points from being counted towards a curve in the
            // next contour.
            offCurveRun = 0;
        }
        AddDecodedPoint(*path, x, y, flag, matrix);
    }
    path->AddEnd();
    // Too few records for a drawable outline.
    if (path->Count() < 6)
        return nullptr;
    return path;
}
