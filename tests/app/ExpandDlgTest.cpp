#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <clocale>
#include <string>

#include "StartedProgram.h"
#include "app/ExpandDlg.h"
#include "app/QUORVINXView.h"
#include "components/KestrelFixture.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace {

using kestreltest::Geos;
using kestreltest::Polygons;
using kestreltest::Square;

// The started program with a 10 mm square selected and a circle beside it; the dialog loads the
// transform library by its path.
class ExpandDlgProgram : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        CExpandDlg::SetLibraryFile(QVX_KESTREL_LIBRARY);
        m_view = Frame()->GetActiveView();
        ASSERT_NE(m_view, nullptr);
        m_square = Polygons({ Square(0, 0, 10) }).release();
        Document()->AddSeg(m_square);
        Document()->AddSeg(kestreltest::Circle(50, 5, 5).release());
        m_view->m_segTracker.SelectSeg(m_square);
    }
    void TearDown() override
    {
        CExpandDlg::SetLibraryFile({});
        StartedProgram::TearDown();
    }

    CQUORVINXDoc* Document() const { return m_view->GetDocument(); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes;
        Document()->GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }
    static std::string Setting(const char* key) { return g_Profile.GetString("SystemParam", key, "(none)"); }

    // Command 40153: the script fills the dialog and presses OK; true when the dialog closed.
    bool Run(const std::function<void(QDialog&)>& fill)
    {
        bool closed = false;
        DialogScriptScope script([&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "219");
            fill(dialog);
            dialog.findChild<QPushButton*>("1")->click();
            closed = !dialog.isVisible();
            return dialog.result();
        });
        EXPECT_TRUE(Execute(ID_EXPAND));
        EXPECT_EQ(script.Runs(), 1);
        return closed;
    }
    static void Type(QDialog& dialog, int id, const QString& text)
    {
        dialog.findChild<QLineEdit*>(QString::number(id))->setText(text);
    }
    static void Choose(QDialog& dialog, int mode, bool word)
    {
        dialog.findChild<QRadioButton*>(QString::number(IDC_EXPAND_KEEP + mode))->setChecked(true);
        dialog.findChild<QCheckBox*>(QString::number(IDC_EXPAND_WORD))->setChecked(word);
    }
    // The area of the block the dialog added last, and of GEOS's buffer of the square.
    double AddedArea()
    {
        Geos geos;
        return geos.Area(geos.Of(Document()->GetSegAt(Document()->GetSegArray().GetSize() - 1)));
    }
    static double SquareBuffer(double thickness, int join, double mitreLimit)
    {
        Geos geos;
        return geos.Area(geos.Keep(GEOSBufferWithStyle_r(
            *geos, geos.Polygon(Square(0, 0, 10)), thickness, 256, GEOSBUF_CAP_FLAT, join, mitreLimit)));
    }

    CQUORVINXView* m_view = nullptr;
    CSeg* m_square = nullptr;
};

// Each corner mode against GEOS's buffer of the same join; the square stays selected and the
// new block is not; Undo takes the new block away again.
TEST_F(ExpandDlgProgram, AddsTheOffsetOutlineOfEachJoinAndUndoesIt)
{
    struct Case {
        int mode; // Keep, Angle, smooth
        int join;
        double mitreLimit;
    } cases[] = {
        // Keep squares a corner off at the thickness: GEOS's mitre limited at 1.
        { 0, GEOSBUF_JOIN_MITRE, 1 },
        { 1, GEOSBUF_JOIN_MITRE, 5 },
        { 2, GEOSBUF_JOIN_ROUND, 5 },
    };
    const std::vector<uint8_t> before = Bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(Run([&](QDialog& dialog) {
            Type(dialog, IDC_EXPAND_THICKNESS, "1.5");
            Type(dialog, IDC_EXPAND_THRESHOLD, "120");
            Type(dialog, IDC_EXPAND_ANGLE_LIMIT, "50");
            Choose(dialog, c.mode, false);
        }));
        ASSERT_EQ(Document()->GetSegArray().GetSize(), 3);
        EXPECT_NEAR(AddedArea(), SquareBuffer(1.5, c.join, c.mitreLimit), 2e-3);
        EXPECT_TRUE(m_square->m_selected);
        EXPECT_FALSE(Document()->GetSegAt(2)->m_selected);
        EXPECT_EQ(Setting("EXPANDMODE"), std::to_string(c.mode));
        ASSERT_TRUE(Execute(ID_EDIT_UNDO));
        EXPECT_EQ(Bytes(), before);
        EXPECT_TRUE(m_square->m_selected);
    }
}

// Two glyphs and a group of three, moved as a group: the library gets one group of the five
// glyphs where they stand, and offsets each.
TEST_F(ExpandDlgProgram, GlyphsAndAGroupGoToTheLibraryAsOneGroupOfGlyphs)
{
    auto* group = new CGroupSeg;
    for (float x : { 0.0f, 20.0f, 40.0f })
        group->AddChild(Polygons({ Square(x, 0, 10) }));
    group->Offset(0, 100);
    Document()->AddSeg(group);
    CSeg* second = Polygons({ Square(100, 0, 10) }).release();
    Document()->AddSeg(second);
    for (CSeg* seg : { static_cast<CSeg*>(group), second })
        m_view->m_segTracker.SelectSeg(seg);
    ASSERT_TRUE(Run([](QDialog& dialog) {
        Type(dialog, IDC_EXPAND_THICKNESS, "1");
        Choose(dialog, 1, false);
    }));
    CSeg* added = Document()->GetSegAt(Document()->GetSegArray().GetSize() - 1);
    EXPECT_EQ(kestreltest::GlyphsOf(added).size(), 5u);
    EXPECT_NEAR(AddedArea(), 5 * 12 * 12, 1e-2);
    EXPECT_NEAR(added->m_box.bottom, 111, 1e-3);
}

// The texts are kept as typed, whole, and read as the C library reads them in the C locale,
// whatever the user's locale: "3,5" is 3.
TEST_F(ExpandDlgProgram, TypedTextsAreKeptWholeAndReadInTheCLocale)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        const char* typed;
        double used;
    } cases[] = {
        { "3,5", 3.0 },
        { "3.5", 3.5 },
        // Longer than nine characters: read whole.
        { "0000000002.5", 2.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(Run([&](QDialog& dialog) {
            Type(dialog, IDC_EXPAND_THICKNESS, c.typed);
            Choose(dialog, 1, false);
        }));
        EXPECT_EQ(Setting("EXPANDTHICK"), c.typed);
        EXPECT_NEAR(AddedArea(), (10 + 2 * c.used) * (10 + 2 * c.used), 1e-3);
        ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    }
    // Shown again as the number it was read as.
    CExpandDlg dialog;
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1380")->text(), "2.5");
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// The arrows: the thickness goes below 0; the angles stop at 0 and 180; the accuracy exponent
// at -5 and -15.
TEST_F(ExpandDlgProgram, ArrowsStepAndStopAtTheirLimits)
{
    CExpandDlg dialog;
    auto arrow = [&](int spin, const char* which, int times) {
        auto* button = dialog.findChild<QWidget*>(QString::number(spin))->findChild<QToolButton*>(which);
        for (int i = 0; i < times; ++i)
            button->click();
    };
    auto text
        = [&](int id) { return dialog.findChild<QLineEdit*>(QString::number(id))->text().toStdString(); };
    EXPECT_EQ(text(IDC_EXPAND_THICKNESS), "5.0");
    EXPECT_EQ(text(IDC_EXPAND_THRESHOLD), "120.0");
    EXPECT_EQ(text(IDC_EXPAND_ANGLE_LIMIT), "50.0");
    EXPECT_EQ(text(IDC_EXPAND_ACCURACY), "-10");
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("1388")->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>("1396")->isChecked());
    struct Case {
        int spin, edit;
        const char* which;
        int times;
        const char* shown;
    } cases[] = {
        { IDC_EXPAND_THICKNESS_SPIN, IDC_EXPAND_THICKNESS, "down", 7, "-2.0" },
        { IDC_EXPAND_THICKNESS_SPIN, IDC_EXPAND_THICKNESS, "up", 3, "1.0" },
        { IDC_EXPAND_THRESHOLD_SPIN, IDC_EXPAND_THRESHOLD, "up", 70, "180.00" },
        { IDC_EXPAND_ANGLE_LIMIT_SPIN, IDC_EXPAND_ANGLE_LIMIT, "down", 60, "0.00" },
        { IDC_EXPAND_ACCURACY_SPIN, IDC_EXPAND_ACCURACY, "up", 8, "-5" },
        { IDC_EXPAND_ACCURACY_SPIN, IDC_EXPAND_ACCURACY, "down", 20, "-15" },
    };
    for (const Case& c : cases) {
        arrow(c.spin, c.which, c.times);
        EXPECT_EQ(text(c.edit), c.shown) << c.spin << " " << c.which;
    }
}

// Without the library: the loader's message and the dialog's own, the settings already
// written, the dialog open, the document as it was.
TEST_F(ExpandDlgProgram, WithoutTheLibraryTwoMessagesAndNothingAdded)
{
    CExpandDlg::SetLibraryFile("/nonexistent/folder/libkestrel.so");
    MessageBoxCapture capture;
    const std::vector<uint8_t> before = Bytes();
    EXPECT_FALSE(Run([](QDialog& dialog) { Type(dialog, IDC_EXPAND_THICKNESS, "7.25"); }));
    ASSERT_EQ(capture.Shown().size(), 2u);
    EXPECT_NE(capture.Shown()[0].text.find("Open failed!"), std::string::npos);
    EXPECT_EQ(capture.Shown()[1].text, "Kestrel.Dll Load failed");
    EXPECT_EQ(capture.Shown()[1].title, "QUORVINX");
    EXPECT_EQ(Setting("EXPANDTHICK"), "7.25");
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(m_view->GetUndoStack().GetSize(), 0);
}

// A library that answers with anything but a group record gives no block: nothing is added.
TEST_F(ExpandDlgProgram, AnAnswerThatIsNoGroupAddsNothing)
{
    CExpandDlg::SetLibraryFile(QVX_EXPAND_GLYPH_LIBRARY);
    const std::vector<uint8_t> before = Bytes();
    for (const bool word : { false, true }) {
        EXPECT_TRUE(Run([&](QDialog& dialog) { Choose(dialog, 2, word); }));
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(m_view->GetUndoStack().GetSize(), 0);
    }
}

} // namespace

namespace {

// A thickness that would carry the outline beyond the page's coordinate range, or an angle
// outside 0 to 180 degrees, is refused with a message: the dialog stays open, the document and
// the stored settings are untouched.
TEST_F(ExpandDlgProgram, ValuesOutOfRangeAreRefusedWithAMessage)
{
    const std::vector<uint8_t> before = Bytes();
    const std::string thickness = Setting("EXPANDTHICK");
    struct Case {
        int id;
        const char* text;
        const char* says;
    } cases[] = {
        { IDC_EXPAND_THICKNESS, "100000", "coordinate range" },
        { IDC_EXPAND_THICKNESS, "-1e30", "coordinate range" },
        { IDC_EXPAND_THRESHOLD, "200", "0 to 180 degrees" },
        { IDC_EXPAND_ANGLE_LIMIT, "-5", "0 to 180 degrees" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MessageBoxCapture capture;
        EXPECT_FALSE(Run([&](QDialog& dialog) { Type(dialog, c.id, c.text); }));
        ASSERT_EQ(capture.Shown().size(), 1u);
        EXPECT_NE(capture.Shown()[0].text.find(c.says), std::string::npos) << capture.Shown()[0].text;
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(m_view->GetUndoStack().GetSize(), 0);
        EXPECT_EQ(Setting("EXPANDTHICK"), thickness);
    }
}

} // namespace
