/*
 * Drives the font creation dialog as a user would, by filling its numbered fields and pressing its
 * buttons, and then checks the font files it leaves on disk. The fixture sets up a temporary home
 * with an ini file, a small mounted source font and a destination folder, and loads the global
 * language and font lists from them, so the order of its steps matters. Results are read back from
 * raw bytes, through a freshly mounted font list, or against FreeType's own outlines. Fakes stand
 * in for the bitmap tracer and for a full disk, and message boxes are captured and answered by the
 * tests.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/OutlinePath.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/DialogRunner.h"
#include "platform/FileStream.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/SystemFonts.h"
#include "text/BitmapTracer.h"
#include "text/CftFontList.h"
#include "text/FontCreateDlg.h"
#include "text/GlyphCodec.h"
#include "text/Language.h"
#include "text/TextFixtures.h"
#include "text/WinFontList.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Creates the parent folders as needed and replaces a file that is already there. The stream is a
// temporary, so the file is closed before the function returns and can be read at once.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A header that does not parse is recorded as a failure but does not stop the test; the caller
// then goes on with whatever the header holds.
CftHeader HeaderOf(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    CftHeader header;
    EXPECT_TRUE(ParseCftHeader(bytes.data(), bytes.size(), header)) << path;
    return header;
}

// Reads the index entry of a code as stored, without turning it into an offset, so that tests can
// tell "no glyph" from "not written". The marker value comes back when the header does not parse
// or the code lies outside the font's range.
uint32_t RawEntry(const std::string& path, uint16_t code)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    CftHeader header;
    if (!ParseCftHeader(bytes.data(), bytes.size(), header) || header.IndexPosition(code) < 0)
        return 0xDEADBEEF;
    // Entries are 4 bytes each, so the third code of the range is found 8 bytes after the start of
    // the index. The checked at() throws if the file ends before the entry.
    return LoadU32(&bytes.at(header.indexOffset + 4 * static_cast<size_t>(header.IndexPosition(code))));
}

// Encodes an outline into the bytes a font file stores for a glyph. The end mark is added here, so
// callers pass only the drawn points; if the codec gives no block, the result is empty.
std::vector<uint8_t> Record(const std::vector<OutlinePoint>& points)
{
    COutlinePath path;
    for (const OutlinePoint& p : points)
        path.AddPoint(p);
    path.AddEnd();
    MemoryHandle block;
    g_GlyphCodec.EncodeOutline(path, block);
    return block ? std::vector<uint8_t>(block->Data(), block->Data() + block->Size())
                 : std::vector<uint8_t>();
}

// Gives five points: a move, three corners, and a closing point that repeats the first corner.
std::vector<OutlinePoint> Square(float left, float top, float right, float bottom)
{
    return { { left, top, OF_MOVE }, { right, top, OF_ONCURVE }, { right, bottom, OF_ONCURVE },
        { left, bottom, OF_ONCURVE }, { left, top, OF_CLOSE_POINT } };
}

// The on-curve points of an outline with its matrix applied.
std::vector<OutlinePoint> Points(COutlinePath& path)
{
    // The matrix is applied to the caller's path itself, not to a copy, and the points are then
    // read up to the end mark.
    path.ApplyMatrix();
    std::vector<OutlinePoint> out;
    for (int i = 0; i < path.Count() && path.Points()[i].flag != OF_END; ++i)
        out.push_back(path.Points()[i]);
    return out;
}

// ---- FreeType's own decomposition of a DejaVu Sans glyph, in the single-byte cell ----

struct Piece {
    // 'M' for a move, 'L' for a line and 'C' for a curve of either degree; x and y are where the
    // piece ends.
    char kind;
    float x;
    float y;
};

// Passed through FreeType's untyped user pointer, which is how the callbacks reach the list and
// the shift.
struct CellMapping {
    std::vector<Piece>* pieces;
    float dx;
    float dy;
};

// FreeType's unhinted outline at 1024 pixels per em: integer pixels, y turned down with the
// baseline of single-byte glyphs at 800, moved by (dx, dy).
std::vector<Piece> FreeTypePieces(const std::string& file, int faceIndex, char32_t ch, float dx, float dy)
{
    // Stays empty when the library, the face or the character cannot be loaded, so a failure shows
    // up as a differing number of pieces in the caller.
    std::vector<Piece> pieces;
    CellMapping mapping { &pieces, dx, dy };
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return pieces;
    FT_Face face;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) == 0) {
        // Must come before the character is loaded, since FreeType scales the outline to the size
        // set at that time.
        FT_Set_Pixel_Sizes(face, 0, 1024);
        if (FT_Load_Char(face, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            // The callbacks below have to be lambdas without captures to convert to C function
            // pointers; they can still use this one because it is static.
            static const auto add = [](char kind, const FT_Vector* to, void* user) {
                auto* m = static_cast<CellMapping*>(user);
                // FreeType gives 26.6 fixed-point coordinates, so the shift by 6 drops the
                // fraction. Its y axis points up: a point 100 pixels above the baseline lands at
                // 800 - 100 = 700, before dy is added.
                m->pieces->push_back({ kind, static_cast<float>(to->x >> 6) + m->dx,
                    800.0f - static_cast<float>(to->y >> 6) + m->dy });
                // Zero tells FreeType to go on with the decomposition; another value would end it
                // early.
                return 0;
            };
            // Value-initialising also sets the shift and delta members to 0, so the coordinates
            // reach the callbacks unscaled.
            FT_Outline_Funcs funcs {};
            funcs.move_to = [](const FT_Vector* to, void* user) { return add('M', to, user); };
            funcs.line_to = [](const FT_Vector* to, void* user) { return add('L', to, user); };
            // Control points are ignored here and in the cubic callback: only the end of a curve
            // is compared, because both sides may describe the same curve with different controls.
            funcs.conic_to
                = [](const FT_Vector*, const FT_Vector* to, void* user) { return add('C', to, user); };
            funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) {
                return add('C', to, user);
            };
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &mapping);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return pieces;
}

// Our pieces: each on-curve point with what reaches it; lines that go nowhere dropped.
std::vector<Piece> OutlinePieces(COutlinePath& path)
{
    // The path has to begin with a move, because every other on-curve point looks at the point
    // before it to tell a curve from a line. Control points give no piece of their own.
    const std::vector<OutlinePoint> points = Points(path);
    std::vector<Piece> pieces;
    for (size_t i = 0; i < points.size(); ++i) {
        const OutlinePoint& p = points[i];
        if (p.flag == OF_MOVE)
            pieces.push_back({ 'M', p.x, p.y });
        else if (IsOnCurve(p.flag))
            pieces.push_back({ IsControl(points[i - 1].flag) ? 'C' : 'L', p.x, p.y });
    }
    return pieces;
}

// Drops a line that ends where the last kept piece ended, such as a closing line back to a start
// already reached. Both sides go through this, so a difference in how contours are closed does not
// count as a difference in shape.
std::vector<Piece> WithoutEmptyLines(const std::vector<Piece>& pieces)
{
    std::vector<Piece> out;
    for (const Piece& piece : pieces) {
        if (piece.kind == 'L' && !out.empty() && piece.x == out.back().x && piece.y == out.back().y)
            continue;
        out.push_back(piece);
    }
    return out;
}

// Traces every picture into the same square, counting the pictures and their ink.
class FakeTracer : public CBitmapTracer {
public:
    // Installs itself as the program's tracer and remembers the one before, which the destructor
    // puts back. It must therefore live as long as the dialog is expected to trace.
    FakeTracer()
        : m_previous(SetBitmapTracer(this))
    {
    }
    ~FakeTracer() override { SetBitmapTracer(m_previous); }
    std::unique_ptr<CSeg> Vectorize(const QImage& picture, bool, QWidget*) override
    {
        ++calls;
        long ink = 0;
        // Looks at every fourth pixel in both directions, which is enough to tell a drawn glyph
        // from a blank picture.
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                ink += qGray(picture.pixel(x, y)) < 128;
        // Adds at most 1 for each picture, however much ink it holds, so the count can be compared
        // directly with the number of calls.
        inked += ink > 0;
        auto seg = std::make_unique<CGlyphSeg>();
        // The same square for every glyph, so a test can work out the stored coordinates from the
        // dialog's offsets alone.
        seg->AddRectangle(100, 100, 900, 900);
        seg->AddEnd();
        return seg;
    }
    int calls = 0;
    int inked = 0;

private:
    CBitmapTracer* m_previous;
};

// English (character set 0) with one outline font mount; DejaVu Sans among the system fonts;
// a mounted source font "src.cft" with a few squares and the third name "Brand".
class FontCreateTest : public ::testing::Test {
protected:
    // The order matters: the source font must be on disk and the ini file must name its folder
    // before the languages are loaded and the fonts are mounted.
    void SetUp() override
    {
        // The language table is a global shared with other tests, so it is copied here and put
        // back in TearDown.
        m_savedLanguage = g_Language;
        m_mount = m_folders.Home() + "MOUNT/EN/";
        m_dest = m_folders.Home() + "DEST/";
        fs::create_directories(m_dest);
        CftHeader header;
        header.englishName = "Source";
        header.chineseName = "Source";
        // Stored in its scrambled form, as the file keeps it; the dialog is expected to show plain
        // "Brand".
        header.thirdName = ScrambleCftName("Brand");
        header.firstColumn = 'A';
        header.lastColumn = 'C';
        header.langId = GetSystemDefaultLangID();
        CCftFileWriter source(header);
        for (uint16_t code : { 'A', 'B', 'C' }) {
            // The top edge depends on the code, 165 for 'A', 166 for 'B' and 167 for 'C', so the
            // three glyphs have different records.
            const std::vector<uint8_t> record = Record(Square(100, 100 + code, 500, 600));
            source.AddGlyph(code, record.data(), record.size());
        }
        WriteBytes(m_mount + "src.cft", source.Bytes());
        // The last section makes the dialog open on the destination folder. Only one mount is
        // declared, so the next folder to be added would be mount 1.
        m_folders.WriteIni(
            "[LANGUAGE0]\nID=0\nNAME=English\n[Language0]\nMounts=1\nMountName0=Mine\nMountPath0=" + m_mount
            + "\n[FontCreate]\nDefaultPath=" + m_dest + "\n");
        g_Language.LoadFromIni();
        g_WinFontList.EnumerateFonts();
        g_CftFontList.MountFonts();
        // Negative when the font is not installed; the tests that need it are then skipped.
        m_dejaVu = g_WinFontList.GetCatalog().FindFont(0, 0, "DejaVu Sans");
    }
    void TearDown() override
    {
        // The emptied ini file comes first, so that mounting again drops the fonts of the
        // temporary folder from the global list before that folder goes away.
        m_folders.WriteIni("");
        g_CftFontList.MountFonts();
        g_WinFontList.GetCatalog().Clear();
        g_Language = m_savedLanguage;
    }

    // The dialog opened, with the font type of the code and the named font chosen.
    std::unique_ptr<CFontCreateDlg> Open(int fontCode, const QString& fontName)
    {
        // Calls the initialisation directly instead of running the dialog, so the test keeps
        // control and can fill fields and call handlers itself.
        auto dialog = std::make_unique<CFontCreateDlg>();
        dialog->OnInitDialog();
        auto* codes = dialog->findChild<QComboBox*>("1030");
        auto* types = dialog->findChild<QComboBox*>("1099");
        // The box of codes and the box of type names run in parallel: the row found in the first
        // is selected in the second.
        const int row = codes->findText(QString::number(fontCode));
        EXPECT_GE(row, 0) << fontCode;
        types->setCurrentIndex(row);
        // Qt emits activated only for a choice made by the user, so the handler is called by hand
        // before the font list is searched.
        dialog->OnSelchangeFontType();
        auto* fonts = dialog->findChild<QListWidget*>("1197");
        const auto found = fonts->findItems(fontName, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << fontName.toStdString();
        if (!found.isEmpty())
            fonts->setCurrentItem(found.front());
        return dialog;
    }
    static QLineEdit* Field(CFontCreateDlg& dialog, int id)
    {
        return dialog.findChild<QLineEdit*>(QString::number(id));
    }
    // Rows and columns are the high and low byte of a code, written in decimal: row 0 with columns
    // 65 to 67 covers 'A' to 'C'.
    static void SetRange(CFontCreateDlg& dialog, int firstRow, int lastRow, int firstColumn, int lastColumn)
    {
        Field(dialog, IDC_FC_FIRST_ROW)->setText(QString::number(firstRow));
        Field(dialog, IDC_FC_LAST_ROW)->setText(QString::number(lastRow));
        Field(dialog, IDC_FC_FIRST_COLUMN)->setText(QString::number(firstColumn));
        Field(dialog, IDC_FC_LAST_COLUMN)->setText(QString::number(lastColumn));
    }
    static void Press(CFontCreateDlg& dialog, const char* button)
    {
        dialog.findChild<QPushButton*>(button)->click();
    }

    ProgramIniFolders m_folders;
    CLanguage m_savedLanguage;
    std::string m_mount;
    std::string m_dest;
    int m_dejaVu = -1;
};

constexpr int kMountCode = 0x200; // character set 0, mount 0

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and so has
// to expand inside the test body.
#define REQUIRE_DEJAVU()                                                                                     \
    if (m_dejaVu < 0)                                                                                        \
    GTEST_SKIP() << "fonts-dejavu-core is needed"

TEST_F(FontCreateTest, FontMadeFromDejaVuMountsWithFreeTypesOutlines)
{
    REQUIRE_DEJAVU();
    MessageBoxCapture boxes(ID_YES);
    std::unique_ptr<CFontCreateDlg> dialog = Open(0, "DejaVu Sans");
    EXPECT_EQ(Field(*dialog, IDC_FC_ENGLISH_NAME)->text(), "DejaVu Sans");
    SetRange(*dialog, 0, 0, 0x20, 0x5A);
    // The destination folder is not typed in: the dialog takes it from DefaultPath in the ini
    // file.
    Field(*dialog, IDC_FC_DEST_NAME)->setText("dejavu.cft");
    Field(*dialog, IDC_FC_INC_X)->setText("10");
    Field(*dialog, IDC_FC_INC_Y)->setText("-20");
    Press(*dialog, "1");
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(dialog->findChild<QPushButton*>("2")->text(), " 0,5a") << "the progress of the last code";
    EXPECT_GT(dialog->PreviewPicture().CountPixelsNot(0xFFFFFF), 4 * 150) << "the preview shows a glyph";

    const std::string path = m_dest + "dejavu.cft";
    const CftHeader header = HeaderOf(path);
    EXPECT_EQ(header.magic, "QCFT");
    EXPECT_EQ(header.version, 6.0f);
    // Codes 0x20 to 0x5A, both included: 0x5A - 0x20 + 1 = 59 entries.
    EXPECT_EQ(header.IndexCount(), 59u);
    EXPECT_EQ(RawEntry(path, 0x20), kCftNoGlyph) << "a blank has no outline";

    // The destination now becomes the only mounted folder, and a separate font list reads it, so
    // the glyphs below come from the new file through the normal loading path.
    m_folders.WriteIni("[LANGUAGE0]\nID=0\nNAME=English\n[Language0]\nMounts=1\nMountPath0=" + m_dest + "\n");
    g_Language.LoadFromIni();
    CCftFontList list;
    list.MountFonts();
    const int id = list.GetCatalog().FindFont(0, 0, "DejaVu Sans");
    ASSERT_GE(id, 0);
    std::string file;
    int faceIndex = 0;
    ASSERT_TRUE(FindSystemFontFile(0, "DejaVu Sans", file, faceIndex));
    for (char32_t ch = 'A'; ch <= 'Z'; ++ch) {
        std::unique_ptr<COutlinePath> glyph
            = list.GetGlyphOutline(0, 0, id, static_cast<uint16_t>(ch), nullptr);
        ASSERT_NE(glyph, nullptr) << char(ch);
        const std::vector<Piece> ours = WithoutEmptyLines(OutlinePieces(*glyph));
        // Gets the same 10 and -20 that were typed into the dialog, so matching pieces also prove
        // that the offsets were applied.
        const std::vector<Piece> expected = WithoutEmptyLines(FreeTypePieces(file, faceIndex, ch, 10, -20));
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the size
        // of ours.
        ASSERT_EQ(ours.size(), expected.size()) << char(ch);
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].kind, expected[i].kind) << char(ch) << " piece " << i;
            // Implied points of quadratics lie between integer controls here: within a unit.
            EXPECT_NEAR(ours[i].x, expected[i].x, 1.0f) << char(ch) << " piece " << i;
            EXPECT_NEAR(ours[i].y, expected[i].y, 1.0f) << char(ch) << " piece " << i;
        }
    }
}

// Choosing a mounted font names the destination after its file; a name typed afterwards stays
// through painting, and creating over the source itself is refused, leaving it whole.
TEST_F(FontCreateTest, CreateNeverOverwritesItsSourceAndAsksBeforeReplacing)
{
    const std::vector<uint8_t> source = ReadBytes(m_mount + "src.cft");
    const std::vector<uint8_t> other = { 1, 2, 3, 4 };
    WriteBytes(m_dest + "other.cft", other);
    // The order of the cases counts: other.cft is written once, before the loop, so the case that
    // really replaces it has to be last.
    struct Case {
        const char* what;
        std::string folder;
        const char* name;
        int answer;
        bool written;
    } cases[] = {
        { "over the source", m_mount, "src.cft", ID_YES, false },
        { "over the source by another spelling", m_mount + "../EN/", "src.cft", ID_YES, false },
        { "over another file, not replaced", m_dest, "other.cft", ID_NO, false },
        { "over another file, replaced", m_dest, "other.cft", ID_YES, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxCapture boxes(c.answer);
        std::unique_ptr<CFontCreateDlg> dialog = Open(kMountCode, "Source");
        EXPECT_EQ(Field(*dialog, IDC_FC_DEST_NAME)->text(), "src.cft");
        Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(c.folder));
        Field(*dialog, IDC_FC_DEST_NAME)->setText(c.name);
        dialog->show();
        dialog->grab(); // paints the dialog and its preview
        EXPECT_EQ(Field(*dialog, IDC_FC_DEST_NAME)->text(), c.name) << "painting keeps the typed name";
        SetRange(*dialog, 0, 0, 'A', 'C');
        EXPECT_EQ(dialog->OnOK(), c.written ? 1 : -1);
        // One box in each case: the refusal when the target is the source, otherwise the question
        // about replacing.
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(ReadBytes(m_mount + "src.cft"), source);
        const std::vector<uint8_t> now = ReadBytes(m_dest + "other.cft");
        if (c.written)
            EXPECT_EQ(HeaderOf(m_dest + "other.cft").IndexCount(), 3u);
        else
            EXPECT_EQ(now, other);
    }
}

// A bare file name gets the font's extension, and the made font is offered at once: its
// folder becomes a mounted folder of its language (once), and the mounted fonts list it.
TEST_F(FontCreateTest, MadeFontGetsItsExtensionAndJoinsTheFontList)
{
    MessageBoxCapture boxes(ID_YES);
    // The second round makes the same font again, to show that the folder is not mounted a second
    // time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<CFontCreateDlg> dialog = Open(kMountCode, "Source");
        Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(m_dest));
        Field(*dialog, IDC_FC_DEST_NAME)->setText("Signs");
        Field(*dialog, IDC_FC_ENGLISH_NAME)->setText("Shop Signs");
        SetRange(*dialog, 0, 0, 'A', 'C');
        EXPECT_EQ(dialog->OnOK(), 1);
        EXPECT_TRUE(fs::is_regular_file(m_dest + "Signs.CFT"));
        EXPECT_FALSE(fs::exists(m_dest + "Signs"));
        // The mount from SetUp and the destination folder; the count stays 2 in the second round.
        EXPECT_EQ(g_ProgramIni.GetInt("Language0", "Mounts", 0), 2);
        EXPECT_EQ(g_ProgramIni.ReadString("Language0", "MountPath1", ""), m_dest);
        // Searched in group 1, the new mount, without a call to MountFonts here: the dialog itself
        // must have refreshed the global list.
        EXPECT_GE(g_CftFontList.GetCatalog().FindFont(0, 1, "Shop Signs"), 0);
    }
    EXPECT_EQ(boxes.Shown().size(), 1u) << "the second round asks before replacing";
}

// The third name is kept lowered in the file; a font made from a made font keeps the same
// bytes, however many generations.
TEST_F(FontCreateTest, ThirdNameKeepsItsBytesFromGenerationToGeneration)
{
    MessageBoxCapture boxes(ID_YES);
    std::unique_ptr<CFontCreateDlg> dialog = Open(kMountCode, "Source");
    EXPECT_EQ(Field(*dialog, IDC_FC_THIRD_NAME)->text(), "Brand");
    // Written into the mounted folder, so that the next generation can be made from it.
    Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(m_mount));
    Field(*dialog, IDC_FC_DEST_NAME)->setText("gen2.cft");
    Field(*dialog, IDC_FC_ENGLISH_NAME)->setText("Second");
    SetRange(*dialog, 0, 0, 'A', 'C');
    ASSERT_EQ(dialog->OnOK(), 1);
    // The field shows the plain name while the file holds the scrambled one; a conversion missed
    // or done twice would change these bytes.
    EXPECT_EQ(HeaderOf(m_mount + "gen2.cft").thirdName, ScrambleCftName("Brand"));

    // Reads the folder again, so that "Second" can be chosen as a source by its own name.
    g_CftFontList.MountFonts();
    dialog = Open(kMountCode, "Second");
    EXPECT_EQ(Field(*dialog, IDC_FC_THIRD_NAME)->text(), "Brand");
    Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(m_dest));
    Field(*dialog, IDC_FC_DEST_NAME)->setText("gen3.cft");
    SetRange(*dialog, 0, 0, 'A', 'C');
    ASSERT_EQ(dialog->OnOK(), 1);
    EXPECT_EQ(HeaderOf(m_dest + "gen3.cft").thirdName, ScrambleCftName("Brand"));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(FontCreateTest, LongDestinationPathIsUsedWhole)
{
    MessageBoxCapture boxes(ID_YES);
    // The two folder names, their slashes and the 32 characters of the file name already make 60 +
    // 1 + 60 + 1 + 32 = 154 characters, before the home folder is counted.
    const std::string folder = m_dest + std::string(60, 'f') + "/" + std::string(60, 'g') + "/";
    fs::create_directories(folder);
    std::unique_ptr<CFontCreateDlg> dialog = Open(kMountCode, "Source");
    Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(folder));
    Field(*dialog, IDC_FC_DEST_NAME)->setText("a-rather-long-font-file-name.cft");
    SetRange(*dialog, 0, 0, 'A', 'C');
    ASSERT_GT(dialog->DestinationPath().size(), 79u);
    ASSERT_EQ(dialog->OnOK(), 1);
    EXPECT_EQ(HeaderOf(folder + "a-rather-long-font-file-name.cft").IndexCount(), 3u);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Restores the file size limit and the signal it raises.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write just fails, as it would on a full disk.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit changes. The hard limit stays as it was, because an ordinary process
        // could not raise it again afterwards.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
};

// A file that cannot be created or written is reported, and no half-written font is left; the
// file that was there before stays as it was.
TEST_F(FontCreateTest, WriteFailuresAreReportedAndLeaveNoFont)
{
    REQUIRE_DEJAVU();
    // A plain file where the first case expects a folder, so nothing can be created beneath it.
    WriteBytes(m_dest + "blocker", { 0 });
    const std::vector<uint8_t> before = { 9, 9, 9 };
    WriteBytes(m_dest + "full.cft", before);
    struct Case {
        const char* what;
        std::string folder;
        const char* name;
        rlim_t limit;
        const char* title;
    } cases[] = {
        { "folder that is a file", m_dest + "blocker/", "x.cft", RLIM_INFINITY, "File create faild!" },
        { "folder that is not there", m_dest + "none/", "x.cft", RLIM_INFINITY, "File create faild!" },
        { "disk full part-way", m_dest, "full.cft", 2000, "File write failed!" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxCapture boxes(ID_YES);
        std::unique_ptr<CFontCreateDlg> dialog = Open(0, "DejaVu Sans");
        // 94 codes with real outlines, so that the font outgrows the 2000 bytes allowed in the
        // last case and the write fails part-way.
        SetRange(*dialog, 0, 0, 0x21, 0x7E);
        Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(c.folder));
        Field(*dialog, IDC_FC_DEST_NAME)->setText(c.name);
        int result = 0;
        {
            // The limit holds for the whole process, so it covers just this call and is lifted
            // before the checks read files or report anything.
            FileSizeLimit limit(c.limit);
            result = dialog->OnOK();
        }
        EXPECT_EQ(result, -1);
        ASSERT_FALSE(boxes.Shown().empty());
        // The last box is the one that counts: when full.cft is already there, the question about
        // replacing it comes first.
        EXPECT_EQ(boxes.Shown().back().title, c.title);
        // The limited case is left out because its target existed before; its bytes are compared
        // after the loop.
        if (c.limit == RLIM_INFINITY)
            EXPECT_FALSE(fs::exists(c.folder + c.name));
    }
    EXPECT_EQ(ReadBytes(m_dest + "full.cft"), before);
    // A listing of the whole folder also shows leftovers under names the test could not guess.
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dest))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "blocker", "full.cft" })) << "no temporary file is left";
}

// ReSample traces every glyph and stores what the tracer gives, moved by the offsets; a run
// resumes at the first unwritten entry, and a file of other settings is not touched.
TEST_F(FontCreateTest, ResampleTracesEachGlyphAndResumesWhereItStopped)
{
    // Declared before the dialog, so it is installed during every run below and removed only after
    // the dialog is gone.
    FakeTracer tracer;
    MessageBoxCapture boxes(ID_YES);
    std::unique_ptr<CFontCreateDlg> dialog = Open(kMountCode, "Source");
    Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(m_dest));
    Field(*dialog, IDC_FC_DEST_NAME)->setText("traced.cft");
    // '@' is the code just before 'A', the first one in the source, so the range holds one code
    // without a glyph and three with one.
    SetRange(*dialog, 0, 0, '@', 'C');
    Field(*dialog, IDC_FC_INC_X)->setText("5");
    Press(*dialog, "1134");
    EXPECT_EQ(boxes.Shown().size(), 1u) << "only the question";
    EXPECT_EQ(tracer.calls, 3) << "'@' has no glyph in the source";
    EXPECT_EQ(tracer.inked, 3) << "each glyph is drawn before it is traced";
    const std::string path = m_dest + "traced.cft";
    EXPECT_EQ(RawEntry(path, '@'), kCftNoGlyph);

    m_folders.WriteIni("[LANGUAGE0]\nID=0\nNAME=English\n[Language0]\nMounts=1\nMountPath0=" + m_dest + "\n");
    g_Language.LoadFromIni();
    CCftFontList list;
    list.MountFonts();
    // The traced file is the only font in the mounted folder, so it has id 0.
    std::unique_ptr<COutlinePath> glyph = list.GetGlyphOutline(0, 0, 0, 'B', nullptr);
    ASSERT_NE(glyph, nullptr);
    const std::vector<OutlinePoint> points = Points(*glyph);
    ASSERT_EQ(points.size(), 5u);
    // The tracer's square runs from 100 to 900 and the x offset is 5, giving 105 and 905; y stays
    // at 100 because no y offset was entered.
    EXPECT_EQ(points[0].x, 105);
    EXPECT_EQ(points[0].y, 100);
    EXPECT_EQ(points[2].x, 905);

    // A stop after 'A': the entries of 'B' and 'C' unwritten.
    std::vector<uint8_t> bytes = ReadBytes(path);
    const CftHeader header = HeaderOf(path);
    // An entry of 0 means "not written". The range starts at '@', so 'B' is at position 2 and 'C'
    // at position 3.
    StoreU32(&bytes[header.indexOffset + 4 * header.IndexPosition('B')], 0);
    StoreU32(&bytes[header.indexOffset + 4 * header.IndexPosition('C')], 0);
    WriteBytes(path, bytes);
    int row = -1, column = -1;
    ASSERT_EQ(CFontCreateDlg::FindFirstEmptyEntry(path, row, column), 1);
    EXPECT_EQ(row * 256 + column, 'B');
    Press(*dialog, "1134");
    // Three calls from the first run and two for 'B' and 'C'; 'A' is not traced again.
    EXPECT_EQ(tracer.calls, 5);
    ASSERT_EQ(CFontCreateDlg::FindFirstEmptyEntry(path, row, column), 1);
    // With nothing left to write, the answer is still 1, and the position is one past the last
    // row, 0, and one past the last column, 'C'.
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 'C' + 1);

    // Other settings: every difference listed at once, the file as it was.
    bytes = ReadBytes(path);
    Field(*dialog, IDC_FC_VERSION)->setText("5.0");
    Field(*dialog, IDC_FC_MARK)->setText("XCFT");
    Press(*dialog, "1134");
    // The capture covers all three runs: one question for each of them and then the report of the
    // differences.
    ASSERT_EQ(boxes.Shown().size(), 4u);
    // The values in the report are those found in the file, QCFT and 6.00, not the ones just
    // typed.
    EXPECT_NE(boxes.Shown().back().text.find("Err Magic QCFT"), std::string::npos)
        << boxes.Shown().back().text;
    EXPECT_NE(boxes.Shown().back().text.find("Err FontVersion [6.00]"), std::string::npos);
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(tracer.calls, 5);
}

// A glyph that cannot be stored stops the run with a message; its entry stays unwritten, so
// the next run begins there.
TEST_F(FontCreateTest, ResampleWriteFailureIsReportedAndLeavesTheFileResumable)
{
    FakeTracer tracer;
    MessageBoxCapture boxes(ID_YES);
    std::unique_ptr<CFontCreateDlg> dialog = Open(kMountCode, "Source");
    Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(m_dest));
    Field(*dialog, IDC_FC_DEST_NAME)->setText("traced.cft");
    SetRange(*dialog, 0, 0, '@', 'C');
    int result = 0;
    {
        // Four codes take 4 * 4 bytes of index. '@' needs only its entry there, so it still
        // succeeds; the 8 spare bytes are too few for the record of 'A'.
        FileSizeLimit limit(kCftHeaderSize + 4 * 4 + 8); // the header and index, not a glyph
        result = dialog->OnResample();
    }
    EXPECT_EQ(result, -1);
    // The question before the run and then the failure.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown().back().title, "File write failed!");
    const std::string path = m_dest + "traced.cft";
    EXPECT_EQ(RawEntry(path, '@'), kCftNoGlyph);
    int row = -1, column = -1;
    ASSERT_EQ(CFontCreateDlg::FindFirstEmptyEntry(path, row, column), 1);
    EXPECT_EQ(row * 256 + column, 'A');
    // The same dialog runs again with the limit lifted and completes the file from 'A' on.
    EXPECT_EQ(dialog->OnResample(), 1);
    ASSERT_EQ(CFontCreateDlg::FindFirstEmptyEntry(path, row, column), 1);
    EXPECT_EQ(column, 'C' + 1);
}

TEST_F(FontCreateTest, ResampleWithoutTracerIsReportedAndWritesNothing)
{
    // No FakeTracer is made here. The test counts on the earlier ones having put the previous
    // tracer back when theirs were destroyed.
    MessageBoxCapture boxes(ID_YES);
    std::unique_ptr<CFontCreateDlg> dialog = Open(kMountCode, "Source");
    Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(m_dest));
    Field(*dialog, IDC_FC_DEST_NAME)->setText("traced.cft");
    SetRange(*dialog, 0, 0, 'A', 'C');
    EXPECT_EQ(dialog->OnResample(), -1);
    // The question comes first and the report of the missing tracer second, and still no file may
    // be created.
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_FALSE(fs::exists(m_dest + "traced.cft"));
}

// A range that does not fit bytes or runs backwards makes nothing and says nothing.
TEST_F(FontCreateTest, BadRangeWritesNoFileAndShowsNoMessage)
{
    MessageBoxCapture boxes(ID_YES);
    std::unique_ptr<CFontCreateDlg> dialog = Open(kMountCode, "Source");
    Field(*dialog, IDC_FC_DEST_PATH)->setText(QString::fromStdString(m_dest));
    Field(*dialog, IDC_FC_DEST_NAME)->setText("bad.cft");
    // In order: columns backwards, a last row above 255, rows backwards, and a last column one
    // past 255.
    const int ranges[][4]
        = { { 0, 0, 'C', 'A' }, { 0, 300, 'A', 'C' }, { 2, 1, 'A', 'C' }, { 0, 0, 'A', 256 } };
    for (const auto& r : ranges) {
        SetRange(*dialog, r[0], r[1], r[2], r[3]);
        // 0 sets a bad range apart from -1, which OnOK returns when it refuses, is told not to
        // replace, or fails to write.
        EXPECT_EQ(dialog->OnOK(), 0) << r[0] << " " << r[1] << " " << r[2] << " " << r[3];
    }
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(fs::exists(m_dest + "bad.cft"));
}

// The main window's command runs the dialog; it opens on the stored folder, magic and
// version, and "Quit" stores what the fields hold then.
TEST_F(FontCreateTest, QuitStoresTheFolderMarkAndVersion)
{
    // Runs inside the modal dialog. Its checks come before the fields are changed, and pressing
    // "2" ends the dialog and stores the new values.
    DialogScriptScope script([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "269");
        auto* folder = dialog.findChild<QLineEdit*>("1203");
        EXPECT_EQ(folder->text().toStdString(), m_dest);
        // The ini file from SetUp has only DefaultPath in this section, so the mark and version
        // seen here are the ones the dialog uses when none are stored.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1209")->text(), "QCFT");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1213")->text(), "6.0");
        folder->setText(QString::fromStdString(m_mount));
        dialog.findChild<QLineEdit*>("1209")->setText("MINE");
        dialog.findChild<QLineEdit*>("1213")->setText("6.5");
        dialog.findChild<QPushButton*>("2")->click();
        return dialog.result();
    });
    RunFontCreateDialog(nullptr);
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_EQ(g_ProgramIni.ReadString("FontCreate", "DefaultPath"), m_mount);
    EXPECT_EQ(g_ProgramIni.ReadString("FontCreate", "CFTMARK"), "MINE");
    EXPECT_EQ(g_ProgramIni.ReadString("FontCreate", "CFTVER"), "6.5");
}

// A record appended where its offset equals the entry's key would make an entry of 0, which
// reads as "not written": the record is moved off that offset.
TEST(FontCreateWriteGlyph, RecordNeverGetsTheEntryOfAnUnwrittenCode)
{
    SettingsFolders folders;
    const std::string path = folders.Home() + "keyed.cft";
    CftHeader header;
    header.firstRow = 0;
    header.lastRow = 79;
    header.firstColumn = 0;
    header.lastColumn = 255;
    // 80 rows of 256 columns give 20480 entries, so the last position is 20479, the same number as
    // the code 79 * 256 + 255 used below.
    const uint32_t position = header.IndexCount() - 1;
    const uint32_t key = CftIndexKey(position);
    std::vector<uint8_t> bytes = CCftFileWriter(header).Bytes();
    // The padding can only lengthen the file, so the header and empty index have to end before the
    // key.
    ASSERT_LT(bytes.size(), key);
    // The file now ends exactly at the key, so a record simply appended would get the offset that
    // turns its entry into 0.
    bytes.resize(key, 0);
    WriteBytes(path, bytes);

    const std::vector<uint8_t> record = Record(Square(10, 20, 300, 400));
    ASSERT_EQ(CFontCreateDlg::WriteGlyph(path, header, 79, 255, record.data(), record.size()), 1);
    const uint16_t code = 79 * 256 + 255;
    EXPECT_NE(RawEntry(path, code), kCftNotWritten);
    int row = -1, column = -1;
    // Only the last entry was written, so the search stops at the very first code.
    ASSERT_EQ(CFontCreateDlg::FindFirstEmptyEntry(path, row, column), 1);
    EXPECT_EQ(row * 256 + column, 0) << "the first code is the first unwritten one";
    // Turns the stored entry back into a file offset, which must lead to the record wherever it
    // was moved.
    const uint32_t offset = CCftFontList::GetGlyphOffset(path, code);
    ASSERT_NE(offset, 0u);
    const std::vector<uint8_t> stored = ReadBytes(path);
    // Checked first, because the comparison below would otherwise read past the end of the buffer.
    ASSERT_LE(offset + record.size(), stored.size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), stored.begin() + offset));
}

} // namespace
