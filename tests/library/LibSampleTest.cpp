#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/PanelToolBar.h"
#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/GraphLibCatalog.h"
#include "library/GraphLibCatalogFixture.h"
#include "library/GraphLibPanel.h"
#include "library/GraphLibPicker.h"
#include "library/LibSampleDlg.h"
#include "model/GraphlibSeg.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"
#include "text/CharBox.h"
#include "text/TextAttr.h"
#include "text/TextSeg.h"

using namespace graphlibtest;

namespace {

// A symbol twice as wide as high, and one twice as high as wide.
const Points kWide = { { 0, 0, OF_MOVE }, { 200, 0, OF_ONCURVE }, { 200, 100, OF_ONCURVE },
    { 0, 100, OF_ONCURVE }, { 0, 0, OF_CLOSE_POINT } };
const Points kTall = { { 50, 20, OF_MOVE }, { 150, 20, OF_ONCURVE }, { 150, 220, OF_ONCURVE },
    { 50, 220, OF_ONCURVE }, { 50, 20, OF_CLOSE_POINT } };

// A symbol of one point repeated: it has neither width nor height.
const Points kDot = { { 5, 5, OF_MOVE }, { 5, 5, OF_ONCURVE }, { 5, 5, OF_ONCURVE }, { 5, 5, OF_ONCURVE },
    { 5, 5, OF_CLOSE_POINT } };

bool Finite(const CMatrix& m)
{
    for (float v : { m.m11, m.m12, m.m21, m.m22, m.m31, m.m32 })
        if (!std::isfinite(v))
            return false;
    return true;
}

void ExpectBox(const CFloatRect& got, const CFloatRect& want, const std::string& what)
{
    EXPECT_NEAR(got.left, want.left, 1e-3) << what;
    EXPECT_NEAR(got.top, want.top, 1e-3) << what;
    EXPECT_NEAR(got.right, want.right, 1e-3) << what;
    EXPECT_NEAR(got.bottom, want.bottom, 1e-3) << what;
}

// One scale for both directions, the symbol centred in its cell: a table of symbol boxes and
// cells, the cells with sizes alike and unlike, and symbols without width, height or both.
TEST(LibSampleFit, SymbolFillsItsCellCentredWithOneScale)
{
    struct Case {
        const char* name;
        CFloatRect symbol;
        double sizeX, sizeY;
        CFloatRect want; // for the cell at (10, 20)
    } cases[] = {
        { "wide", { 0, 0, 200, 100 }, 40, 40, { 10, 30, 50, 50 } },
        { "tall", { 50, 20, 150, 220 }, 40, 40, { 20, 20, 40, 60 } },
        { "square in a flat cell", { 0, 0, 100, 100 }, 60, 20, { 30, 20, 50, 40 } },
        { "tall in a high cell", { 0, 0, 100, 200 }, 40, 100, { 10, 30, 50, 110 } },
        { "wide in a narrow cell", { 0, 0, 200, 100 }, 20, 60, { 10, 45, 30, 55 } },
        { "no height", { 100, 200, 600, 200 }, 40, 40, { 10, 40, 50, 40 } },
        { "no width", { 300, 50, 300, 850 }, 40, 40, { 30, 20, 30, 60 } },
        { "a point", { 5, 5, 5, 5 }, 40, 40, { 30, 40, 30, 40 } },
    };
    for (const Case& c : cases) {
        const libsample::Placement placed = libsample::FitSymbol(c.symbol, 10, 20, c.sizeX, c.sizeY);
        ExpectBox(placed.box, c.want, c.name);
        ASSERT_TRUE(Finite(placed.matrix)) << c.name;
        // The matrix takes the symbol onto the box, the same scale both ways.
        EXPECT_FLOAT_EQ(placed.matrix.m11, placed.matrix.m22) << c.name;
        CFloatRect mapped = c.symbol;
        placed.matrix.TransformRect(mapped);
        ExpectBox(mapped, c.want, std::string(c.name) + " mapped");
    }
}

class LibSample : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterGraphLibrary();
        RegisterLibrarySheetCommands();
        StartedProgram::SetUp();
        m_mount = std::make_unique<MountFolder>(m_folders.Home());
        m_mount->Make("a.lib", "First", { { "Plain", { kSquare } } });
        m_mount->Make("b.lib", "Sheet",
            { { "Empty", {} }, { "Shapes", { kWide, kTall, kWide, kTall, kWide, kTall, kWide, kTall } },
                { "Lines", { kDash, kBar, kDot } } });
        ASSERT_EQ(g_GraphLibCatalog.Mount(), 2u);
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        SetGraphLibPanelFactory(nullptr);
        SetGraphLibDialogOpener(nullptr);
        SetGraphlibSymbolSource(nullptr);
    }

    static CQUORVINXDoc* Doc() { return Frame()->GetActiveView()->GetDocument(); }
    static void Choose(QWidget& window, int id, int item)
    {
        auto* list = window.findChild<QComboBox*>(QString::number(id));
        ASSERT_NE(list, nullptr) << id;
        list->setCurrentIndex(item);
        emit list->activated(item);
    }
    // Runs the sample sheet command: library b (catalogue place 1), the kind, the typed fields,
    // then OK.
    static void RunSheet(int kind, const std::map<int, QString>& fields, int runs = 1)
    {
        DialogScriptScope script([&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "239");
            Choose(dialog, 1142, 1);
            Choose(dialog, 1045, kind);
            for (const auto& [id, text] : fields) {
                auto* edit = dialog.findChild<QLineEdit*>(QString::number(id));
                EXPECT_NE(edit, nullptr) << id;
                if (edit) {
                    edit->selectAll();
                    QTest::keyClicks(edit, text);
                }
            }
            QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
            return dialog.result();
        });
        ASSERT_TRUE(Execute(ID_SAMPLE_SHEET));
        ASSERT_EQ(script.Runs(), runs);
    }

    struct Placed {
        CGraphlibSeg* symbol;
        CTextSeg* number;
    };
    // The blocks of the page from the index on, as symbol and number pairs.
    static std::vector<Placed> PlacedFrom(int first)
    {
        std::vector<Placed> placed;
        const int n = Doc()->GetSegArray().GetSize();
        for (int i = first; i + 1 < n; i += 2) {
            placed.push_back({ dynamic_cast<CGraphlibSeg*>(Doc()->GetSegAt(i)),
                dynamic_cast<CTextSeg*>(Doc()->GetSegAt(i + 1)) });
            EXPECT_NE(placed.back().symbol, nullptr) << i;
            EXPECT_NE(placed.back().number, nullptr) << i;
        }
        EXPECT_EQ((n - first) % 2, 0);
        return placed;
    }
    static std::string TextOf(const CTextSeg& text)
    {
        std::string out;
        for (int i = 0; i < text.Boxes().GetSize(); ++i)
            if (const CBox* box = text.Boxes().GetAt(i); box->IsCharBox())
                out += static_cast<char>(static_cast<const CCharBox*>(box)->m_Code);
        return out;
    }

    std::unique_ptr<MountFolder> m_mount;
};

// The symbols of a kind fill the cells row by row, each fitted into its cell and numbered under
// it; the next sheet goes on from the number after the last one placed and ends at the kind's
// last symbol.
TEST_F(LibSample, SymbolsFillTheCellsAndNumbersContinue)
{
    struct Case {
        const char* name;
        std::map<int, QString> fields; // by control number
        double sizeX, sizeY, engSpace, engSize;
        std::vector<std::pair<double, double>> cells; // top-left corners of the first sheet
        // The boxes of a wide and of a tall symbol in the cell at (0, 0).
        CFloatRect wide, tall;
    } cases[] = {
        { "square cells",
            { { 1425, "10" }, { 1378, "10" }, { 1426, "110" }, { 1276, "200" }, { 1428, "40" },
                { 1427, "40" }, { 1169, "10" }, { 1166, "10" }, { 1277, "10" }, { 1278, "2" },
                { 1279, "0" } },
            40, 40, 2, 10, { { 10, 10 }, { 60, 10 }, { 10, 60 }, { 60, 60 }, { 10, 110 }, { 60, 110 } },
            { 0, 10, 40, 30 }, { 10, 0, 30, 40 } },
        { "flat cells, fractions, overlapping rows",
            { { 1425, "10.5" }, { 1378, "10" }, { 1426, "200" }, { 1276, "60" }, { 1428, "60" },
                { 1427, "20" }, { 1169, "5" }, { 1166, "-5" }, { 1277, "5" }, { 1278, "1" }, { 1279, "0" } },
            60, 20, 1, 5, { { 10.5, 10 }, { 75.5, 10 }, { 10.5, 25 }, { 75.5, 25 } }, { 10, 0, 50, 20 },
            { 25, 0, 35, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Doc()->GetSegArray().GetSize();
        RunSheet(1, c.fields);
        std::vector<Placed> placed = PlacedFrom(before);
        ASSERT_EQ(placed.size(), c.cells.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            const auto [x, y] = c.cells[i];
            const std::string what = std::to_string(i);
            CGraphlibSeg& symbol = *placed[i].symbol;
            EXPECT_EQ(symbol.m_source, kGraphlibFirstLibrary + 1) << what;
            EXPECT_EQ(symbol.m_code, 1) << what;
            EXPECT_EQ(symbol.m_index, i) << what;
            CFloatRect want = i % 2 == 0 ? c.wide : c.tall;
            want = CFloatRect(want.left + static_cast<float>(x), want.top + static_cast<float>(y),
                want.right + static_cast<float>(x), want.bottom + static_cast<float>(y));
            ExpectBox(symbol.m_box, want, what);
            // The outline itself lies in the box.
            std::unique_ptr<COutlinePath> outline = symbol.GetOutline(nullptr, nullptr);
            ASSERT_TRUE(outline) << what;
            ExpectBox(outline->Box(), want, what + " outline");

            CTextSeg& number = *placed[i].number;
            EXPECT_EQ(TextOf(number), std::to_string(i));
            ExpectBox(number.m_textFrame,
                CFloatRect(static_cast<float>(x + c.sizeX / 2.5),
                    static_cast<float>(y + c.sizeY + c.engSpace), static_cast<float>(x + c.sizeX),
                    static_cast<float>(y + c.sizeY + c.engSpace + c.engSize)),
                what + " number");
        }
        EXPECT_EQ(g_ProgramIni.GetInt("LibTypeSet", "StartNo", -1), static_cast<int>(c.cells.size()));
        EXPECT_EQ(g_DefaultTextAttr.m_Height, static_cast<float>(c.engSize));

        // The next sheet starts where this one ended and stops after the kind's eighth symbol.
        const int second = Doc()->GetSegArray().GetSize();
        RunSheet(1, {});
        placed = PlacedFrom(second);
        ASSERT_EQ(placed.size(), std::min<size_t>(c.cells.size(), 8 - c.cells.size()));
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].symbol->m_index, c.cells.size() + i);
            EXPECT_EQ(TextOf(*placed[i].number), std::to_string(c.cells.size() + i));
        }
        EXPECT_EQ(g_ProgramIni.GetInt("LibTypeSet", "StartNo", -1), std::min<int>(8, 2 * c.cells.size()));
    }
    // A length typed with a fraction shows its whole part when the dialog opens again.
    CLibSampleDlg dialog;
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1425")->text(), "10");
}

// Symbols without height, width or both are placed in their cells with finite matrices.
TEST_F(LibSample, SymbolsWithoutWidthOrHeightArePlaced)
{
    RunSheet(2,
        { { 1425, "0" }, { 1378, "0" }, { 1426, "100" }, { 1276, "100" }, { 1428, "40" }, { 1427, "40" },
            { 1169, "10" }, { 1166, "10" }, { 1277, "5" }, { 1278, "1" }, { 1279, "0" } });
    const std::vector<Placed> placed = PlacedFrom(0);
    ASSERT_EQ(placed.size(), 3u);
    ExpectBox(placed[0].symbol->m_box, { 0, 20, 40, 20 }, "no height");
    ExpectBox(placed[1].symbol->m_box, { 70, 0, 70, 40 }, "no width");
    ExpectBox(placed[2].symbol->m_box, { 20, 70, 20, 70 }, "a point");
    for (const Placed& p : placed)
        EXPECT_TRUE(Finite(p.symbol->m_matrix));
}

// Cells that cannot be walked across the area are refused with a message: nothing is placed and
// the settings stay as they were.
TEST_F(LibSample, CellsThatDoNotMoveOnAreRefused)
{
    const std::map<int, QString> area
        = { { 1425, "10" }, { 1378, "10" }, { 1426, "200" }, { 1276, "200" }, { 1277, "5" }, { 1278, "1" } };
    const struct {
        const char* name;
        QString sizeX, sizeY, spaceX, spaceY;
    } cases[] = {
        { "rows stand still", "40", "40", "10", "-40" },
        { "rows step back", "40", "40", "10", "-50" },
        { "columns stand still", "40", "40", "-40", "10" },
        { "no width", "0", "40", "10", "10" },
        { "negative height", "40", "-10", "10", "30" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_ProgramIni.WriteInt("LibTypeSet", "StartNo", 3);
        std::map<int, QString> fields = area;
        fields.insert({ { 1428, c.sizeX }, { 1427, c.sizeY }, { 1169, c.spaceX }, { 1166, c.spaceY } });
        MessageBoxCapture messages;
        RunSheet(1, fields);
        EXPECT_EQ(Doc()->GetSegArray().GetSize(), 0);
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(g_ProgramIni.GetInt("LibTypeSet", "StartNo", -1), 3);
    }
}

} // namespace
