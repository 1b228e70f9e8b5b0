#pragma once
// Records and buffers written byte by byte from their layouts, for the Line, Group and block
// list tests.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/Geometry.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "platform/MovableMemory.h"

namespace seglist {

struct LineLayout {
    uint16_t flags = 0;
    FloatPoint start { 10, 20 };
    FloatPoint end { 70, 50 };
    CFloatRect box { 10, 20, 70, 50 };
    uint32_t color = 0x00112233;
    uint32_t reserved = 0;
};

// The 49 counted bytes of a '$' record (no 0xF1: it never reaches a buffer).
inline std::vector<uint8_t> LineRecord(const LineLayout& s = {})
{
    ByteWriter w;
    w.U8('$');
    w.U32(49);
    w.U8(1);
    w.U16(s.flags);
    w.F32(s.start.x);
    w.F32(s.start.y);
    w.F32(s.end.x);
    w.F32(s.end.y);
    w.F32(s.box.left);
    w.F32(s.box.top);
    w.F32(s.box.right);
    w.F32(s.box.bottom);
    w.U32(s.color);
    w.U32(s.reserved);
    w.U8(0);
    return w.Take();
}

// A block-list buffer around records: 2, u32 T, the records, 0xFE.
inline std::vector<uint8_t> Buffer(const std::vector<std::vector<uint8_t>>& records)
{
    ByteWriter w;
    w.U8(2);
    w.U32(0);
    for (const auto& r : records)
        w.Append(r);
    w.U8(0xFE);
    w.PatchU32(1, static_cast<uint32_t>(w.Size()));
    return w.Take();
}

struct GroupLayout {
    uint16_t flags = 0;
    CFloatRect box;
    float matrix[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
};

// The counted bytes of a ')' record holding the children's buffer (0xFF after it not counted).
inline std::vector<uint8_t> GroupRecord(const std::vector<uint8_t>& children, const GroupLayout& s = {})
{
    ByteWriter w;
    w.U8(')');
    w.U32(static_cast<uint32_t>(children.size() + 61));
    w.U8(129);
    w.U16(s.flags);
    w.F32(s.box.left);
    w.F32(s.box.top);
    w.F32(s.box.right);
    w.F32(s.box.bottom);
    for (float v : s.matrix)
        w.F32(v);
    w.Append(children);
    w.U8(0xF1);
    return w.Take();
}

// What a block writes: the counted bytes, and the bytes after them in its memory.
inline std::vector<uint8_t> Written(CSeg& seg, std::vector<uint8_t>* after = nullptr, size_t afterCount = 1)
{
    MemoryHandle mem;
    const uint32_t length = seg.WriteRecord(mem);
    if (!mem || length == 0)
        return {};
    if (after)
        *after = std::vector<uint8_t>(mem->Data() + length, mem->Data() + length + afterCount);
    return std::vector<uint8_t>(mem->Data(), mem->Data() + length);
}

inline std::unique_ptr<CSeg> Read(const std::vector<uint8_t>& bytes)
{
    return CSeg::CreateFromRecord(bytes.data(), bytes.size());
}

} // namespace seglist
