// Tracing pictures through the program's bindings and the tracing libraries built beside it,
// judged against potrace's own command and against the picture itself.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "library/ImageVectorizer.h"
#include "model/GlyphSeg.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/RegistryStore.h"

namespace {

// ---- The traced outline, measured ----

struct Contour {
    std::vector<QPointF> points; // flattened, closed implicitly
};

QPointF Cubic(QPointF a, QPointF b, QPointF c, QPointF d, double t)
{
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// The glyph's subpaths, curves flattened, and the same outline as a painter path.
std::vector<Contour> Contours(const CGlyphSeg& glyph, QPainterPath* path = nullptr)
{
    std::vector<Contour> out;
    const OutlinePoint* p = glyph.Points();
    const int n = glyph.Count();
    for (int i = 0; p && i < n; ++i) {
        if (!IsGeometry(p[i].flag))
            continue;
        const QPointF here(p[i].x, p[i].y);
        if (p[i].flag & OF_START) {
            out.push_back({ { here } });
            if (path)
                path->moveTo(here);
        } else if (IsOnCurve(p[i].flag)) {
            out.back().points.push_back(here);
            if (path)
                path->lineTo(here);
        } else if (i + 2 < n) {
            const QPointF a = out.back().points.back();
            const QPointF b = here, c(p[i + 1].x, p[i + 1].y), d(p[i + 2].x, p[i + 2].y);
            for (int k = 1; k <= 16; ++k)
                out.back().points.push_back(Cubic(a, b, c, d, k / 16.0));
            if (path)
                path->cubicTo(b, c, d);
            i += 2;
        }
        if (path && (p[i].flag & OF_CLOSE))
            path->closeSubpath();
    }
    return out;
}

double SignedArea(const std::vector<QPointF>& ring)
{
    double sum = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const QPointF& a = ring[i];
        const QPointF& b = ring[(i + 1) % ring.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum / 2;
}

// Ink area: outer contours and holes run opposite ways, so the signed areas add up to it.
double InkArea(const std::vector<Contour>& contours)
{
    double sum = 0;
    for (const Contour& c : contours)
        sum += SignedArea(c.points);
    return std::fabs(sum);
}

// The rings of potrace's GeoJSON output.
std::vector<Contour> ReadGeoJsonRings(const std::string& text)
{
    std::vector<Contour> rings;
    size_t at = 0;
    while ((at = text.find("\"coordinates\"", at)) != std::string::npos) {
        at = text.find('[', at);
        int depth = 0;
        for (; at < text.size(); ++at) {
            const char ch = text[at];
            if (ch == '[') {
                ++depth;
                if (depth == 2)
                    rings.emplace_back();
                if (depth == 3) {
                    double x = 0, y = 0;
                    if (std::sscanf(text.c_str() + at, "[%lf,%lf]", &x, &y) == 2)
                        rings.back().points.emplace_back(x, y);
                }
            } else if (ch == ']' && --depth == 0) {
                break;
            }
        }
    }
    return rings;
}

// ---- Pictures ----

// A 1-bit picture, white background (index 0) and black ink (index 1).
QImage MonoPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    image.fill(0);
    return image;
}

// Letters rasterised by FreeType in 1-bit mode at the pixel size, with a margin.
QImage RenderLetters(const char* text, int pixelSize)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return {};
    QImage image;
    if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
        const int margin = 20, ascent = static_cast<int>(face->size->metrics.ascender >> 6);
        const int height = static_cast<int>(face->size->metrics.height >> 6) + 2 * margin;
        int width = 2 * margin;
        for (const char* c = text; *c; ++c)
            if (FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_DEFAULT) == 0)
                width += static_cast<int>(face->glyph->advance.x >> 6);
        image = MonoPicture(width, height);
        int pen = margin;
        for (const char* c = text; *c; ++c) {
            if (FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
                continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            for (unsigned y = 0; y < b.rows; ++y)
                for (unsigned x = 0; x < b.width; ++x)
                    if (b.buffer[y * static_cast<unsigned>(b.pitch) + x / 8] & (0x80 >> (x % 8))) {
                        const int px = pen + face->glyph->bitmap_left + static_cast<int>(x);
                        const int py = margin + ascent - face->glyph->bitmap_top + static_cast<int>(y);
                        if (px >= 0 && py >= 0 && px < width && py < height)
                            image.setPixel(px, py, 1);
                    }
            pen += static_cast<int>(face->glyph->advance.x >> 6);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return image;
}

void WritePbm(const QImage& mono, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << mono.width() << ' ' << mono.height() << '\n';
    const int rowBytes = (mono.width() + 7) / 8;
    for (int y = 0; y < mono.height(); ++y) {
        std::string row(static_cast<size_t>(rowBytes), '\0');
        for (int x = 0; x < mono.width(); ++x)
            if (mono.pixelIndex(x, y) == 1)
                row[static_cast<size_t>(x / 8)]
                    = static_cast<char>(row[static_cast<size_t>(x / 8)] | (0x80 >> (x % 8)));
        out << row;
    }
}

class ImageVectorizerTest : public ::testing::Test {
protected:
    // No message box may wait for a click; the tests that look at messages take their own.
    MessageBoxCapture m_quiet;
    void SetUp() override
    {
        RegistryStore::Application().DeleteSection("VECTOR");
        RegistryStore::Application().DeleteSection("TRACE");
        g_Profile.WriteInt("VECTOR", "Delta", 0);
    }
    void TearDown() override
    {
        RegistryStore::Application().DeleteSection("VECTOR");
        RegistryStore::Application().DeleteSection("TRACE");
    }
    // A vectoriser whose Vector.dll is the one built beside the program.
    std::unique_ptr<CImageVectorizer> Vectorizer()
    {
        auto v = std::make_unique<CImageVectorizer>();
        EXPECT_NE(v->VectorDll().Load(QVX_VECTOR_LIBRARY), nullptr);
        return v;
    }
    static std::unique_ptr<CGlyphSeg> AsGlyph(std::unique_ptr<CSeg> seg)
    {
        return std::unique_ptr<CGlyphSeg>(dynamic_cast<CGlyphSeg*>(seg.release()));
    }
};

// The letters traced by the program and by potrace's command on the same PBM: the same
// contours and areas, and the outline rasterised back covers the picture's ink.
TEST_F(ImageVectorizerTest, LettersMatchPotraceAndTheMask)
{
    const QImage picture = RenderLetters("QR&8", 1000);
    ASSERT_FALSE(picture.isNull());

    MessageBoxCapture messages;
    auto vectorizer = Vectorizer();
    auto glyph = AsGlyph(vectorizer->Vectorize(picture, true, nullptr));
    ASSERT_TRUE(glyph);
    EXPECT_TRUE(messages.Shown().empty());
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const std::vector<Contour> ours = Contours(*glyph, &path);

    // Rasterised back, the outline (y = 0 at the top) covers the same pixels as the ink.
    QImage back(picture.size(), QImage::Format_Grayscale8);
    back.fill(0);
    {
        QPainter painter(&back);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(path, Qt::white);
    }
    long both = 0, either = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* line = back.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const bool ink = picture.pixelIndex(x, y) == 1, traced = line[x] > 127;
            both += ink && traced;
            either += ink || traced;
        }
    }
    ASSERT_GT(either, 0);
    EXPECT_GE(static_cast<double>(both) / static_cast<double>(either), 0.99);

    if (QStandardPaths::findExecutable("potrace").isEmpty())
        GTEST_SKIP() << "potrace's command is not installed (Debian package potrace)";
    const std::string dir = ::testing::TempDir() + "qvx-trace-letters/";
    std::filesystem::create_directories(dir);
    WritePbm(picture, dir + "letters.pbm");
    QProcess potrace;
    potrace.start("potrace",
        { "-b", "geojson", "-o", QString::fromStdString(dir + "letters.json"),
            QString::fromStdString(dir + "letters.pbm") });
    ASSERT_TRUE(potrace.waitForFinished(-1));
    ASSERT_EQ(potrace.exitCode(), 0);
    std::ifstream in(dir + "letters.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<Contour> theirs = ReadGeoJsonRings(text.str());
    std::filesystem::remove_all(dir);

    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours.size(), theirs.size());
    const double a = InkArea(ours), b = InkArea(theirs);
    EXPECT_NEAR(a, b, 0.01 * b);
}

// The preset number picks the fitting parameters; a negative one reads each from its key.
TEST_F(ImageVectorizerTest, ParameterRecordsByDelta)
{
    struct Case {
        int delta;
        float align;
        int32_t cornerSurround;
        int32_t iterations;
        float reparameterize;
        int32_t tangent;
    };
    const Case cases[] = {
        { 0, 0.5f, 3, 3, 40.0f, 4 },
        { 3, 0.8f, 4, 3, 40.0f, 5 },
        { 4, 1.0f, 5, 4, 40.0f, 5 },
        { 7, 0.5f, 3, 3, 40.0f, 4 },
        // Keys written below: AlignThreshold 0.25, CornerSurround 7.9 (truncated), no
        // ReparameterizeThreshold (its key default 30).
        { -1, 0.25f, 7, 3, 30.0f, 4 },
    };
    g_Profile.WriteFloat("VECTOR", "AlignThreshold", 0.25f);
    g_Profile.WriteFloat("VECTOR", "CornerSurround", 7.9f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        g_Profile.WriteInt("VECTOR", "Delta", c.delta);
        ImageVectorParams p {};
        CVectorDll::ReadParams(p);
        EXPECT_EQ(p.Delta, c.delta);
        EXPECT_FLOAT_EQ(p.AlignThreshold, c.align);
        EXPECT_EQ(p.CornerSurround, c.cornerSurround);
        EXPECT_EQ(p.FilterIterationCount, c.iterations);
        EXPECT_FLOAT_EQ(p.ReparameterizeThreshold, c.reparameterize);
        EXPECT_EQ(p.TangentSurround, c.tangent);
        EXPECT_FLOAT_EQ(p.CornerThreshold, 100.0f);
        EXPECT_FLOAT_EQ(p.FilterPercent, 0.33f);
    }
    // The other library: no presets, its own reparameterising default.
    ImageVectorParams t {};
    CTraceDll::ReadParams(t);
    EXPECT_EQ(t.Delta, 50);
    EXPECT_FLOAT_EQ(t.ReparameterizeThreshold, 30.0f);
    EXPECT_EQ(t.TangentSurround, 4);
}

// Pictures of every depth keep it and trace their ink: a black square on white, with one dark
// pixel in the first stored corner, which must not turn the trace inside out.
TEST_F(ImageVectorizerTest, DepthsKeptAndInkTraced)
{
    QImage mono = MonoPicture(60, 40);
    for (int y = 10; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            mono.setPixel(x, y, 1);
    struct Case {
        const char* what;
        QImage picture;
        int bits;
    };
    QImage argb = mono.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (argb.pixel(x, y) == qRgb(255, 255, 255))
                argb.setPixel(x, y, qRgba(0, 0, 0, 0));
    const Case cases[] = {
        { "1 bit", mono, 1 },
        { "8 bits", mono.convertToFormat(QImage::Format_Indexed8), 8 },
        { "grey", mono.convertToFormat(QImage::Format_Grayscale8), 8 },
        { "16 bits", mono.convertToFormat(QImage::Format_RGB16), 16 },
        { "24 bits", mono.convertToFormat(QImage::Format_RGB888), 24 },
        { "32 bits", mono.convertToFormat(QImage::Format_RGB32), 32 },
        // Transparent background: the whole value, alpha included, tells it from black.
        { "32 bits with alpha", argb, 32 },
    };
    auto vectorizer = Vectorizer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage picture = c.picture;
        // The bottom-left pixel is the first one a DIB stores.
        const bool indexed
            = picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_Indexed8;
        picture.setPixel(0, picture.height() - 1,
            indexed ? static_cast<uint>(picture.pixelIndex(25, 15)) : picture.pixel(25, 15));
        DibRows rows;
        ASSERT_TRUE(GetDibRows(picture, rows));
        EXPECT_EQ(rows.header.bitCount, c.bits);
        std::vector<uint32_t> colors;
        ASSERT_EQ(CountImageColors(rows, colors), 2u);

        auto glyph = AsGlyph(vectorizer->Vectorize(picture, true, nullptr));
        ASSERT_TRUE(glyph);
        const CFloatRect box = glyph->m_box;
        EXPECT_NEAR(box.left, 20, 0.5);
        EXPECT_NEAR(box.top, 10, 0.5);
        EXPECT_NEAR(box.right, 40, 0.5);
        EXPECT_NEAR(box.bottom, 30, 0.5);
    }
}

// What the bindings refuse: more than two colours (with a message), a picture narrower than 3
// pixels, and a library that is not there.
TEST_F(ImageVectorizerTest, RefusedPictures)
{
    MessageBoxCapture messages;
    auto vectorizer = Vectorizer();

    QImage narrow = MonoPicture(2, 100);
    narrow.setPixel(1, 50, 1);
    EXPECT_FALSE(vectorizer->Vectorize(narrow, true, nullptr));
    EXPECT_TRUE(vectorizer->VectorDll().ImageVector(std::vector<uint8_t>(200, 1), 2, 100, nullptr).empty());
    EXPECT_TRUE(messages.Shown().empty());

    QImage three(10, 10, QImage::Format_RGB32);
    three.fill(Qt::white);
    three.setPixel(1, 1, qRgb(255, 0, 0));
    three.setPixel(2, 2, qRgb(0, 0, 255));
    EXPECT_FALSE(vectorizer->Vectorize(three, true, nullptr));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_NE(messages.Shown()[0].text.find("2"), std::string::npos);

    QImage one = MonoPicture(10, 10);
    EXPECT_FALSE(vectorizer->Vectorize(one, true, nullptr));
    EXPECT_EQ(messages.Shown().size(), 1u);
}

// Each library is loaded when first used: tracing through Vector.dll neither loads Trace.dll nor
// says anything of it; asking for Trace.dll loads it then.
TEST_F(ImageVectorizerTest, TraceLibraryLoadedOnlyWhenUsed)
{
    QImage picture = MonoPicture(20, 20);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            picture.setPixel(x, y, 1);

    MessageBoxCapture messages;
    auto vectorizer = Vectorizer();
    EXPECT_TRUE(vectorizer->Vectorize(picture, true, nullptr));
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_FALSE(vectorizer->TraceDll().IsLoaded());

    // The test programs find the libraries through the library search path, as the program
    // finds them beside itself.
    EXPECT_TRUE(vectorizer->Vectorize(picture, false, nullptr));
    EXPECT_TRUE(vectorizer->TraceDll().IsLoaded());
    EXPECT_TRUE(messages.Shown().empty());
}

} // namespace

namespace {

// Rows of random pixel values of the given depth, as a DIB keeps them (padded to four bytes);
// values drawn from the first `values` of the depth.
DibRows RandomRows(int width, int height, int bits, uint32_t values, uint32_t seed)
{
    DibRows rows;
    rows.header.size = sizeof(BitmapInfoHeader);
    rows.header.width = width;
    rows.header.height = height;
    rows.header.planes = 1;
    rows.header.bitCount = static_cast<uint16_t>(bits);
    rows.colors.assign(size_t { 1 } << bits, 0);
    for (size_t i = 0; i < rows.colors.size(); ++i)
        rows.colors[i] = static_cast<uint32_t>(i * 0x010101u * (255 / ((1u << bits) - 1)));
    rows.bits.assign(rows.RowBytes() * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.bits.data() + rows.RowBytes() * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t v = (seed >> 16) % values;
            if (bits == 8)
                row[x] = static_cast<uint8_t>(v);
            else if (bits == 4)
                row[x / 2] = static_cast<uint8_t>(row[x / 2] | (x % 2 ? v : v << 4));
            else
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | (v << (7 - x % 8)));
        }
    }
    return rows;
}

} // namespace

// The colour count and the masks, made a row or eight pixels at a time, agree with the pixels
// read one by one, at every width around a byte's and a word's edge.
TEST_F(ImageVectorizerTest, CountsAndMasksAgreeWithThePixels)
{
    for (int bits : { 1, 4, 8 })
        for (int width : { 1, 3, 7, 8, 9, 15, 16, 17, 31, 37, 64, 65 })
            for (uint32_t values : { 1u, 2u, 3u }) {
                SCOPED_TRACE(std::to_string(bits) + " bits, width " + std::to_string(width) + ", "
                    + std::to_string(values) + " values");
                const DibRows rows = RandomRows(width, 5, bits, bits == 1 ? std::min(values, 2u) : values,
                    static_cast<uint32_t>(bits * 100 + width));
                std::vector<uint32_t> seen;
                std::vector<size_t> counts(size_t { 1 } << bits, 0);
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < width; ++x) {
                        const uint32_t v = GetDibPixel(rows.Row(y), bits, x);
                        if (std::find(seen.begin(), seen.end(), v) == seen.end())
                            seen.push_back(v);
                        ++counts[v];
                    }
                std::vector<uint32_t> list;
                const unsigned n = CountImageColors(rows, list, 2);
                if (seen.size() > 2) {
                    EXPECT_EQ(n, 3u);
                } else {
                    ASSERT_EQ(n, seen.size());
                    ASSERT_EQ(list.size(), seen.size());
                    // The background first: the colour of more pixels, the lighter on a tie.
                    if (seen.size() == 2) {
                        const size_t a = counts[list[0]], b = counts[list[1]];
                        EXPECT_TRUE(a > b || (a == b && list[0] > list[1])) << a << " " << b;
                    }
                }
                for (uint32_t value = 0; value < 3; ++value) {
                    std::vector<uint8_t> mask = { 7, 7, 7 }; // a kept buffer is written over
                    MakeColorMask(rows, value, mask);
                    ASSERT_EQ(mask.size(), static_cast<size_t>(width) * 5);
                    for (int y = 0; y < 5; ++y)
                        for (int x = 0; x < width; ++x)
                            ASSERT_EQ(mask[static_cast<size_t>(y * width + x)],
                                GetDibPixel(rows.Row(y), bits, x) == value ? 1 : 0)
                                << value << " at " << x << "," << y;
                }
            }
}
