// The bitmap readers against files ImageMagick and libtiff write, judged by ImageMagick's own
// decoding of the same files; damaged and truncated files must be refused with a message.

#include "library/Dib.h"
#include "library/ImageReaders.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The tests build a small picture with ImageMagick, convert it into BMP and TIF variants, and hold
// what the readers and CDib make of those files against ImageMagick's own decoding. SetUp gives
// each test a fresh directory with src.png in it, and every later file is derived from that
// picture or by patching bytes of such a file. Both sides are reduced to packed RGB, top row
// first, by Rgb and Reference, so that they compare byte for byte. Files that must fail are
// checked through LastError, or through the message boxes that CheckFile raises. TearDown removes
// the directory.
class ImageReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name in the path keeps tests run at the same time apart; clearing first drops
        // what an aborted run left behind.
        m_dir = ::testing::TempDir() + "qvx-images-" + info->name() + "/";
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // An asymmetric picture, so that flipped or shifted rows show; odd width for padding.
        Run("convert -size 37x13 gradient:yellow-navy -fill red -draw 'rectangle 0,0 10,4' -fill blue "
            "-draw 'circle 25,8 30,8' -fill '#808020' -draw 'line 0,12 36,0' "
            + m_dir + "src.png");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Returns void because ASSERT_EQ needs that. A failed command leaves only this helper: the
    // calling test carries on with whatever files exist.
    void Run(const std::string& command)
    {
        ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
    }
    std::string Path(const std::string& name) const { return m_dir + name; }
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    static std::vector<uint8_t> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }
    // Replaces an existing file, and an empty vector leaves an empty one. The temporary stream
    // closes at the end of the statement, so a reader opened next sees all the bytes.
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // ImageMagick's decoding of the file as packed 8-bit RGB.
    std::vector<uint8_t> Reference(const std::string& path)
    {
        // The raw file has no header or row padding: the 37x13 picture gives 37 * 13 * 3 = 1443
        // bytes.
        const std::string raw = path + ".rgb";
        Run("convert '" + path + "' -depth 8 rgb:" + raw);
        return Bytes(raw);
    }
    // QImage pads its rows to four bytes, so only 3 * width bytes of each are taken: 111 of 112 at
    // width 37. A null image gives an empty vector.
    static std::vector<uint8_t> Rgb(const QImage& image)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        std::vector<uint8_t> out;
        for (int y = 0; y < rgb.height(); ++y)
            out.insert(out.end(), rgb.constScanLine(y), rgb.constScanLine(y) + 3 * rgb.width());
        return out;
    }

    std::string m_dir;
};

struct Made {
    const char* name;
    const char* convert; // options and output coder of ImageMagick
    const char* after; // a libtiff command run on the result, or empty
    // The depth GetImageInfo must report, which tells a palette file from one widened to true
    // colour.
    int bits;
};

TEST_F(ImageReaderTest, BmpPixelsEqualImageMagicksDecoding)
{
    // At width 37 every depth here needs row padding: 5 bytes grow to 8 at 1 bit, 19 to 20 at 4,
    // 37 to 40 at 8, 74 to 76 at 16 and 111 to 112 at 24. A wrong stride therefore skews the
    // picture.
    const Made cases[] = {
        { "b1.bmp", "-monochrome -compress none BMP3:", "", 1 },
        { "b4.bmp", "-colors 12 -type Palette -compress none BMP3:", "", 4 },
        { "b8.bmp", "-colors 200 -type Palette -compress none BMP3:", "", 8 },
        { "b24.bmp", "-type TrueColor BMP3:", "", 24 },
        { "b16.bmp", "-define bmp:subtype=RGB565 BMP:", "", 16 },
        { "v5pal.bmp", "-colors 200 -type Palette -compress none BMP:", "", 8 },
        { "v5rgb.bmp", "-type TrueColor BMP:", "", 24 },
        { "core.bmp", "-colors 200 -type Palette -compress none BMP2:", "", 8 },
    };
    for (const Made& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path(c.name);
        // The options end in a coder prefix such as BMP3:, so the path must follow without a
        // space.
        Run(std::string("convert ") + Path("src.png") + " " + c.convert + file);
        CBmpReader reader(file);
        const QImage image = reader.CreateBitmap(nullptr);
        ASSERT_FALSE(image.isNull()) << reader.LastError();
        ImageInfo info {};
        reader.GetImageInfo(info);
        // The unary plus passes a promoted copy, so the macro binds no reference to the struct's
        // field and a narrow integer prints as a number.
        EXPECT_EQ(+info.bits, c.bits);
        EXPECT_EQ(+info.width, 37u);
        EXPECT_EQ(+info.height, 13u);
        // The size reported is that of the whole file, headers and palette included.
        EXPECT_EQ(+info.dataSize, Bytes(file).size());
        const std::vector<uint8_t> ours = Rgb(image), theirs = Reference(file);
        ASSERT_EQ(ours.size(), theirs.size());
        // The index printed on failure leads back to the pixel: 115 is 3 * 38 + 1, the green of
        // pixel 38, which is x = 1 in row 1.
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(int(ours[i]), int(theirs[i])) << i;
    }
}

TEST_F(ImageReaderTest, TopDownBmpRowsAreFlipped)
{
    Run("convert " + Path("src.png") + " -type TrueColor BMP3:" + Path("up.bmp"));
    std::vector<uint8_t> bytes = Bytes(Path("up.bmp"));
    // Two bytes of the offset field are enough, as the pixels start just after the small headers.
    const uint32_t off = bytes[10] | bytes[11] << 8;
    // Rows are padded to four bytes: (111 + 3) / 4 * 4 = 112.
    const size_t stride = (37 * 3 + 3) / 4 * 4;
    std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + off);
    // The source stores its bottom row first, so copying stored rows 12 down to 0 puts the top row
    // first.
    for (int y = 12; y >= 0; --y)
        flipped.insert(
            flipped.end(), bytes.begin() + off + y * stride, bytes.begin() + off + (y + 1) * stride);
    // A negative height marks the rows as top-down. The field is at byte 22: 14 bytes of file
    // header, then the header size and the width.
    const int32_t negative = -13;
    std::memcpy(flipped.data() + 22, &negative, 4);
    Write(Path("down.bmp"), flipped);
    CBmpReader reader(Path("down.bmp"));
    const QImage image = reader.CreateBitmap(nullptr);
    ASSERT_FALSE(image.isNull()) << reader.LastError();
    EXPECT_TRUE(reader.TopDown());
    ImageInfo info {};
    reader.GetImageInfo(info);
    // The height is reported without its sign.
    EXPECT_EQ(+info.height, 13u);
    // The flipped file shows the same picture, so the decoding of the unflipped one is the
    // yardstick.
    EXPECT_EQ(Rgb(image), Reference(Path("up.bmp")));
}

TEST_F(ImageReaderTest, TifPixelsEqualImageMagicksDecoding)
{
    // The tiffcp cases set the rows per strip, and 13 rows leave a short last strip for 2 and 3
    // (one row) and for 5 (three rows). The min-is-white cases store their values inverted.
    const Made cases[] = {
        { "white1.tif", "-monochrome -depth 1 -define tiff:photometric=min-is-white -compress none TIFF:", "",
            1 },
        { "black1.tif", "-monochrome -depth 1 -define tiff:photometric=min-is-black -compress none TIFF:", "",
            1 },
        { "grey8.tif", "-colorspace gray -depth 8 -compress none TIFF:", "", 8 },
        { "white8.tif",
            "-colorspace gray -depth 8 -define tiff:photometric=min-is-white -compress none TIFF:", "", 8 },
        { "pal8.tif", "-colors 200 -type Palette -compress none TIFF:", "", 8 },
        { "strips.tif", "-colorspace gray -depth 8 -compress none TIFF:", "tiffcp -c none -r 2", 8 },
        { "strips1.tif", "-monochrome -depth 1 -compress none TIFF:", "tiffcp -c none -r 3", 1 },
        { "strips8.tif", "-colors 200 -type Palette -compress none TIFF:", "tiffcp -c none -r 5", 8 },
    };
    for (const Made& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = Path(c.name);
        Run(std::string("convert ") + Path("src.png") + " -endian LSB " + c.convert + file);
        if (*c.after) {
            // The result goes to a second file, and the name is moved on so that the reader and
            // Reference both open the restripped one.
            Run(std::string(c.after) + " " + file + " " + file + ".2.tif");
            file += ".2.tif";
        }
        CTifReader reader(file);
        const QImage image = reader.CreateBitmap(nullptr);
        ASSERT_FALSE(image.isNull()) << reader.LastError();
        ImageInfo info {};
        reader.GetImageInfo(info);
        EXPECT_EQ(+info.bits, c.bits);
        EXPECT_EQ(+info.width, 37u);
        EXPECT_EQ(+info.height, 13u);
        // Colour maps hold 16-bit values; ImageMagick's rounding of them to 8 bits may differ by one.
        const std::vector<uint8_t> ours = Rgb(image), theirs = Reference(file);
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_LE(std::abs(int(ours[i]) - int(theirs[i])), 1) << i;
    }
}

TEST_F(ImageReaderTest, TifReaderRefusesWhatItCannotShow)
{
    struct Refused {
        const char* name;
        const char* convert;
        const char* message;
    } cases[] = {
        { "mm.tif", "-colorspace gray -depth 8 -compress none -define tiff:endian=msb TIFF:",
            "Not a INTER Type TIF!" },
        { "rgb.tif", "-type TrueColor -compress none -endian LSB TIFF:",
            "Can't Process TIF file of 3 samples per pixel (colour)! Only black-and-white, grey and palette "
            "TIF files (one sample per pixel) are read." },
        { "lzw.tif",
            "-colorspace gray -depth 8 -compress lzw -endian LSB TIFF:", "Can't Process 压缩格式TIF文件!" },
        { "g16.tif", "-colorspace gray -depth 16 -compress none -endian LSB TIFF:",
            "Can't Process 大于256色TIF文件!" },
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        Run(std::string("convert ") + Path("src.png") + " " + c.convert + Path(c.name));
        CTifReader reader(Path(c.name));
        // Must exist before CheckFile runs, so that the box is recorded instead of waiting for a
        // click.
        MessageBoxCapture boxes;
        QWidget window;
        QWidget* parent = &window;
        EXPECT_EQ(reader.CheckFile(parent), 0);
        // Fatal, because the lines below index the first box.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, c.message);
        EXPECT_EQ(boxes.Shown()[0].icon, MB_ICON_STOP);
    }
}

// Every shorter copy of a file, and files with damaged sizes, are refused or read as the whole.
TEST_F(ImageReaderTest, DamagedAndTruncatedFilesAreRefused)
{
    Run("convert " + Path("src.png") + " -colors 200 -type Palette -compress none BMP:" + Path("d.bmp"));
    Run("convert " + Path("src.png")
        + " -colorspace gray -depth 8 -compress none -endian LSB TIFF:" + Path("d0.tif"));
    // Strips of two rows make seven strips, so the offsets and byte counts are arrays stored
    // outside their directory entries.
    Run("tiffcp -c none -r 2 " + Path("d0.tif") + " " + Path("d.tif"));
    const std::vector<uint8_t> bmp = Bytes(Path("d.bmp"));
    const std::vector<uint8_t> tif = Bytes(Path("d.tif"));
    const std::vector<uint8_t> bmpPixels = Rgb(CBmpReader(Path("d.bmp")).CreateBitmap(nullptr));
    const std::vector<uint8_t> tifPixels = Rgb(CTifReader(Path("d.tif")).CreateBitmap(nullptr));
    // An unreadable whole file would give empty pixels and leave the loops below with nothing to
    // compare against.
    ASSERT_FALSE(bmpPixels.empty());
    ASSERT_FALSE(tifPixels.empty());
    const std::string cut = Path("cut");
    // Starts with the empty file and ends one byte short of the whole. A cut copy may still be
    // read if the lost bytes were not needed, but then the pixels must be the same.
    for (size_t n = 0; n < bmp.size(); ++n) {
        Write(cut, std::vector<uint8_t>(bmp.begin(), bmp.begin() + ptrdiff_t(n)));
        CBmpReader reader(cut);
        const QImage image = reader.CreateBitmap(nullptr);
        if (image.isNull())
            EXPECT_FALSE(reader.LastError().empty()) << n;
        else
            EXPECT_EQ(Rgb(image), bmpPixels) << n;
    }
    for (size_t n = 0; n < tif.size(); ++n) {
        Write(cut, std::vector<uint8_t>(tif.begin(), tif.begin() + ptrdiff_t(n)));
        CTifReader reader(cut);
        const QImage image = reader.CreateBitmap(nullptr);
        if (image.isNull())
            EXPECT_FALSE(reader.LastError().empty()) << n;
        else
            EXPECT_EQ(Rgb(image), tifPixels) << n;
    }

    struct Patch {
        size_t at;
        uint32_t value;
    };
    // Offsets in the file: 10 is the start of the pixels, 14 the info header's size, 18 the width,
    // 22 the height, 28 the bit count and 30 the compression. 0x80000000 is the one negative
    // height that cannot be negated in 32 bits. Four bytes are always written, so the patch at 28
    // also clears the low half of the compression field.
    const Patch bmpPatches[] = {
        { 18, 0 },
        { 22, 0 },
        { 18, 0x7FFFFFFF },
        { 22, 0x80000000 },
        { 22, 0x7FFFFFFF },
        { 10, 0xFFFFFFF0 },
        { 10, 0 },
        { 14, 0xFFFFFFFF },
        { 14, 0 },
        { 28, 32 },
        { 30, 1 },
    };
    for (const Patch& p : bmpPatches) {
        std::vector<uint8_t> bytes = bmp;
        std::memcpy(bytes.data() + p.at, &p.value, 4);
        Write(cut, bytes);
        CBmpReader reader(cut);
        // Unlike the cut copies, none of these may be read at all.
        EXPECT_TRUE(reader.CreateBitmap(nullptr).isNull()) << p.at << " " << p.value;
        EXPECT_FALSE(reader.LastError().empty());
    }
    // Damage the directory's values: width, height, strip offsets and counts.
    const uint32_t ifd = tif[4] | tif[5] << 8 | tif[6] << 16 | uint32_t(tif[7]) << 24;
    const uint16_t entries = tif[ifd] | tif[ifd + 1] << 8;
    const uint32_t values[] = { 0, 0xFFFFFFFF, 0x10000 };
    for (uint16_t i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte entry count, so entry 3 starts at ifd + 38.
        // Within an entry the tag is at 0, the type at 2, the value count at 4 and the value or
        // its offset at 8.
        const size_t e = ifd + 2 + 12 * size_t(i);
        const uint16_t tag = tif[e] | tif[e + 1] << 8;
        // 256 is the width, 257 the height, 273 the strip offsets, 278 the rows per strip and 279
        // the strip byte counts.
        if (tag != 256 && tag != 257 && tag != 273 && tag != 279 && tag != 278)
            continue;
        for (uint32_t v : values)
            for (size_t field : { size_t(4), size_t(8) }) {
                std::vector<uint8_t> bytes = tif;
                std::memcpy(bytes.data() + e + field, &v, 4);
                Write(cut, bytes);
                CTifReader reader(cut);
                const QImage image = reader.CreateBitmap(nullptr);
                // Some damage still leaves a readable file, perhaps with other pixels, so only the
                // picture's size is held to.
                if (image.isNull())
                    EXPECT_FALSE(reader.LastError().empty()) << tag;
                else
                    EXPECT_EQ(image.size(), QSize(37, 13)) << tag;
            }
    }
}

TEST_F(ImageReaderTest, BmpMessagesGatherEveryFailure)
{
    Run("convert " + Path("src.png") + " -colors 200 -type Palette -compress none BMP3:" + Path("m.bmp"));
    std::vector<uint8_t> bytes = Bytes(Path("m.bmp"));
    // Breaks the BM signature while the rest of the header stays readable, so that both faults are
    // found in one pass.
    bytes[0] = 'X';
    bytes[30] = 1; // run-length
    Write(Path("m.bmp"), bytes);
    CBmpReader reader(Path("m.bmp"));
    MessageBoxCapture boxes;
    QWidget window;
    EXPECT_EQ(reader.CheckFile(&window), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(
        boxes.Shown()[0].text, "Invalidate BitMap Format!\nThis is a Compressed BitMap,Can't Process !");
    // The capture above is still in scope, so a message raised here would not wait for a click
    // either.
    EXPECT_EQ(CBmpReader(Path("missing.bmp")).CheckFile(nullptr), 0);
}

TEST_F(ImageReaderTest, DibSavesWhatImageMagickReads)
{
    Run("convert " + Path("src.png") + " -colors 200 -type Palette -compress none BMP3:" + Path("s.bmp"));
    const std::vector<uint8_t> file = Bytes(Path("s.bmp"));
    CDib dib;
    // Nothing has been assigned yet, so there is nothing to save.
    EXPECT_EQ(dib.SaveBmp(Path("none.bmp")), 0);
    // A DIB block begins at the info header, so the 14 bytes of the file header are left out.
    dib.Assign(file.data() + 14, file.size() - 14);
    BitmapInfoHeader header {};
    ASSERT_EQ(dib.GetInfoHeader(&header), 1);
    EXPECT_EQ(+header.width, 37);
    ASSERT_EQ(dib.SaveBmp(Path("saved.bmp")), 1);
    EXPECT_EQ(Rgb(dib.CreateBitmap()), Reference(Path("s.bmp")));
    // SaveBmp has to supply the file header that Assign was not given; a wrong pixel offset in it
    // would show here.
    EXPECT_EQ(Reference(Path("saved.bmp")), Reference(Path("s.bmp")));
    EXPECT_EQ(dib.SaveBmp(Path("no/such/folder.bmp")), 0);
    // A header that promises more rows than the block holds is refused.
    CDib shortDib;
    // Rows take 40 bytes at 8 bits, so the block lacks two and a half of the 13 rows its header
    // announces.
    shortDib.Assign(file.data() + 14, file.size() - 14 - 100);
    EXPECT_TRUE(shortDib.CreateBitmap().isNull());
    EXPECT_EQ(shortDib.SaveBmp(Path("short.bmp")), 0);
}

} // namespace
