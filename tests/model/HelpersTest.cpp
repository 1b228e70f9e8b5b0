/*
 * Runs the program's free helper functions with fixed inputs and compares the results with values
 * worked out by hand; the helpers share no object, so each test stands alone. Most tests loop over
 * a table of cases and stream the input into the failure message. Tests that depend on the locale
 * or on folders change the environment of the whole process, through a guard that puts the old
 * value back on leaving the scope. Screen output is checked on in-memory bitmaps and message boxes
 * through a capture object. Geometry is compared within a tolerance, except where the exact bits
 * matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/Helpers.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/MessageBox.h"

namespace {

constexpr float kPi = 3.1415926f;

// Sets an environment variable for the lifetime of the guard.
class EnvGuard {
public:
    // A null value removes the variable for the scope. The guard keeps the name as a bare pointer,
    // so the name must outlive it; the callers pass literals.
    EnvGuard(const char* name, const char* value)
        : m_name(name)
    {
        // The old value is copied before the change, because the pointer from getenv may no longer
        // be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was unset before is removed again, not left as an empty string. Two guards
    // on one name work because locals are destroyed in reverse order: the inner one restores the
    // outer one's value first.
    ~EnvGuard()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(Helpers, ShowMessagePadsTheTextAndPicksTitleAndIcon)
{
    // The capture must exist before the first call, since the boxes are read back from it in the
    // order shown.
    MessageBoxCapture capture;
    ShowMessage(nullptr, MSG_KIND_ERROR, "Disk full");
    ShowMessage(nullptr, MSG_KIND_WARNING, "Careful");
    // A kind that is neither error nor warning gets no title and no icon. With a null text the
    // message is built from the two codes, whose words are joined without a blank. When the first
    // code is 0, as in the next call, the two leading blanks go as well.
    ShowMessage(nullptr, 7, nullptr, MSG_CODE_INVALID, MSG_CODE_PARAMETER);
    ShowMessage(nullptr, 7, nullptr, 0, MSG_CODE_PARAMETER);
    ASSERT_EQ(capture.Shown().size(), 4u);
    EXPECT_EQ(capture.Shown()[0].title, "Error");
    EXPECT_EQ(capture.Shown()[0].icon, MB_ICON_STOP);
    EXPECT_EQ(capture.Shown()[0].text, "     Disk full     ");
    EXPECT_EQ(capture.Shown()[1].title, "Warning");
    EXPECT_EQ(capture.Shown()[1].icon, MB_ICON_INFORMATION);
    EXPECT_EQ(capture.Shown()[2].title, "");
    EXPECT_EQ(capture.Shown()[2].icon, MB_ICON_NONE);
    EXPECT_EQ(capture.Shown()[2].text, "  InvalidateParamter  ");
    EXPECT_EQ(capture.Shown()[3].text, "Paramter  ");
}

TEST(Helpers, UnescapeString)
{
    // The first case traced: \x41 gives A, \b gives the byte 7, and the unknown \q leaves a
    // backslash while the q is lost. \x takes two characters whether or not they are digits, so in
    // \x4G the G vanishes and the value is 4.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        { "A\\x41\\b\\q", std::string("AA\x07\\") },
        { "a\\x4", "a" }, // one digit at the end: dropped
        { "\\x00z", "z" }, // a produced zero adds nothing
        { "\\x4G!", "\x04!" }, // parsed as far as the digits are valid
        { "\\xG1!", "!" }, // no valid digit: 0
        { "\\n\\r\\\\", "\n\r\\" },
        { "end\\", "end" }, // backslash at the very end
        { "", "" },
    };
    for (const Case& c : cases) {
        // The old content shows that the output is replaced, not appended to; the empty input must
        // clear it too.
        std::string out = "stale";
        UnescapeString(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(Helpers, FieldsOfStrings)
{
    // A run of blanks counts as one separator, while each comma counts by itself, so two commas
    // enclose an empty field. An empty string still has one field.
    EXPECT_EQ(CountFields("a  b", ' '), 2);
    EXPECT_EQ(CountFields("a,,b", ','), 3);
    EXPECT_EQ(CountFields("", ','), 1);

    std::string out;
    // Field indexes start at 0. An empty field returns 0 just as an index past the end does, so
    // the result alone doesn't tell them apart.
    EXPECT_EQ(GetField("a,b,", 2, out, ','), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(GetField("a,b,", 1, out, ','), 1);
    EXPECT_EQ(out, "b");
    EXPECT_EQ(GetField("a,b", 5, out, ','), 0);
    // Blank runs separate once, as CountFields counts them.
    EXPECT_EQ(GetField("a  b", 1, out, ' '), 1);
    EXPECT_EQ(out, "b");
    // Fields of any length (no fixed buffer).
    const std::string longField(5000, 'x');
    EXPECT_EQ(GetField("a," + longField, 1, out, ','), 1);
    EXPECT_EQ(out, longField);
}

TEST(Helpers, GetNumberField)
{
    float v = 42;
    EXPECT_EQ(GetNumberField("1.5,-2,3", v, 0), 1);
    EXPECT_FLOAT_EQ(v, 1.5f);
    EXPECT_EQ(GetNumberField("1.5,-2,3", v, 1), 1);
    EXPECT_FLOAT_EQ(v, -2.0f);
    EXPECT_EQ(GetNumberField("1.5,-2,3", v, 2), 1);
    EXPECT_FLOAT_EQ(v, 3.0f);
    // The blank after the comma makes the call fail although field 0 itself is well formed, and
    // the value stays as it was. An index past the end, tested next, also returns 0 but sets the
    // value to 0.
    v = 42;
    EXPECT_EQ(GetNumberField("1.5, -2,3", v, 0), 0);
    EXPECT_EQ(v, 42.0f);
    EXPECT_EQ(GetNumberField("1,2", v, 3), 0);
    EXPECT_EQ(v, 0.0f);
    // An empty field yields the number before it.
    EXPECT_EQ(GetNumberField("7,,3", v, 1), 1);
    EXPECT_FLOAT_EQ(v, 7.0f);
    // A field longer than 31 characters is read whole, not overflowed.
    EXPECT_EQ(GetNumberField("1," + std::string(40, '0') + "5", v, 1), 1);
    EXPECT_FLOAT_EQ(v, 5.0f);
}

TEST(Helpers, ParsePositionList)
{
    // Positions count from 1. A signed entry is added to the position before it, and past the end
    // of the list the last step repeats: 10, then 10 + 5 = 15, then 20.
    EXPECT_FLOAT_EQ(ParsePositionList("10, +5", 1), 10);
    EXPECT_FLOAT_EQ(ParsePositionList("10, +5", 2), 15);
    EXPECT_FLOAT_EQ(ParsePositionList("10, +5", 3), 20);
    EXPECT_FLOAT_EQ(ParsePositionList(" 10 , -2.5 ", 2), 7.5f);
    EXPECT_FLOAT_EQ(ParsePositionList("10,,4", 2), 0); // an empty entry sets 0
    EXPECT_FLOAT_EQ(ParsePositionList("10,,4", 3), 4);
    EXPECT_FLOAT_EQ(ParsePositionList("", 3), 0);
}

TEST(Helpers, MakeUpperTouchesAsciiLettersOnly)
{
    // The byte 0xE4 lies outside ASCII and must pass unchanged. The hyphen also ends the hex
    // escape; a hex digit in its place would be read as part of it.
    std::string s = "abz\xe4-Q1";
    MakeUpper(s);
    EXPECT_EQ(s, "ABZ\xe4-Q1");
}

TEST(Helpers, RectanglesAndLines)
{
    CFloatRect overlap(9, 9, 9, 9);
    // Touching edges count as an overlap: x runs 0 to 10 and 10 to 20, so the result is a
    // rectangle of zero width at x = 10.
    EXPECT_EQ(IntersectRects(&overlap, 0, 0, 10, 10, 10, 2, 20, 5), 1);
    EXPECT_EQ(overlap, CFloatRect(10, 2, 10, 5));
    // The output may be null when just the answer is wanted. Here the second rectangle starts at x
    // = 10.5, half a unit past the first.
    EXPECT_EQ(IntersectRects(nullptr, 10, 10, 0, 0, 20, 5, 10.5f, 2), 0);
    EXPECT_EQ(IntersectRects(&overlap, 10, 10, 0, 0, 5, 5, 20, 20), 1); // normalised first
    EXPECT_EQ(overlap, CFloatRect(5, 5, 10, 10));

    FloatPoint p {};
    EXPECT_EQ(IntersectLines(0, 0, 10, 10, 0, 10, 10, 0, p), 1);
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 5);
    EXPECT_EQ(IntersectLines(0, 3, 10, 3, 4, 0, 4, 10, p), 1); // horizontal with vertical
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.y, 3);
    // Parallel lines, both of slope 1, have no crossing and give 0.
    EXPECT_EQ(IntersectLines(0, 0, 1, 1, 0, 1, 1, 2, p), 0);

    // The line's two points come first, then the point: (0, 10) lies 10 / sqrt(2) = sqrt(50) from
    // the diagonal.
    EXPECT_FLOAT_EQ(PointLineDistance(0, 0, 10, 10, 0, 10), std::sqrt(50.0f));
    EXPECT_FLOAT_EQ(PointLineDistance(3, 0, 3, 10, 0, 0), 3);
    // A line whose x ends differ by a denormal: its slope overflows, yet the distance is plain.
    EXPECT_NEAR(PointLineDistance(0, 0, 1e-40f, 10, 2, 5), 2, 1e-5);
    EXPECT_FLOAT_EQ(GetDistance(0, 0, 3, -4), 5);

    DeviceRect r;
    NormalizeIntRect(5, 1, -2, 7, r);
    EXPECT_EQ(r, (DeviceRect { -2, 1, 5, 7 }));
    EXPECT_TRUE(PointInFloatRect(10, 10, 0, 0, 10, 10));
    EXPECT_FALSE(PointInFloatRectEx(11, 10, 99, 0, 0, 10, 10));
}

TEST(Helpers, Angles)
{
    EXPECT_NEAR(GetAngle(0, 0, 0, 10), 3 * kPi / 2, 1e-5); // straight down on the page
    EXPECT_NEAR(GetAngle(0, 0, 10, 0), 0, 1e-6);
    // The middle is taken going from the first angle up to the second, which is raised by a turn
    // if it is smaller: from pi to 5 pi / 2 the middle is 7 pi / 4.
    EXPECT_NEAR(GetMidAngle(kPi, kPi / 2), 7 * kPi / 4, 1e-5);
    EXPECT_NEAR(GetMidAngle(-kPi / 2, 0), 7 * kPi / 4, 1e-5);
    // Far-off and endless angles end instead of looping forever.
    EXPECT_TRUE(std::isfinite(GetMidAngle(-1e30f, 1e30f)));
    EXPECT_FALSE(std::isfinite(GetMidAngle(-INFINITY, 0)));
    EXPECT_TRUE(std::isnan(GetMidAngle(NAN, 1)));

    float s = 0, e = 0;
    // This function works in degrees, unlike the two above. From outside, the range spans the two
    // corners that bound the view of the box: from (-10, 5) they lie 10 across and 5 up or down,
    // and atan(5 / 10) is 26.565.
    GetRectAngleRange(0, 0, 10, 10, 5, 5, s, e); // inside
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 360);
    GetRectAngleRange(0, 0, 10, 10, -10, 5, s, e); // left: from bottom-left to top-left
    EXPECT_NEAR(s, -26.565f, 1e-3);
    EXPECT_NEAR(e, 26.565f, 1e-3);
    GetRectAngleRange(0, 0, 10, 10, 5, 20, s, e); // below: BR to BL
    EXPECT_NEAR(s, 63.435f, 1e-3);
    EXPECT_NEAR(e, 116.565f, 1e-3);
    // The bottom-right corner is at -153.435 degrees; adding 360 gives 206.565, which keeps the
    // end above the start.
    GetRectAngleRange(0, 0, 10, 10, 20, 5, s, e); // right: TR to BR, end raised by 360
    EXPECT_NEAR(s, 153.435f, 1e-3);
    EXPECT_NEAR(e, 360 - 153.435f, 1e-3);
}

TEST(Helpers, CircleFrom3Points)
{
    struct Case {
        float x1, y1, x2, y2, x3, y3;
        float radius, cx, cy;
    } cases[] = {
        { 0, 0, 1, 1, 2, 2, 100000, 0, 0 }, // collinear
        { 0, 0, 2, 2, 4, 0, 2, 2, 0 },
        { 0, 0, 0, 2, 2, 2, std::sqrt(2.0f), 1, 1 }, // first two share x: vertical pair
        { 0, 0, 2, 0, 0, 4, std::sqrt(5.0f), 1, 2 }, // first and third share x
        { 0, 0, 0, 1, 0, 3, 100000, 0, 0 }, // collinear and vertical
        { 1, 1, 1, 1, 5, 5, 100000, 0, 0 }, // two equal points
    };
    for (const Case& c : cases) {
        // Starting from (7, 7) proves that the centre is written even when no circle exists; those
        // cases expect radius 100000 and centre (0, 0).
        FloatPoint centre { 7, 7 };
        const float r = CircleFrom3Points(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, &centre);
        EXPECT_NEAR(r, c.radius, 1e-4) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_NEAR(centre.x, c.cx, 1e-4);
        EXPECT_NEAR(centre.y, c.cy, 1e-4);
    }
    FloatPoint centre {};
    // An arch over the box (0, 0, 4, 2): through (0, 2), (2, 0), (4, 2).
    EXPECT_NEAR(GetArchCircle(0, 0, 4, 2, centre), 2, 1e-5);
    EXPECT_NEAR(centre.x, 2, 1e-5);
    EXPECT_NEAR(centre.y, 2, 1e-5);
}

TEST(Helpers, CharsetOfLanguage)
{
    // The whole id decides, not its low byte: 0x0804 and 0x0404 give 134 and 136, and 0x0412 and
    // 0x0812 give 129 and 130.
    struct Case {
        uint16_t id;
        int16_t charset;
    } cases[] = {
        { 0x0804, 134 },
        { 0x1004, 134 },
        { 0x0404, 136 },
        { 0x0C04, 136 },
        { 0x0412, 129 },
        { 0x0812, 130 },
        { 0x0409, 1 },
        { 0x0407, 1 },
        { 0x040C, 1 },
        { 0x041A, 238 },
        { 0x0411, 128 },
        { 0x0419, 204 },
        { 0x041E, 222 },
        { 0x0401, 178 },
        { 0x0408, 161 },
        { 0x040D, 177 },
        { 0x041F, 162 },
        { 0x042A, 163 },
        { 0x0000, 1 },
        { 0x0450, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharsetOfLanguage(c.id), c.charset) << std::hex << c.id;
}

TEST(Helpers, KeyboardLanguageFollowsTheLocaleEnvironment)
{
    // LC_ALL and LC_CTYPE take precedence over LANG, so both are cleared first; otherwise the
    // settings of the machine running the test would decide.
    EnvGuard all("LC_ALL", nullptr);
    EnvGuard ctype("LC_CTYPE", nullptr);
    // jam_JM guards against matching by the first two letters: it must fall back to 0x0409 and not
    // be taken for ja.
    struct Case {
        const char* lang;
        uint16_t id;
    } cases[] = {
        { "zh_CN.UTF-8", 0x0804 },
        { "zh_TW.UTF-8", 0x0404 },
        { "ko_KR.UTF-8", 0x0412 },
        { "ja_JP", 0x0411 },
        { "ru_RU.UTF-8", 0x0419 },
        { "th_TH", 0x041E },
        { "de_DE.UTF-8", 0x0407 },
        { "C", 0x0409 },
        { "en_US.UTF-8", 0x0409 },
        { "jam_JM", 0x0409 },
    };
    for (const Case& c : cases) {
        EnvGuard lang("LANG", c.lang);
        EXPECT_EQ(KeyboardLanguageId(), c.id) << c.lang;
    }
    EnvGuard lang("LANG", "en_US.UTF-8");
    // LC_CTYPE now wins over the English LANG: zh_CN gives 0x0804, whose charset is 134.
    EnvGuard ctype2("LC_CTYPE", "zh_CN.GBK");
    EXPECT_EQ(GetKeyboardCharset(), 134);
}

TEST(Helpers, FoldersAndTemporaryFiles)
{
    // Longer than any fixed path buffer: folders are whole strings.
    const std::string home = ::testing::TempDir() + "helpers-home-" + std::to_string(getpid()) + "/"
        + std::string(120, 'a') + "/" + std::string(120, 'b');
    EnvGuard env("QUORVINX_HOME", home.c_str());
    std::string dir;
    EXPECT_EQ(GetProgramDir(dir), 1);
    EXPECT_EQ(dir, home + "/");
    // The parent replaces the string in place and keeps the closing slash, so the result can be
    // used as a folder prefix again.
    EXPECT_EQ(GetParentDir(dir), 1);
    EXPECT_EQ(dir, std::filesystem::path(home).parent_path().string() + "/");

    const std::string tmp = ::testing::TempDir() + "helpers-tmp-" + std::to_string(getpid());
    std::filesystem::create_directories(tmp);
    EnvGuard tmpdir("TMPDIR", tmp.c_str());
    std::string a, b;
    // The same prefix twice must give two different names, and each call leaves an empty file
    // behind.
    const int na = MakeTempFileName("QVX", a);
    const int nb = MakeTempFileName("QVX", b);
    EXPECT_GT(na, 0);
    EXPECT_GT(nb, 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_EQ(std::filesystem::file_size(a), 0u);
    EXPECT_EQ(a.rfind(tmp + "/QVX", 0), 0u);
    std::filesystem::remove_all(tmp);
    std::filesystem::remove_all(::testing::TempDir() + "helpers-home-" + std::to_string(getpid()));
}

TEST(Helpers, MemoryFontAndBlits)
{
    // Null and a block of size 0 both duplicate to null, so a null result doesn't by itself mean
    // that allocation failed.
    EXPECT_EQ(DuplicateGlobal(nullptr), nullptr);
    auto empty = MovableMemory::Allocate(0);
    EXPECT_EQ(DuplicateGlobal(empty.get()), nullptr);
    auto block = MovableMemory::Allocate(3);
    block->MutableData()[1] = 9;
    MemoryHandle copy = DuplicateGlobal(block.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Size(), 3u);
    EXPECT_EQ(copy->Data()[1], 9);
    EXPECT_NE(copy->Data(), block->Data());

    // Width and height are passed as positive numbers and stored negated; a null face falls back
    // to Arial.
    Font f = NewRotatedFont(nullptr, 4, 12);
    EXPECT_EQ(f.face, "Arial");
    EXPECT_EQ(f.height, -12);
    EXPECT_EQ(f.width, -4);
    EXPECT_EQ(f.escapement, -900);
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(NewRotatedFont("Serif", 0, 8).face, "Serif");

    Bitmap source(2, 3, RGBColor(255, 0, 0));
    Bitmap target(10, 10);
    DeviceContext dc(target);
    // The plain copy covers x 1 to 2 and y 1 to 3, the stretched one x 5 to 8 and y 0 to 5. They
    // don't overlap, so the coloured pixels add up to 6 + 24.
    BlitBitmap(dc, source, 1, 1, SRCCOPY);
    StretchBlitBitmap(dc, source, 5, 0, 4, 6, SRCCOPY);
    EXPECT_EQ(target.CountPixelsNot(0xFFFFFF), 2 * 3 + 4 * 6);
    EXPECT_EQ(target.Pixel(1, 1), RGBColor(255, 0, 0));
    EXPECT_EQ(target.Pixel(8, 5), RGBColor(255, 0, 0));
    EXPECT_EQ(target.Pixel(3, 1), 0xFFFFFFu);
}

// The two-point form shares the square root of the one-point form and must give its very bits:
// the cutter's curve flattening decides on them.
TEST(Helpers, TwoDistancesFromALineAreThoseOfTheOnePointForm)
{
    struct Case {
        float x1, y1, x2, y2;
        FloatPoint a, b;
    };
    const float nan = std::nanf("");
    std::vector<Case> cases = {
        { 0, 0, 10, 10, { 0, 10 }, { 3.3f, -7.1f } },
        { 3, 0, 3, 10, { 0, 0 }, { 9, 1 } }, // vertical
        { 0, 2, 10, 2, { 0, 0 }, { 9, 1 } }, // horizontal
        { 0, 0, 1e-40f, 10, { 2, 5 }, { -3e38f, 1 } }, // the slope overflows
        { 0, 0, 1e-30f, 1e10f, { 1e-30f, 1 }, { 3e38f, 3e38f } }, // finite slope, one form overflows
        { 0, 0, nan, 1, { 2, 5 }, { 1, 1 } },
        { 1, 1, 2, 3, { nan, 0 }, { 1, 1 } },
    };
    // Curve-like quadruples across many magnitudes, from a fixed seed.
    uint32_t seed = 12345;
    // The unsigned product wraps, which keeps the sequence the same on each run. The upper 24 bits
    // fit a float exactly and give a mantissa from -0.5 to just under 0.5; the exponent runs from
    // -10 to 29.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        const float mantissa = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
        return std::ldexp(mantissa, static_cast<int>(seed % 40) - 10);
    };
    // Each case takes eight draws. A braced list is evaluated left to right, so the numbers land
    // in the same fields with any compiler.
    for (int i = 0; i < 20000; ++i)
        cases.push_back({ next(), next(), next(), next(), { next(), next() }, { next(), next() } });
    // Comparing bits tells 0 from -0, which == would not. NaNs are mapped to one pattern because
    // their sign and payload may differ between the two forms.
    auto bits = [](float v) { return std::isnan(v) ? 0x7fc00000u : std::bit_cast<uint32_t>(v); };
    for (const Case& c : cases) {
        // No distance is -1, so an output left unwritten would show up.
        float da = -1, db = -1;
        PointLineDistances(c.x1, c.y1, c.x2, c.y2, c.a, c.b, da, db);
        EXPECT_EQ(bits(da), bits(PointLineDistance(c.x1, c.y1, c.x2, c.y2, c.a.x, c.a.y)));
        EXPECT_EQ(bits(db), bits(PointLineDistance(c.x1, c.y1, c.x2, c.y2, c.b.x, c.b.y)));
    }
}
