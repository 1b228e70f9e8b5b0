#pragma once
// One point of an outline. Stored records and files hold it in 9 bytes (f32 x, f32 y, u8 flag,
// little-endian) and are read and written field by field; in memory it is a plain structure.

#include <cstdint>

struct OutlinePoint {
    float x;
    float y;
    uint8_t flag;
};

// Size of one point in records and files.
constexpr int kOutlinePointRecordSize = 9;

enum OutlineFlag : uint8_t {
    OF_CONTROL = 0x00,     // cubic control point
    OF_ONCURVE = 0x01,     // bit: a point of the outline
    OF_SELECTED = 0x08,    // bit: node selected for editing
    OF_START = 0x10,       // bit: starts a subpath
    OF_OPEN_END = 0x20,    // bit: ends an open subpath
    OF_CLOSE = 0x40,       // bit: ends a closed subpath
    OF_MOVE = 0x11,        // on-curve point starting a subpath
    OF_OPEN_POINT = 0x21,  // on-curve point ending an open subpath
    OF_CLOSE_POINT = 0x41, // on-curve point ending a closed subpath
    OF_PEN_COLOR = 0x81,   // not geometry: red, green, blue of the pen in the first bytes
    OF_END = 0xFF,         // ends the list
};

inline bool IsGeometry(uint8_t flag) { return flag < 0x80; }
inline bool IsOnCurve(uint8_t flag) { return flag < 0x80 && (flag & OF_ONCURVE); }
inline bool IsControl(uint8_t flag) { return flag < 0x80 && !(flag & OF_ONCURVE); }
