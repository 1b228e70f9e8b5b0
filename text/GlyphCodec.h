#pragma once
// Packs an outline into the compact glyph record of the outline font files and graph libraries,
// and unpacks such records (and the older glyph records of version 5.4 font files) into
// outlines. Coordinates are whole font units: packing truncates them toward zero.
//
// GlyphRecord, little-endian:
//   u32 S        size of the whole record, this word included
//   u8 header    bits 0-5: L, the bit length (1-15) of the largest absolute step;
//                bit 7: every point is on-curve (no flag bits follow)
//   u16 C        contours, then C u16 contour ends (0-based index of each contour's last point)
//   flag bits    one per on-curve point, most significant bit first: 1 = ends a cubic, whose two
//                control points come right before it
//   codes        one 4-bit code per point, high nibble first (see PackPoint)
//   coordinates  each point's step from the previous one, as a bit stream, least significant
//                bit first; a long step has W = L + 1 bits with the sign in the top bit
// The decoders take the bytes from offset 4 on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/MovableMemory.h"

class COutlinePath;
class CMatrix;

struct GlyphRecord {
    static constexpr size_t kSizeBytes = 4; // the leading size word
    static constexpr uint8_t kAllOnCurve = 0x80; // header bit
    static constexpr uint8_t kBitLengthMask = 0x3F; // header bits holding L
    static constexpr int kMaxBitLength = 15; // a point's field must fit 32 bits
    static constexpr int kMaxShortStep = 255;
    // Glyph records of font files at this version or later are packed; older ones are not.
    static constexpr float kPackedVersion = 6.0f;
};

class CGlyphCodec {
public:
    CGlyphCodec() = default;

    // Packs the path's stored points (pen colour entries skipped) into a new zero-filled block
    // and returns its size S. Returns 0 and no block when the outline cannot be packed: no step
    // at all (every point at the origin, or no point), a step of 32768 or more, more points or
    // contours than the record can index, or a curve without its control points or end.
    uint32_t EncodeOutline(const COutlinePath& path, MemoryHandle& out);

    // Unpacks a record from the bytes behind its size word: packed at version 6.0 or later,
    // the older format below. Null for an empty or damaged record; no read goes past size.
    std::unique_ptr<COutlinePath> DecodeRecord(
        const uint8_t* bytes, size_t size, const CMatrix* matrix, float version) const;
    // The same for the bytes of a block.
    std::unique_ptr<COutlinePath> DecodeHandle(
        MovableMemory* handle, const CMatrix* matrix, float version) const;
    std::unique_ptr<COutlinePath> DecodePacked(
        const uint8_t* bytes, size_t size, const CMatrix* matrix) const;
    std::unique_ptr<COutlinePath> DecodeOldGlyph(
        const uint8_t* bytes, size_t size, const CMatrix* matrix) const;

    // Frees the work buffers.
    void Free();

private:
    struct PackedPoint {
        int32_t x;
        int32_t y;
        bool onCurve;
        bool cubicEnd;
    };

    bool ScanOutline(const COutlinePath& path);
    void PackFlags();
    void PackCoordinates();
    // The 4-bit code of a step and its coordinate field of bits bits.
    uint8_t PackPoint(int32_t dx, int32_t dy, uint32_t& field, int& bits) const;
    void PutBits(uint32_t value, int bits);

    int m_ContourCount = 0;
    int m_PointCount = 0;
    int m_OnCurveCount = 0;
    int32_t m_MaxStep = 0;
    uint8_t m_Header = 0;
    bool m_AllOnCurve = true;
    int m_BitLength = 0;

    std::vector<PackedPoint> m_Points;
    std::vector<uint16_t> m_ContourEnds;
    std::vector<uint8_t> m_FlagBits;
    std::vector<uint8_t> m_Codes;
    std::vector<uint8_t> m_Coordinates;
    size_t m_BitPosition = 0;
};

extern CGlyphCodec g_GlyphCodec;
