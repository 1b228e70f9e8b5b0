/*
 * Checks the HP-GL and EPS text that outline paths write, first as exact strings and then by what
 * the tools hp2xx and Ghostscript make of it. Small builders turn point lists into paths, the
 * writers fill a MemoryFile, and its bytes are compared as text or wrapped into a complete plot or
 * EPS file in the test temp directory. The tool output comes back as a bounding box that is held
 * against the coordinates the path was built from. The parameterised tests run under a
 * process-wide locale set before the body and put back to "C" afterwards, so number formatting is
 * tested with a decimal comma too.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Hp2xx.h"
#include "model/Bezier.h"
#include "model/OutlinePath.h"
#include "platform/FileStream.h"

namespace {

std::string Text(const MemoryFile& f)
{
    return std::string(f.Bytes().begin(), f.Bytes().end());
}

std::string Hpgl(const COutlinePath& p)
{
    MemoryFile f;
    p.WriteHpglPath(f);
    return Text(f);
}

std::string Eps(const COutlinePath& p)
{
    MemoryFile f;
    p.WriteEpsPath(f);
    return Text(f);
}

// Points go in exactly as listed and no terminator is added, so callers put the OF_END entry in
// themselves.
std::unique_ptr<COutlinePath> Path(std::initializer_list<OutlinePoint> points)
{
    auto p = std::make_unique<COutlinePath>();
    for (const OutlinePoint& r : points)
        p->AddPoint(r);
    return p;
}

// A closed ellipse of four cubic quarter arcs (handle factor 0.5523).
std::unique_ptr<COutlinePath> Ellipse(float cx, float cy, float rx, float ry)
{
    // The outline starts at the left extreme and passes through y = cy - ry, the right extreme and
    // y = cy + ry. Entries with flag 0 are the two handles of a cubic, and the entry after them is
    // its end point.
    const float k = 0.5523f;
    return Path({ { cx - rx, cy, OF_MOVE }, { cx - rx, cy - k * ry, 0 }, { cx - k * rx, cy - ry, 0 },
        { cx, cy - ry, 1 }, { cx + k * rx, cy - ry, 0 }, { cx + rx, cy - k * ry, 0 }, { cx + rx, cy, 1 },
        { cx + rx, cy + k * ry, 0 }, { cx + k * rx, cy + ry, 0 }, { cx, cy + ry, 1 },
        { cx - k * rx, cy + ry, 0 }, { cx - rx, cy + k * ry, 0 }, { cx - rx, cy, OF_CLOSE_POINT },
        { 0, 0, OF_END } });
}

std::unique_ptr<COutlinePath> Rect(float x1, float y1, float x2, float y2)
{
    return Path({ { x1, y1, OF_MOVE }, { x2, y1, 1 }, { x2, y2, 1 }, { x1, y2, 1 },
        { x1, y1, OF_CLOSE_POINT }, { 0, 0, OF_END } });
}

// The shell's exit status is the answer: `command -v` gives 0 when the tool is on the path, and
// both output streams are discarded to keep the test log readable.
bool HaveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives an empty string when the pipe cannot be opened, so a caller sees the same as for a command
// that printed nothing. The exit status of the command is not passed on.
std::string RunAndCapture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            out.append(buf, n);
        pclose(pipe);
    }
    return out;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

struct PixelBox {
    // The start values are inverted so that the first black pixel replaces all four through min
    // and max. With no pixel found, right stays -1, which is what any() tests.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
};

// Black pixels of a binary PBM (P4) file, and their bounding box.
bool ReadPbm(const std::string& path, int& width, int& height, std::vector<bool>& black)
{
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    f >> magic;
    if (magic != "P4")
        return false;
    // Reads one header number, skipping whitespace and any run of '#' comment lines before it, as
    // a PBM header may carry comments between its fields.
    auto next = [&f]() {
        f >> std::ws;
        while (f.peek() == '#') {
            std::string line;
            std::getline(f, line);
            f >> std::ws;
        }
        int v = 0;
        f >> v;
        return v;
    };
    width = next();
    height = next();
    // Exactly one whitespace byte separates the height from the pixels. Skipping whitespace in
    // general here could swallow pixel bytes that happen to have the value of a blank or newline.
    f.get();
    // Rows are padded to whole bytes: a width of 590 takes (590 + 7) / 8 = 74 bytes.
    const int rowBytes = (width + 7) / 8;
    std::vector<char> data(static_cast<size_t>(rowBytes) * height);
    f.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (!f || width <= 0 || height <= 0)
        return false;
    black.assign(static_cast<size_t>(width) * height, false);
    // The leftmost pixel is the highest bit of its byte. For x = 10 the byte is 10 / 8 = 1 and the
    // shift is 7 - 2 = 5.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            black[static_cast<size_t>(y) * width + x]
                = (static_cast<unsigned char>(data[static_cast<size_t>(y) * rowBytes + x / 8]) >> (7 - x % 8))
                & 1;
    return true;
}

// Runs every case once in the C locale and once under a decimal-comma locale.
class PathWritersLocale : public ::testing::TestWithParam<const char*> {
protected:
    // A skip here keeps the test body from running, so a machine without the locale reports a skip
    // rather than a failure.
    void SetUp() override
    {
        if (std::string(GetParam()) != "C" && !std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        std::setlocale(LC_ALL, GetParam());
        if (std::string(GetParam()) != "C")
            ASSERT_STREQ(std::localeconv()->decimal_point, ","); // the case means something
    }
    // The C locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// HP-GL frame of the hp2xx renders: 0 .. 6000 plotter units (0.025 mm) on both axes, 100 dpi.
constexpr double kPixelsPerUnit = 0.025 / 25.4 * 100;

// The writer emits only pen moves, so the plot is framed with initialisation and pen selection.
// The fixed window from 0 to 6000 keeps hp2xx from fitting the picture to the drawing; without it
// a pixel could not be traced back to a plotter coordinate. An unreadable picture gives a box
// whose any() is false.
PixelBox RenderHpgl(const COutlinePath& p, const std::string& name)
{
    MemoryFile f;
    f.Write(std::string("IN;SP1;"));
    p.WriteHpglPath(f);
    f.Write(std::string("PU;SP0;"));
    const std::string plt = ::testing::TempDir() + name + ".plt";
    const std::string pbm = ::testing::TempDir() + name + ".pbm";
    WriteFile(plt, Text(f));
    // A picture left by an earlier run would otherwise be read as the result if hp2xx failed to
    // write a new one.
    std::remove(pbm.c_str());
    RunHp2xx("-q -t -m pbm -d 100 -x 0 -X 6000 -y 0 -Y 6000", plt, pbm);
    int w = 0, h = 0;
    std::vector<bool> black;
    PixelBox box;
    if (!ReadPbm(pbm, w, h, black))
        return box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (black[static_cast<size_t>(y) * w + x]) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    // hp2xx puts y up; flip to plotter units for the caller.
    box.top = h - 1 - box.top;
    // Flipping turns the smallest row into the largest height, so top and bottom are swapped
    // afterwards to keep top as the smaller value. An empty box still reads as empty, because
    // right is not touched.
    box.bottom = h - 1 - box.bottom;
    std::swap(box.top, box.bottom);
    return box;
}

// Bounding box of the EPS path as Ghostscript's bbox device measures it.
bool EpsBoundingBox(const COutlinePath& p, const std::string& name, double box[4])
{
    // The path text uses short operators such as m, l, c and s, so a prolog has to define them
    // before Ghostscript can run it. Line width 0 keeps the stroke from widening the measured box
    // noticeably.
    MemoryFile f;
    f.Write(std::string("%!PS-Adobe-3.0 EPSF-3.0\r\n"
                        "/u {} def /U {} def /m {moveto} def /l {lineto} def /c {curveto} def\r\n"
                        "/S {stroke} def /s {closepath stroke} def 0 setlinewidth\r\n"));
    p.WriteEpsPath(f);
    f.Write(std::string("showpage\r\n"));
    const std::string eps = ::testing::TempDir() + name + ".eps";
    WriteFile(eps, Text(f));
    // The bbox device prints its result on standard error, hence the redirection into the pipe.
    const std::string out = RunAndCapture("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + eps + "' 2>&1");
    const size_t at = out.find("%%HiResBoundingBox:");
    if (at == std::string::npos)
        return false;
    // 19 is the length of the label just found, so reading starts at the first number. The classic
    // locale makes the stream expect a decimal point whatever the global C++ locale is.
    std::istringstream in(out.substr(at + 19));
    in.imbue(std::locale::classic());
    return static_cast<bool>(in >> box[0] >> box[1] >> box[2] >> box[3]);
}

} // namespace

TEST(PathWriters, HpglText)
{
    struct Case {
        const char* name;
        std::unique_ptr<COutlinePath> path;
        const char* hpgl;
    };
    // A contour closed away from its start gets an extra line back to it, while one that already
    // ends there gets none. A cubic with its handles on the chord becomes a single line, and one
    // without extent draws nothing. Coordinates are cut toward zero, not rounded: -3.9 gives -3
    // and -0.5 gives 0. An end entry stops the writer even with points behind it.
    Case cases[] = {
        { "closed square repeating its start", Rect(0, 0, 10, 10),
            "PU0,0;\r\nPD10,0;\r\nPD10,10;\r\nPD0,10;\r\nPD0,0;\r\n" },
        { "closed elsewhere",
            Path({ { 0, 0, OF_MOVE }, { 10, 0, 1 }, { 10, 10, OF_CLOSE_POINT }, { 0, 0, OF_END } }),
            "PU0,0;\r\nPD10,0;\r\nPD10,10;\r\nPD0,0;\r\n" },
        { "straight cubic",
            Path({ { 0, 0, OF_MOVE }, { 10, 0, 0 }, { 20, 0, 0 }, { 30, 0, OF_OPEN_POINT },
                { 0, 0, OF_END } }),
            "PU0,0;\r\nPD30,0;\r\n" },
        { "degenerate cubic",
            Path({ { 5, 5, OF_MOVE }, { 5, 5, 0 }, { 5, 5, 0 }, { 5, 5, OF_OPEN_POINT }, { 0, 0, OF_END } }),
            "PU5,5;\r\n" },
        { "truncation",
            Path({ { 12.9f, -3.9f, OF_MOVE }, { -0.5f, 7.99f, OF_OPEN_POINT }, { 0, 0, OF_END } }),
            "PU12,-3;\r\nPD0,7;\r\n" },
        { "end first", Path({ { 0, 0, OF_END }, { 1, 1, OF_MOVE } }), "" },
        { "colour entry skipped",
            Path({ MakePenColorPoint(0xFF), { 1, 2, OF_MOVE }, { 3, 4, OF_OPEN_POINT }, { 0, 0, OF_END } }),
            "PU1,2;\r\nPD3,4;\r\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hpgl(*c.path), c.hpgl) << c.name;

    // A curve: flattened into pen-down points on the curve, its end last.
    auto arc = Path({ { 0, 0, OF_MOVE }, { 0, 552.3f, 0 }, { 447.7f, 1000, 0 }, { 1000, 1000, OF_OPEN_POINT },
        { 0, 0, OF_END } });
    const std::string text = Hpgl(*arc);
    // The searched line is 14 characters long including CR and LF, so this position means that the
    // curve's end point is the very last thing written.
    EXPECT_EQ(text.rfind("PD1000,1000;\r\n"), text.size() - 14);
    int lines = 0;
    for (size_t at = 0; (at = text.find("PD", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_GT(lines, 8);
    // Ten levels of halving give at most 2^10 = 1024 pieces, with one pen-down line for each.
    EXPECT_LE(lines, 1024);
}

TEST(PathWriters, FlattenStopsAfterTenSplits)
{
    // A cusp never gets straight: the depth limit ends the splitting.
    CBezier cusp({ 0, 0 }, { 100, 100 }, { 0, 100 }, { 100, 0 });
    MemoryFile f;
    int depth = 0;
    FlattenCubicToHpgl(f, cusp, depth);
    // The depth counter is passed by reference through the recursion, and it has to be back at its
    // starting value when the call returns.
    EXPECT_EQ(depth, 0);
    const std::string text = Text(f);
    int lines = 0;
    for (size_t at = 0; (at = text.find("PD", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_GT(lines, 0);
    EXPECT_LE(lines, 1024);
    // Appended to the same file, so the part after the earlier text is the pen-up line alone.
    // -0.99 must come out as 0, without a minus sign.
    WriteHpglPenUp(f, -0.99f, 3.99f);
    EXPECT_EQ(Text(f).substr(text.size()), "PU0,3;\r\n");
}

TEST_P(PathWritersLocale, EpsText)
{
    auto p = Path({ MakePenColorPoint(0xFF0000), { 12.9f, -3.9f, OF_MOVE }, { 20, -3.9f, 1 }, { 25, 0, 0 },
        { 25, 5, 0 }, { 20, 10, OF_CLOSE_POINT }, { 0, 0, OF_MOVE | OF_OPEN_END }, { 1, 1, OF_OPEN_POINT },
        { 0, 0, OF_END } });
    // Numbers carry three decimals and a point in both locales; a comma would break the
    // PostScript. The closed subpath ends with s and the open one with S, while the colour entry
    // leaves no line of its own.
    EXPECT_EQ(Eps(*p),
        "u\r\n"
        "12.900 -3.900 m\r\n"
        "20.000 -3.900 l\r\n"
        "25.000 0.000 25.000 5.000 20.000 10.000 c\r\ns\r\n"
        "0.000 0.000 m\r\n"
        "1.000 1.000 l\r\nS\r\n"
        "U\r\n");
    auto endFirst = Path({ { 0, 0, OF_END } });
    // The u and U pair is written even around nothing, unlike the HP-GL writer, which gives empty
    // text for such a path.
    EXPECT_EQ(Eps(*endFirst), "u\r\nU\r\n");
}

TEST_P(PathWritersLocale, Hp2xxDrawsTheOutlineAtItsPlace)
{
    if (!HaveTool("hp2xx"))
        GTEST_SKIP() << "hp2xx is not installed";
    struct Case {
        const char* name;
        std::unique_ptr<COutlinePath> path;
        bool rounded;
    };
    Case cases[] = {
        { "square", Rect(1000, 2000, 5000, 4000), false },
        { "ellipse", Ellipse(3000, 3000, 2000, 1000), true },
    };
    for (const Case& c : cases) {
        const PixelBox box = RenderHpgl(*c.path, std::string("writer-") + c.name);
        ASSERT_TRUE(box.any()) << c.name;
        // Plotter units 1000 .. 5000 and 2000 .. 4000, within two pixels (20 units).
        EXPECT_NEAR(box.left, 1000 * kPixelsPerUnit, 2.5) << c.name;
        EXPECT_NEAR(box.right, 5000 * kPixelsPerUnit, 2.5) << c.name;
        EXPECT_NEAR(box.top, 2000 * kPixelsPerUnit, 2.5) << c.name;
        EXPECT_NEAR(box.bottom, 4000 * kPixelsPerUnit, 2.5) << c.name;
    }
    // The ellipse is round: its pen-down points lie on it within a unit or two.
    const std::string text = Hpgl(*Ellipse(3000, 3000, 2000, 1000));
    std::istringstream in(text);
    std::string line;
    int points = 0;
    while (std::getline(in, line)) {
        int x = 0, y = 0;
        // Only pen-down lines match; the PU line that starts the contour is passed over and not
        // counted.
        if (std::sscanf(line.c_str(), "PD%d,%d;", &x, &y) != 2)
            continue;
        ++points;
        // Scaling by the radii maps the ellipse to the unit circle. Cutting to whole units shifts
        // v by up to 1/1000 and u by up to 1/2000, which the tolerance of 0.003 covers.
        const double u = (x - 3000) / 2000.0, v = (y - 3000) / 1000.0;
        EXPECT_NEAR(std::sqrt(u * u + v * v), 1.0, 0.003) << line;
    }
    EXPECT_GT(points, 16);
}

TEST_P(PathWritersLocale, GhostscriptMeasuresTheEpsOutline)
{
    if (!HaveTool("gs"))
        GTEST_SKIP() << "Ghostscript is not installed";
    struct Case {
        const char* name;
        std::unique_ptr<COutlinePath> path;
        double box[4];
    };
    // The expected boxes are centre minus and plus radius, as in 60.5 - 40.125 = 20.375 for the
    // left edge. The fractions show that EPS coordinates are not cut to whole numbers.
    Case cases[] = {
        { "square", Rect(10.25f, 20.5f, 110.75f, 70.125f), { 10.25, 20.5, 110.75, 70.125 } },
        { "ellipse", Ellipse(60.5f, 50.25f, 40.125f, 20.5f), { 20.375, 29.75, 100.625, 70.75 } },
    };
    for (const Case& c : cases) {
        double box[4] = {};
        ASSERT_TRUE(EpsBoundingBox(*c.path, std::string("writer-") + c.name, box)) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c.box[i], 0.01) << c.name << " " << i;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so "de_DE.UTF-8" cannot
// serve as one. Every index but 0 maps to the same name, and a third locale would need its own,
// since names must be unique.
INSTANTIATE_TEST_SUITE_P(Locales, PathWritersLocale, ::testing::Values("C", "de_DE.UTF-8"),
    [](const auto& info) { return std::string(info.index == 0 ? "C" : "DecimalComma"); });
