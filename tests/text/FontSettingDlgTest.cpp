/*
 * Tests the font settings dialog from opening to OK: which values it shows, what it hands to the
 * selected text, what it keeps as defaults for new text, and what it refuses. The dialog reaches
 * the selection through two replaceable functions, and a scope object swaps in a double that
 * supplies a record and notes what was applied. If the double reports that no text took the
 * values, the dialog is expected to turn them into the defaults and store them. Most tests run on
 * a fixture with a small font catalog and language table; the last one draws with fonts installed
 * on the system.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QToolButton>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/DesignView.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "text/FontSettingDlg.h"
#include "text/TextAttr.h"
#include "text/TextAttrSelection.h"
#include "text/WinFontList.h"

namespace {

// Slot 0 ANSI, 1 GB2312, 2 BIG5.
constexpr const char* kLanguages = "[LANGUAGE0]\nID=0\nNAME=English\n"
                                   "[LANGUAGE1]\nID=134\nNAME=Chinese GB\n"
                                   "[LANGUAGE2]\nID=136\nNAME=Chinese BIG5\n";

// What the dialog handed to the selection, and what the selection answers.
struct SelectionDouble {
    // False makes the reader return 0, and the dialog then opens on the defaults.
    bool hasSelection = false;
    CTextAttr selected;
    std::string text;
    // Nonzero says that text took the values, so the defaults must stay; zero makes the dialog
    // turn them into the defaults.
    int applyResult = 1;

    int applies = 0;
    CTextAttr applied;
    uint32_t what = 0;
    // Undo recording state seen from inside the apply call; it has to be noted there because
    // recording is over again once the dialog has closed.
    int recordingDuringApply = 0;
};

// Puts the double in place of the selection functions while alive.
class SelectionScope {
public:
    explicit SelectionScope(SelectionDouble& selection)
    {
        // Without a selection neither the text buffer nor the record is touched. Both lambdas hold
        // a reference to the double, so it must outlive this scope.
        m_reader = [&selection](CViewServices*, char* text, CTextAttr& attr, int size) {
            if (!selection.hasSelection)
                return 0;
            attr = selection.selected;
            // Copies at most size - 1 bytes and pads a shorter text with zeros. The last byte is
            // not written, so a text that fills the rest relies on the caller having zeroed it.
            std::strncpy(text, selection.text.c_str(), static_cast<size_t>(size) - 1);
            return 1;
        };
        m_writer = [&selection](CViewServices* view, const CTextAttr& attr, uint32_t what) {
            ++selection.applies;
            selection.applied = attr;
            selection.what = what;
            selection.recordingDuringApply = view->IsUndoRecording();
            return selection.applyResult;
        };
        // The destructor makes the same call with the same members, which relies on the swap
        // leaving the previous functions in them.
        CFontSettingDlg::SwapSelectionAccess(m_reader, m_writer);
    }
    ~SelectionScope() { CFontSettingDlg::SwapSelectionAccess(m_reader, m_writer); }
    // A copy would swap a second time on destruction and undo the restoring of the previous
    // functions.
    SelectionScope(const SelectionScope&) = delete;
    SelectionScope& operator=(const SelectionScope&) = delete;

private:
    CFontSettingDlg::SelectionReader m_reader;
    CFontSettingDlg::SelectionWriter m_writer;
};

template <typename T> T* Find(QDialog& dialog, int id)
{
    T* widget = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Replaces the contents by inserting over a full selection, which takes the line edit's editing
// path. setText counts as a programmatic change and emits no textEdited signal.
void Type(QDialog& dialog, int id, const char* text)
{
    QLineEdit* edit = Find<QLineEdit>(dialog, id);
    edit->selectAll();
    edit->insert(QString::fromLatin1(text));
}

void PressOk(QDialog& dialog)
{
    // The OK button carries the id 1, the same value as IDOK.
    Find<QAbstractButton>(dialog, 1)->click();
}

// A language table, a font list of our own for the system fonts, a design view, the defaults
// for new text, and the selection double.
class FontSettingDlgTest : public ::testing::Test {
protected:
    FontSettingDlgTest()
        : m_languages(kLanguages)
        , m_catalogs(&m_fonts, nullptr, nullptr)
        , m_selectionScope(m_selection)
        , m_savedDefaults(g_DefaultTextAttr)
    {
        // The first argument is the language slot. Slots 0 and 1 get two fonts each, so that id 1
        // is valid there and can be told from a zeroed id; slot 2 gets a single font.
        m_fonts.AddFont(0, 0, std::make_unique<CFontEntry>("", "Alpha Sans"));
        m_fonts.AddFont(0, 0, std::make_unique<CFontEntry>("", "Beta Serif"));
        m_fonts.AddFont(1, 0, std::make_unique<CFontEntry>("", "Gamma Hei"));
        m_fonts.AddFont(1, 0, std::make_unique<CFontEntry>("", "Delta Song"));
        m_fonts.AddFont(2, 0, std::make_unique<CFontEntry>("", "Epsilon Ming"));
        SetActiveDesignViewServices(&m_view);

        CTextAttr defaults;
        defaults.m_Width = 10;
        defaults.m_Height = 12;
        defaults.m_CharGap = 1;
        defaults.m_LineGap = 2;
        defaults.m_Angle = 5;
        // 134 is the ID of LANGUAGE1, so the record's font is the one in m_FontId[1].
        defaults.m_Charset = 134;
        defaults.m_FontCode = 134;
        defaults.m_FontId[1] = 1;
        g_DefaultTextAttr = defaults;

        // The selection shares gaps and angle with the defaults but differs in width, height, skew
        // and font code, so a test can tell which of the two records the dialog opened on.
        m_selection.selected = defaults;
        m_selection.selected.m_Width = 20;
        m_selection.selected.m_Height = 30;
        m_selection.selected.m_SkewX = 10;
        m_selection.selected.m_FontCode = 0;
        m_selection.selected.m_FontId[0] = 1;
        m_selection.text = "AB";
    }
    ~FontSettingDlgTest() override
    {
        // Runs before the members are destroyed, so the global pointer is cleared while m_view
        // still exists.
        SetActiveDesignViewServices(nullptr);
        g_DefaultTextAttr = m_savedDefaults;
    }

    LanguageScope m_languages;
    // Declared before m_catalogs, which is given its address: members are built in this order and
    // destroyed in reverse.
    CFontCatalog m_fonts;
    RegisteredCatalogs m_catalogs;
    SelectionDouble m_selection;
    // Has to follow m_selection, because the installed lambdas refer to it until this scope is
    // destroyed.
    SelectionScope m_selectionScope;
    CDesignViewServices m_view;
    CTextAttr m_savedDefaults;
    MessageBoxCapture m_messages;
};

QString Text(QDialog& dialog, int id)
{
    return Find<QLineEdit>(dialog, id)->text();
}

TEST_F(FontSettingDlgTest, OpensOnTheSelectionOrTheDefaults)
{
    struct Case {
        bool hasSelection;
        const char* width;
        const char* height;
        const char* skewX;
        const char* typeRow; // the chosen font type's row text
        int fontRow;
    };
    // With the defaults, code 134 picks the slot 1 type and m_FontId[1] = 1 picks row 1. With the
    // selection, code 0 picks the slot 0 type and m_FontId[0] = 1 again gives row 1, now in the
    // other list.
    const Case cases[] = {
        { false, "10.00", "12.00", "0.00", "Chinese GBWin Fonts", 1 },
        { true, "20.00", "30.00", "10.00", "EnglishWin Fonts", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hasSelection);
        m_selection.hasSelection = c.hasSelection;
        CFontSettingDlg dialog;
        EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_X), c.width);
        EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_Y), c.height);
        EXPECT_EQ(Text(dialog, IDC_FONT_SKEW_X), c.skewX);
        EXPECT_EQ(Text(dialog, IDC_FONT_CHAR_GAP), "1.00");
        EXPECT_EQ(Text(dialog, IDC_FONT_LINE_GAP), "2.00");
        EXPECT_EQ(Text(dialog, IDC_FONT_ROTATE), "5.00");
        QListWidget* types = Find<QListWidget>(dialog, IDC_FONT_TYPES);
        ASSERT_NE(types->currentItem(), nullptr);
        EXPECT_EQ(types->currentItem()->text(), c.typeRow);
        EXPECT_EQ(Find<QListWidget>(dialog, IDC_FONTS)->currentRow(), c.fontRow);
        // The bar follows the height, 30 or 12, and not the width of 20 or 10.
        EXPECT_EQ(Find<QScrollBar>(dialog, IDC_FONT_SIZE_BAR)->value(), c.hasSelection ? 30 : 12);
        // Filling the controls changed nothing the user did.
        EXPECT_EQ(dialog.ChangedMask(), 0);
    }
}

TEST_F(FontSettingDlgTest, OkAppliesTheChangedGroupsToTheSelectionInOneUndoStep)
{
    // Each row makes one kind of change and names the attribute groups that must be reported for
    // it, along with the value expected in the applied record.
    struct Case {
        const char* what;
        std::function<void(QDialog&)> change;
        uint32_t mask;
        std::function<void(const CTextAttr&)> check;
    };
    const auto none = [](const CTextAttr&) {};
    const Case cases[] = {
        { "width", [](QDialog& d) { Type(d, IDC_FONT_SIZE_X, "7.5"); }, TEXT_ATTR_SIZE,
            [](const CTextAttr& a) { EXPECT_FLOAT_EQ(a.m_Width, 7.5f); } },
        { "height spin",
            [](QDialog& d) {
                // One click adds 1 to the selection's height of 30.
                Find<QWidget>(d, IDC_FONT_SIZE_Y_SPIN)->findChild<QToolButton*>("up")->click();
            },
            TEXT_ATTR_SIZE, [](const CTextAttr& a) { EXPECT_FLOAT_EQ(a.m_Height, 31); } },
        { "size bar",
            [](QDialog& d) {
                // A page step adds 20 to both sizes, so 20 by 30 becomes 40 by 50.
                Find<QScrollBar>(d, IDC_FONT_SIZE_BAR)->triggerAction(QScrollBar::SliderPageStepAdd);
            },
            TEXT_ATTR_SIZE,
            [](const CTextAttr& a) {
                EXPECT_FLOAT_EQ(a.m_Width, 40);
                EXPECT_FLOAT_EQ(a.m_Height, 50);
            } },
        { "font", [](QDialog& d) { Find<QListWidget>(d, IDC_FONTS)->setCurrentRow(0); }, TEXT_ATTR_FONT,
            none },
        { "rotate", [](QDialog& d) { Type(d, IDC_FONT_ROTATE, "-30"); }, TEXT_ATTR_ANGLE,
            [](const CTextAttr& a) { EXPECT_FLOAT_EQ(a.m_Angle, -30); } },
        { "skew y", [](QDialog& d) { Type(d, IDC_FONT_SKEW_Y, "12"); }, TEXT_ATTR_SKEW,
            [](const CTextAttr& a) { EXPECT_FLOAT_EQ(a.m_SkewY, 12); } },
        { "gaps",
            [](QDialog& d) {
                // Gaps have no bit in the expected mask, yet the apply call is still made and the
                // record carries the new values.
                Type(d, IDC_FONT_CHAR_GAP, "3");
                Type(d, IDC_FONT_LINE_GAP, "4");
            },
            0,
            [](const CTextAttr& a) {
                EXPECT_FLOAT_EQ(a.m_CharGap, 3);
                EXPECT_FLOAT_EQ(a.m_LineGap, 4);
            } },
    };
    m_selection.hasSelection = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The double lives through the whole table, so the counter is cleared to let each row
        // expect exactly one call.
        m_selection.applies = 0;
        const CTextAttr defaultsBefore = g_DefaultTextAttr;
        CFontSettingDlg dialog;
        DialogScriptScope script([&](QDialog& d) {
            c.change(d);
            PressOk(d);
            return d.result();
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
        ASSERT_EQ(m_selection.applies, 1);
        EXPECT_EQ(m_selection.what, c.mask);
        // Recording must be on while the values are applied and off afterwards; together the two
        // checks show that the undo step is opened around the call and closed again.
        EXPECT_GT(m_selection.recordingDuringApply, 0);
        EXPECT_EQ(m_view.GetUndoStack().IsRecording(), 0);
        const CTextAttr& a = m_selection.applied;
        EXPECT_EQ(a.m_FontCode, 0);
        EXPECT_EQ(a.m_FontType[0], 0);
        // The selection's font id 1 must survive every change except the one that picks row 0.
        EXPECT_EQ(a.m_FontId[0], c.mask == TEXT_ATTR_FONT ? 0 : 1);
        c.check(a);
        // Text took the values: the defaults stay.
        EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Width, defaultsBefore.m_Width);
        EXPECT_EQ(g_DefaultTextAttr.m_FontCode, defaultsBefore.m_FontCode);
    }
}

TEST_F(FontSettingDlgTest, WithoutTextOkMakesTheValuesTheDefaults)
{
    // The double now reports that nothing took the values. hasSelection is still false too, so the
    // dialog opens on the defaults with 134 as the font code.
    m_selection.applyResult = 0;
    CFontSettingDlg dialog;
    DialogScriptScope script([&](QDialog& d) {
        Type(d, IDC_FONT_SIZE_X, "1"); // kept for the run, not stored
        Type(d, IDC_FONT_SIZE_Y, "8");
        Type(d, IDC_FONT_SKEW_X, "-15");
        Find<QListWidget>(d, IDC_FONTS)->setCurrentRow(0);
        PressOk(d);
        return d.result();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(m_selection.applies, 1);
    EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Width, 1);
    EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Height, 8);
    EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_SkewX, -15);
    // The choice lands in slot 1, the one that belongs to code 134, and replaces the 1 set by the
    // fixture.
    EXPECT_EQ(g_DefaultTextAttr.m_FontId[1], 0);
    EXPECT_EQ(g_DefaultTextAttr.m_FontCode, 134);
    // The fallback text shows that no key was written: a width of 1 becomes the default for the
    // run but is not stored, while the height of 8 is.
    EXPECT_EQ(g_Profile.GetString("SystemParam", "FontSizeX", "absent"), "absent");
    EXPECT_EQ(g_Profile.GetString("SystemParam", "FontSizeY"), "8.0000");
    EXPECT_EQ(g_Profile.GetString("SystemParam", "FontSkewX"), "-15.0000");
    // Angle and gaps were not edited, but they are stored as well, with four decimals like the
    // rest.
    EXPECT_EQ(g_Profile.GetString("SystemParam", "FontAngle"), "5.0000");
    EXPECT_EQ(g_Profile.GetString("SystemParam", "BoxGaps"), "1.0000");
    EXPECT_EQ(g_Profile.GetString("SystemParam", "LineGaps"), "2.0000");
    // The section number is the language slot. 0 is a valid stored value here, so -1 as the
    // fallback makes a missing key fail the check.
    EXPECT_EQ(g_ProgramIni.GetInt("Language1", "DefaultType", -1), 0);
    EXPECT_EQ(g_ProgramIni.GetInt("Language1", "DefaultID", -1), 0);
}

TEST_F(FontSettingDlgTest, OkRefusesBadValuesAndStaysOpen)
{
    struct Case {
        const char* width;
        const char* height;
        const char* skewX;
        const char* skewY;
        const char* message; // null: accepted
    };
    // Skew is accepted up to and including 60 either way and refused at 60.01. NaN is not <= 0 and
    // infinity is greater than 0, so a plain sign check would let both through, yet they get the
    // same messages as 0.
    const Case cases[] = {
        { "0", "5", "0", "0", "  FontSize<=0  " },
        { "-1", "5", "0", "0", "  FontSize<=0  " },
        { "nan", "5", "0", "0", "  FontSize<=0  " },
        { "5", "0", "0", "0", "[FontHeight<=0]" },
        { "5", "inf", "0", "0", "[FontHeight<=0]" },
        { "5", "5", "60.01", "0", " -60 < [Skew Angle] < 60" },
        { "5", "5", "0", "-60.01", " -60 < [Skew Angle] < 60" },
        { "5", "5", "60", "-60", nullptr },
    };
    m_selection.hasSelection = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.height + " " + c.skewX + " " + c.skewY);
        m_selection.applies = 0;
        // Captured boxes add up over the rows, so the count before the run is the base for
        // expecting none or exactly one more.
        const size_t shown = m_messages.Shown().size();
        CFontSettingDlg dialog;
        DialogScriptScope script([&](QDialog& d) {
            Type(d, IDC_FONT_SIZE_X, c.width);
            Type(d, IDC_FONT_SIZE_Y, c.height);
            Type(d, IDC_FONT_SKEW_X, c.skewX);
            Type(d, IDC_FONT_SKEW_Y, c.skewY);
            PressOk(d);
            // After a refusal the dialog is still visible and the script ends the run with
            // Rejected; a closed dialog reports its own result.
            return d.isVisible() ? int(QDialog::Rejected) : d.result();
        });
        const int result = dialog.DoModal();
        if (!c.message) {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_EQ(m_selection.applies, 1);
            EXPECT_EQ(m_messages.Shown().size(), shown);
            continue;
        }
        EXPECT_EQ(result, QDialog::Rejected);
        // A refused value must be caught before the selection is written, not only reported.
        EXPECT_EQ(m_selection.applies, 0);
        ASSERT_EQ(m_messages.Shown().size(), shown + 1);
        EXPECT_EQ(m_messages.Shown().back().title, "Error");
        // Searches for the message as a part of the shown text, so further text around it does not
        // matter.
        EXPECT_NE(m_messages.Shown().back().text.find(c.message), std::string::npos);
    }
}

// A font code no row has still opens on a font type, so that the list and the sample show:
// one of the code's character set, else the first. 13 is compared whole, not as the start of
// 134.
TEST_F(FontSettingDlgTest, OpensOnAFontTypeForACodeNoRowHas)
{
    struct Case {
        int fontCode;
        const char* typeRow;
    };
    // 0x0586 has the low byte 0x86, which is 134, so the Chinese GB row is chosen. 13 matches no
    // character set and falls back to the first row, although "134" begins with those digits.
    for (const Case& c : { Case { 0x0586, "Chinese GBWin Fonts" }, Case { 13, "EnglishWin Fonts" } }) {
        SCOPED_TRACE(c.fontCode);
        g_DefaultTextAttr.m_FontCode = static_cast<uint16_t>(c.fontCode);
        CFontSettingDlg dialog;
        QListWidget* types = Find<QListWidget>(dialog, IDC_FONT_TYPES);
        ASSERT_NE(types->currentItem(), nullptr);
        EXPECT_EQ(types->currentItem()->text(), c.typeRow);
        // A chosen type has to fill the font list too; an empty list would leave nothing to pick
        // or draw.
        EXPECT_GT(Find<QListWidget>(dialog, IDC_FONTS)->count(), 0);
    }
}

TEST_F(FontSettingDlgTest, OkWithoutAFontIsRefused)
{
    struct Case {
        int fontCode;
        const char* message;
    };
    // 136 is the ID of LANGUAGE2, whose slot 2 holds one font.
    for (const Case& c : { Case { 136, " Please Select a font " } }) {
        const char* message = c.message;
        g_DefaultTextAttr.m_FontCode = static_cast<uint16_t>(c.fontCode);
        if (c.fontCode == 136) {
            // A type is chosen, but the record's font id lies past its fonts.
            g_DefaultTextAttr.m_FontId[2] = 7;
        }
        CFontSettingDlg shown;
        DialogScriptScope script([&](QDialog& d) {
            PressOk(d);
            return d.isVisible() ? int(QDialog::Rejected) : d.result();
        });
        EXPECT_EQ(shown.DoModal(), QDialog::Rejected) << message;
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(m_messages.Shown().empty());
        EXPECT_NE(m_messages.Shown().back().text.find(message), std::string::npos) << message;
    }
    EXPECT_EQ(m_selection.applies, 0);
}

// Works on the widgets directly without a modal run, since the steps update the edits at once.
TEST_F(FontSettingDlgTest, SpinsAndSizeBarStepTheSizes)
{
    CFontSettingDlg dialog;
    QWidget* spinX = Find<QWidget>(dialog, IDC_FONT_SIZE_X_SPIN);
    QScrollBar* bar = Find<QScrollBar>(dialog, IDC_FONT_SIZE_BAR);
    // Down would give -0.5, so the step is dropped and the text stays "0.5" exactly as typed. Up
    // gives 1.5, now written with two decimals.
    Type(dialog, IDC_FONT_SIZE_X, "0.5");
    spinX->findChild<QToolButton*>("down")->click(); // below 0: dropped
    EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_X), "0.5");
    spinX->findChild<QToolButton*>("up")->click();
    EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_X), "1.50");

    // Press, move and release imitate a drag of the bar, which sets width and height alike to its
    // position.
    bar->setSliderDown(true);
    bar->setSliderPosition(200);
    bar->setSliderDown(false);
    EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_X), "200.00");
    EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_Y), "200.00");
    // Typing unequal sizes shows that the page step works on each one: 10 - 20 and 15 - 20 both
    // fall below 0 and end at 0.00.
    Type(dialog, IDC_FONT_SIZE_X, "10");
    Type(dialog, IDC_FONT_SIZE_Y, "15");
    bar->triggerAction(QScrollBar::SliderPageStepSub); // -20, clamped at 0
    EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_X), "0.00");
    EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_Y), "0.00");
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QScrollBar::SliderSingleStepAdd);
    EXPECT_EQ(Text(dialog, IDC_FONT_SIZE_X), "1.00");
    EXPECT_EQ(bar->value(), 1);
    // Only the size bits are compared, so other bits in the mask would not fail this check.
    EXPECT_EQ(dialog.ChangedMask() & CFontSettingDlg::CHANGED_SIZE, CFontSettingDlg::CHANGED_SIZE);
}

// Does without the fixture because it needs fonts that can really be drawn, so it has to save and
// restore the global defaults and clear the font catalog itself.
TEST(FontSettingPreviewTest, SampleIsDrawnInTheChosenFontType)
{
    LanguageScope languages(kLanguages);
    g_WinFontList.EnumerateFonts();
    const int dejaVu = g_WinFontList.GetCatalog().FindFont(0, 0, "DejaVu Sans");
    const int wenQuanYi = g_WinFontList.GetCatalog().FindFont(1, 0, "WenQuanYi Micro Hei");
    // A negative index means that the font is not installed. GTEST_SKIP returns from the test, so
    // the catalog is cleared first; the defaults have not been changed at this point.
    if (dejaVu < 0 || wenQuanYi < 0) {
        g_WinFontList.GetCatalog().Clear();
        GTEST_SKIP() << "fonts-dejavu-core and fonts-wqy-microhei are needed";
    }
    const CTextAttr saved = g_DefaultTextAttr;
    struct Case {
        int fontCode;
        int characters;
        bool ink;
    };
    const Case cases[] = {
        { 0, 10, true }, // "Brantwell!"
        { 134, 4, true }, // four GB2312 characters
        { 136, 0, false }, // no BIG5 sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontCode);
        // Starts each row from a fresh record so that nothing carries over; both font ids are set
        // every time, and the font code decides which one is used.
        g_DefaultTextAttr = CTextAttr();
        g_DefaultTextAttr.m_FontCode = static_cast<uint16_t>(c.fontCode);
        g_DefaultTextAttr.m_FontId[0] = static_cast<uint16_t>(dejaVu);
        g_DefaultTextAttr.m_FontId[1] = static_cast<uint16_t>(wenQuanYi);
        g_DefaultTextAttr.m_Width = g_DefaultTextAttr.m_Height = 10;
        CFontSettingDlg dialog;
        QFrame* frame = dialog.findChild<QFrame*>(QString::number(IDC_FONT_PREVIEW));
        ASSERT_NE(frame, nullptr);
        // Gives the frame a fixed size, so the picture does not depend on the layout of a dialog
        // that was not shown.
        frame->resize(400, 100);
        const QImage picture = frame->grab().toImage();
        EXPECT_EQ(dialog.PreviewCount(), c.characters);
        // Dark pixels inside the frame's border.
        int ink = 0;
        // Leaves out two pixels on each side, since the border's own dark lines would count as ink
        // even when there is no sample.
        for (int y = 2; y < picture.height() - 2; ++y)
            for (int x = 2; x < picture.width() - 2; ++x)
                ink += qGray(picture.pixel(x, y)) < 128;
        // Works both ways: a drawn sample must leave more than 50 dark pixels, and the type
        // without a sample must leave at most 50.
        EXPECT_EQ(ink > 50, c.ink) << ink;
    }
    g_DefaultTextAttr = saved;
    g_WinFontList.GetCatalog().Clear();
}

} // namespace
