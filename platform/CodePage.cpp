/*
 * Converts text between the document's multi-byte code pages and UTF-8 or single code points, with
 * iconv doing the mapping. Whole strings run through a loop that lets iconv go as far as it can,
 * writes a replacement where it stops and resumes behind the refused sequence. Single characters
 * take the same path as very short strings, and the direction from code to Unicode remembers its
 * answers in tables. Converters and tables are kept per thread, so concurrent calls need no lock.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

namespace {

// Page 0 and unlisted pages fall through to CP1252, so the name is never null and matches the rule
// for CP_ACP.
const char* IconvName(unsigned codePage)
{
    switch (codePage) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1361: return "JOHAB";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return "CP1252";
    }
}

// The lowest byte that may follow a lead byte: a lead before anything lower is a lone lead, and
// the lower byte is a character of its own.
uint8_t LowestTrailByte(unsigned codePage)
{
    switch (codePage) {
    case 949: return 0x41;
    case 1361: return 0x31;
    default: return 0x40;
    }
}

// Open converters are kept per thread: opening one for every character of a font look-up
// would cost more than the conversion.
class ConverterCache {
public:
    ~ConverterCache()
    {
        // The cache is destroyed when its thread ends. Failed opens are stored as well, and that
        // value must not reach iconv_close.
        for (auto& entry : m_open)
            if (entry.second != Invalid())
                iconv_close(entry.second);
    }

    iconv_t Get(const char* to, const char* from)
    {
        auto key = std::make_pair(std::string(to), std::string(from));
        auto it = m_open.find(key);
        // A failed iconv_open is remembered like a good one, so an unsupported page does not cost
        // a new attempt per character.
        if (it == m_open.end())
            it = m_open.emplace(key, iconv_open(to, from)).first;
        // Successive conversions on a thread share the descriptor, so none may start from state an
        // earlier one left in it.
        if (it->second != Invalid())
            iconv(it->second, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        return it->second;
    }

    // iconv_open reports failure as -1 cast to the handle type, not as null.
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> m_open;
};

iconv_t Converter(const char* to, const char* from)
{
    // The cache keeps ownership of the descriptor; callers must not close it.
    thread_local ConverterCache cache;
    return cache.Get(to, from);
}

// Converts from pos on until the input ends (true) or a sequence the converter refuses starts at
// pos (false).
bool ConvertRun(iconv_t cd, std::string_view in, size_t& pos, std::string& out)
{
    while (pos < in.size()) {
        size_t used = out.size();
        // Four output bytes for each input byte plus 16: with 10 bytes left, 56 are offered.
        // Should that be too little, the loop goes round again.
        size_t room = (in.size() - pos) * 4 + 16;
        out.resize(used + room);
        // iconv's input pointer is not const; it never writes through it.
        char* inPtr = const_cast<char*>(in.data() + pos);
        size_t inLeft = in.size() - pos;
        char* outPtr = out.data() + used;
        size_t outLeft = room;
        size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // errno is saved at once, because the resize below may allocate and change it.
        int error = errno;
        out.resize(used + room - outLeft);
        pos = in.size() - inLeft;
        // A full buffer (E2BIG) is no refusal: pos has moved on and the next pass offers new room.
        // Other errors end the run, including a character cut off by the end of the input, so a
        // lone lead byte at the end counts as refused.
        if (result == static_cast<size_t>(-1) && error != E2BIG)
            return false;
    }
    return true;
}

// Writes what a stateful converter (1258 combines letters and marks) still holds.
void FlushConverter(iconv_t cd, std::string& out)
{
    // With no input but an output buffer, iconv writes what it holds and returns to its initial
    // state. 16 bytes are offered per pass, and another pass follows only when they were too few.
    for (;;) {
        size_t used = out.size();
        out.resize(used + 16);
        char* outPtr = out.data() + used;
        size_t outLeft = 16;
        size_t result = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        int error = errno;
        out.resize(used + 16 - outLeft);
        if (result != static_cast<size_t>(-1) || error != E2BIG)
            return;
    }
}

// Bytes taken by one malformed or unencodable UTF-8 sequence: the whole character when it is
// well formed, else the one bad byte.
size_t Utf8SequenceLength(std::string_view s, size_t pos)
{
    uint8_t lead = static_cast<uint8_t>(s[pos]);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4
        : lead >= 0xE0 && lead <= 0xEF           ? 3
        : lead >= 0xC2 && lead <= 0xDF           ? 2
                                                 : 1;
    // A character cut off by the end counts as one bad byte: E2 82 AC gives 3, but E2 82 at the
    // end gives 1. The caller must pass a pos inside the string.
    if (pos + length > s.size())
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<uint8_t>(s[pos + i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// Does not check its argument; the caller keeps out surrogates and values above 0x10FFFF. U+20AC,
// for example, becomes E2 82 AC.
std::string EncodeUtf8(char32_t ch)
{
    std::string s;
    if (ch < 0x80) {
        s += static_cast<char>(ch);
    } else if (ch < 0x800) {
        s += static_cast<char>(0xC0 | (ch >> 6));
        s += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        s += static_cast<char>(0xE0 | (ch >> 12));
        s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (ch >> 18));
        s += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return s;
}

// The one code point of a well-formed UTF-8 string, or 0 when it holds none or several.
char32_t SingleCodePoint(const std::string& s)
{
    size_t length = s.empty() ? 0 : Utf8SequenceLength(s, 0);
    if (length == 0 || length != s.size())
        return 0;
    auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(s[i])); };
    switch (length) {
    // A stray byte from 0x80 up also has sequence length 1, so it must be told apart from ASCII
    // here.
    case 1: return byte(0) < 0x80 ? byte(0) : 0;
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6)
            | (byte(3) & 0x3F);
    }
}

// U+FFFD in UTF-8. ConvertCharCode relies on this mark to see that a code had no character.
const char kReplacementUtf8[] = "\xEF\xBF\xBD";

} // namespace

// ANSI_CHARSET gives 1252 and an unknown set gives 0. Both convert alike, but they are different
// numbers when compared.
unsigned CodePageFromCharset(int charset)
{
    switch (charset) {
    case ANSI_CHARSET:
    case DEFAULT_CHARSET: return 1252;
    case SHIFTJIS_CHARSET: return 932;
    case HANGUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default: return CP_ACP;
    }
}

bool IsDoubleByteCodePage(unsigned codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

bool IsLeadByte(unsigned codePage, uint8_t byte)
{
    switch (codePage) {
    // The gap from 0xA0 to 0xDF leaves the half-width katakana as single bytes.
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    case 1361:
        return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE)
            || (byte >= 0xE0 && byte <= 0xF9);
    default: return false;
    }
}

std::string MultiByteToUtf8(unsigned codePage, std::string_view text)
{
    std::string out;
    iconv_t cd = Converter("UTF-8", IconvName(codePage));
    if (cd == ConverterCache::Invalid()) {
        // Without a converter only ASCII survives. Replacement goes by byte here, so a double-byte
        // character with a high trail byte yields two marks.
        for (char c : text)
            out += static_cast<uint8_t>(c) < 0x80 ? std::string(1, c) : std::string(kReplacementUtf8);
        return out;
    }
    size_t pos = 0;
    while (!ConvertRun(cd, text, pos, out)) {
        // Held output belongs before the replacement mark, so it is flushed first.
        FlushConverter(cd, out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        out += kReplacementUtf8;
        // In page 932, 81 followed by 20 is a lone lead: 0x20 is below 0x40, so only 81 is
        // replaced and the space is kept. With a possible trail byte, both bytes go under one
        // mark.
        bool pair = IsLeadByte(codePage, static_cast<uint8_t>(text[pos])) && pos + 1 < text.size()
            && static_cast<uint8_t>(text[pos + 1]) >= LowestTrailByte(codePage);
        pos += pair ? 2 : 1;
    }
    FlushConverter(cd, out);
    return out;
}

std::string Utf8ToMultiByte(unsigned codePage, std::string_view utf8, bool* lossy)
{
    std::string out;
    bool replaced = false;
    iconv_t cd = Converter(IconvName(codePage), "UTF-8");
    if (cd == ConverterCache::Invalid()) {
        for (size_t pos = 0; pos < utf8.size();) {
            uint8_t c = static_cast<uint8_t>(utf8[pos]);
            replaced |= c >= 0x80;
            out += c < 0x80 ? static_cast<char>(c) : '?';
            // Stepping over the whole sequence gives one '?' for a character, not one for each of
            // its bytes.
            pos += c < 0x80 ? 1 : Utf8SequenceLength(utf8, pos);
        }
    } else {
        size_t pos = 0;
        while (!ConvertRun(cd, utf8, pos, out)) {
            FlushConverter(cd, out);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += '?';
            replaced = true;
            // A refused character of three bytes, such as E4 B8 AD for page 1252, is skipped
            // whole. The step is at least 1, so the loop ends.
            pos += Utf8SequenceLength(utf8, pos);
        }
        FlushConverter(cd, out);
    }
    // Set on both paths, also to false. A '?' already in the input does not count, so this flag is
    // the way to tell a real one from a replacement.
    if (lossy)
        *lossy = replaced;
    return out;
}

namespace {

// Code points of the codes converted so far, per page and thread: a font look-up asks for one
// character at a time, and a converter call for each costs more than loading the glyph. Unknown
// pages share one table: they all convert as the ANSI page does.
constexpr char32_t kNotConverted = 0xFFFFFFFF;

char32_t* CodePointTable(unsigned codePage)
{
    static constexpr unsigned kPages[]
        = { 874, 932, 936, 949, 950, 1361, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258 };
    constexpr size_t kSlots = std::size(kPages) + 1;
    thread_local std::array<std::unique_ptr<char32_t[]>, kSlots> tables;
    // For an unlisted page find returns the end, which is index 15: the extra last slot that such
    // pages share.
    size_t slot = std::find(std::begin(kPages), std::end(kPages), codePage) - std::begin(kPages);
    std::unique_ptr<char32_t[]>& table = tables[slot];
    if (!table) {
        // Single-byte pages only ever convert codes below 256.
        const size_t size = IsDoubleByteCodePage(codePage) ? 0x10000 : 0x100;
        table = std::make_unique<char32_t[]>(size);
        // The marker lies above 0x10FFFF, so it cannot be a result. A stored 0 therefore means
        // "converted, no character" and is not tried again.
        std::fill_n(table.get(), size, kNotConverted);
    }
    return table.get();
}

char32_t ConvertCharCode(unsigned codePage, uint16_t code)
{
    uint8_t high = static_cast<uint8_t>(code >> 8);
    uint8_t low = static_cast<uint8_t>(code);
    std::string bytes;
    if (high) {
        if (!IsLeadByte(codePage, high))
            return 0;
        bytes = { static_cast<char>(high), static_cast<char>(low) };
    } else {
        if (IsLeadByte(codePage, low))
            return 0;
        bytes = { static_cast<char>(low) };
    }
    std::string utf8 = MultiByteToUtf8(codePage, bytes);
    char32_t ch = SingleCodePoint(utf8);
    // The replacement mark means the page lacks the code, which callers see as 0.
    return ch == 0xFFFD ? 0 : ch;
}

} // namespace

char32_t CharCodeToUnicode(unsigned codePage, uint16_t code)
{
    const uint8_t high = static_cast<uint8_t>(code >> 8);
    // Codes that no page converts are answered without a table.
    if (high ? !IsLeadByte(codePage, high) : IsLeadByte(codePage, static_cast<uint8_t>(code)))
        return 0;
    // The test above also guards this index: a single-byte page has no lead bytes, so codes above
    // 0xFF are turned away before they could pass the end of its 256 entries.
    char32_t& entry = CodePointTable(codePage)[code];
    if (entry == kNotConverted)
        entry = ConvertCharCode(codePage, code);
    return entry;
}

uint16_t UnicodeToCharCode(unsigned codePage, char32_t ch)
{
    // 0 is the answer for "none", and surrogates and values past 0x10FFFF have no valid UTF-8
    // form.
    if (ch == 0 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return 0;
    bool lossy = false;
    std::string bytes = Utf8ToMultiByte(codePage, EncodeUtf8(ch), &lossy);
    if (lossy)
        return 0;
    // The result must be one code that CharCodeToUnicode would accept. In page 932, U+3042 gives
    // 82 A0 and so 0x82A0. Two bytes without a lead, such as a letter and its separate mark, are
    // two codes and give 0.
    if (bytes.size() == 1 && !IsLeadByte(codePage, static_cast<uint8_t>(bytes[0])))
        return static_cast<uint8_t>(bytes[0]);
    if (bytes.size() == 2 && IsLeadByte(codePage, static_cast<uint8_t>(bytes[0])))
        return static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
    return 0;
}
