// Get Image against pictures ImageMagick writes: the block it places, its drawing through the
// picture readers, and the document that keeps it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/GetImage.h"
#include "library/ImportDlg.h"
#include "model/ImageSeg.h"
#include "model/SegArray.h"
#include "platform/Bitmap.h"
#include "platform/DeviceContext.h"
#include "platform/DialogRunner.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace fs = std::filesystem;

namespace {

constexpr ColorValue kWhite = 0xFFFFFF;
constexpr ColorValue kRed = 0xFF0000;
constexpr ColorValue kBlue = 0x0000FF;

class GetImage : public StartedProgram {
protected:
    void SetUp() override
    {
        // A short folder: a document keeps at most 59 bytes of a picture's path.
        char name[] = "/tmp/qvxiXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
        RegisterGetImageCommand();
        StartedProgram::SetUp();
    }
    void TearDown() override
    {
        SetImageFileAsker({});
        StartedProgram::TearDown();
        fs::remove_all(m_dir);
    }
    // A 40 x 20 BMP, upper half red and lower half blue, written by ImageMagick.
    std::string Picture(const std::string& relative)
    {
        const std::string path = m_dir + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        const std::string command
            = "convert -size 40x20 xc:red -fill blue -draw 'rectangle 0,10 39,19' BMP3:'" + path
            + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }
    static CQUORVINXView* View() { return App()->Documents().back()->GetView(); }
    static CSegArray& Segs() { return View()->GetDocument()->GetSegArray(); }

    std::string m_dir;
};

// Every pixel outside the rectangle is white; inside, the upper half red and the lower blue.
void ExpectPictureIn(const Bitmap& target, const DeviceRect& r)
{
    const int mid = (r.top + r.bottom) / 2;
    long inked = 0;
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) {
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            const ColorValue c = target.Pixel(x, y);
            inked += c != kWhite;
            if (!inside)
                ASSERT_EQ(c, kWhite) << x << "," << y;
            else if (y < mid - 1)
                ASSERT_EQ(c, kRed) << x << "," << y;
            else if (y > mid)
                ASSERT_EQ(c, kBlue) << x << "," << y;
        }
    EXPECT_EQ(inked, long(r.right - r.left) * (r.bottom - r.top));
}

Bitmap DrawnAt(CSeg& seg, const CMatrix& matrix)
{
    Bitmap target(240, 160, kWhite);
    DeviceContext dc(target);
    seg.Draw(dc, &matrix, nullptr);
    return target;
}

// The picture chosen in the open dialog becomes one Image block at the page origin whose longer
// side covers 200 screen pixels, undone in one step; it draws where its box says, and the saved
// document brings its path back byte for byte, case and spaces kept.
TEST_F(GetImage, PlacesThePictureThatDrawsAndReopensWithItsPath)
{
    const std::string picture = Picture("Mixed Case/Sign.bmp");
    DialogScriptScope script([&picture](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files)
            return int(QDialog::Rejected);
        EXPECT_EQ(files->windowTitle(), "Image Read");
        files->selectFile(QString::fromStdString(picture));
        return int(QDialog::Accepted);
    });
    const int before = Segs().GetSize();
    ASSERT_TRUE(Execute(ID_OPEN_IMAGE));
    ASSERT_EQ(Segs().GetSize(), before + 1);
    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Segs().GetSize(), before);

    View()->GetDocument()->SetModifiedFlag(false);
    ASSERT_TRUE(Execute(ID_OPEN_IMAGE));
    EXPECT_EQ(script.Runs(), 2);
    ASSERT_EQ(Segs().GetSize(), before + 1);
    auto* seg = dynamic_cast<CImageSeg*>(Segs()[before]);
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->FileName(), picture);
    EXPECT_TRUE(View()->GetDocument()->IsModified());
    EXPECT_EQ(g_Profile.GetString("SystemParam", "Image"), m_dir + "/Mixed Case/");
    const float k = static_cast<float>(View()->GetScale());
    EXPECT_FLOAT_EQ(seg->m_box.left, 0);
    EXPECT_FLOAT_EQ(seg->m_box.top, 0);
    EXPECT_FLOAT_EQ(seg->m_box.right, 200 * k);
    EXPECT_FLOAT_EQ(seg->m_box.bottom, 100 * k);

    // 200 screen pixels drawn as 150 device pixels, shifted by (7, 9).
    const float s = 150 / (200 * k);
    const CMatrix matrix(s, 0, 0, s, 7, 9);
    ExpectPictureIn(DrawnAt(*seg, matrix), { 7, 9, 157, 84 });

    const std::string document = m_dir + "/signs.qvx";
    ASSERT_TRUE(View()->GetDocument()->OnSaveDocument(document));
    ASSERT_NE(App()->OpenDocumentFile(document), nullptr);
    ASSERT_EQ(Segs().GetSize(), 1);
    auto* reopened = dynamic_cast<CImageSeg*>(Segs()[0]);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->FileName(), picture);
    // The reopened document's view painted it where its box says.
    QApplication::processEvents();
    EXPECT_TRUE(reopened->HasBitmap());
    FloatPoint corners[2] = { { reopened->m_box.left, reopened->m_box.top },
        { reopened->m_box.right, reopened->m_box.bottom } };
    for (FloatPoint& corner : corners)
        View()->GetViewMatrix()->TransformPoint(corner);
    const Bitmap& back = View()->BackBuffer();
    int left = back.Width(), top = back.Height(), right = -1, bottom = -1;
    for (int y = 0; y < back.Height(); ++y)
        for (int x = 0; x < back.Width(); ++x)
            if (back.Pixel(x, y) == kRed || back.Pixel(x, y) == kBlue) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    EXPECT_NEAR(left, corners[0].x, 1);
    EXPECT_NEAR(top, corners[0].y, 1);
    EXPECT_NEAR(right, corners[1].x, 1);
    EXPECT_NEAR(bottom, corners[1].y, 1);
    EXPECT_EQ(reopened->m_box.right, seg->m_box.right);
    EXPECT_EQ(reopened->m_box.bottom, seg->m_box.bottom);
    ExpectPictureIn(DrawnAt(*reopened, matrix), { 7, 9, 157, 84 });
}

// A TIF picture taller than wide: its height covers the 200 screen pixels.
TEST_F(GetImage, PlacesATallTifPicture)
{
    const std::string picture = m_dir + "/Tall.tif";
    const std::string command
        = "convert -size 20x40 xc:red -fill blue -draw 'rectangle 0,20 19,39' -type Palette "
          "-compress none TIFF:'"
        + picture + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    SetImageFileAsker([&picture](const std::string&) { return picture; });
    const int before = Segs().GetSize();
    ASSERT_TRUE(Execute(ID_OPEN_IMAGE));
    ASSERT_EQ(Segs().GetSize(), before + 1);
    auto* seg = dynamic_cast<CImageSeg*>(Segs()[before]);
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->FileName(), picture);
    const float k = static_cast<float>(View()->GetScale());
    EXPECT_FLOAT_EQ(seg->m_box.right, 100 * k);
    EXPECT_FLOAT_EQ(seg->m_box.bottom, 200 * k);
    const float s = 100 / (200 * k);
    ExpectPictureIn(DrawnAt(*seg, CMatrix(s, 0, 0, s, 3, 4)), { 3, 4, 53, 104 });
}

// Pictures Get Image cannot place add nothing; the reason is said where there is one.
TEST_F(GetImage, RefusedPicturesAddNothing)
{
    const std::string good = Picture("ok.bmp");
    const std::string damaged = m_dir + "/damaged.bmp";
    {
        std::ifstream in(good, std::ios::binary);
        std::vector<char> bytes { std::istreambuf_iterator<char>(in), {} };
        bytes[0] = 'X';
        std::ofstream(damaged, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    const std::string longPath = Picture(std::string(60 - m_dir.size(), 'n') + ".bmp");
    ASSERT_GT(longPath.size(), kImagePathMax);
    const std::string png = m_dir + "/p.png";
    fs::copy_file(good, png);
    const struct {
        std::string chosen;
        const char* message; // part of the message shown, or none
    } cases[] = {
        { "", nullptr },
        { png, "p.png" },
        { damaged, "Invalidate BitMap Format" },
        { m_dir + "/missing.bmp", "missing.bmp" },
        { longPath, "59 bytes" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        SetImageFileAsker([&c](const std::string&) { return c.chosen; });
        const int before = Segs().GetSize();
        const size_t boxes = m_capture->Shown().size();
        ASSERT_TRUE(Execute(ID_OPEN_IMAGE));
        EXPECT_EQ(Segs().GetSize(), before);
        if (!c.message) {
            EXPECT_EQ(m_capture->Shown().size(), boxes);
            continue;
        }
        ASSERT_EQ(m_capture->Shown().size(), boxes + 1);
        EXPECT_NE(m_capture->Shown().back().text.find(c.message), std::string::npos)
            << m_capture->Shown().back().text;
    }
}

// A block whose file is gone or damaged draws nothing, silently, and stays as it was.
TEST_F(GetImage, MissingOrDamagedFilesDrawNothing)
{
    const std::string good = Picture("ok.bmp");
    std::vector<char> bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string damaged = m_dir + "/damaged.bmp";
    bytes[28] = 32; // 32 bits per pixel claimed
    std::ofstream(damaged, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    const std::string truncated = m_dir + "/cut.bmp";
    std::ofstream(truncated, std::ios::binary).write(bytes.data(), 40);
    for (const std::string& path : { m_dir + "/gone.bmp", damaged, truncated }) {
        SCOPED_TRACE(path);
        CImageSeg seg(path);
        seg.m_box = CFloatRect(0, 0, 50, 25);
        const size_t boxes = m_capture->Shown().size();
        EXPECT_EQ(DrawnAt(seg, CMatrix(1, 0, 0, 1, 0, 0)).CountPixelsNot(kWhite), 0);
        EXPECT_FALSE(seg.HasBitmap());
        EXPECT_EQ(m_capture->Shown().size(), boxes);
    }
}

// Every picture kind the readers read is placed and draws; every kind they do not is refused
// with a message that names the file and the reason. The fixtures come from ImageMagick; the
// bit depth each BMP claims is checked, so a changed converter cannot hollow the table out.
TEST_F(GetImage, EachPictureKindIsPlacedOrRefusedWithItsReason)
{
    // A ramp of many colours: ImageMagick picks a BMP's depth by the colours it holds.
    const std::string draw = "-size 40x20 gradient:red-blue ";
    const struct {
        const char* name;
        const char* convert; // options and format before the file name
        int bmpBits; // the depth the BMP file must have, 0 for TIF
        const char* refusal; // part of the message, or none when placed
    } cases[] = {
        { "rgb8.tif", "-type TrueColor -depth 8 -compress none -endian LSB TIFF:", 0, "samples per pixel" },
        { "palette.tif", "-type Palette -compress none -endian LSB TIFF:", 0, nullptr },
        { "grey.tif", "-colorspace gray -alpha off -depth 8 -compress none -endian LSB TIFF:", 0, nullptr },
        { "grey-alpha.tif", "-colorspace gray -alpha set -depth 8 -compress none -endian LSB TIFF:", 0,
            "2 samples per pixel" },
        { "long name.tiff", "-type Palette -compress none -endian LSB TIFF:", 0, nullptr },
        { "mono.bmp", "-monochrome BMP3:", 1, nullptr },
        { "sixteen.bmp", "-colors 12 -type Palette -compress none BMP3:", 4, nullptr },
        { "palette.bmp", "-colors 200 -type Palette -compress none BMP3:", 8, nullptr },
        { "565.bmp", "-type TrueColor -define bmp:subtype=RGB565 BMP:", 16, nullptr },
        { "true.bmp", "-type TrueColor BMP3:", 24, nullptr },
        { "alpha.bmp", "-alpha on -channel A -evaluate set 50% +channel -type TrueColorAlpha BMP:", 32,
            "32 bit" },
        { "rle.bmp", "-colors 200 -type Palette -compress RLE BMP3:", 8, "Compressed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir + "/" + c.name;
        const std::string command = "convert " + draw + c.convert + "'" + path + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        if (c.bmpBits) {
            std::ifstream in(path, std::ios::binary);
            std::vector<unsigned char> header(30);
            in.read(reinterpret_cast<char*>(header.data()), 30);
            ASSERT_EQ(header[28], c.bmpBits) << "ImageMagick wrote another depth";
        }
        SetImageFileAsker([&path](const std::string&) { return path; });
        const int before = Segs().GetSize();
        const size_t boxes = m_capture->Shown().size();
        ASSERT_TRUE(Execute(ID_OPEN_IMAGE));
        if (c.refusal) {
            EXPECT_EQ(Segs().GetSize(), before);
            ASSERT_EQ(m_capture->Shown().size(), boxes + 1);
            const std::string& text = m_capture->Shown().back().text;
            EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
            EXPECT_NE(text.find(path), std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(m_capture->Shown().size(), boxes);
        ASSERT_EQ(Segs().GetSize(), before + 1);
        auto* seg = dynamic_cast<CImageSeg*>(Segs()[before]);
        ASSERT_NE(seg, nullptr);
        // Drawn 1:1 into a 40 x 20 box: every pixel of it is inked (white would be the page).
        seg->m_box = CFloatRect(0, 0, 40, 20);
        const Bitmap drawn = DrawnAt(*seg, CMatrix(1, 0, 0, 1, 0, 0));
        EXPECT_TRUE(seg->HasBitmap());
        if (std::string(c.name) != "mono.bmp")
            EXPECT_EQ(drawn.CountPixelsNot(kWhite), 40 * 20);
        else
            EXPECT_GT(drawn.CountPixelsNot(kWhite), 0);
    }
}

// The open dialog says the path limit under its file list before anything is chosen, and a file
// whose path is too long is refused while the dialog stays open for another choice.
TEST_F(GetImage, TheOpenDialogRefusesALongPathBeforeItCloses)
{
    const std::string longPath = Picture(std::string(60 - m_dir.size(), 'n') + ".bmp");
    const std::string good = Picture("ok.bmp");
    int runs = 0;
    DialogScriptScope script([&](QDialog& dialog) {
        auto* files = qobject_cast<CImportDlg*>(&dialog);
        if (!files)
            return int(QDialog::Rejected);
        ++runs;
        EXPECT_NE(files->Note(), nullptr);
        if (files->Note())
            EXPECT_NE(files->Note()->text().toStdString().find("at most 59 bytes"), std::string::npos)
                << files->Note()->text().toStdString();
        const size_t boxes = m_capture->Shown().size();
        files->selectFile(QString::fromStdString(longPath));
        files->accept();
        EXPECT_EQ(files->result(), 0);
        EXPECT_EQ(m_capture->Shown().size(), boxes + 1);
        if (m_capture->Shown().size() == boxes + 1) {
            EXPECT_NE(m_capture->Shown().back().text.find("at most 59 bytes"), std::string::npos);
            EXPECT_NE(m_capture->Shown().back().text.find("shorter path"), std::string::npos);
        }
        files->selectFile(QString::fromStdString(good));
        files->accept();
        EXPECT_EQ(files->result(), int(QDialog::Accepted));
        return files->result();
    });
    const int before = Segs().GetSize();
    ASSERT_TRUE(Execute(ID_OPEN_IMAGE));
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(Segs().GetSize(), before + 1);
    EXPECT_EQ(dynamic_cast<CImageSeg*>(Segs()[before])->FileName(), good);
}

} // namespace
