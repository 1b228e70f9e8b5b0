// The import plug-in loaded by its path as the program loads it: HP-GL read by us, DXF written
// by ezdxf and read through dxflib, EPS made by Ghostscript and read through pstoedit. What
// comes in is measured against the source drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "components/ImportOutlineStats.h"
#include "model/ImageSeg.h"
#include "model/SegArray.h"
#include "platform/DllLoader.h"
#include "platform/HandleTable.h"
#include "platform/MessageBox.h"
#include "plugin/ImportApi.h"

namespace fs = std::filesystem;
using importtest::OutlineStats;

namespace {

class ImportPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_library.Load(QVX_IMPORT_LIBRARY));
        m_filterRead = reinterpret_cast<ImportFilterReadFn>(m_library.GetProc("FilterRead"));
        m_filterError = reinterpret_cast<ImportFilterErrorFn>(m_library.GetProc("FilterError"));
        ASSERT_TRUE(m_filterRead && m_filterError);
        m_dir = fs::path(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp")
            / ("import-plugin-"
                + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // The file through FilterRead into the program's block list; null with the plug-in's reason.
    std::unique_ptr<CSegArray> Read(const std::string& path, std::string& error)
    {
        error.clear();
        const uint32_t handle = m_filterRead(path.c_str(), 0);
        if (!handle) {
            char text[512];
            m_filterError(text, sizeof text);
            error = text;
            return nullptr;
        }
        MemoryHandle block = GlobalMemoryHandles().Take(handle);
        if (!block)
            return nullptr;
        SegBufferStatus status;
        auto list = CSegArray::ReadFromMemory(block->Data(), block->Size(), &status, true);
        EXPECT_TRUE(status.complete) << path;
        return list;
    }

    OutlineStats ReadStats(const std::string& path)
    {
        std::string error;
        std::unique_ptr<CSegArray> list = Read(path, error);
        EXPECT_TRUE(list) << path << ": " << error;
        OutlineStats stats;
        if (!list)
            return stats;
        EXPECT_EQ(list->GetSize(), 1) << "one block per file";
        for (CSeg* seg : *list) {
            if (std::unique_ptr<COutlinePath> outline = seg->GetOutline(nullptr, nullptr)) {
                outline->ApplyMatrix();
                importtest::Measure(*outline, stats);
            }
        }
        return stats;
    }

    CDllLoader m_library;
    ImportFilterReadFn m_filterRead = nullptr;
    ImportFilterErrorFn m_filterError = nullptr;
    fs::path m_dir;
};

struct Expected {
    double left, top, right, bottom, length;
    int subpaths;
    double firstX, firstY;
};

void ExpectStats(const OutlineStats& got, const Expected& want, double tolerance, const std::string& what)
{
    EXPECT_NEAR(got.left, want.left, tolerance) << what;
    EXPECT_NEAR(got.top, want.top, tolerance) << what;
    EXPECT_NEAR(got.right, want.right, tolerance) << what;
    EXPECT_NEAR(got.bottom, want.bottom, tolerance) << what;
    EXPECT_NEAR(got.length, want.length, tolerance * 4) << what;
    EXPECT_EQ(got.subpaths, want.subpaths) << what;
    EXPECT_NEAR(got.firstX, want.firstX, tolerance) << what;
    EXPECT_NEAR(got.firstY, want.firstY, tolerance) << what;
}

// Plotter units are 1/40 mm with y upward; the drawing keeps its box and is turned the page's
// way up (y downward), so a pen that starts at the bottom left starts at the box's bottom.
TEST_F(ImportPlugin, ReadsHpglMovesInMillimetres)
{
    struct Case {
        const char* name;
        const char* hpgl;
        Expected want;
    } cases[] = {
        { "absolute", "IN;PA;SP1;PU0,0;PD400,0,400,200;PU;", { 0, 0, 10, 5, 15, 1, 0, 5 } },
        { "up then right", "IN;PU0,0;PD0,400,400,400;", { 0, 0, 10, 10, 20, 1, 0, 10 } },
        { "relative square", "IN;PU100,100;PR;PD400,0,0,400,-400,0,0,-400;",
            { 2.5, 2.5, 12.5, 12.5, 40, 1, 2.5, 12.5 } },
        { "label and others skipped", "IN;SP1;LBPD9999,9999;\x03VS10;PU0,0;PD800,0;",
            { 0, 0, 20, 0, 20, 1, 0, 0 } },
        { "no separators", "IN PU0 0 PD 40 0 40 40", { 0, 0, 1, 1, 2, 1, 0, 1 } },
        { "two strokes", "PU0,0;PD400,0;PU800,0;PD1200,0;", { 0, 0, 30, 0, 20, 2, 0, 0 } },
        { "circle about the pen", "IN;PU400,400;CI200;", { 5, 5, 15, 15, 2 * M_PI * 5, 1, 15, 10 } },
    };
    for (const Case& c : cases) {
        const std::string path = Write(std::string(c.name) + ".plt", c.hpgl);
        ExpectStats(ReadStats(path), c.want, 0.01, c.name);
    }
    // Cutter files are HP-GL too, whatever the case of the name.
    ExpectStats(ReadStats(Write("Job.Cut", "PU0,0;PD400,0;")), { 0, 0, 10, 0, 10, 1, 0, 0 }, 0.01, "cut");
}

// Lines, a closed polyline, a circle, an arc and a polyline with a bulge, written by ezdxf (the
// system's Python, where python3-ezdxf installs it): the
// outline's box and length against the drawing's (units taken as millimetres).
TEST_F(ImportPlugin, ReadsDxfWrittenByEzdxf)
{
    const std::string path = (m_dir / "drawing.dxf").string();
    const std::string script = "import ezdxf\n"
                               "d = ezdxf.new()\n"
                               "m = d.modelspace()\n"
                               "m.add_line((0, 0), (10, 0))\n"
                               "m.add_lwpolyline([(20, 0), (30, 0), (30, 10), (20, 10)], close=True)\n"
                               "m.add_circle((50, 5), 5)\n"
                               "m.add_arc((60, 0), 10, 0, 90)\n"
                               "m.add_lwpolyline([(80, 0, 0, 0, 1), (90, 0, 0, 0, 0)], format='xyseb')\n"
                               "m.add_polyline2d([(0, 20), (10, 20), (10, 25)])\n"
                               "d.saveas(r'"
        + path + "')\n";
    const std::string scriptPath = Write("make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath).c_str()), 0);
    // Lengths: 10 + 40 + 10 pi + 5 pi + 5 pi + 15; file y runs from -5 (the bulge's dip) to 25.
    const double length = 10 + 40 + 10 * M_PI + 5 * M_PI + 5 * M_PI + 15;
    const OutlineStats got = ReadStats(path);
    EXPECT_NEAR(got.left, 0, 0.01);
    EXPECT_NEAR(got.right, 90, 0.01);
    EXPECT_NEAR(got.top, -5, 0.01);
    EXPECT_NEAR(got.bottom, 25, 0.01);
    EXPECT_NEAR(got.length, length, 0.05);
    EXPECT_EQ(got.subpaths, 6);
    // The first line lies at file y 0, which is 20 above the mirrored middle.
    EXPECT_NEAR(got.firstY, 20, 0.01);
}

// A known drawing (a 144 x 72 pt rectangle and a circle of radius 36 pt) made into EPS by
// Ghostscript's eps2write: sizes and lengths in millimetres within 0.05 mm.
TEST_F(ImportPlugin, ReadsEpsMadeByGhostscript)
{
    const std::string ps = Write("drawing.ps",
        "%!PS\n1 setlinewidth\n"
        "newpath 72 72 moveto 144 0 rlineto 0 72 rlineto -144 0 rlineto closepath stroke\n"
        "newpath 336 108 36 0 360 arc closepath stroke\nshowpage\n");
    const std::string eps = (m_dir / "drawing.eps").string();
    ASSERT_EQ(
        std::system(
            ("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=eps2write -sOutputFile=" + eps + " " + ps).c_str()),
        0);
    const double mm = 25.4 / 72;
    // The second import in one run reads as the first (pstoedit keeps state between runs).
    for (int run = 0; run < 2; ++run) {
        const OutlineStats got = ReadStats(eps);
        EXPECT_NEAR(got.Width(), (372 - 72) * mm, 0.05) << run;
        EXPECT_NEAR(got.Height(), 72 * mm, 0.05) << run;
        EXPECT_NEAR(got.length, (2 * (144 + 72) + 2 * M_PI * 36) * mm, 0.2) << run;
        EXPECT_EQ(got.subpaths, 2) << run;
    }
}

// PostScript is a program: pstoedit has Ghostscript run the file with file access shut, so its
// own code cannot touch the user's files (outside the temporary folder, which Ghostscript
// keeps for itself).
TEST_F(ImportPlugin, PostScriptCannotTouchTheUsersFiles)
{
    const fs::path outside = m_dir.parent_path().parent_path() / "import-plugin-users-files";
    fs::create_directories(outside);
    const std::string victim = (outside / "keep me.txt").string();
    std::ofstream(victim) << "notes";
    const std::string eps = Write("greedy.eps",
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
        "(" + victim
            + ") deletefile\n"
              "newpath 10 10 moveto 90 90 lineto stroke\nshowpage\n");
    std::string error;
    Read(eps, error);
    EXPECT_TRUE(fs::exists(victim));
    fs::remove_all(outside);
}

// PostScript that never ends is stopped at the time limit (set short here) with a reason.
TEST_F(ImportPlugin, EndlessPostScriptIsStopped)
{
    const std::string eps
        = Write("endless.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n{ } loop\n");
    setenv("QVX_IMPORT_SECONDS", "3", 1);
    std::string error;
    EXPECT_FALSE(Read(eps, error));
    unsetenv("QVX_IMPORT_SECONDS");
    EXPECT_NE(error.find("did not finish"), std::string::npos) << error;
}

// Files the plug-in cannot read give no block list and a reason, and leave no memory behind.
TEST_F(ImportPlugin, RefusesWhatItCannotReadWithAReason)
{
    const size_t blocks = GlobalMemoryHandles().Count();
    struct Case {
        const char* name;
        const char* bytes;
        const char* reason;
    } cases[] = {
        { "empty.plt", "", "no HP-GL drawing" },
        { "words.plt", "hello world; no pen down here", "no HP-GL drawing" },
        { "pen up only.plt", "IN;PU0,0;PU400,400;", "no HP-GL drawing" },
        { "words.dxf", "this is not a drawing", "" },
        { "empty.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", "" },
        { "words.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nthis is no PostScript\n", "" },
        { "old.qv5", "QV5", "cannot be imported" },
        { "picture.tif", "II*\0", "neither a BMP nor a TIF" },
        { "short.bmp", "BM\x36", "shorter than its header" },
        { "notes.doc", "text", "no import filter" },
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Read(Write(c.name, c.bytes), error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(Read((m_dir / "missing.dxf").string(), error));
    EXPECT_NE(error.find("missing.dxf"), std::string::npos) << error;
    EXPECT_EQ(GlobalMemoryHandles().Count(), blocks);
}

// Pictures come in as one Image block that names the file as given, its box the picture's size
// in millimetres at the file's resolution; the program's own readers draw it later.
TEST_F(ImportPlugin, PicturesComeInAsAnImageBlockNamingTheFile)
{
    // The record keeps at most 59 bytes of path: the accepted files live in a short folder.
    char folder[] = "/tmp/qvxpicXXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string dir = folder;
    struct Case {
        std::string name;
        std::string make;
        double widthMm, heightMm;
    } cases[] = {
        { "Logo.bmp", "convert -size 144x72 xc:white -fill black -draw 'rectangle 10,10 60,40' -units PixelsPerInch "
                      "-density 72 BMP3:", 50.8, 25.4 },
        { "top.bmp", "convert -size 30x60 xc:black -define bmp:top-down=true -units PixelsPerCentimeter -density 10 BMP:",
          30.0, 60.0 },
        { "Scan.TIF", "convert -size 300x150 xc:white -units PixelsPerInch -density 300 -compress none "
                      "-define tiff:rows-per-strip=7 TIFF:", 25.4, 12.7 },
        { "plain.tif", "convert -size 72x36 xc:gray -compress none TIFF:", 25.4, 12.7 },
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        ASSERT_EQ(std::system((c.make + "'" + path + "'").c_str()), 0) << c.name;
        std::string error;
        std::unique_ptr<CSegArray> list = Read(path, error);
        ASSERT_TRUE(list) << c.name << ": " << error;
        ASSERT_EQ(list->GetSize(), 1);
        auto* image = dynamic_cast<CImageSeg*>((*list)[0]);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->FileName(), path);
        EXPECT_FLOAT_EQ(image->m_box.left, 0);
        EXPECT_FLOAT_EQ(image->m_box.top, 0);
        // BMP files keep whole pixels per metre.
        EXPECT_NEAR(image->m_box.right, c.widthMm, 0.05) << c.name;
        EXPECT_NEAR(image->m_box.bottom, c.heightMm, 0.05) << c.name;
    }

    const std::string longPath = Write(std::string(60, 'p') + ".bmp", "");
    ASSERT_EQ(std::system(("convert -size 4x4 xc:white BMP3:'" + longPath + "'").c_str()), 0);
    // A directory past the file's end, and a picture without pixels.
    const std::string tif("II*\0\xf0\0\0\0", 8);
    const std::string empty = Write("empty.bmp", "");
    ASSERT_EQ(std::system(("convert -size 1x1 xc:white BMP3:'" + empty + "'").c_str()), 0);
    std::string bytes;
    {
        std::ifstream in(empty, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(bytes.size(), 26u);
    std::memset(&bytes[18], 0, 4);
    for (const auto& [path, reason] : std::vector<std::pair<std::string, std::string>> {
             { longPath, "too long" },
             { Write("cut.tif", tif), "past its end" },
             { Write("no pixels.bmp", bytes), "no pixels" } }) {
        std::string error;
        EXPECT_FALSE(Read(path, error)) << path;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
    fs::remove_all(dir);
}

// The filter text: its length without a buffer, the text with its NUL in n + 2 bytes.
TEST_F(ImportPlugin, OffersItsFiltersByTheLengthContract)
{
    auto canUse = reinterpret_cast<ImportCanUseFn>(m_library.GetProc("CanUse"));
    auto getFilters = reinterpret_cast<ImportGetFiltersFn>(m_library.GetProc("GetFilters"));
    ASSERT_TRUE(canUse && getFilters && m_library.GetProc("GetVersion"));
    EXPECT_NE(canUse(6.0f), 0);
    const int32_t n = getFilters(nullptr);
    ASSERT_GT(n, 0);
    std::vector<char> buffer(static_cast<size_t>(n) + 2, '\x7f');
    ASSERT_NE(getFilters(buffer.data()), 0);
    EXPECT_EQ(buffer[static_cast<size_t>(n)], '\0');
    const std::string text(buffer.data());
    EXPECT_EQ(text.size(), static_cast<size_t>(n));
    for (const char* pattern : { "*.PLT", "*.CUT", "*.EPS", "*.AI", "*.DXF", "*.BMP", "*.TIF" })
        EXPECT_NE(text.find(pattern), std::string::npos) << pattern;
}

} // namespace
