/*
 * Builds font bytes from the inside out: the glyph, cmap and name helpers return raw table data,
 * and BuildFont joins it behind a table directory, noting where each table landed. A test can then
 * overwrite fields at a noted offset with the Put functions and store the result on disk.
 * Separately, a scope object swaps the process-wide code tables and their home folder for the
 * length of one test.
 */
#pragma once
// Small TrueType files made in memory for the reader tests: a few tables, big-endian, each
// 4-byte aligned, so that single fields can be damaged on purpose.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/Big5GbTable.h"

namespace ttftest {

class BeWriter {
public:
    std::vector<uint8_t> bytes;
    // Keeps only the low eight bits, so the wider writers can pass shifted values without masking.
    void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    // The cast wraps negative values into two's complement: -1 is written as FF FF.
    void I16(int32_t v) { U16(static_cast<uint16_t>(v)); }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    // Copies exactly four characters and no terminator, so a tag must have at least four.
    void Tag(const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }
};

// Overwrites in place without growing the vector; at() throws std::out_of_range past the end. In a
// font from BuildFont, unitsPerEm lies 18 bytes after the start of head.
inline void PutU16(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    bytes.at(at) = static_cast<uint8_t>(v >> 8);
    bytes.at(at + 1) = static_cast<uint8_t>(v);
}
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    PutU16(bytes, at, v >> 16);
    PutU16(bytes, at + 2, v & 0xFFFF);
}

struct TestPoint {
    int x;
    int y;
    bool on;
};

// A simple glyph with 16-bit deltas and no repeated flags.
inline std::vector<uint8_t> SimpleGlyph(const std::vector<int>& ends, const std::vector<TestPoint>& points)
{
    BeWriter w;
    w.I16(static_cast<int>(ends.size()));
    // The bounding box is fixed at 0, 0 to 1000, 1000 and is not worked out from the points.
    w.I16(0);
    w.I16(0);
    w.I16(1000);
    w.I16(1000);
    // Each end is the index of a contour's last point, so one triangle is { 2 }. The last end plus
    // one must equal the number of points.
    for (int e : ends)
        w.U16(e);
    w.U16(0); // no instructions
    // Only the on-curve bit is used. With the short and same bits clear, a reader takes each
    // coordinate as a signed 16-bit delta.
    for (const TestPoint& p : points)
        w.U8(p.on ? 1 : 0);
    // Deltas start from 0, and all x values come before the y values: x of 100, 600, 350 is
    // written as 100, 500, -250.
    int last = 0;
    for (const TestPoint& p : points) {
        w.I16(p.x - last);
        last = p.x;
    }
    last = 0;
    for (const TestPoint& p : points) {
        w.I16(p.y - last);
        last = p.y;
    }
    return w.bytes;
}

// A composite of components (glyph, dx, dy), offsets as words.
inline std::vector<uint8_t> CompositeGlyph(const std::vector<std::array<int, 3>>& components)
{
    BeWriter w;
    w.I16(-1);
    for (int i = 0; i < 4; ++i)
        w.I16(0);
    for (size_t i = 0; i < components.size(); ++i) {
        // Word arguments, arguments are x and y offsets, and 0x0020 for "more components follow".
        // The last component must lack that bit, or a reader would go on past the glyph's end.
        uint16_t flags = 0x0001 | 0x0002 | (i + 1 < components.size() ? 0x0020 : 0);
        w.U16(flags);
        w.U16(components[i][0]);
        w.I16(components[i][1]);
        w.I16(components[i][2]);
    }
    return w.bytes;
}

// A composite of one component under a 2 x 2 matrix of 2.14 values (xx, yx, xy, yy), moved by
// (dx, dy) given as words.
inline std::vector<uint8_t> TwoByTwoComposite(
    int component, std::array<int, 4> matrix, int dx = 0, int dy = 0)
{
    BeWriter w;
    w.I16(-1);
    for (int i = 0; i < 4; ++i)
        w.I16(0);
    // 0x0080 announces the four matrix values after the offsets. In 2.14 the value 0x4000 is 1.0,
    // so { 0x4000, 0, 0, 0x4000 } leaves the component unchanged.
    w.U16(0x0001 | 0x0002 | 0x0080);
    w.U16(component);
    w.I16(dx);
    w.I16(dy);
    for (int value : matrix)
        w.I16(value);
    return w.bytes;
}

// A format 4 cmap with one segment per (first code, last code, first glyph) and the end segment.
inline std::vector<uint8_t> Format4Cmap(const std::vector<std::array<int, 3>>& segments)
{
    BeWriter sub;
    size_t count = segments.size() + 1;
    sub.U16(4);
    // 14 header bytes, 2 bytes of padding after the end codes, and four arrays of 2 bytes per
    // segment.
    sub.U16(static_cast<uint32_t>(16 + 8 * count));
    sub.U16(0);
    sub.U16(static_cast<uint32_t>(2 * count));
    sub.U16(0);
    sub.U16(0);
    sub.U16(0);
    // Segments are written in the order given, so the caller must pass them by ascending code, as
    // the format requires.
    for (const auto& s : segments)
        sub.U16(s[1]);
    sub.U16(0xFFFF);
    sub.U16(0);
    for (const auto& s : segments)
        sub.U16(s[0]);
    sub.U16(0xFFFF);
    // The delta is added modulo 65536: for 'A' (65) to glyph 1 it is 0xFFC0, and 65 + 0xFFC0 wraps
    // to 1. For the end segment, 0xFFFF + 1 wraps to glyph 0.
    for (const auto& s : segments)
        sub.U16(static_cast<uint16_t>(s[2] - s[0]));
    sub.U16(1);
    // A zero range offset tells the reader to use the delta alone, so no glyph array follows.
    for (size_t i = 0; i < count; ++i)
        sub.U16(0);
    BeWriter w;
    w.U16(0);
    w.U16(1);
    w.U16(3);
    w.U16(1);
    w.U32(12);
    w.Append(sub.bytes);
    return w.bytes;
}

struct TestFont {
    std::vector<uint8_t> bytes;
    std::map<std::string, std::pair<uint32_t, uint32_t>> tables; // tag -> offset, length
};

struct FontOptions {
    int unitsPerEm = 1000;
    int locaFormat = 1;
    // When empty, BuildFont maps 'A' to 'C' onto glyphs 1 to 3.
    std::vector<uint8_t> cmap;
    std::vector<uint8_t> name;
    // Extra tables put first in the directory (to push the others back).
    int fillerTables = 0;
};

// A font whose glyph i is glyphs[i]; loca holds glyph count + 1 entries.
inline TestFont BuildFont(const std::vector<std::vector<uint8_t>>& glyphs, const FontOptions& options = {})
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tables;
    for (int i = 0; i < options.fillerTables; ++i) {
        std::string tag = "x000";
        // Filler 12 becomes "x012"; tags repeat from 100 on.
        tag[2] = static_cast<char>('0' + i / 10 % 10);
        tag[3] = static_cast<char>('0' + i % 10);
        tables.push_back({ tag, std::vector<uint8_t>(4, 0) });
    }
    BeWriter glyf, loca;
    for (const auto& g : glyphs) {
        // The short format stores half the offset, which works because glyphs are padded to 4
        // bytes. After a 10-byte glyph the next entry is 6 in short form, 12 in long form. An
        // empty glyph gives two equal entries.
        if (options.locaFormat == 0)
            loca.U16(static_cast<uint32_t>(glyf.bytes.size() / 2));
        else
            loca.U32(static_cast<uint32_t>(glyf.bytes.size()));
        glyf.Append(g);
        while (glyf.bytes.size() % 4)
            glyf.U8(0);
    }
    if (options.locaFormat == 0)
        loca.U16(static_cast<uint32_t>(glyf.bytes.size() / 2));
    else
        loca.U32(static_cast<uint32_t>(glyf.bytes.size()));
    BeWriter head;
    head.U32(0x10000);
    head.U32(0x10000);
    head.U32(0);
    head.U32(0x5F0F3CF5);
    head.U16(0);
    head.U16(options.unitsPerEm);
    for (int i = 0; i < 4; ++i)
        head.U32(0);
    head.I16(-100);
    head.I16(-200);
    head.I16(1100);
    head.I16(900);
    head.U16(0);
    head.U16(8);
    head.I16(2);
    head.I16(options.locaFormat);
    head.I16(0);
    BeWriter maxp;
    maxp.U32(0x5000);
    maxp.U16(static_cast<uint32_t>(glyphs.size()));
    tables.push_back({ "cmap", options.cmap.empty() ? Format4Cmap({ { 'A', 'C', 1 } }) : options.cmap });
    tables.push_back({ "glyf", glyf.bytes });
    tables.push_back({ "head", head.bytes });
    tables.push_back({ "loca", loca.bytes });
    tables.push_back({ "maxp", maxp.bytes });
    if (!options.name.empty())
        tables.push_back({ "name", options.name });

    TestFont font;
    BeWriter w;
    w.U32(0x10000);
    w.U16(static_cast<uint32_t>(tables.size()));
    w.U16(0);
    w.U16(0);
    w.U16(0);
    uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
    for (const auto& [tag, data] : tables) {
        w.Tag(tag.c_str());
        w.U32(0);
        w.U32(offset);
        w.U32(static_cast<uint32_t>(data.size()));
        // Directory and map hold the unpadded length, while the offset moves on by the padded one:
        // the 6-byte maxp takes up 8 bytes. The data loop below must pad the same way and keep the
        // same order.
        font.tables[tag] = { offset, static_cast<uint32_t>(data.size()) };
        offset += static_cast<uint32_t>((data.size() + 3) & ~size_t(3));
    }
    for (const auto& [tag, data] : tables) {
        w.Append(data);
        while (w.bytes.size() % 4)
            w.U8(0);
    }
    font.bytes = w.bytes;
    return font;
}

// A name table with one full-name record of platform 3.
inline std::vector<uint8_t> NameTable(uint16_t encoding, uint16_t language)
{
    BeWriter w;
    w.U16(0);
    w.U16(1);
    // The text starts after the 6-byte header and one 12-byte record.
    w.U16(18);
    w.U16(3);
    w.U16(encoding);
    w.U16(language);
    w.U16(4);
    w.U16(4);
    w.U16(0);
    w.U16(0x4E2D);
    w.U16(0x6587);
    return w.bytes;
}

inline std::string WriteFontFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The code tables made by the build, in a program folder of their own for one test.
class ScopedCodeTables {
public:
    ScopedCodeTables()
    {
        const char* old = std::getenv("QUORVINX_HOME");
        m_hadHome = old != nullptr;
        // Copied before setenv, which may invalidate the pointer from getenv.
        m_oldHome = old ? old : "";
        m_folder = ::testing::TempDir() + "qvx-ttf-tables/";
        std::filesystem::create_directories(m_folder);
        setenv("QUORVINX_HOME", m_folder.c_str(), 1);
        CBig5GbTable::SeedProgramFolder(m_folder);
        // Tables from earlier code are dropped first, and creation runs only once the variable and
        // the folder are set up.
        DestroyBig5GbTable();
        CreateBig5GbTable();
    }
    // Does not create the tables again. The folder name is fixed and the variable is process-wide,
    // so only one object should be alive at a time.
    ~ScopedCodeTables()
    {
        DestroyBig5GbTable();
        if (m_hadHome)
            setenv("QUORVINX_HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("QUORVINX_HOME");
        std::filesystem::remove_all(m_folder);
    }

private:
    // Tells an unset variable from an empty one, so that the destructor restores the exact state.
    bool m_hadHome = false;
    std::string m_oldHome;
    std::string m_folder;
};

} // namespace ttftest
