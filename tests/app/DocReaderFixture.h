#pragma once
// Hand-built 5.x documents: the bytes laid out record by record, as the older program wrote
// them, so that tests can build sound files and damage them on purpose.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qvwtest {

constexpr uint32_t kOperator = 0x48888888;

class QvwBuilder {
public:
    std::vector<uint8_t> data; // the record data, after the header

    void U8(uint8_t v) { data.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Box(float l, float t, float r, float b)
    {
        F32(l);
        F32(t);
        F32(r);
        F32(b);
    }
    void Identity()
    {
        const float m[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
        for (float v : m)
            F32(v);
    }

    void Symbol(
        float l, float t, float r, float b, uint16_t source, uint16_t code, uint16_t index, uint16_t colour)
    {
        U8(0x83);
        Box(l, t, r, b);
        Identity();
        U16(source);
        U16(code);
        U16(index);
        U16(colour);
        U8(0);
    }
    void Image(float l, float t, float r, float b, const std::string& name)
    {
        U8(0x85);
        Box(l, t, r, b);
        std::string field = name;
        field.resize(61, '\0');
        data.insert(data.end(), field.begin(), field.end());
    }
    // An outline's head; then Pair and Op entries, the last Op('f').
    void OutlineHead(float l, float t, float r, float b, uint16_t colour)
    {
        U8(0x84);
        Box(l, t, r, b);
        Identity();
        U16(colour);
    }
    void Pair(float x, float y)
    {
        F32(x);
        F32(y);
    }
    void Op(uint8_t op)
    {
        U8(op);
        U8(0);
        U8(0);
        U8(0);
        U32(kOperator);
    }
    void GroupHead(float l, float t, float r, float b)
    {
        U8(0x81);
        Box(l, t, r, b);
        Identity();
    }
    // A text record with its head, one character item per code and the item list's end.
    void Text(uint8_t layout, const std::vector<uint16_t>& codes, uint8_t type = 2)
    {
        U8(0x82);
        U8(layout);
        Box(0, 0, 40, 20); // box A
        Box(1, 2, 41, 22); // box B
        Identity();
        for (size_t i = 0; i < codes.size(); ++i) {
            U8(type);
            Box(10, 20, 10, 20); // width, height, ink width, ink height
            U32(0);
            U16(codes[i]);
            F32(0);
            F32(0);
            F32(0);
            const float x = 10.0f * static_cast<float>(i);
            Box(x, 0, x + 10, 20);
            F32(x);
            F32(20);
            U16(0x0102);
            U16(1);
            U16(0);
            U16(0);
        }
        U8(0xFC);
        U8(0xFD);
    }

    // The whole file: the 164-byte header naming the data offset, then the data.
    std::vector<uint8_t> File(uint32_t dataOffset = 164) const
    {
        std::vector<uint8_t> file(164 + data.size(), 0);
        const char signature[] = "Durven V5.6 (For 95)";
        std::memcpy(file.data(), signature, 20);
        for (int k = 0; k < 4; ++k)
            file[52 + k] = static_cast<uint8_t>(dataOffset >> (8 * k));
        std::copy(data.begin(), data.end(), file.begin() + 164);
        return file;
    }
};

// A file with one block of each kind: a library symbol, an outline (a triangle with a curve), an
// image, a group of two outlines, a text of two characters, a skipped record between them.
inline QvwBuilder SampleDocument()
{
    QvwBuilder q;
    q.Symbol(5, 6, 25, 26, 2, 0x41, 3, 0x00FF);
    q.OutlineHead(0, 0, 10, 10, 7);
    q.Pair(0, 0);
    q.Op('m');
    q.Pair(10, 0);
    q.Op('l');
    q.Pair(10, 3);
    q.Pair(8, 10);
    q.Pair(5, 10);
    q.Op('c');
    q.Op(0x40);
    q.Op('e');
    q.Op('f');
    q.U8(0xFD);
    q.U8(0x86);
    q.U32(3);
    q.U8(1);
    q.U8(2);
    q.U8(3);
    q.U8(4);
    q.Image(30, 30, 70, 60, "/pictures/shop front.bmp");
    q.GroupHead(100, 100, 120, 120);
    for (float y : { 100.0f, 110.0f }) {
        q.OutlineHead(100, y, 120, y + 10, 1);
        q.Pair(100, y);
        q.Op('m');
        q.Pair(120, y + 10);
        q.Op('l');
        q.Op('f');
    }
    q.U8(0xFE);
    q.Text(2, { 0x41, 0xA1A1 });
    q.U8(0xFF);
    return q;
}

} // namespace qvwtest
