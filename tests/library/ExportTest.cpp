/*
 * Checks the exporter at two levels: the exact text of the plotter, PostScript and plain-text
 * forms, and the pictures that hp2xx and Ghostscript draw from written files. The export tests
 * build small block lists, export them into a temporary folder or to a string, and compare the
 * bytes or read the rendered PBM back as ink flags to see whether an L stands upright. Others pin
 * what is reported when there is nothing to write or the file cannot be made, and how a path's
 * extension selects the kind.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Hp2xx.h"
#include "library/Export.h"
#include "library/ExportFileKind.h"
#include "model/LineSeg.h"
#include "model/SegArray.h"
#include "text/BoxTestSupport.h"
#include "text/TextSeg.h"

namespace fs = std::filesystem;

namespace {

void AddLine(CSegArray& segs, float x1, float y1, float x2, float y2)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->RecalcBox();
    segs.Add(line);
}

void AddText(CSegArray& segs, const std::string& chars)
{
    auto* seg = new CTextSeg(0, 0, 0, 100, 0);
    for (unsigned char c : chars)
        seg->Boxes().Add(MakeChar(0, c, 1, 1).release());
    segs.Add(seg);
}

// An "L" on the page (y downward): a 100 mm bar along the top, a 30 mm leg hanging from its
// left end.
void AddEll(CSegArray& segs)
{
    AddLine(segs, 10, 10, 110, 10);
    AddLine(segs, 10, 10, 10, 40);
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A raw PBM as rows of ink flags.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::vector<bool>> ink;
    // Counts ink in a half-open rectangle: column x1 and row y1 are left out, so InkIn(0, 0,
    // width, height) covers the whole picture. Nothing is clipped; the caller keeps the bounds
    // inside it.
    int InkIn(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += ink[y][x];
        return n;
    }
};

bool ReadPbm(const fs::path& path, Bitmap& out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P4")
        return false;
    // Skips white space and # comment lines before a header number; a number that cannot be read
    // stays 0 and is turned down by the size check.
    auto number = [&in]() {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        int v = 0;
        in >> v;
        return v;
    };
    out.width = number();
    out.height = number();
    // Exactly one white-space byte separates the header from the pixels. Skipping more could
    // swallow pixel bytes that happen to equal a space or a line feed.
    in.get();
    if (out.width <= 0 || out.height <= 0)
        return false;
    // Rows are padded to whole bytes: 20 pixels take 27 / 8 = 3. The leftmost pixel is the highest
    // bit, so x = 10 is read from byte 1 with mask 0x80 >> 2 = 0x20.
    const int stride = (out.width + 7) / 8;
    std::vector<unsigned char> row(stride);
    out.ink.assign(out.height, std::vector<bool>(out.width));
    for (int y = 0; y < out.height; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), stride))
            return false;
        for (int x = 0; x < out.width; ++x)
            out.ink[y][x] = row[x / 8] & (0x80 >> (x % 8));
    }
    return true;
}

int RunTool(const std::string& command)
{
    const int status = std::system(command.c_str());
    // system returns a wait status, not the exit code; -1 stands for a shell that was killed or
    // could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "qvx-export-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // mkdtemp writes the real name over the X's in place, so the path is taken only after the
        // call.
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The "L" rendered by the outside tool is an L the right way up: the bar fills the top
    // rows, the leg hangs at the left, nothing at the lower right.
    static void ExpectUprightEll(const Bitmap& bitmap)
    {
        // For 100 by 30 pixels this asks for over 50 inked in rows 0 to 5, over 7 in columns 0 to
        // 19 of rows 15 to 29, and none from column 33 and row 10 on. An L upside down would put
        // its bar into that last region.
        const int w = bitmap.width, h = bitmap.height;
        ASSERT_GT(w, 20);
        ASSERT_GT(h, 6);
        EXPECT_GT(bitmap.InkIn(0, 0, w, h / 5), w / 2) << "the bar is along the top";
        EXPECT_GT(bitmap.InkIn(0, h / 2, w / 5, h), h / 4) << "the leg hangs at the left";
        EXPECT_EQ(bitmap.InkIn(w / 3, h / 3, w, h), 0) << "nothing below the bar on the right";
    }

    fs::path m_dir;
};

TEST_F(ExportTest, PltRendersInHp2xxAsTheDrawing)
{
    CSegArray segs;
    AddEll(segs);
    const fs::path plt = m_dir / "ell.plt";
    ASSERT_EQ(ExportDocument(plt.string(), segs, {}).result, ExportResult::Written);
    const fs::path pbm = m_dir / "ell.pbm";
    RunHp2xx("-q -m pbm -d 20", plt.string(), pbm.string());
    Bitmap bitmap;
    ASSERT_TRUE(ReadPbm(pbm, bitmap));
    ExpectUprightEll(bitmap);
    // 100 by 30 mm: the picture keeps the drawing's proportions.
    EXPECT_NEAR(static_cast<double>(bitmap.width) / bitmap.height, 100.0 / 30.0, 0.5);
}

// Coordinates are truncated toward zero, not rounded.
TEST_F(ExportTest, PltTruncatesPlotterUnits)
{
    CSegArray segs;
    AddLine(segs, 10.03f, 5.5f, 20, 5.5f);
    // At 40 plotter units to the millimetre, 10.03 gives 401.2, written as 401; 5.5 gives 220 and
    // 20 gives 800.
    EXPECT_EQ(BuildPltFile(segs), "IN;\r\nPA;\r\nSP1;\r\nPU401,220;\r\nPD800,220;\r\n\r\n");
}

TEST_F(ExportTest, EpsHeaderAndRenderInGhostscript)
{
    CSegArray segs;
    AddLine(segs, 0, 0, 100, 0);
    AddLine(segs, 0, 0, 0, 50);
    const std::string eps = BuildEpsFile(segs);
    // 100 mm are 100 × 72 / 25.4 = 283.465 points and 50 mm are 141.732; the plain bounding box
    // holds them rounded up to 284 and 142.
    const std::string head = "%!PS-Adobe-3.0 EPSF-3.0\r\n"
                             "%%Creator: Adobe Illustrator (TM) Exported From Brantwell V5.6\r\n"
                             "%%BoundingBox:0 0 284 142 \r\n"
                             "%%HiResBoundingBox:0.000 0.000 283.465 141.732 \r\n"
                             "%%EndComments\r\n%%BeginProlog\r\n";
    EXPECT_EQ(eps.substr(0, head.size()), head);
    const std::string setup = "%%EndProlog\r\n%%BeginSetup\r\n%%EndSetup\r\n"
                              "0.000 0.000 0.000 1.000 K\r\n0.215 w\r\nu\r\n";
    EXPECT_NE(eps.find(setup), std::string::npos);
    const std::string tail = "U\r\n%%PageTrailer\r\n%%Trailer\r\n%%EOF\r\n";
    // A shorter text would make the unsigned subtraction below wrap round.
    ASSERT_GE(eps.size(), tail.size());
    EXPECT_EQ(eps.substr(eps.size() - tail.size()), tail);

    CSegArray ell;
    AddEll(ell);
    const fs::path file = m_dir / "ell.ai";
    ASSERT_EQ(ExportDocument(file.string(), ell, {}).result, ExportResult::Written);
    // The page is the box in whole points with a margin of 4 points, so that strokes on its
    // edges show whole.
    const std::string written = ReadAll(file);
    int l = 0, b = 0, r = 0, t = 0;
    // Each %% in a scanf format matches one percent sign, hence four for the two in the file.
    ASSERT_EQ(std::sscanf(written.c_str() + written.find("%%BoundingBox:"), "%%%%BoundingBox:%d %d %d %d", &l,
                  &b, &r, &t),
        4);
    EXPECT_NEAR(r - l, 100 * 72 / 25.4, 1.5);
    EXPECT_NEAR(t - b, 30 * 72 / 25.4, 1.5);
    const fs::path pbm = m_dir / "ell.pbm";
    // At 72 dots per inch a point is a pixel. The page is 8 points larger than the box, and the
    // translation moves the box's corner to (4, 4): with l = 28 it shifts by -24.
    ASSERT_EQ(RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=pbmraw -dFIXEDMEDIA -dDEVICEWIDTHPOINTS="
                  + std::to_string(r - l + 8) + " -dDEVICEHEIGHTPOINTS=" + std::to_string(t - b + 8)
                  + " -sOutputFile='" + pbm.string() + "' -c '" + std::to_string(4 - l) + " "
                  + std::to_string(4 - b) + " translate' -f '" + file.string() + "' 2>/dev/null"),
        0);
    Bitmap bitmap;
    ASSERT_TRUE(ReadPbm(pbm, bitmap));
    ExpectUprightEll(bitmap);
}

TEST_F(ExportTest, NumbersIgnoreTheLocale)
{
    CSegArray segs;
    AddLine(segs, 0, 0, 100, 0);
    AddLine(segs, 0, 0, 0, 50);
    const std::string inC = BuildEpsFile(segs);
    ASSERT_NE(inC.find("283.465"), std::string::npos);
    // Copied, because the next setlocale call may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    const std::string inGerman = BuildEpsFile(segs);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(inGerman, inC);
}

TEST_F(ExportTest, TextOfTextBlocksAndPane)
{
    CSegArray segs;
    AddText(segs, "AB");
    AddLine(segs, 0, 0, 10, 0);
    AddText(segs, "C");
    const fs::path file = m_dir / "text";
    ASSERT_EQ(ExportDocument(file.string(), segs, {}).result, ExportResult::Written);
    // Each text block ends in two line breaks, the line between them adds nothing, and a name
    // without extension is written as text.
    EXPECT_EQ(ReadAll(file), "AB\r\n\r\nC\r\n\r\n");
    EXPECT_EQ(CollectExportText(segs, "pane"), "AB\r\n\r\nC\r\n\r\n--------------------\r\npane");
}

// No text or no outline: no file and nothing to report; another kind writes nothing.
TEST_F(ExportTest, NothingToWriteMakesNoFile)
{
    CSegArray lines;
    AddLine(lines, 0, 0, 10, 0);
    CSegArray empty;
    const struct {
        const char* name;
        const CSegArray* segs;
        ExportResult result;
    } cases[] = {
        { "a.txt", &lines, ExportResult::NothingToWrite },
        { "a.plt", &empty, ExportResult::NothingToWrite },
        { "a.eps", &empty, ExportResult::NothingToWrite },
        { "a.qvx", &lines, ExportResult::OtherKind },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportDocument((m_dir / c.name).string(), *c.segs, {}).result, c.result) << c.name;
        EXPECT_FALSE(fs::exists(m_dir / c.name)) << c.name;
    }
}

// A file that cannot be made is reported, and nothing is left behind: not the file, not a
// temporary beside it, and a file it would replace stays as it was.
TEST_F(ExportTest, UnwritableFileIsReported)
{
    CSegArray segs;
    AddEll(segs);
    // Gives the .txt export something to write; otherwise it would end as NothingToWrite, not
    // Failed.
    AddText(segs, "AB");
    WriteAll(m_dir / "plain", "x");
    // plain is a file and missing does not exist, so neither can hold a new file.
    for (const char* name : { "plain/a.plt", "missing/a.eps", "plain/a.txt" }) {
        const ExportOutcome outcome = ExportDocument((m_dir / name).string(), segs, {});
        EXPECT_EQ(outcome.result, ExportResult::Failed) << name;
        EXPECT_NE(outcome.error.find((m_dir / name).string()), std::string::npos) << outcome.error;
    }
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<fs::path> { "plain" });
    EXPECT_EQ(ReadAll(m_dir / "plain"), "x");
}

TEST(ExportFileKind, ByExtension)
{
    // Letter case does not matter, a dot in a folder name does not count, and an absent or empty
    // extension gives 2, the same as .txt; .tiff is not taken for .tif.
    const struct {
        const char* path;
        int kind;
    } cases[] = {
        { "/a/b.qvx", 0 },
        { "/a/b.Qvx", 0 },
        { "/a/b.QVW", 1 },
        { "/a/b", 2 },
        { "/a/b.", 2 },
        { "/a.d/b", 2 },
        { "/a/b.txt", 2 },
        { "/a/b.plt", 3 },
        { "/a/b.eps", 4 },
        { "/a/b.ai", 4 },
        { "/a/b.cut", 5 },
        { "/a/b.dxf", 6 },
        { "/a/b.tif", 7 },
        { "/a/b.bmp", 8 },
        { "/a/b.qv5", 9 },
        { "/a/b.tiff", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileKind(c.path), c.kind) << c.path;
}

} // namespace
