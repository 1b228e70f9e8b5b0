/*
 * The reader walks bytes it does not own, with one position and one failure flag that stays set;
 * lengths are checked before the position moves. The writer appends to a vector, low byte first,
 * and can patch fields already written.
 */
#include "platform/ByteIO.h"

#include <bit>
#include <cstring>

bool ByteReader::Seek(size_t offset)
{
    // An offset equal to the size is allowed and means the end. Seeking does not revive a failed
    // reader.
    if (!m_ok || offset > m_size) {
        m_ok = false;
        return false;
    }
    m_pos = offset;
    return true;
}

bool ByteReader::Skip(size_t count)
{
    if (!Need(count))
        return false;
    m_pos += count;
    return true;
}

uint64_t ByteReader::U64()
{
    uint64_t lo = U32();
    uint64_t hi = U32();
    // With 6 bytes left, the low half is read and the high half fails; the result is then 0, not
    // half a value.
    return m_ok ? (lo | (hi << 32)) : 0;
}

double ByteReader::F64()
{
    return std::bit_cast<double>(U64());
}

bool ByteReader::Bytes(void* out, size_t count)
{
    if (!Need(count)) {
        if (count)
            std::memset(out, 0, count);
        return false;
    }
    if (count)
        std::memcpy(out, m_data + m_pos, count);
    m_pos += count;
    return true;
}

std::vector<uint8_t> ByteReader::ByteVector(size_t count)
{
    // Checked before the vector is made, so a corrupt count cannot ask for a huge allocation.
    if (!Need(count))
        return {};
    std::vector<uint8_t> v(m_data + m_pos, m_data + m_pos + count);
    m_pos += count;
    return v;
}

std::string ByteReader::CString()
{
    if (!m_ok)
        return {};
    const void* end = m_pos < m_size ? std::memchr(m_data + m_pos, 0, m_size - m_pos) : nullptr;
    if (!end) {
        m_ok = false;
        return {};
    }
    size_t len = static_cast<const uint8_t*>(end) - (m_data + m_pos);
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), len);
    // The extra one steps over the terminator.
    m_pos += len + 1;
    return s;
}

std::string ByteReader::FixedString(size_t fieldSize)
{
    if (!Need(fieldSize))
        return {};
    const char* p = reinterpret_cast<const char*>(m_data + m_pos);
    // A field without a terminator is taken whole, and nothing past it is read.
    size_t len = strnlen(p, fieldSize);
    m_pos += fieldSize;
    return std::string(p, len);
}

void ByteWriter::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v)
{
    // 0x11223344 is appended as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::U64(uint64_t v)
{
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

void ByteWriter::F32(float v)
{
    U32(std::bit_cast<uint32_t>(v));
}

void ByteWriter::F64(double v)
{
    U64(std::bit_cast<uint64_t>(v));
}

void ByteWriter::Append(const void* data, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + count);
}

void ByteWriter::CString(const std::string& s)
{
    Append(s.data(), s.size());
    U8(0);
}

void ByteWriter::FixedString(const std::string& s, size_t fieldSize)
{
    if (fieldSize == 0)
        return;
    // One byte is kept for the terminator: in a field of 8, ten characters become 7 plus one zero,
    // and three become 3 plus five zeros.
    size_t n = std::min(s.size(), fieldSize - 1);
    Append(s.data(), n);
    Zeros(fieldSize - n);
}

void ByteWriter::PatchU32(size_t offset, uint32_t v)
{
    if (offset + 4 <= m_bytes.size())
        StoreU32(m_bytes.data() + offset, v);
}

void ByteWriter::PatchU8(size_t offset, uint8_t v)
{
    if (offset < m_bytes.size())
        m_bytes[offset] = v;
}

