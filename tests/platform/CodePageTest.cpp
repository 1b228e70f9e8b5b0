/*
 * Checks conversion between Windows code pages and Unicode, for single characters and for whole
 * strings, along with the lead-byte rules both depend on. A table of known characters drives the
 * charset and two-way tests through small helpers that turn its entries into code points and
 * bytes. Where no short table would do, the expected answer comes from elsewhere: iconv judges
 * pairs and UTF-8 validity, and the string conversion serves as the reference for the single-code
 * lookup over whole ranges of codes.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

// One character in one page. A two-byte code holds its lead byte in the high half, and a value up
// to 0xFF stands for a single byte.
struct CharCase {
    int charset;
    unsigned codePage;
    const char* utf8;
    uint16_t code;
};

// Known codes of each set, taken from the code pages' published tables.
const CharCase kChars[] = {
    { GB2312_CHARSET, 936, "中", 0xD6D0 },
    { CHINESEBIG5_CHARSET, 950, "中", 0xA4A4 },
    { GB2312_CHARSET, 936, "国", 0xB9FA },
    { CHINESEBIG5_CHARSET, 950, "國", 0xB0EA },
    { SHIFTJIS_CHARSET, 932, "中", 0x9286 },
    { SHIFTJIS_CHARSET, 932, "ア", 0x8341 },
    { SHIFTJIS_CHARSET, 932, "ｱ", 0xB1 },
    { HANGUL_CHARSET, 949, "한", 0xC7D1 },
    { JOHAB_CHARSET, 1361, "한", 0xD065 },
    { ANSI_CHARSET, 1252, "€", 0x80 },
    { DEFAULT_CHARSET, 1252, "é", 0xE9 },
    { EASTEUROPE_CHARSET, 1250, "č", 0xE8 },
    { RUSSIAN_CHARSET, 1251, "Ж", 0xC6 },
    { GREEK_CHARSET, 1253, "Ω", 0xD9 },
    { TURKISH_CHARSET, 1254, "ş", 0xFE },
    { HEBREW_CHARSET, 1255, "א", 0xE0 },
    { ARABIC_CHARSET, 1256, "ع", 0xDA },
    { BALTIC_CHARSET, 1257, "ą", 0xE0 },
    { VIETNAMESE_CHARSET, 1258, "đ", 0xF0 },
    { THAI_CHARSET, 874, "ก", 0xA1 },
    { GB2312_CHARSET, 936, "A", 0x41 },
};

// Decodes the first character of a table literal without validating it, and handles sequences of
// one to three bytes only, so a four-byte character must not be added to kChars. For "中", E4 B8 AD
// gives 0x4000 | 0xE00 | 0x2D = 0x4E2D.
char32_t DecodeOne(const char* utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    if (p[0] < 0x80)
        return p[0];
    if (p[0] < 0xE0)
        return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
}

// Lays a code out in text order, lead byte first: 0xD6D0 becomes D6 D0, while 0xB1 becomes the one
// byte B1.
std::string CodeBytes(uint16_t code)
{
    std::string s;
    if (code > 0xFF)
        s += static_cast<char>(code >> 8);
    s += static_cast<char>(code & 0xFF);
    return s;
}

// Whether iconv itself reads lead and trail as one character of the page.
bool IconvDecodesPair(const char* page, uint8_t lead, uint8_t trail)
{
    // UTF-32LE spends four bytes on every code point and, with its byte order named, adds no byte
    // order mark, so the output size counts the characters.
    iconv_t cd = iconv_open("UTF-32LE", page);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char in[2] = { static_cast<char>(lead), static_cast<char>(trail) };
    char out[16];
    char* inPtr = in;
    size_t inLeft = 2;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Two bytes read as two separate characters would give 8 bytes of output, so exactly 4 are
    // required as well as success and used-up input.
    return result != static_cast<size_t>(-1) && inLeft == 0 && sizeof out - outLeft == 4;
}

bool IsValidUtf8(const std::string& s)
{
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    // No UTF-8 byte yields more than one code point, so four bytes for each is always enough room.
    // A failure therefore means malformed or cut-off input, never a full buffer.
    std::vector<char> out(s.size() * 4 + 4);
    char* inPtr = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return result != static_cast<size_t>(-1) && inLeft == 0;
}

} // namespace

TEST(CodePage, CharsetsMapToTheirPages)
{
    // ANSI_CHARSET and DEFAULT_CHARSET must name 1252 outright, whereas the charsets below that
    // have no page give CP_ACP.
    for (const CharCase& c : kChars)
        EXPECT_EQ(CodePageFromCharset(c.charset), c.codePage) << c.charset;
    EXPECT_EQ(CodePageFromCharset(2), CP_ACP); // the symbol set has no page of its own
    EXPECT_EQ(CodePageFromCharset(255), CP_ACP);
}

TEST(CodePage, CharactersConvertBothWays)
{
    for (const CharCase& c : kChars) {
        // Names the table row in any failure message from the four checks below.
        SCOPED_TRACE(std::string(c.utf8) + " in " + std::to_string(c.codePage));
        EXPECT_EQ(UnicodeToCharCode(c.codePage, DecodeOne(c.utf8)), c.code);
        EXPECT_EQ(CharCodeToUnicode(c.codePage, c.code), DecodeOne(c.utf8));
        EXPECT_EQ(Utf8ToMultiByte(c.codePage, c.utf8), CodeBytes(c.code));
        EXPECT_EQ(MultiByteToUtf8(c.codePage, CodeBytes(c.code)), c.utf8);
    }
}

TEST(CodePage, MixedTextRoundTrips)
{
    // The literal is split because a hex escape takes in every hex digit that follows: "\xFAb"
    // would be read as one oversized escape.
    const std::string gbk = "A\xD6\xD0\xB9\xFA"
                            "b\r\n"; // "A中国b\r\n"
    EXPECT_EQ(MultiByteToUtf8(936, gbk), "A中国b\r\n");
    // Starts as true so that the check below proves a clean conversion clears the flag.
    bool lossy = true;
    EXPECT_EQ(Utf8ToMultiByte(936, "A中国b\r\n", &lossy), gbk);
    EXPECT_FALSE(lossy);
    // A trail byte in the ASCII range belongs to its lead: "ソ" is 0x83 0x5C ('\').
    EXPECT_EQ(MultiByteToUtf8(932, "\x83\x5C"), "ソ");
    // Code page 0 is the ANSI page.
    EXPECT_EQ(MultiByteToUtf8(CP_ACP, "\x80"), "€");
}

TEST(CodePage, LeadBytesFollowEachPage)
{
    // Both ends of a range belong to it. An empty list marks a single-byte page, which is also
    // what IsDoubleByteCodePage is checked against.
    struct Range {
        unsigned codePage;
        std::vector<std::pair<int, int>> leads;
    };
    const Range ranges[] = {
        { 932, { { 0x81, 0x9F }, { 0xE0, 0xFC } } },
        { 936, { { 0x81, 0xFE } } },
        { 949, { { 0x81, 0xFE } } },
        { 950, { { 0x81, 0xFE } } },
        { 1361, { { 0x84, 0xD3 }, { 0xD8, 0xDE }, { 0xE0, 0xF9 } } },
        { 1252, {} },
        { 1251, {} },
        { 874, {} },
    };
    for (const Range& r : ranges) {
        for (int b = 0; b < 256; ++b) {
            bool expected = false;
            for (auto [from, to] : r.leads)
                expected |= b >= from && b <= to;
            EXPECT_EQ(IsLeadByte(r.codePage, static_cast<uint8_t>(b)), expected)
                << r.codePage << " byte " << b;
        }
        EXPECT_EQ(IsDoubleByteCodePage(r.codePage), !r.leads.empty());
    }
    EXPECT_TRUE(IsCharsetLeadByte(GB2312_CHARSET, 0x81)); // GBK lead below 0xA0
    EXPECT_FALSE(IsCharsetLeadByte(SHIFTJIS_CHARSET, 0xA1)); // half-width katakana
    EXPECT_FALSE(IsCharsetLeadByte(ANSI_CHARSET, 0xD6));
}

TEST(CodePage, EveryPairIconvKnowsStartsWithALeadByte)
{
    // Splitting a real pair into two characters would garble text; check against iconv's tables.
    const std::pair<unsigned, const char*> pages[]
        = { { 932, "CP932" }, { 936, "CP936" }, { 949, "CP949" }, { 950, "CP950" }, { 1361, "JOHAB" } };
    for (auto [codePage, name] : pages) {
        for (int lead = 0x80; lead < 0x100; ++lead) {
            // Only bytes our table denies are tried. A lead byte we accept but iconv has no pairs
            // for does not fail this test.
            if (IsLeadByte(codePage, static_cast<uint8_t>(lead)))
                continue;
            for (int trail = 0x30; trail < 0x100; ++trail)
                ASSERT_FALSE(IconvDecodesPair(name, static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)))
                    << name << " " << lead << " " << trail;
        }
    }
}

TEST(CodePage, InvalidInputBecomesReplacementCharacters)
{
    struct Case {
        unsigned codePage;
        std::string bytes;
        std::string utf8;
    };
    // Literals are split where a hex digit follows an escape. The last case passes its length
    // explicitly, since a string built from the bare literal would end at the leading zero byte.
    const Case cases[] = {
        { 936, "ab\xD6", "ab\uFFFD" }, // lone lead at the end
        { 936,
            "\x81\x30"
            "A",
            "\uFFFD0A" }, // lead before a byte no trail can be: kept
        { 936,
            "\x81\x7F"
            "A",
            "\uFFFDA" }, // lead and bad trail: one character
        { 936,
            "\xFF"
            "\xD6\xD0",
            "\uFFFD中" }, // no character of GBK
        { 932,
            "\xFD"
            "a",
            "\uFFFDa" },
        { 1252,
            "a\x81"
            "b",
            "a\uFFFDb" }, // undefined in 1252
        { 950, std::string("\0\xA4\xA4", 3), std::string("\0中", 4) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiByteToUtf8(c.codePage, c.bytes), c.utf8) << c.codePage;
    EXPECT_EQ(CharCodeToUnicode(936, 0xD6), 0u); // a lead byte alone
    EXPECT_EQ(CharCodeToUnicode(936, 0x41D6), 0u); // 0x41 is no lead byte
    EXPECT_EQ(CharCodeToUnicode(1252, 0xD6D0), 0u); // no pairs in a single-byte page
    EXPECT_EQ(CharCodeToUnicode(1252, 0x81), 0u);

    bool lossy = false;
    EXPECT_EQ(Utf8ToMultiByte(1252, "a中b", &lossy), "a?b");
    EXPECT_TRUE(lossy);
    // Each malformed byte gets its own '?': FF gives one, 'a' survives, and the unfinished E4 B8
    // gives two.
    EXPECT_EQ(Utf8ToMultiByte(936,
                  "\xFF"
                  "a\xE4\xB8",
                  &lossy),
        "?a??"); // malformed UTF-8
    EXPECT_TRUE(lossy);
    EXPECT_EQ(UnicodeToCharCode(1252, U'中'), 0);
    // A surrogate and a value just past the last code point, 0x10FFFF, are not characters, so they
    // answer 0 like one the page lacks.
    EXPECT_EQ(UnicodeToCharCode(936, 0xD800), 0);
    EXPECT_EQ(UnicodeToCharCode(936, 0x110000), 0);
}

TEST(CodePage, RandomBytesGiveValidUtf8)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. Lengths run
    // from 0 to 39, which includes empty strings.
    std::mt19937 random(7);
    const unsigned pages[] = { 932, 936, 949, 950, 1361, 1250, 1252, 1258, 874 };
    for (unsigned codePage : pages) {
        for (int round = 0; round < 200; ++round) {
            std::string bytes(random() % 40, '\0');
            for (char& c : bytes)
                c = static_cast<char>(random());
            std::string utf8 = MultiByteToUtf8(codePage, bytes);
            ASSERT_TRUE(IsValidUtf8(utf8)) << codePage;
            std::string back = Utf8ToMultiByte(codePage, utf8);
            ASSERT_LE(back.size(), bytes.size() * 2 + 2);
        }
    }
}

namespace {

// The code point a code's bytes convert to on their own; 0 unless exactly one character other
// than the replacement character comes out.
char32_t ConvertedOnItsOwn(unsigned codePage, uint16_t code)
{
    const std::string utf8 = MultiByteToUtf8(codePage, CodeBytes(code));
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    // The first byte tells how long its sequence is. If the whole string has another length, more
    // than one character came out: 0x8130 in page 936 gives U+FFFD and then '0', 4 bytes against
    // 3, so the answer is 0.
    const size_t length = utf8.empty() ? 0 : p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    if (length == 0 || length != utf8.size())
        return 0;
    // The shift leaves just the payload bits of the first byte: 0x1F for length 2, 0x0F for 3 and
    // 0x07 for 4.
    char32_t ch = length == 1 ? p[0] : p[0] & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        ch = (ch << 6) | (p[i] & 0x3F);
    return ch == 0xFFFD ? 0 : ch;
}

TEST(CodePage, EveryCodeAnswersAsItsBytesConvertAlsoWhenAskedAgain)
{
    // Each page answers from its own table; unknown pages answer as the ANSI page converts.
    for (unsigned codePage : { 936u, 950u, 932u, 949u, 1361u, 1252u, 1251u, 1258u, 0u, 12345u }) {
        // For single-byte pages, going on to 0x1FF also covers codes with a high byte, which must
        // answer 0 there.
        const uint32_t last = IsDoubleByteCodePage(codePage) ? 0xFFFF : 0x1FF;
        // The counter is wider than the code because a 16-bit one would wrap from 0xFFFF to 0 and
        // never end the loop.
        for (uint32_t code = 1; code <= last; ++code) {
            const auto c = static_cast<uint16_t>(code);
            const uint8_t high = static_cast<uint8_t>(c >> 8);
            // A two-byte code counts only if its high byte is a lead byte, and a one-byte code
            // only if it is not one. In page 936 both 0x41D6 and 0xD6 therefore expect 0, whatever
            // their bytes would convert to as text.
            const bool converted
                = high ? IsLeadByte(codePage, high) : !IsLeadByte(codePage, static_cast<uint8_t>(c));
            const char32_t expected = converted ? ConvertedOnItsOwn(codePage, c) : 0;
            ASSERT_EQ(CharCodeToUnicode(codePage, c), expected)
                << "page " << codePage << " code " << std::hex << code;
            // The same question again, so an answer remembered from the first call has to match
            // the one worked out then.
            ASSERT_EQ(CharCodeToUnicode(codePage, c), expected)
                << "again: page " << codePage << " code " << std::hex << code;
        }
    }
}

} // namespace
