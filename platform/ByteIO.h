#pragma once
// Little-endian field-by-field reading and writing of records, files and hand-off data.
// The reader checks every length and offset against the bytes it was given: once a read
// fails, the reader stays failed and every later read yields zeros, so a caller can read a
// whole record and test Ok() once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    explicit ByteReader(const std::vector<uint8_t>& bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    size_t Position() const { return m_pos; }
    size_t Size() const { return m_size; }
    size_t Remaining() const { return m_ok ? m_size - m_pos : 0; }
    bool AtEnd() const { return m_pos >= m_size; }
    const uint8_t* Data() const { return m_data; }
    // The bytes from the current position on, or null when none remain.
    const uint8_t* Current() const { return Remaining() ? m_data + m_pos : nullptr; }

    bool Seek(size_t offset);
    bool Skip(size_t count);
    // True when count bytes remain; fails the reader otherwise. The reads of single values are
    // inline: a document's open makes millions of them.
    bool Need(size_t count)
    {
        if (!m_ok || count > m_size - m_pos) {
            m_ok = false;
            return false;
        }
        return true;
    }

    uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return m_data[m_pos++];
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    float F32() { return std::bit_cast<float>(U32()); }
    double F64();
    bool Bytes(void* out, size_t count);
    std::vector<uint8_t> ByteVector(size_t count);
    // A zero-terminated string; fails when no terminator lies within the data.
    std::string CString();
    // A fixed-size field holding a zero-terminated string (the rest of the field is skipped).
    std::string FixedString(size_t fieldSize);

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_ok = true;
};

class ByteWriter {
public:
    ByteWriter() = default;

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }
    size_t Size() const { return m_bytes.size(); }

    void U8(uint8_t v) { m_bytes.push_back(v); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void U16(uint16_t v);
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v);
    void F32(float v);
    void F64(double v);
    void Append(const void* data, size_t count);
    void Append(const std::vector<uint8_t>& bytes) { Append(bytes.data(), bytes.size()); }
    void Zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    // The string and its terminating zero.
    void CString(const std::string& s);
    // The string cut to fieldSize - 1 bytes, zero-padded to fieldSize.
    void FixedString(const std::string& s, size_t fieldSize);

    // Overwrite an earlier field, typically a length known only at the end.
    void PatchU32(size_t offset, uint32_t v);
    void PatchU8(size_t offset, uint8_t v);

private:
    std::vector<uint8_t> m_bytes;
};

// Little-endian access to single values in a buffer whose bounds the caller has checked.
inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint16_t ByteReader::U16()
{
    if (!Need(2))
        return 0;
    const uint16_t v = LoadU16(m_data + m_pos);
    m_pos += 2;
    return v;
}

inline uint32_t ByteReader::U32()
{
    if (!Need(4))
        return 0;
    const uint32_t v = LoadU32(m_data + m_pos);
    m_pos += 4;
    return v;
}
inline void StoreU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v)
{
    // One store where the machine is little-endian: the byte loop was not merged, and a save
    // writes millions of these.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
    } else {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
inline float LoadF32(const uint8_t* p)
{
    return std::bit_cast<float>(LoadU32(p));
}
inline void StoreF32(uint8_t* p, float v)
{
    StoreU32(p, std::bit_cast<uint32_t>(v));
}
