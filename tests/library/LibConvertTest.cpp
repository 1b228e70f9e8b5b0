/*
 * Builds libraries in the older symbol format from known outlines, converts them through the
 * program's own dialog and reads the results back. FreeType supplies real curves as point lists,
 * which the byte writers pack into symbol records and then into a whole library file. The fixture
 * puts that file in the mount folder before mounting the catalogue, so the dialog can offer it.
 * The tests then check the files on disk, the messages shown and the stored settings, for full
 * success, for destinations that cannot be written and for a library with one unusable symbol.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/PanelToolBar.h"
#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/GraphLibCatalog.h"
#include "library/GraphLibCatalogFixture.h"
#include "library/GraphLibPanel.h"
#include "library/GraphLibPicker.h"
#include "library/LibConvertDlg.h"
#include "library/LibSampleDlg.h"
#include "model/GraphlibSeg.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"

using namespace graphlibtest;

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian writing of the test's own.
void AddU16(Bytes& b, uint16_t v)
{
    // Low byte first: 1000 is 0x03E8 and goes out as E8 03.
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void AddU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes that already exist and never grows the vector, so at + 4 must not pass its
// end. It fills in offsets that become known only after their table was laid out.
void PutU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void AddName(Bytes& b, const std::string& name, size_t field)
{
    const size_t at = b.size();
    b.resize(at + field, 0);
    // At most field - 1 bytes are copied into the zeroed field, so a long name is cut and a
    // terminating zero remains.
    std::memcpy(b.data() + at, name.data(), std::min(name.size(), field - 1));
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes can be read back
    // straight away. An existing file is replaced.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A symbol in the older glyph format: 8 unused bytes, the contour count, each contour's end as
// a count of points, one flag byte per point (bit 0 on the outline), then each point's step
// from the one before as two 16-bit numbers.
Bytes OldGlyph(const Points& points)
{
    Bytes glyph(8, 0);
    std::vector<uint16_t> ends;
    // A contour ends where the next point is a move or where the points run out. Five points with
    // one move give the single end 5.
    for (size_t i = 0; i < points.size(); ++i)
        if (i + 1 == points.size() || points[i + 1].flag == OF_MOVE)
            ends.push_back(static_cast<uint16_t>(i + 1));
    AddU16(glyph, static_cast<uint16_t>(ends.size()));
    for (uint16_t end : ends)
        AddU16(glyph, end);
    // Moves and closing points count as on the outline; just the cubic control points get 0.
    for (const OutlinePoint& p : points)
        glyph.push_back(p.flag == OF_CONTROL ? 0x00 : 0x01);
    // The running point starts at the origin, so the first step is the first point's own position.
    // It is not reset between contours: a new contour's move is stored as a step from the last
    // point of the previous one.
    float x = 0, y = 0;
    for (const OutlinePoint& p : points) {
        // The cast to int16_t comes first because converting a negative float straight to an
        // unsigned type is undefined. It also drops fractions, so the points need whole
        // coordinates to come back unchanged.
        AddU16(glyph, static_cast<uint16_t>(static_cast<int16_t>(p.x - x)));
        AddU16(glyph, static_cast<uint16_t>(static_cast<int16_t>(p.y - y)));
        x = p.x;
        y = p.y;
    }
    Bytes record;
    // The length counts its own four bytes. A single contour of five points takes 8 + 2 + 2 + 5 +
    // 20 = 37 bytes, so 41 is stored.
    AddU32(record, static_cast<uint32_t>(glyph.size() + 4));
    record.insert(record.end(), glyph.begin(), glyph.end());
    return record;
}

using OldKind = std::pair<std::string, std::vector<Points>>;

// An old library: the header, one kind block of every kind, the kinds' entries and tables, then
// the symbols.
Bytes OldLibrary(const std::string& name, const std::vector<OldKind>& kinds)
{
    Bytes b;
    AddName(b, "DurvenLib V5.x", 16);
    AddName(b, name, 48);
    AddU16(b, 1000);
    AddU16(b, 0);
    AddU16(b, 0);
    // At this point 70 bytes are written, and the kind count and two offsets below take 10 more,
    // so the entries begin at 80.
    const uint32_t entries = static_cast<uint32_t>(b.size() + 10);
    AddU16(b, static_cast<uint16_t>(kinds.size()));
    AddU32(b, entries);
    AddU32(b, 0);
    // Each entry is a 28-byte name and a 4-byte offset. With three kinds the tables start at 80 +
    // 96 = 176.
    const uint32_t tables = entries + static_cast<uint32_t>(32 * kinds.size());
    for (size_t k = 0; k < kinds.size(); ++k) {
        AddName(b, kinds[k].first, 28);
        AddU32(b, tables + static_cast<uint32_t>(1020 * k));
    }
    // A table is 255 slots of four bytes. All of them are zeroed before any symbol is appended, so
    // unused slots stay 0 and the symbol data starts behind the last table.
    b.resize(tables + 1020 * kinds.size(), 0);
    for (size_t k = 0; k < kinds.size(); ++k) {
        for (size_t s = 0; s < kinds[k].second.size(); ++s) {
            // The offset is taken before the glyph is appended, so it is the glyph's first byte.
            // More than 255 symbols in a kind would run into the next table.
            PutU32(b, tables + 1020 * k + 4 * s, static_cast<uint32_t>(b.size()));
            const Bytes glyph = OldGlyph(kinds[k].second[s]);
            b.insert(b.end(), glyph.begin(), glyph.end());
        }
    }
    return b;
}

// A character of DejaVu Sans in whole font units, y down, each quadratic as a cubic, each
// contour ending on its start.
Points DejaVuSymbol(char32_t ch)
{
    // Collects the points while FreeType walks the outline; start is the index of the current
    // contour's first point.
    struct Builder {
        Points points;
        size_t start = 0;
        void Close()
        {
            // Nothing was added since start, as on the very first move, so there is no contour to
            // close.
            if (points.size() <= start)
                return;
            // Copied by value, since push_back may move the vector's storage.
            const OutlinePoint first = points[start];
            // A contour already back at its start only has its last point re-flagged; otherwise a
            // closing line is added first. Either way the start point is not doubled.
            if (points.back().x != first.x || points.back().y != first.y)
                points.push_back({ first.x, first.y, OF_ONCURVE });
            points.back().flag = OF_CLOSE_POINT;
        }
    } builder;
    FT_Library library;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
        FT_Done_FreeType(library);
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and an empty outline returned.
        ADD_FAILURE() << "DejaVu Sans is missing";
        return {};
    }
    // FT_LOAD_NO_SCALE keeps the outline in the font's own whole units, without scaling or
    // hinting.
    EXPECT_EQ(FT_Load_Char(face, ch, FT_LOAD_NO_SCALE), 0);
    // Zeroed shift and delta make FreeType pass the coordinates on unchanged.
    FT_Outline_Funcs funcs {};
    // A new move is the only sign that the previous contour is over, so that one is closed first.
    // These lambdas capture nothing because FreeType takes plain function pointers; returning 0
    // lets the walk go on.
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* b = static_cast<Builder*>(user);
        b->Close();
        b->start = b->points.size();
        // FreeType's y axis points up and the program's points down, hence the minus sign here and
        // in the other callbacks.
        b->points.push_back({ float(to->x), float(-to->y), OF_MOVE });
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<Builder*>(user)->points.push_back({ float(to->x), float(-to->y), OF_ONCURVE });
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* b = static_cast<Builder*>(user);
        const OutlinePoint last = b->points.back();
        const float cx = float(c->x), cy = float(-c->y), x = float(to->x), y = float(-to->y);
        // A quadratic equals the cubic whose control points lie two thirds of the way from each
        // end to the quadratic's control point. From 0 to 120 with control 90, they are 60 and
        // 100. Truncating to int keeps them whole for the 16-bit steps.
        b->points.push_back({ float(int(last.x + 2 * (cx - last.x) / 3)),
            float(int(last.y + 2 * (cy - last.y) / 3)), OF_CONTROL });
        b->points.push_back(
            { float(int(x + 2 * (cx - x) / 3)), float(int(y + 2 * (cy - y) / 3)), OF_CONTROL });
        b->points.push_back({ x, y, OF_ONCURVE });
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* b = static_cast<Builder*>(user);
        b->points.push_back({ float(c1->x), float(-c1->y), OF_CONTROL });
        b->points.push_back({ float(c2->x), float(-c2->y), OF_CONTROL });
        b->points.push_back({ float(to->x), float(-to->y), OF_ONCURVE });
        return 0;
    };
    EXPECT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder), 0);
    // No move follows the last contour, so it is closed here.
    builder.Close();
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_FALSE(builder.points.empty()) << static_cast<uint32_t>(ch);
    return builder.points;
}

// Starts each test with a mounted catalogue of two libraries, one current and one old, and an
// empty output folder.
class LibConvert : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterGraphLibrary();
        RegisterLibrarySheetCommands();
        StartedProgram::SetUp();
        m_mount = std::make_unique<MountFolder>(m_folders.Home());
        m_mount->Make("a.lib", "First", { { "Plain", { kSquare } } });
        const std::pair<const char*, std::u32string> kinds[] = { { "Arrows", U"\u2190\u2191\u2192\u2193" },
            { "Stars", U"\u2605\u2606" }, { "Suits", U"\u2660\u2663\u2665\u2666" } };
        for (const auto& [name, characters] : kinds) {
            std::vector<Points> symbols;
            for (char32_t ch : characters)
                symbols.push_back(DejaVuSymbol(ch));
            m_kinds.push_back({ name, symbols });
        }
        m_source = m_mount->Folder() + "OLDSYM.LIB";
        // The file has to be in the folder before Mount, whose result of 2 shows that the old
        // format is accepted beside a.lib.
        WriteBytes(m_source, OldLibrary("Old Symbols", m_kinds));
        ASSERT_EQ(g_GraphLibCatalog.Mount(), 2u);
        m_output = m_folders.Home() + "converted/";
        std::filesystem::create_directories(m_output);
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        // Clears the program-wide hooks so that they do not carry over into the next test.
        SetGraphLibPanelFactory(nullptr);
        SetGraphLibDialogOpener(nullptr);
        SetGraphlibSymbolSource(nullptr);
    }

    // Runs the conversion command: the old library is picked, the script does the rest, then
    // the dialog is closed with Cancel.
    static void RunConvert(const std::function<void(CLibConvertDlg&)>& steps)
    {
        // The script must be in place before the command runs, since it drives the dialog that the
        // command opens.
        DialogScriptScope script([&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "282");
            EXPECT_TRUE(dialog.windowTitle().endsWith("5.x->6.x"));
            auto* list = dialog.findChild<QComboBox*>("1249");
            EXPECT_EQ(list->itemText(1), "OLDSYM.LIB");
            list->setCurrentIndex(1);
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal
            // is sent by hand.
            emit list->activated(1);
            steps(static_cast<CLibConvertDlg&>(dialog));
            QTest::mouseClick(dialog.findChild<QPushButton*>("2"), Qt::LeftButton);
            return dialog.result();
        });
        ASSERT_TRUE(Execute(ID_GRAPHLIB_CONVERT));
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_EQ(script.Runs(), 1);
    }
    static void Type(QDialog& dialog, int id, const QString& text)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QString::number(id));
        ASSERT_NE(edit, nullptr) << id;
        // With everything selected, the typed keys replace the old text, so a second call does not
        // append to the first folder.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void PressOk(QDialog& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
    }

    std::unique_ptr<MountFolder> m_mount;
    // The outlines the old library was built from, kept as the expected result of the conversion.
    std::vector<OldKind> m_kinds;
    std::string m_source;
    // Ends in a slash, so file names can be appended directly.
    std::string m_output;
};

// An old library of DejaVu symbols becomes a 6.0 library of the same file name in the output
// folder, however the folder is typed: the old kind names become the Chinese names, "New Kind
// n" the English ones, and every symbol decodes to the outline it had.
TEST_F(LibConvert, OldLibraryBecomesACurrentOneWithTheSameOutlines)
{
    const std::string converted = m_output + "OLDSYM.LIB";
    const std::string folder = m_output.substr(0, m_output.size() - 1);
    QString okText;
    MessageBoxCapture messages;
    RunConvert([&](CLibConvertDlg& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1211")->text(), "Old Symbols");
        for (const std::string& typed : { folder, folder + "/", folder + "\\", folder + "/  " }) {
            SCOPED_TRACE(typed);
            // Without this, the file from the previous spelling would satisfy the check below even
            // if this press wrote nothing.
            std::filesystem::remove(converted);
            Type(dialog, 1254, QString::fromStdString(typed));
            PressOk(dialog);
            EXPECT_TRUE(std::filesystem::exists(converted));
            EXPECT_TRUE(dialog.isVisible());
        }
        // Read while the dialog still exists. The caption is expected to be the last kind's name
        // once the conversion is done.
        okText = dialog.findChild<QPushButton*>("1")->text();
        // Settings are stored only when the dialog closes.
        EXPECT_FALSE(g_ProgramIni.HasKey("LibConvert", "OutPath"));
    });
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(okText, "Suits");
    // The settings file keeps no trailing blanks.
    EXPECT_EQ(g_ProgramIni.ReadString("LibConvert", "OutPath"), folder + "/");
    // The whole folder comes back, however long.
    ASSERT_GT(folder.size(), 80u);
    // A newly built dialog fills its folder field from the settings. The last spelling typed ended
    // in a slash and two blanks, and only the slash survives.
    EXPECT_EQ(CLibConvertDlg().findChild<QLineEdit*>("1254")->text().toStdString(), folder + "/");
    EXPECT_EQ(g_ProgramIni.ReadString("LibConvert", "MARK"), "QLIB");
    EXPECT_EQ(g_ProgramIni.ReadString("LibConvert", "VER"), "6.0000");
    EXPECT_EQ(g_ProgramIni.GetInt("LibConvert", "Ratio", 0), 1024);

    EXPECT_EQ(CGraphLib::ReadVersion(converted), 6.0f);
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(converted)) << lib.ErrorText();
    EXPECT_EQ(std::string(lib.Header().Magic.data(), 4), "QLIB");
    EXPECT_STREQ(lib.Header().EName.data(), "Old Symbols");
    EXPECT_EQ(lib.Header().Resolution, 1024);
    ASSERT_EQ(lib.KindCount(), m_kinds.size());
    CGraphLib old;
    // The same class reads both formats, so the source can be decoded beside the result.
    ASSERT_TRUE(old.Load(m_source));
    for (uint16_t k = 0; k < m_kinds.size(); ++k) {
        GraphKindRecord record;
        ASSERT_TRUE(lib.ReadKindRecord(k, record));
        EXPECT_STREQ(record.CName.data(), m_kinds[k].first.c_str());
        EXPECT_EQ(std::string(record.EName.data()), "New Kind " + std::to_string(k + 1));
        const std::vector<Points>& symbols = m_kinds[k].second;
        for (uint16_t s = 0; s < symbols.size(); ++s) {
            SCOPED_TRACE(std::to_string(k) + "/" + std::to_string(s));
            std::unique_ptr<COutlinePath> got = lib.GetGlyph(k, s, nullptr);
            std::unique_ptr<COutlinePath> was = old.GetGlyph(k, s, nullptr);
            ASSERT_TRUE(got && was);
            // Checking the source first separates a wrongly built or wrongly read old file from a
            // fault in the conversion.
            ExpectSamePoints(PointsOf(*was), symbols[s]);
            ExpectSamePoints(PointsOf(*got), symbols[s]);
        }
        // The index just past the last symbol must give no glyph, which shows that no extra one
        // was written.
        EXPECT_FALSE(lib.GetGlyph(k, static_cast<uint16_t>(symbols.size()), nullptr));
    }
}

// A conversion that cannot write its library says so, and the source stays as it was: a
// missing folder, a file where the folder should be, the source's own folder.
TEST_F(LibConvert, ConversionThatCannotWriteIsReported)
{
    // Taken before any run, so every case is compared with the untouched file.
    const Bytes source = ReadBytes(m_source);
    const std::string file = m_folders.Home() + "plain.txt";
    std::ofstream(file) << "not a folder";
    const struct {
        const char* name;
        std::string folder;
    } cases[] = {
        { "missing folder", m_folders.Home() + "none/deeper" },
        { "a file for a folder", file },
        { "the mounted library's folder", m_mount->Folder() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case makes the count of one message apply to that case alone.
        MessageBoxCapture messages;
        RunConvert([&](CLibConvertDlg& dialog) {
            Type(dialog, 1254, QString::fromStdString(c.folder));
            PressOk(dialog);
        });
        EXPECT_EQ(messages.Shown().size(), 1u);
        if (!messages.Shown().empty())
            EXPECT_NE(messages.Shown()[0].text.find("OLDSYM.LIB"), std::string::npos)
                << messages.Shown()[0].text;
        EXPECT_EQ(ReadBytes(m_source), source);
        // In the source's own folder a file of that name exists anyway, namely the source, and the
        // byte comparison above covers it.
        if (c.folder != m_mount->Folder())
            EXPECT_FALSE(std::filesystem::exists(c.folder + "/OLDSYM.LIB"));
    }
}

// A symbol the current format cannot hold is reported; the others are written.
TEST_F(LibConvert, SymbolThatCannotBeWrittenIsReported)
{
    // A curve with one control point where a cubic needs two.
    const Points lone = { { 0, 0, OF_MOVE }, { 100, 0, OF_CONTROL }, { 100, 100, OF_ONCURVE },
        { 0, 100, OF_ONCURVE }, { 0, 0, OF_CLOSE_POINT } };
    const Bytes bytes = OldLibrary("Old Symbols", { { "Mixed", { kSquare, lone, kArrow } } });
    // Replaces the mounted file under the same name, so the dialog's list entry still leads to it.
    WriteBytes(m_source, bytes);
    MessageBoxCapture messages;
    RunConvert([&](CLibConvertDlg& dialog) {
        Type(dialog, 1254, QString::fromStdString(m_output));
        PressOk(dialog);
    });
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_NE(messages.Shown()[0].text.find("1 symbol"), std::string::npos) << messages.Shown()[0].text;
    CGraphLib lib;
    ASSERT_TRUE(lib.Load(m_output + "OLDSYM.LIB")) << lib.ErrorText();
    ASSERT_EQ(lib.KindCount(), 1u);
    // The refused symbol leaves no gap: the square keeps slot 0, the arrow moves from 2 to 1, and
    // slot 2 is empty.
    for (uint16_t s : { 0, 1 })
        EXPECT_TRUE(lib.GetGlyph(0, s, nullptr)) << s;
    EXPECT_FALSE(lib.GetGlyph(0, 2, nullptr));
}

} // namespace
