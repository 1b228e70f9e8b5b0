/*
 * Checks the glyph codec in both directions: lists of outline points are packed into records,
 * unpacked again and compared point by point, and some records are also checked against bytes
 * worked out by hand. Small helpers carry the cases, from building a path through packing and
 * unpacking to the comparison. Shortened and damaged records are unpacked from buffers of their
 * exact length, so that a read past the end shows up. The later tests decode hand-built records of
 * an older layout and round-trip outlines taken from installed fonts, skipping themselves when no
 * font is there.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "platform/ByteIO.h"
#include "text/GlyphCodec.h"

namespace {

using Points = std::vector<OutlinePoint>;

// The point lists in the tests carry no end record, so one is appended here; RecordsOf stops at
// the same mark when a path is turned back into a list.
std::unique_ptr<COutlinePath> MakePath(const Points& points)
{
    auto path = std::make_unique<COutlinePath>();
    for (const OutlinePoint& p : points)
        path->AddPoint(p);
    path->AddEnd();
    return path;
}

// The records of a path up to (not counting) its end record.
Points RecordsOf(const COutlinePath& path)
{
    Points out;
    // The count is tested before the flag, so a path without an end record is read up to its last
    // point and not beyond.
    for (int32_t i = 0; i < path.Count() && path.Points()[i].flag != OF_END; ++i)
        out.push_back(path.Points()[i]);
    return out;
}

// An empty result means that the codec refused the outline; the tests of unpackable input rely on
// this.
std::vector<uint8_t> Encode(const Points& points)
{
    CGlyphCodec codec;
    MemoryHandle record;
    const uint32_t size = codec.EncodeOutline(*MakePath(points), record);
    if (!size)
        return {};
    // This is an EXPECT because gtest's ASSERT macros return without a value, which a function
    // returning a vector cannot do.
    EXPECT_EQ(record->Size(), size);
    return std::vector<uint8_t>(record->Data(), record->Data() + size);
}

// Decodes the bytes behind the size word from a buffer of exactly their length, so that the
// sanitizer sees any read past them.
std::unique_ptr<COutlinePath> Decode(
    const std::vector<uint8_t>& record, size_t length, float version = 6.0f, const CMatrix* matrix = nullptr)
{
    // DecodeRecord takes the body without the four-byte size word, so the copy starts at byte 4.
    // The length counts body bytes only and must not exceed the record size less 4.
    std::vector<uint8_t> body(record.begin() + 4, record.begin() + 4 + static_cast<std::ptrdiff_t>(length));
    body.shrink_to_fit();
    return g_GlyphCodec.DecodeRecord(body.data(), body.size(), matrix, version);
}

// The record must hold at least its size word: the subtraction is unsigned and would wrap for a
// shorter one.
std::unique_ptr<COutlinePath> Decode(const std::vector<uint8_t>& record)
{
    return Decode(record, record.size() - 4);
}

// A failed ASSERT leaves only this helper, not the calling test, but it keeps the loop from
// indexing past the shorter list. Coordinates are compared exactly, since the expected values are
// whole numbers that a float holds without error.
void ExpectSameRecords(const Points& actual, const Points& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << what << " point " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << what << " point " << i;
        EXPECT_EQ(actual[i].flag, expected[i].flag) << what << " point " << i;
    }
}

// The closing point repeats the start, so packing adds no return point and the list comes back
// unchanged. The steps after the first point are (200, 0), (0, 300) and (-200, -300).
const Points kTriangle = { { 100, 100, 0x11 }, { 300, 100, 1 }, { 300, 400, 1 }, { 100, 100, 0x41 } };

} // namespace

TEST(GlyphCodec, WorkedExampleGivesItsBytes)
{
    // The first word, 0x12, is 18: the whole record with the word itself counted. In 0x89 the top
    // bit says that all points are on-curve, and the 9 is the number of bits the largest step,
    // 300, needs. Then come one contour and 3, the zero-based index of its last point.
    const std::vector<uint8_t> expected = { 0x12, 0, 0, 0, 0x89, 0x01, 0x00, 0x03, 0x00, 0x59, 0x23, 0x64,
        0x64, 0xC8, 0x2C, 0xB1, 0x8C, 0x0C };
    const std::vector<uint8_t> record = Encode(kTriangle);
    EXPECT_EQ(record, expected);
    // Packing again with the same codec gives the same bytes.
    CGlyphCodec codec;
    MemoryHandle first, second;
    codec.EncodeOutline(*MakePath(kTriangle), first);
    codec.EncodeOutline(*MakePath(kTriangle), second);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::vector<uint8_t>(first->Data(), first->Data() + first->Size()),
        std::vector<uint8_t>(second->Data(), second->Data() + second->Size()));

    // Unpacks the hand-written bytes rather than the encoder's output, so a fault shared by both
    // directions cannot hide here.
    auto path = Decode(expected);
    ASSERT_TRUE(path);
    ExpectSameRecords(RecordsOf(*path), kTriangle, "triangle");
    // RecordsOf leaves the end record out, so its presence is checked separately.
    EXPECT_EQ(path->Points()[path->Count() - 1].flag, OF_END);
}

TEST(GlyphCodec, OutlinesRoundTrip)
{
    struct Case {
        const char* what;
        Points points;
    };
    // Each closed contour here ends exactly on its start, so input and output can be compared
    // directly. The large case begins with a step of (32767, -32767), the greatest size that
    // packs, and then crosses the border between one-byte and long steps with 255 and 256.
    const Case cases[] = {
        { "lines", kTriangle },
        { "open polyline", { { 10, 20, 0x11 }, { 10, 900, 1 }, { 500, 900, 0x21 } } },
        { "curves",
            { { 0, 512, 0x11 }, { 0, 200, 0 }, { 200, 0, 0 }, { 512, 0, 1 }, { 824, 0, 0 }, { 1024, 200, 0 },
                { 1024, 512, 1 }, { 1024, 1024, 1 }, { 0, 512, 0x41 } } },
        { "several contours",
            { { 100, 100, 0x11 }, { 900, 100, 1 }, { 900, 900, 1 }, { 100, 100, 0x41 }, { 300, 300, 0x11 },
                { 300, 700, 0 }, { 700, 700, 0 }, { 700, 300, 1 }, { 300, 300, 0x41 }, { 5, 5, 0x11 },
                { 6, 5, 0x21 } } },
        { "large and negative steps",
            { { -20000, 30000, 0x11 }, { 12767, -2767, 1 }, { 12767 - 255, -2767 + 256, 1 },
                { 12767, -2767 - 256, 0 }, { 12767 + 255, -2767, 0 }, { -100, -100, 1 },
                { -20000, 30000, 0x41 } } },
        { "zero steps", { { 7, 7, 0x11 }, { 7, 7, 1 }, { 7, 300, 1 }, { 7, 7, 0x41 } } },
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> record = Encode(c.points);
        ASSERT_FALSE(record.empty()) << c.what;
        // The size word counts itself, so it equals the length of the whole record.
        EXPECT_EQ(LoadU32(record.data()), record.size()) << c.what;
        auto path = Decode(record);
        ASSERT_TRUE(path) << c.what;
        ExpectSameRecords(RecordsOf(*path), c.points, c.what);
    }
}

TEST(GlyphCodec, StepSizesChooseTheirCodes)
{
    // Steps from the origin: (255, 256), then (-255, -256), then (0, 0).
    const std::vector<uint8_t> record
        = Encode({ { 255, 256, 0x11 }, { 0, 0, 1 }, { 0, 0, 1 }, { 255, 256, 0x41 } });
    // An empty record would make the fixed indexes below read outside the vector, so the test
    // stops here in that case.
    ASSERT_FALSE(record.empty());
    // L = 9 (256 needs nine bits), straight lines only: header 0x89 and no flag bytes.
    EXPECT_EQ(record[4], 0x89);
    // The contour count comes first, then the index of the contour's last point: four points give
    // 3.
    EXPECT_EQ(LoadU16(record.data() + 5), 1);
    EXPECT_EQ(LoadU16(record.data() + 7), 3);
    // Codes: 1 (x short), 3 (x short and negative, y long), 10 (no steps), 1 (x short, y long).
    EXPECT_EQ(record[9], 0x13);
    // Two codes share a byte with the earlier one in the high half: 1 and 3 gave 0x13, and 10 and
    // 1 give 0xA1.
    EXPECT_EQ(record[10], 0xA1);
}

TEST(GlyphCodec, CubicEndsCarryAFlagBit)
{
    // The largest step is the closing one, from x = 40 back to 0, and 40 needs six bits. The two
    // control points keep the all-on-curve bit of the header clear.
    const Points points
        = { { 0, 0, 0x11 }, { 10, 0, 1 }, { 20, 10, 0 }, { 30, 10, 0 }, { 40, 0, 1 }, { 0, 0, 0x41 } };
    const std::vector<uint8_t> record = Encode(points);
    ASSERT_FALSE(record.empty());
    // With control points present, a flag bit per on-curve point follows the contour table, first
    // point in the top bit. Only the third on-curve point ends a cubic, so 0010 padded with zeros
    // gives 0x20.
    EXPECT_EQ(record[4], 6); // L = 6 for 40, not all on-curve
    // On-curve points: move, line end, curve end, closing point: bits 0010.
    EXPECT_EQ(record[9], 0x20);
}

TEST(GlyphCodec, AClosingPointOffTheStartGetsAReturnPoint)
{
    // The closing point (120, 100) is not the start (100, 100). It comes back as a plain on-curve
    // point, and a new closing point on the start follows it.
    const Points points = { { 100, 100, 0x11 }, { 500, 100, 1 }, { 500, 500, 1 }, { 120, 100, 0x41 } };
    auto path = Decode(Encode(points));
    ASSERT_TRUE(path);
    ExpectSameRecords(RecordsOf(*path),
        { { 100, 100, 0x11 }, { 500, 100, 1 }, { 500, 500, 1 }, { 120, 100, 1 }, { 100, 100, 0x41 } },
        "return");
}

TEST(GlyphCodec, ASubpathWithoutItsEndFlagStaysInTheOutline)
{
    // The second subpath was never ended: it is still packed, as an open contour.
    const Points points
        = { { 0, 0, 0x11 }, { 50, 0, 1 }, { 50, 50, 0x41 }, { 200, 200, 0x11 }, { 300, 200, 1 } };
    auto path = Decode(Encode(points));
    ASSERT_TRUE(path);
    // The first subpath closes at (50, 50), away from its start, and so gains a return to (0, 0).
    // The second comes back with 0x21 on its last point, the mark of an open end.
    ExpectSameRecords(RecordsOf(*path),
        { { 0, 0, 0x11 }, { 50, 0, 1 }, { 50, 50, 1 }, { 0, 0, 0x41 }, { 200, 200, 0x11 },
            { 300, 200, 0x21 } },
        "unended");
}

TEST(GlyphCodec, CoordinatesAreTruncatedAndPenEntriesSkipped)
{
    // Fractions are cut towards zero, so -10.9 becomes -10 and -0.5 becomes 0. The start and the
    // closing point differ before the cut but both become (10, -10), so no return point is added.
    // The pen entry leaves no point behind.
    const Points points = { MakePenColorPoint(0xFF0000), { 10.9f, -10.9f, 0x11 }, { 300.5f, -0.5f, 1 },
        { 10.2f, -10.2f, 0x41 } };
    auto path = Decode(Encode(points));
    ASSERT_TRUE(path);
    ExpectSameRecords(RecordsOf(*path), { { 10, -10, 0x11 }, { 300, 0, 1 }, { 10, -10, 0x41 } }, "truncated");
}

TEST(GlyphCodec, OutlinesThatCannotBePackedGiveNoRecord)
{
    CGlyphCodec codec;
    MemoryHandle record;
    COutlinePath empty;
    // A refusal shows in two ways, a size of 0 and a handle that stays empty; Encode reports only
    // the first.
    EXPECT_EQ(codec.EncodeOutline(empty, record), 0u);
    EXPECT_FALSE(record);
    EXPECT_TRUE(Encode({ { 0.5f, 0, 0x11 }, { 0, -0.9f, 0x21 } }).empty()); // every point at the origin
    // This line and the next hold the step limit from both sides: 32768 is refused and 32767 still
    // packs.
    EXPECT_TRUE(Encode({ { 0, 0, 0x11 }, { 32768, 0, 0x21 } }).empty());
    EXPECT_FALSE(Encode({ { 0, 0, 0x11 }, { 32767, 0, 0x21 } }).empty());
    EXPECT_TRUE(Encode({ { 0, 0, 0x11 }, { 5, 5, 0 }, { 9, 9, 0x21 } }).empty()); // a curve without its end
    EXPECT_TRUE(
        Encode({ { 5, 5, 0 }, { 6, 6, 0 }, { 9, 9, 0x21 } }).empty()); // a contour starting on a curve
}

TEST(GlyphCodec, MatrixMapsEveryDecodedPoint)
{
    const CMatrix matrix(0.5f, 0, 0, 2.0f, 10, -5);
    // The body is 14 bytes, the 18 of the worked example less the size word. The matrix halves x
    // and adds 10, and doubles y and subtracts 5, so (100, 100) becomes (60, 195) and (300, 400)
    // becomes (160, 795).
    auto path = Decode(Encode(kTriangle), 14, 6.0f, &matrix);
    ASSERT_TRUE(path);
    ExpectSameRecords(RecordsOf(*path),
        { { 60, 195, 0x11 }, { 160, 195, 1 }, { 160, 795, 1 }, { 60, 195, 0x41 } }, "mapped");
}

TEST(GlyphCodec, TruncatedOrDamagedRecordsNeverReadPastTheirBytes)
{
    const Points points = { { 0, 512, 0x11 }, { 0, 200, 0 }, { 200, 0, 0 }, { 512, 0, 1 }, { -3000, 700, 1 },
        { 0, 512, 0x41 }, { 10, 10, 0x11 }, { 900, 10, 0x21 } };
    const std::vector<uint8_t> record = Encode(points);
    ASSERT_FALSE(record.empty());
    const size_t body = record.size() - 4;
    // Every shorter body must be refused, down to an empty one, so a record cut anywhere gives no
    // partial outline.
    for (size_t length = 0; length < body; ++length)
        EXPECT_FALSE(Decode(record, length)) << "length " << length;
    EXPECT_TRUE(Decode(record, body));

    // Every single byte set to a few values: whatever comes out, nothing is read past the data.
    for (size_t at = 4; at < record.size(); ++at) {
        // The result is dropped on purpose: a changed byte may still form a valid outline, so only
        // the reads themselves are under test.
        for (uint8_t value : { 0x00, 0x01, 0x7F, 0x80, 0xFF }) {
            std::vector<uint8_t> damaged = record;
            damaged[at] = value;
            Decode(damaged);
        }
    }
    // Contour ends that do not grow, and a zero contour count, are refused.
    std::vector<uint8_t> twoContours = record;
    // Offsets count from the size word: the header is at 4, the contour count at 5 and the ends at
    // 7 and 9. Copying the first end over the second leaves the second contour without points.
    StoreU16(twoContours.data() + 9, LoadU16(twoContours.data() + 7));
    EXPECT_FALSE(Decode(twoContours));
    std::vector<uint8_t> noContours = record;
    StoreU16(noContours.data() + 5, 0);
    EXPECT_FALSE(Decode(noContours));
    std::vector<uint8_t> wideSteps = record;
    // Keeps the all-on-curve bit and changes only the step width, so the refusal comes from the
    // width of 16.
    wideSteps[4] = (wideSteps[4] & 0x80) | 16;
    EXPECT_FALSE(Decode(wideSteps));
}

namespace {

// An older glyph record body: 8 unread bytes, C, 1-based contour ends, flags, steps.
std::vector<uint8_t> OldRecord(const std::vector<uint16_t>& ends, const std::vector<uint8_t>& flagsAndSteps)
{
    // The filler is not zero, so a decoder that did use these bytes would be likely to give a
    // different outline.
    std::vector<uint8_t> body(8, 0xEE);
    // The count is a 16-bit word with its low byte first, like the ends below; the fixed zero high
    // byte limits this helper to 255 contours.
    body.push_back(static_cast<uint8_t>(ends.size()));
    body.push_back(0);
    for (uint16_t end : ends) {
        body.push_back(static_cast<uint8_t>(end));
        body.push_back(static_cast<uint8_t>(end >> 8));
    }
    body.insert(body.end(), flagsAndSteps.begin(), flagsAndSteps.end());
    return body;
}

std::unique_ptr<COutlinePath> DecodeOld(std::vector<uint8_t> body)
{
    body.shrink_to_fit();
    return g_GlyphCodec.DecodeRecord(body.data(), body.size(), nullptr, 5.4f);
}

} // namespace

TEST(GlyphCodec, OlderRecordsDecode)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        Points expected;
    };
    // Steps are stored point by point, x before y. For short steps a set bit 0x10 (x) or 0x20 (y)
    // subtracts: in the square, 0x23 adds 100 to x and 0x33 takes it away again. With the short
    // bit clear, the same bits mean no step, as 0x31 does for a start at the origin. The count
    // after a repeated flag is the total: 3 covers three points, not four.
    const Case cases[] = {
        // 16-bit steps, short steps added and subtracted, zero steps.
        { "square",
            OldRecord({ 5 }, { 0x01, 0x23, 0x15, 0x33, 0x35, 0x2C, 0x01, 0xEC, 0xFF, 100, 100, 100, 100 }),
            { { 300, -20, 0x11 }, { 400, -20, 1 }, { 400, 80, 1 }, { 300, 80, 1 }, { 300, -20, 0x41 } } },
        // A repeated off-curve flag for three points; the third ends the cubic.
        { "curve", OldRecord({ 5 }, { 0x31, 0x0E, 3, 0x37, 10, 10, 10, 10, 10, 10, 30, 30 }),
            { { 0, 0, 0x11 }, { 10, 10, 0 }, { 20, 20, 0 }, { 30, 30, 1 }, { 0, 0, 0x41 } } },
        // A repeat count past the point count stops at the point count.
        { "long repeat", OldRecord({ 5 }, { 0x31, 0x0F, 200, 5, 5, 5, 5, 5, 5, 5, 5 }),
            { { 0, 0, 0x11 }, { 5, 5, 1 }, { 10, 10, 1 }, { 15, 15, 1 }, { 20, 20, 0x21 } } },
    };
    for (const Case& c : cases) {
        auto path = DecodeOld(c.body);
        ASSERT_TRUE(path) << c.what;
        ExpectSameRecords(RecordsOf(*path), c.expected, c.what);
        // As with the newer layout, each shorter prefix must be refused, including one that lacks
        // only the last step byte.
        for (size_t length = 0; length < c.body.size(); ++length)
            EXPECT_FALSE(DecodeOld(std::vector<uint8_t>(c.body.begin(), c.body.begin() + length)))
                << c.what << length;
    }
    // Fewer than six records (the end record counted) make no outline; nor do zero contours.
    EXPECT_FALSE(DecodeOld(OldRecord({ 3 }, { 0x31, 0x37, 0x37, 5, 5, 5, 5 })));
    EXPECT_FALSE(DecodeOld(OldRecord({}, { 0x31 })));
    EXPECT_FALSE(DecodeOld(OldRecord({ 4, 4 }, { 0x31, 0x0F, 3, 5, 5, 5, 5, 5, 5 })));
}

TEST(GlyphCodec, FontOutlinesRoundTrip)
{
    // Real glyphs: cubic outlines of a CFF font and quadratic ones of a TrueType font (each
    // quadratic turned into its cubic on whole units).
    const char* const fonts[] = { "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" };
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    int checked = 0;
    for (const char* file : fonts) {
        FT_Face face;
        // A font that is missing or cannot be opened is passed over, so the test depends on no
        // particular machine.
        if (!std::filesystem::exists(file) || FT_New_Face(library, file, 0, &face) != 0)
            continue;
        for (char32_t ch : std::u32string(U"AgQ@&%8Bxsß")) {
            // Unscaled loading gives coordinates in whole font units, which the codec's truncation
            // leaves alone. Glyphs without contours are left out because there is nothing to pack.
            if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE) != 0 || face->glyph->outline.n_contours == 0)
                continue;
            struct Builder {
                Points points;
                FloatPoint last {};
                bool open = false;
                // Adds a marker entry with flag 0x41 at the last point's position. It is not a
                // point of the outline; the loop after the decomposition takes it out again.
                void Close()
                {
                    if (open)
                        points.push_back({ points.back().x, points.back().y, 0x41 });
                }
            } builder;
            // Value-initialising also sets FreeType's shift and delta fields to zero, so the
            // callbacks receive the coordinates unchanged.
            FT_Outline_Funcs funcs {};
            // FreeType has no callback for the end of a contour, so each move first closes the one
            // before it. The lambdas capture nothing, as they must convert to plain function
            // pointers; their state comes in through the user pointer. The y axis is turned round
            // here and in the other callbacks.
            funcs.move_to = [](const FT_Vector* to, void* user) {
                auto* b = static_cast<Builder*>(user);
                b->Close();
                b->points.push_back({ float(to->x), float(-to->y), 0x11 });
                b->last = { float(to->x), float(-to->y) };
                b->open = true;
                return 0;
            };
            funcs.line_to = [](const FT_Vector* to, void* user) {
                auto* b = static_cast<Builder*>(user);
                b->points.push_back({ float(to->x), float(-to->y), 1 });
                b->last = { float(to->x), float(-to->y) };
                return 0;
            };
            funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
                auto* b = static_cast<Builder*>(user);
                const float cx = float(c->x), cy = float(-c->y), x = float(to->x), y = float(-to->y);
                // Each cubic control point lies two thirds of the way from an end of the quadratic
                // to its control point. The cut to int makes it whole before packing: from 0
                // towards 100 gives 66.67, stored as 66.
                b->points.push_back({ float(int(b->last.x + 2 * (cx - b->last.x) / 3)),
                    float(int(b->last.y + 2 * (cy - b->last.y) / 3)), 0 });
                b->points.push_back(
                    { float(int(x + 2 * (cx - x) / 3)), float(int(y + 2 * (cy - y) / 3)), 0 });
                b->points.push_back({ x, y, 1 });
                b->last = { x, y };
                return 0;
            };
            funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
                auto* b = static_cast<Builder*>(user);
                b->points.push_back({ float(c1->x), float(-c1->y), 0 });
                b->points.push_back({ float(c2->x), float(-c2->y), 0 });
                b->points.push_back({ float(to->x), float(-to->y), 1 });
                b->last = { float(to->x), float(-to->y) };
                return 0;
            };
            ASSERT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder), 0);
            // No further move follows the last contour, so it has to be closed by hand.
            builder.Close();
            // The input closes each contour on its last point; packing adds the straight return
            // to the start where that point lies elsewhere.
            Points input, expected;
            // Indexes the expected list, not the input, because added return points make the two
            // lists drift apart.
            size_t start = 0;
            for (const OutlinePoint& p : builder.points) {
                if (p.flag == 0x11)
                    start = expected.size();
                if (p.flag != 0x41) {
                    input.push_back(p);
                    expected.push_back(p);
                    continue;
                }
                // The marker is dropped and its flag goes to the last real point of the contour.
                input.back().flag = 0x41;
                expected.back().flag = 0x41;
                // Where the contour does not end on its start, the last point becomes a plain one
                // again and the return point carries the close flag, as the codec is expected to
                // do.
                if (expected.back().x != expected[start].x || expected.back().y != expected[start].y) {
                    expected.back().flag = 1;
                    expected.push_back({ expected[start].x, expected[start].y, 0x41 });
                }
            }
            auto path = Decode(Encode(input));
            ASSERT_TRUE(path) << file << " " << uint32_t(ch);
            ExpectSameRecords(
                RecordsOf(*path), expected, std::string(file) + " " + std::to_string(uint32_t(ch)));
            ++checked;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    // Without any checked glyph the test reports a skip instead of a pass that proves nothing.
    if (checked == 0)
        GTEST_SKIP() << "no outline font found";
}
