#pragma once
// Envelope transforms: an outline laid into a shape given by a few handles. Each type builds
// the four edges of its envelope from its handles; the inside follows a Coons patch of the edges
// (a true perspective map for the perspective type), so the outline's box corners land on the
// corner handles and its box edges on the envelope's edges.

#include <cstdint>
#include <string>
#include <vector>

#include "components/kestrel/Records.h"

namespace kestrel {

enum EnvelopeType : uint16_t {
    kArchUp = 1,
    kArchDown,
    kBulge,
    kPinch,
    kWave,
    kPerspective,
    kFree,
    kTypeCount = kFree,
};

// How far a mapped curve may stray from the true image of the source curve, in page units
// (millimetres): a fifth of the cutter's smallest step.
constexpr double kCurveTolerance = 0.005;

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct Envelope {
    uint16_t type = kArchUp;
    Box box; // the outline's box when the transform was made; the handles start from it
    // Handles in the block's own frame: corners top-left, top-right, bottom-right,
    // bottom-left, then the type's own (see DefaultHandles).
    std::vector<Pt> handles;
};

const char* TypeName(uint16_t type);
size_t HandleCount(uint16_t type);
// The type's starting handles over the box (each a float value, as stored).
std::vector<Pt> DefaultHandles(uint16_t type, const Box& box);
// The handles of an envelope that changes nothing, as the keys scale the effect about them.
std::vector<Pt> NeutralHandles(uint16_t type, const Box& box);

// The point of the envelope at (u, v) of the unit square and, when asked, its derivatives.
Pt MapPoint(const Envelope& env, double u, double v, Pt* du = nullptr, Pt* dv = nullptr);

// The glyphs laid into the envelope; source is the box whose corners go to the corner handles.
// False when the result would grow past what a record can hold.
bool MapGlyphs(const Envelope& env, const Box& source, const std::vector<Glyph>& in, std::vector<Glyph>& out);

// The type's picture: 60 x 60 pixels 0x00RRGGBB, row by row from the top, pure red transparent.
std::vector<uint32_t> TypePicture(uint16_t type);

// The envelope's data: it states its own length and carries a checksum.
std::vector<uint8_t> WriteEnvelopeData(const Envelope& env);
// False when the bytes are not such data (short, wrong length, unknown type, wrong handle count,
// numbers that are not finite, checksum mismatch).
bool ReadEnvelopeData(const uint8_t* data, size_t size, Envelope& env);

} // namespace kestrel
