#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/ImageSeg.h"
#include "platform/Bitmap.h"
#include "platform/ByteIO.h"
#include "platform/DeviceContext.h"
#include "platform/Profile.h"
#include "platform/SettingsFixture.h"

namespace {

constexpr ColorValue kWhite = 0xFFFFFF;
constexpr ColorValue kRed = 0xFF0000;
constexpr ColorValue kBlue = 0x0000FF;

// A picture reader that counts its reads: a 4 x 2 picture, top row red, bottom row blue, or
// nothing while failing.
class FakePictures : public CImageFileService {
public:
    FakePictures() { m_previous = SetImageFileService(this); }
    ~FakePictures() override { SetImageFileService(m_previous); }
    bool ReadPicture(const std::string& path, Bitmap& picture) override
    {
        paths.push_back(path);
        if (failing)
            return false;
        picture.Resize(4, 2);
        for (int x = 0; x < 4; ++x) {
            picture.SetPixel(x, 0, kRed);
            picture.SetPixel(x, 1, kBlue);
        }
        return true;
    }
    bool ReadPixelRows(const std::string& path, ImagePixelRows& out) override
    {
        paths.push_back(path);
        if (failing)
            return false;
        out = pixels;
        return true;
    }
    std::vector<std::string> paths;
    ImagePixelRows pixels;
    bool failing = false;

private:
    CImageFileService* m_previous = nullptr;
};

std::vector<uint8_t> RecordOf(CSeg& seg)
{
    MemoryHandle memory;
    const uint32_t length = seg.WriteRecord(memory);
    if (!memory)
        return {};
    std::vector<uint8_t> bytes(memory->Data(), memory->Data() + memory->Size());
    EXPECT_EQ(length, kImageRecordLength);
    return bytes;
}

// Every pixel outside the rectangle is white; inside, the upper half red and the lower blue.
void ExpectPictureIn(const Bitmap& target, const DeviceRect& r)
{
    const int mid = (r.top + r.bottom) / 2;
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x) {
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            const ColorValue c = target.Pixel(x, y);
            if (!inside)
                ASSERT_EQ(c, kWhite) << x << "," << y;
            else if (y < mid - 1)
                ASSERT_EQ(c, kRed) << x << "," << y;
            else if (y > mid)
                ASSERT_EQ(c, kBlue) << x << "," << y;
        }
}

// The record: its fixed layout, and the path, box and flags coming back byte for byte; the path
// is never upper-cased, and a longer path than the field holds never runs past it.
TEST(ImageSeg, RecordKeepsPathBoxAndFlags)
{
    const std::string p59 = "/" + std::string(58, 'x');
    const struct {
        std::string path;
        std::string stored;
    } cases[] = {
        { "", "" },
        { "/tmp/Pictures Mixed/Logo.bmp", "/tmp/Pictures Mixed/Logo.bmp" },
        { "/tmp/\xC3\xA9t\xC3\xA9/bild.TIF", "/tmp/\xC3\xA9t\xC3\xA9/bild.TIF" },
        { p59, p59 },
        { p59 + "yz", p59 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CImageSeg seg(c.path);
        EXPECT_EQ(seg.m_kind, SEG_IMAGE);
        seg.m_box = CFloatRect(1.5f, -2, 30.25f, 40);
        seg.m_stateFlags = 0x0102;
        const std::vector<uint8_t> r = RecordOf(seg);
        ASSERT_EQ(r.size(), kImageRecordLength + 2);
        EXPECT_EQ(r[0], '(');
        EXPECT_EQ(LoadU32(r.data() + 1), kImageRecordLength);
        EXPECT_EQ(r[5], SEG_IMAGE);
        EXPECT_EQ(LoadU16(r.data() + 6), 0x0102);
        EXPECT_EQ(LoadF32(r.data() + 16), 30.25f);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 24)), c.stored);
        for (size_t i = 24 + c.stored.size(); i < 84; ++i)
            ASSERT_EQ(r[i], 0) << i;
        EXPECT_EQ(r[84], 0xF1);
        EXPECT_EQ(r[85], 0xFF);

        std::unique_ptr<CSeg> back = CSeg::CreateFromRecord(r.data(), r.size());
        auto* image = dynamic_cast<CImageSeg*>(back.get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->FileName(), c.stored);
        EXPECT_EQ(image->m_stateFlags, 0x0102);
        EXPECT_EQ(image->m_box.left, 1.5f);
        EXPECT_EQ(image->m_box.top, -2);
        EXPECT_EQ(image->m_box.right, 30.25f);
        EXPECT_EQ(image->m_box.bottom, 40);
        EXPECT_FALSE(image->HasBitmap());
        std::string name;
        CSeg::GetKindName(image->m_kind, name);
        EXPECT_EQ(name, "Image Block");
    }
}

// Damaged records are refused; a path field without a terminator stops at the field's end.
TEST(ImageSeg, DamagedRecordsAreRefused)
{
    CImageSeg seg("/tmp/a.bmp");
    const std::vector<uint8_t> good = RecordOf(seg);
    const float nan = std::nanf("");
    const struct {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
        size_t size;
    } cases[] = {
        { "short data", 0, {}, kImageRecordLength - 1 },
        { "length", 1, { 84, 0, 0, 0 }, kImageRecordLength },
        { "kind", 5, { 130 }, kImageRecordLength },
        { "box", 12, {}, kImageRecordLength },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> r = good;
        std::copy(c.bytes.begin(), c.bytes.end(), r.begin() + static_cast<long>(c.at));
        if (std::string(c.what) == "box")
            StoreF32(r.data() + c.at, nan);
        EXPECT_EQ(CImageSeg::CreateFromRecord(r.data(), c.size), nullptr);
    }
    // The record on its own, without the bytes after it: 60 path bytes and no terminator.
    std::vector<uint8_t> full(good.begin(), good.begin() + kImageRecordLength);
    std::memset(full.data() + 24, 'q', 60);
    std::unique_ptr<CSeg> back = CImageSeg::CreateFromRecord(full.data(), full.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<CImageSeg*>(back.get())->FileName(), std::string(60, 'q'));
}

// The picture is stretched upright into the box as the matrix maps it (a mirrored matrix too),
// read from the file once, at the first paint; a moved block is drawn in its new place.
TEST(ImageSeg, DrawsThePictureStretchedIntoItsBox)
{
    const struct {
        CMatrix matrix;
        DeviceRect expected;
    } cases[] = {
        { CMatrix(2, 0, 0, 2, 10, 5), { 20, 15, 100, 55 } },
        { CMatrix(1, 0, 0, -1, 30, 90), { 35, 65, 75, 85 } },
    };
    for (const auto& c : cases) {
        FakePictures pictures;
        CImageSeg seg("/pictures/Sign.bmp");
        seg.m_box = CFloatRect(5, 5, 45, 25);
        Bitmap target(120, 100, kWhite);
        {
            DeviceContext dc(target);
            seg.Draw(dc, &c.matrix, nullptr);
            seg.m_stateFlags = SEG_FLAG_FILLED;
            seg.Draw(dc, &c.matrix, nullptr);
        }
        ExpectPictureIn(target, c.expected);
        EXPECT_EQ(target.CountPixelsNot(kWhite),
            long(c.expected.right - c.expected.left) * (c.expected.bottom - c.expected.top));
        ASSERT_EQ(pictures.paths.size(), 1u);
        EXPECT_EQ(pictures.paths[0], "/pictures/Sign.bmp");
        EXPECT_TRUE(seg.HasBitmap());

        // Moved, it is stretched anew into the moved box, from the picture already read.
        seg.Offset(10, 0);
        Bitmap moved(120, 100, kWhite);
        {
            DeviceContext dc(moved);
            seg.Draw(dc, &c.matrix, nullptr);
        }
        const int shift = static_cast<int>(10 * c.matrix.m11);
        ExpectPictureIn(
            moved, { c.expected.left + shift, c.expected.top, c.expected.right + shift, c.expected.bottom });
        EXPECT_EQ(pictures.paths.size(), 1u);
    }
}

// A file that cannot be read draws nothing, and the next paint tries again; without a reader
// nothing is drawn either. Printing draws only when images are asked for, and keeps nothing.
TEST(ImageSeg, UnreadableFilesDrawNothingAndPrintingFollowsTheSwitch)
{
    CImageSeg seg("/gone.bmp");
    seg.m_box = CFloatRect(0, 0, 10, 10);
    Bitmap target(40, 40, kWhite);
    {
        DeviceContext dc(target);
        seg.Draw(dc, nullptr, nullptr);
    }
    EXPECT_EQ(target.CountPixelsNot(kWhite), 0);

    FakePictures pictures;
    pictures.failing = true;
    {
        DeviceContext dc(target);
        seg.Draw(dc, nullptr, nullptr);
        seg.Draw(dc, nullptr, nullptr);
    }
    EXPECT_EQ(target.CountPixelsNot(kWhite), 0);
    EXPECT_EQ(pictures.paths.size(), 2u);
    EXPECT_FALSE(seg.HasBitmap());

    pictures.failing = false;
    SegPrintSettings settings;
    {
        DeviceContext dc(target);
        seg.Print(dc, nullptr, &settings);
        seg.Print(dc, nullptr, nullptr);
    }
    EXPECT_EQ(target.CountPixelsNot(kWhite), 0);
    EXPECT_EQ(pictures.paths.size(), 2u);
    settings.printImages = 1;
    {
        DeviceContext dc(target);
        seg.Print(dc, nullptr, &settings);
    }
    ExpectPictureIn(target, { 0, 0, 10, 10 });
    EXPECT_FALSE(seg.HasBitmap());
    EXPECT_EQ(pictures.paths.size(), 3u);
}

// 8-bit rows of the given levels, each row stride bytes (the padding past the width is 0x77).
ImagePixelRows GreyRows(const std::vector<std::vector<uint8_t>>& levels, size_t stride)
{
    ImagePixelRows p;
    p.width = static_cast<uint32_t>(levels[0].size());
    p.height = static_cast<uint32_t>(levels.size());
    p.stride = stride;
    p.bits = 8;
    p.rows.assign(stride * levels.size(), 0x77);
    for (size_t y = 0; y < levels.size(); ++y)
        std::copy(levels[y].begin(), levels[y].end(), p.rows.begin() + static_cast<long>(y * stride));
    return p;
}

class EngravingBars : public ::testing::Test {
protected:
    SettingsFolders m_folders;
    FakePictures m_pictures;
};

// With the default settings a 70 mm box gives ten 7 mm bars, each one closed contour: a straight
// top edge and a lower edge whose vertices sit where the grey level leaves the current line.
// A flat row gives only the vertices at dx and at column W - 2; a level steps the edge down.
TEST_F(EngravingBars, BarsFollowTheGreyLevels)
{
    const float minH = 0.15f * 7, perLevel = 0.70f / 255 * 7;
    // One source row per bar: its weight 1 - 0.0025 takes level 255 to 254.
    std::vector<std::vector<uint8_t>> levels;
    for (int r = 0; r < 10; ++r)
        levels.push_back(std::vector<uint8_t>(6, r % 2 ? 255 : 0));
    levels[9] = { 0, 0, 0, 200, 200, 200 };
    m_pictures.pixels = GreyRows(levels, 8);
    CImageSeg seg("/p/bars.bmp");
    seg.m_box = CFloatRect(10, 20, 40, 90);
    std::unique_ptr<CGlyphSeg> glyph = seg.MakeEngravingBars();
    ASSERT_NE(glyph, nullptr);
    EXPECT_FLOAT_EQ(glyph->m_matrix.m11, 7);
    EXPECT_FLOAT_EQ(glyph->m_matrix.m22, 1);
    EXPECT_FLOAT_EQ(glyph->m_matrix.m31, 10);
    EXPECT_FLOAT_EQ(glyph->m_matrix.m32, 20);
    const float dx = 1.0f / 7;
    const OutlinePoint* p = glyph->Points();
    ASSERT_GE(glyph->Count(), 80);
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        const float y0 = 7.0f * r, mid = y0 + 3.5f;
        std::vector<OutlinePoint> expected
            = { { 7, mid, 17 }, { 7 + dx, mid, 1 }, { 7 + dx, y0, 1 }, { 0, y0, 1 }, { 0, mid, 1 } };
        if (r < 9) {
            const float v = y0 + minH + (r % 2 ? 254 : 0) * perLevel;
            expected.push_back({ dx, v, 1 });
            expected.push_back({ 4, v, 1 });
        } else {
            expected.push_back({ dx, y0 + minH, 1 });
            expected.push_back({ 2, y0 + minH, 1 });
            expected.push_back({ 4, y0 + minH + 199 * perLevel, 1 });
        }
        expected.push_back({ 7, mid, 0x41 });
        for (size_t i = 0; i < expected.size(); ++i, ++p) {
            EXPECT_NEAR(p->x, expected[i].x, 1e-4) << i;
            EXPECT_NEAR(p->y, expected[i].y, 1e-4) << i;
            EXPECT_EQ(p->flag, expected[i].flag) << i;
        }
    }
}

// No bars where none fit or the picture is not grey levels: a box lower than a bar and a bar
// height of 0 used to divide by zero.
TEST_F(EngravingBars, NoBarsWhereNoneFit)
{
    const struct {
        const char* what;
        float boxHeight;
        float barHeight;
        unsigned bits;
        bool readable;
    } cases[] = {
        { "box lower than a bar", 5, 7, 8, true },
        { "bar height 0", 70, 0, 8, true },
        { "24 bits", 70, 7, 24, true },
        { "unreadable", 70, 7, 8, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_Profile.WriteFloat("IMAGE", "BarHeight", c.barHeight);
        m_pictures.pixels = GreyRows({ { 1, 2, 3 }, { 4, 5, 6 } }, 4);
        m_pictures.pixels.bits = c.bits;
        m_pictures.failing = !c.readable;
        CImageSeg seg("/p/x.bmp");
        seg.m_box = CFloatRect(0, 0, 30, c.boxHeight);
        EXPECT_EQ(seg.MakeEngravingBars(), nullptr);
    }
}

// The last bar's span can end a hair past the picture's last row by rounding (2 rows over 10
// bars): the row after the last is never read, and the rows before it are averaged as they are.
TEST_F(EngravingBars, AveragingStopsAtTheLastRow)
{
    ImagePixelRows pixels = GreyRows({ { 10, 20 }, { 100, 200 } }, 2);
    pixels.rows.shrink_to_fit();
    std::vector<uint8_t> row(12, 0);
    float srcY = 0;
    const float n = 2.0f / 10;
    for (int r = 0; r < 9; ++r)
        srcY += n;
    ASSERT_GT(srcY + n, 2.0f);
    AverageImageRows(pixels, srcY, n, row);
    EXPECT_EQ(row[0], 99);
    EXPECT_EQ(row[1], 199);
    // A span over two rows weights each by its share.
    AverageImageRows(pixels, 0.5f, 1, row);
    EXPECT_EQ(row[0], 4 + 49);
    EXPECT_EQ(row[1], 9 + 99);
}

} // namespace
