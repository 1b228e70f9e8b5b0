/*
 * Turns edit-control text, page coordinates and locale settings into plain values, keeping no
 * state of its own between calls. The list readers first cut out one entry and then convert it
 * with the same number parser, so the locale never changes a result. The geometry works in float
 * and moves to double, or to a fixed substitute result, where a slope or a product would break
 * down. Text and geometry functions that can fail return 0. The keyboard character set is found in
 * two steps, from locale to language id and from id to character set.
 */
#include "model/Helpers.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr float kTwoPi = 6.2831852f;

// Parses a decimal number from the start of the text as far as it is valid, 0 when nothing
// is; the decimal point is '.' whatever the locale.
float ParseLeadingNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars accepts a leading minus but not a plus, so "+5" would otherwise read as 0.
    if (first != last && *first == '+')
        ++first;
    float value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: keep the sign, as atof's conversion would.
        double d = 0;
        // An out-of-range result leaves value unset, so the same characters are read again with
        // the wider range of double.
        std::from_chars(first, last, d, std::chars_format::general);
        return static_cast<float>(d);
    }
    if (ec != std::errc())
        return 0;
    return value;
}

std::string Trim(const std::string& s)
{
    // Only blanks are cut; tabs and line ends stay. A text of nothing but blanks becomes empty.
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Adds full turns until the angle is not negative. Far-off angles are first brought near by
// the remainder, so that the loop ends (adding a turn to a huge float changes nothing).
float RaiseToNonNegative(float a)
{
    if (!std::isfinite(a))
        return a;
    // fmod keeps the sign, so the remainder lies within one turn below zero and the loop has at
    // most one turn to add. Angles nearer than 64 turns go through the loop alone: -7 becomes
    // -0.717 and then 5.566.
    if (a < -64 * kTwoPi)
        a = static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(kTwoPi)));
    while (a < 0)
        a += kTwoPi;
    return a;
}

// Adds full turns until a is not below floor.
float RaiseToAtLeast(float a, float floor)
{
    if (!std::isfinite(a) || !std::isfinite(floor))
        return a;
    if (floor - a > 64 * kTwoPi) {
        // Rounding the number of turns down keeps the jump from passing the floor by a turn; the
        // loop adds what is left. An angle already above the floor is not lowered.
        const double turns = std::floor((static_cast<double>(floor) - a) / kTwoPi);
        a = static_cast<float>(a + turns * kTwoPi);
    }
    while (a < floor)
        a += kTwoPi;
    return a;
}

} // namespace

int ShowMessage(const void* /*owner*/, int kind, const char* text, int code1, int code2)
{
    std::string title;
    MessageBoxIcon icon = MB_ICON_NONE;
    if (kind == MSG_KIND_WARNING) {
        title = "Warning";
        icon = MB_ICON_INFORMATION;
    } else if (kind == MSG_KIND_ERROR) {
        title = "Error";
        icon = MB_ICON_STOP;
    }
    std::string message;
    if (text) {
        message = std::string("     ") + text + "     ";
    } else {
        // Both codes can match, and then both words appear; if neither does, the box has an empty
        // message.
        if (code1 == MSG_CODE_INVALID)
            message += "  Invalidate";
        if (code2 == MSG_CODE_PARAMETER)
            message += "Paramter  ";
    }
    return ShowMessageBox(title, message, icon, MB_BUTTONS_OK);
}

void BlitBitmap(DeviceContext& dc, const Bitmap& bitmap, int x, int y, BlitOp op)
{
    dc.BitBlt(x, y, bitmap.Width(), bitmap.Height(), bitmap, 0, 0, op);
}

void StretchBlitBitmap(
    DeviceContext& dc, const Bitmap& bitmap, int x, int y, int width, int height, BlitOp op)
{
    dc.StretchBlt(x, y, width, height, bitmap, 0, 0, bitmap.Width(), bitmap.Height(), op);
}

MemoryHandle DuplicateGlobal(const MovableMemory* handle)
{
    // A null result covers both a missing and an empty block, so callers must test it before use.
    if (!handle || handle->Size() == 0)
        return nullptr;
    return handle->Duplicate();
}

Font NewRotatedFont(const char* face, int width, int height)
{
    Font font;
    font.face = face ? face : "Arial";
    // A negative font height asks for the height of the characters instead of the line cell.
    // Escapement counts tenths of a degree counterclockwise, so -900 is a quarter turn clockwise.
    font.height = -height;
    font.width = -width;
    font.escapement = -900;
    font.weight = 700;
    font.italic = false;
    font.underline = false;
    font.strikeOut = false;
    return font;
}

int CountFields(const std::string& text, char separator)
{
    int fields = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != separator)
            continue;
        // Only the first blank of a run is counted, so "a  b" has 2 fields. A leading blank still
        // counts, and an empty text has 1 field.
        if (separator == ' ' && i > 0 && text[i - 1] == ' ')
            continue;
        ++fields;
    }
    return fields;
}

int GetField(const std::string& text, int n, std::string& out, char separator)
{
    out.clear();
    if (n < 0)
        return 0;
    size_t pos = 0;
    for (int k = 0; k < n; ++k) {
        size_t sep = text.find(separator, pos);
        if (sep == std::string::npos)
            return 0;
        // pos is at most the text's length here, which keeps the later substr in range. When
        // nothing follows the separator there is no further field: "a," gives field 0 but returns
        // 0 for field 1.
        pos = sep + 1;
        if (separator == ' ')
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
        if (pos >= text.size())
            return 0;
    }
    size_t end = text.find(separator, pos);
    out = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    return 1;
}

int GetNumberField(const std::string& text, float& out, int n)
{
    // The whole text is checked before out is written, so one blank or plus sign anywhere rejects
    // the list.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == ','))
            return 0;
    std::string field;
    int commas = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ',') {
            field += c;
            continue;
        }
        if (commas >= n)
            break;
        // The collected digits are dropped only when another field really starts. In "1,,3" the
        // first comma is followed by a comma, so "1" survives and field 1 yields 1; the second
        // comma clears it and field 2 yields 3.
        const bool nextStartsField = i + 1 < text.size() && text[i + 1] != ',';
        if (nextStartsField)
            field.clear();
        ++commas;
    }
    if (commas >= n) {
        out = ParseLeadingNumber(field);
        return 1;
    }
    out = 0;
    return 0;
}

// Replays the list from its start on each call. For "10,+5" the positions after 1, 2, 3 and 4
// entries are 10, 15, 20 and 25, because the last entry repeats. A minus sign means a step back,
// not a negative position. With n of 0 the result is 0.
float ParsePositionList(const std::string& text, int n)
{
    const std::string list = Trim(text);
    float pos = 0;
    size_t next = 0;
    bool exhausted = list.empty();
    std::string last;
    for (int i = 0; i < n; ++i) {
        std::string entry;
        if (!exhausted) {
            size_t comma = list.find(',', next);
            entry = Trim(list.substr(next, comma == std::string::npos ? std::string::npos : comma - next));
            if (comma == std::string::npos)
                exhausted = true;
            else
                next = comma + 1;
            if (!entry.empty())
                last = entry;
        } else {
            entry = last;
        }
        const float value = ParseLeadingNumber(entry);
        if (!entry.empty() && (entry[0] == '+' || entry[0] == '-'))
            pos += value;
        else
            pos = value;
    }
    return pos;
}

void MakeUpper(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

void UnescapeString(const std::string& source, std::string& out)
{
    // The settings store resolves the same escapes when it reads device command strings.
    out = UnescapeCommandString(source);
}

bool PointInFloatRect(float x, float y, float x1, float y1, float x2, float y2)
{
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

bool PointInFloatRectEx(float x, float y, float /*extra*/, float x1, float y1, float x2, float y2)
{
    return PointInFloatRect(x, y, x1, y1, x2, y2);
}

// Sorts each axis by itself, so any two opposite corners will do.
void NormalizeIntRect(int x1, int y1, int x2, int y2, DeviceRect& out)
{
    out.left = std::min(x1, x2);
    out.right = std::max(x1, x2);
    out.top = std::min(y1, y2);
    out.bottom = std::max(y1, y2);
}

int IntersectRects(
    CFloatRect* out, float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2)
{
    CFloatRect a(ax1, ay1, ax2, ay2), b(bx1, by1, bx2, by2);
    a.Normalize();
    b.Normalize();
    const float left = std::max(a.left, b.left);
    const float top = std::max(a.top, b.top);
    const float right = std::min(a.right, b.right);
    const float bottom = std::min(a.bottom, b.bottom);
    // Rectangles 0 to 10 and 10 to 20 meet at left = right = 10 and count as overlapping with zero
    // width. Writing the test as a negation also turns away edges that compare as NaN. On this
    // path out stays untouched.
    if (!(left <= right && top <= bottom))
        return 0;
    if (out)
        *out = CFloatRect(left, top, right, bottom);
    return 1;
}

int IntersectLines(
    float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, FloatPoint& out)
{
    const float dx1 = x2 - x1, dy1 = y2 - y1;
    const float dx2 = x4 - x3, dy2 = y4 - y3;
    // This is the cross product of the two directions, zero for parallel lines and also when
    // either pair of points coincides. The crossing may lie outside both segments, since the lines
    // are endless.
    const float d = dy1 * dx2 - dy2 * dx1;
    if (d == 0)
        return 0;
    const float y = (y3 * dy1 * dx2 - y1 * dy2 * dx1 + (x1 - x3) * dy1 * dy2) / d;
    // x is taken from a line that is not horizontal. If dy1 is 0, a nonzero d guarantees that dy2
    // is not, so neither division meets zero.
    const float x = dy1 == 0 ? (y - y3) * dx2 / dy2 + x3 : (y - y1) * dx1 / dy1 + x1;
    out = { x, y };
    return 1;
}

float PerpendicularDistance(float x1, float y1, float x2, float y2, float px, float py)
{
    // Widening before subtracting keeps the products of large float coordinates from overflowing.
    // The two points must differ, as their distance is the divisor.
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    const double cross = dx * (static_cast<double>(py) - y1) - dy * (static_cast<double>(px) - x1);
    return static_cast<float>(std::fabs(cross) / std::hypot(dx, dy));
}

float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py)
{
    if (x1 == x2)
        return std::fabs(px - x2);
    if (y1 == y2)
        return std::fabs(py - y2);
    const float k = (y1 - y2) / (x1 - x2);
    // The line is written as k*x - y + c = 0 and the value at the point is divided by the length
    // of (k, -1). For the line from (0, 0) to (3, 4) and the point (0, 5), k is 4/3 and the
    // distance is 5 / (5/3) = 3.
    const float d = std::fabs(k * px - py + (y1 - x1 * k)) / std::sqrt(k * k + 1);
    // A line so nearly vertical that its slope overflows: the slope form gives NaN, which no
    // flatness test ever accepts. The perpendicular distance in double precision holds.
    return std::isfinite(d) ? d : PerpendicularDistance(x1, y1, x2, y2, px, py);
}

float GetDistance(float x1, float y1, float x2, float y2)
{
    return static_cast<float>(std::hypot(static_cast<double>(std::fabs(x1 - x2)), std::fabs(y1 - y2)));
}

float GetAngle(float x1, float y1, float x2, float y2)
{
    // y1 - y2 turns the page's downward y upward: from (0, 0) to (0, -10) gives a quarter turn.
    // atan2 never goes below minus half a turn, so one added turn is enough.
    float a = static_cast<float>(std::atan2(static_cast<double>(y1 - y2), static_cast<double>(x2 - x1)));
    while (a < 0)
        a += 6.283185f;
    return a;
}

float GetMidAngle(float a, float b)
{
    // a must be raised first because it is the floor for b. With a = 6 and b = 1, b becomes 7.283,
    // the middle 6.642 and the result 0.358; a plain average would give 3.5, on the opposite side.
    a = RaiseToNonNegative(a);
    b = RaiseToAtLeast(b, a);
    float mid = (a + b) / 2;
    if (std::isfinite(mid) && mid > 64 * kTwoPi)
        mid = static_cast<float>(std::fmod(static_cast<double>(mid), static_cast<double>(kTwoPi)));
    while (mid > kTwoPi)
        mid -= kTwoPi;
    return mid;
}

void GetRectAngleRange(float x1, float y1, float x2, float y2, float px, float py, float& start, float& end)
{
    auto direction = [px, py](float cx, float cy) {
        return static_cast<float>(
            std::atan2(static_cast<double>(py - cy), static_cast<double>(cx - px)) * 180.0 / 3.1415926);
    };
    const float tl = direction(x1, y1), tr = direction(x2, y1);
    const float bl = direction(x1, y2), br = direction(x2, y2);
    // The strict comparisons count a point on an edge as inside, and they need x1 <= x2 and y1 <=
    // y2. In the eight outer cases the two corners bounding the view are chosen so that start to
    // end runs counterclockwise.
    const bool left = px<x1, right = px> x2, above = py<y1, below = py> y2;
    if (left) {
        if (above) {
            start = bl;
            end = tr;
        } else if (below) {
            start = br;
            end = tl;
        } else {
            start = bl;
            end = tl;
        }
    } else if (right) {
        if (above) {
            start = tl;
            end = br;
        } else if (below) {
            start = tr;
            end = bl;
        } else {
            start = tr;
            end = br;
        }
    } else if (above) {
        start = tl;
        end = tr;
    } else if (below) {
        start = br;
        end = bl;
    } else {
        start = 0;
        end = 360;
    }
    // The range may cross the 180 degree cut of atan2. Seen from (20, 5), the box (0, 0) to (10,
    // 10) gives 153.4 and -153.4, and the end becomes 206.6. A start below zero is left negative.
    if (end < start)
        end += 360;
}

float CircleFrom3Points(float x1, float y1, float x2, float y2, float x3, float y3, FloatPoint* centre)
{
    constexpr float kNoCircle = 100000;
    float radius = kNoCircle;
    FloatPoint c { 0, 0 };
    if (x2 != x1 && x3 != x1) {
        // Subtracting the equation x² + y² + dd*x + e*y + f = 0 for two pairs of points removes f,
        // and d is the difference of the pairs' slopes. Equal slopes mean collinear points. For
        // (0, 0), (1, 1), (2, 0): d = 1, e = 0, dd = -2, so the centre is (1, 0) and the radius 1.
        const float d = (y2 - y1) / (x2 - x1) - (y3 - y1) / (x3 - x1);
        if (d != 0 && std::isfinite(d)) {
            const float s1 = x1 * x1 + y1 * y1;
            const float k = (s1 - (x2 * x2 + y2 * y2)) / (x2 - x1);
            const float g = s1 - (x3 * x3 + y3 * y3);
            const float e = (k - g / (x3 - x1)) / d;
            const float dd = (g - (y3 - y1) * e) / (x3 - x1);
            const float f = -dd * x1 - e * y1 - s1;
            c = { -dd / 2, -e / 2 };
            radius = std::sqrt(dd * dd + e * e - 4 * f) / 2;
        }
    } else {
        // A vertical pair leaves the slope form undefined; the circumcentre from the
        // perpendicular bisectors has no such gap. Collinear points still have no circle.
        const double ax = x1, ay = y1, bx = x2, by = y2, cx = x3, cy = y3;
        const double det = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
        if (det != 0 && std::isfinite(det)) {
            const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
            const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / det;
            const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / det;
            c = { static_cast<float>(ux), static_cast<float>(uy) };
            radius = static_cast<float>(std::hypot(ax - ux, ay - uy));
        }
    }
    // Any overflow on the way is reported like collinear points. The substitute radius is no upper
    // limit, as nearly straight points can give a larger one.
    if (!std::isfinite(radius) || !std::isfinite(c.x) || !std::isfinite(c.y)) {
        radius = kNoCircle;
        c = { 0, 0 };
    }
    if (centre)
        *centre = c;
    return radius;
}

float GetArchCircle(float x1, float y1, float x2, float y2, FloatPoint& centre)
{
    // The box (0, 0) to (10, 5) gives the points (0, 5), (5, 0) and (10, 5), hence centre (5, 5)
    // and radius 5. A box without width or height has no circle.
    return CircleFrom3Points(x1, y2, (x1 + x2) / 2, y1, x2, y2, &centre);
}

int GetProgramDir(std::string& out)
{
    out = ProgramFolder();
    return 1;
}

int GetParentDir(std::string& out)
{
    out = ProgramParentFolder();
    return 1;
}

int MakeTempFileName(const std::string& prefix, std::string& out)
{
    const std::string folder = TempFolder();
    // Start at a number that differs between processes, then try each number once.
    const unsigned start
        = (static_cast<unsigned>(getpid()) * 2654435761u + static_cast<unsigned>(std::time(nullptr)));
    for (unsigned k = 0; k < 0xFFFF; ++k) {
        // The remainder plus 1 never yields 0, which is the failure result.
        const unsigned number = (start + k) % 0xFFFF + 1;
        char name[16];
        std::snprintf(name, sizeof name, "%X.tmp", number);
        const std::string path = folder + prefix + name;
        // O_EXCL makes the test and the creation one step, so two processes cannot both obtain the
        // same name. The file remains after the close and is the caller's to remove.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            out = path;
            return static_cast<int>(number);
        }
        // Only a name already in use justifies another number; a missing folder or denied access
        // would fail for all of them.
        if (errno != EEXIST)
            break;
    }
    out.clear();
    return 0;
}

uint16_t KeyboardLanguageId()
{
    const char* locale = nullptr;
    // An empty variable counts as unset. The first one with a value decides, even if its language
    // is not in the table.
    for (const char* name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const char* v = std::getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (!locale)
        return 0x0409;
    const std::string tag(locale);
    auto starts = [&tag](const char* prefix) { return tag.rfind(prefix, 0) == 0; };
    struct Entry {
        const char* prefix;
        uint16_t id;
    };
    // Longest prefixes first: the Chinese regions before plain "zh".
    static const Entry kTable[] = {
        { "zh_TW", 0x0404 },
        { "zh_HK", 0x0C04 },
        { "zh_MO", 0x1404 },
        { "zh_SG", 0x1004 },
        { "zh", 0x0804 },
        { "ja", 0x0411 },
        { "ko", 0x0412 },
        { "ru", 0x0419 },
        { "th", 0x041E },
        { "ar", 0x0401 },
        { "el", 0x0408 },
        { "he", 0x040D },
        { "tr", 0x041F },
        { "vi", 0x042A },
        { "hr", 0x041A },
        { "de", 0x0407 },
        { "fr", 0x040C },
    };
    // "zh_TW.UTF-8" stops at its own entry, while "zh_CN.UTF-8" falls through to "zh". The check
    // of the following character keeps a longer code from matching a two-letter one.
    for (const Entry& e : kTable) {
        const size_t len = std::char_traits<char>::length(e.prefix);
        // A language code ends at '_', '.', '@' or the end ("de", "de_AT.UTF-8").
        if (starts(e.prefix) && (tag.size() == len || tag[len] == '_' || tag[len] == '.' || tag[len] == '@'))
            return e.id;
    }
    return 0x0409;
}

int16_t GetKeyboardCharset()
{
    return CharsetOfLanguage(KeyboardLanguageId());
}

int16_t CharsetOfLanguage(uint16_t languageId)
{
    // A language id holds the language in its low bits and the region from bit 10 up. 0x0804
    // splits into 4 and 2 and gives 134; 0x0404 splits into 4 and 1 and gives 136.
    const int primary = languageId & 0xFF;
    const int sublanguage = languageId >> 10;
    switch (primary) {
    case 0x01: return 178; // Arabic
    case 0x04: // Chinese: simplified for the PRC and Singapore, traditional elsewhere
        return (sublanguage == 2 || sublanguage == 4) ? 134 : 136;
    case 0x1A: return 238; // Croatian
    case 0x08: return 161; // Greek
    case 0x0D: return 177; // Hebrew
    case 0x11: return 128; // Japanese
    case 0x12: return sublanguage == 1 ? 129 : 130; // Korean: Wansung, else Johab
    case 0x19: return 204; // Russian
    case 0x1E: return 222; // Thai
    case 0x1F: return 162; // Turkish
    case 0x2A: return 163; // Vietnamese
    default: return 1; // German, French, English and all others
    }
}
