// The font panel driven by its controls: what it shows for a selection, what it asks to apply
// to the selection and with which bits, the defaults it keeps when there is no text to change,
// the sizes it refuses, the font types it lists and the sample window beside its name list.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BoxTestSupport.h"
#include "model/DesignView.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "text/FontPanel.h"
#include "text/FontPreview.h"
#include "text/TextAttrSelection.h"
#include "text/WinFontList.h"

namespace {

// Slot 0 English, 1 GB2312 with one outline-font mount, 2 BIG5.
const char* const kPanelLanguages = "[LANGUAGE0]\nID=0\nNAME=English\n"
                                    "[LANGUAGE1]\nID=134\nNAME=Chinese GB\n"
                                    "[LANGUAGE2]\nID=136\nNAME=Chinese BIG5\n"
                                    "[Language1]\nMounts=1\nMountName0=Kai\n";

// Stands in for the selection: what it reads, and every apply asked for.
class RecordingAccess : public CTextAttrAccess {
public:
    int Read(CViewServices*, CTextAttr& attr) override
    {
        if (!selection)
            return 0;
        attr = *selection;
        return 1;
    }
    int Apply(CViewServices* view, const CTextAttr& attr, uint32_t what) override
    {
        applied.push_back({ attr, what, view->IsUndoRecording() != 0 });
        return applyResult;
    }

    struct Call {
        CTextAttr attr;
        uint32_t what;
        bool inUndoStep;
    };
    std::optional<CTextAttr> selection;
    int applyResult = 0;
    std::vector<Call> applied;
};

// A key pressed and released on the widget, as the keyboard delivers it.
void SendKey(QWidget* widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void SendText(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        SendKey(widget, c.toUpper().unicode(), QString(c));
}

std::vector<std::string> Rows(const QComboBox* combo)
{
    std::vector<std::string> rows;
    for (int i = 0; i < combo->count(); ++i)
        rows.push_back(combo->itemText(i).toStdString());
    return rows;
}

void AddFonts(CFontCatalog& catalog, int slot, int group, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        catalog.AddFont(slot, group, std::make_unique<CFontEntry>("", name));
}

class FontPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddFonts(m_win, 0, 0, { "DejaVu Sans", "DejaVu Serif", "Nimbus Sans" });
        AddFonts(m_win, 1, 0, { "WenQuanYi Micro Hei" });
        AddFonts(m_win, 2, 0, { "Big Five A", "Big Five B" });
        AddFonts(m_cft, 1, 0, { "Kai A", "Kai B" });
        m_savedDefaults = g_DefaultTextAttr;
        g_DefaultTextAttr = CTextAttr();
        g_DefaultTextAttr.m_Width = 40;
        g_DefaultTextAttr.m_Height = 30;
        g_DefaultTextAttr.m_FontId[0] = 1;
        SetActiveDesignViewServices(&m_view);
        CFontPanel::SetTextAttrAccess(&m_access);
    }
    void TearDown() override
    {
        CFontPanel::SetTextAttrAccess(nullptr);
        SetActiveDesignViewServices(nullptr);
        g_DefaultTextAttr = m_savedDefaults;
    }

    QComboBox* Combo(CFontPanel& panel, int id) { return panel.findChild<QComboBox*>(QString::number(id)); }
    // Types a size into the field and presses Enter.
    void TypeSize(CFontPanel& panel, const char* text)
    {
        QLineEdit* edit = Combo(panel, CFontPanel::IDC_FONT_SIZE)->lineEdit();
        edit->selectAll();
        SendText(edit, QString::fromLatin1(text));
        SendKey(edit, Qt::Key_Return);
    }

    LanguageScope m_languages { kPanelLanguages };
    CFontCatalog m_win, m_ttf, m_cft;
    RegisteredCatalogs m_catalogs { &m_win, &m_ttf, &m_cft };
    CDesignViewServices m_view;
    RecordingAccess m_access;
    CTextAttr m_savedDefaults;
};

// Every language's system fonts and outline-font mounts are offered, each with its font code in
// the hidden list; the panel opens on the first GB2312 mount.
TEST_F(FontPanelTest, FontTypesListTheMountedGroups)
{
    CFontPanel panel;
    EXPECT_EQ(Rows(Combo(panel, CFontPanel::IDC_FONT_TYPE)),
        (std::vector<std::string> {
            "EnglishWin Fonts", "Chinese GBWin Fonts", "Chinese GBKai Fonts", "Chinese BIG5Win Fonts" }));
    EXPECT_EQ(Rows(Combo(panel, CFontPanel::IDC_FONT_CODE)),
        (std::vector<std::string> { "0", "134", "646", "136" }));
    EXPECT_EQ(Combo(panel, CFontPanel::IDC_FONT_TYPE)->currentIndex(), 2);
    EXPECT_EQ(Rows(Combo(panel, CFontPanel::IDC_FONT_NAME)), (std::vector<std::string> { "Kai A", "Kai B" }));
    EXPECT_EQ(Combo(panel, CFontPanel::IDC_FONT_SIZE)->currentText().toStdString(), "40");
}

// The selection's font type, its font in the language of its character set, and the larger of
// its sizes; without a selection the defaults.
TEST_F(FontPanelTest, ShowsTheSelectionsFontAndSize)
{
    CTextAttr gb;
    gb.m_FontCode = 134;
    gb.m_Width = 12.5f;
    gb.m_Height = 20;
    CTextAttr big5;
    big5.m_FontCode = 136;
    big5.m_FontId[0] = 0;
    big5.m_FontId[2] = 1;
    big5.m_Width = big5.m_Height = 7.25f;
    const struct {
        std::optional<CTextAttr> selection;
        const char* type;
        const char* name;
        const char* size;
    } cases[] = {
        { std::nullopt, "EnglishWin Fonts", "DejaVu Serif", "40.00" },
        { gb, "Chinese GBWin Fonts", "WenQuanYi Micro Hei", "20.00" },
        { big5, "Chinese BIG5Win Fonts", "Big Five B", "7.25" },
    };
    CFontPanel panel;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        m_access.selection = c.selection;
        panel.UpdateFromSelection(&m_view);
        EXPECT_EQ(Combo(panel, CFontPanel::IDC_FONT_TYPE)->currentText().toStdString(), c.type);
        EXPECT_EQ(Combo(panel, CFontPanel::IDC_FONT_NAME)->currentText().toStdString(), c.name);
        EXPECT_EQ(Combo(panel, CFontPanel::IDC_FONT_SIZE)->currentText().toStdString(), c.size);
    }
}

// Choosing a font name asks to apply the font alone, as one undo step; when no edited text took it, it
// becomes the default font of the language, in memory and in the settings.
TEST_F(FontPanelTest, ChoosingAFontNameAppliesItAndWithoutAnEditedTextMakesItTheDefault)
{
    for (int applyResult : { 1, 0 }) {
        SCOPED_TRACE(applyResult);
        g_DefaultTextAttr.m_FontId[0] = 1;
        g_ProgramIni.WriteInt("Language0", "DefaultID", -1);
        m_access.applyResult = applyResult;
        m_access.applied.clear();
        CFontPanel panel;
        panel.UpdateFromSelection(&m_view);
        SendKey(Combo(panel, CFontPanel::IDC_FONT_NAME), Qt::Key_Down);
        EXPECT_EQ(Combo(panel, CFontPanel::IDC_FONT_NAME)->currentText().toStdString(), "Nimbus Sans");
        ASSERT_EQ(m_access.applied.size(), 1u);
        EXPECT_EQ(m_access.applied[0].what, TEXT_ATTR_FONT);
        EXPECT_TRUE(m_access.applied[0].inUndoStep);
        EXPECT_EQ(m_access.applied[0].attr.m_FontCode, 0);
        EXPECT_EQ(m_access.applied[0].attr.m_FontType[0], FONT_TYPE_WIN);
        EXPECT_EQ(m_access.applied[0].attr.m_FontId[0], 2);
        const int expected = applyResult == 1 ? 1 : 2;
        EXPECT_EQ(g_DefaultTextAttr.m_FontId[0], expected);
        EXPECT_EQ(g_ProgramIni.GetInt("Language0", "DefaultID", -1), applyResult == 1 ? -1 : 2);
    }
}

// A typed size goes to the selection with the size bit alone, as one undo step, and to the top of the size
// list once; when no edited text took it, it becomes the default size, in memory and in the settings.
TEST_F(FontPanelTest, ATypedSizeAppliesAndWithoutAnEditedTextBecomesTheDefault)
{
    for (int applyResult : { 1, 0 }) {
        SCOPED_TRACE(applyResult);
        g_DefaultTextAttr.m_Width = 40;
        g_DefaultTextAttr.m_Height = 30;
        g_Profile.WriteString("SystemParam", "FontSizeX", "");
        m_access.applyResult = applyResult;
        m_access.applied.clear();
        CFontPanel panel;
        panel.UpdateFromSelection(&m_view);
        TypeSize(panel, "25");
        TypeSize(panel, "25");
        ASSERT_FALSE(m_access.applied.empty());
        EXPECT_EQ(m_access.applied[0].what, TEXT_ATTR_SIZE);
        EXPECT_TRUE(m_access.applied[0].inUndoStep);
        EXPECT_FLOAT_EQ(m_access.applied[0].attr.m_Width, 25);
        EXPECT_FLOAT_EQ(m_access.applied[0].attr.m_Height, 25);
        EXPECT_EQ(Rows(Combo(panel, CFontPanel::IDC_FONT_SIZE)), (std::vector<std::string> { "25" }));
        EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Width, applyResult == 1 ? 40 : 25);
        EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Height, applyResult == 1 ? 30 : 25);
        EXPECT_EQ(g_Profile.GetString("SystemParam", "FontSizeX"), applyResult == 1 ? "" : "25.0000");
    }
}

// A size that is no number, not above zero, or beyond any sign is refused: nothing is applied or
// stored, and the field shows the size it held before.
TEST_F(FontPanelTest, ATypedSizeOutOfRangeIsRefused)
{
    CFontPanel panel;
    panel.UpdateFromSelection(&m_view);
    for (const char* text : { "0", "-3", "abc", "1e39", "inf", "nan", "20000", "999999" }) {
        SCOPED_TRACE(text);
        m_access.applied.clear();
        MessageBoxCapture boxes;
        TypeSize(panel, text);
        // The refusal says what a size may be.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.find("at most 10000 mm"), std::string::npos) << boxes.Shown()[0].text;
        EXPECT_TRUE(m_access.applied.empty());
        EXPECT_EQ(Combo(panel, CFontPanel::IDC_FONT_SIZE)->currentText().toStdString(), "40.00");
        EXPECT_EQ(Combo(panel, CFontPanel::IDC_FONT_SIZE)->count(), 0);
        EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Width, 40);
        EXPECT_FLOAT_EQ(panel.Attr().m_Width, 40);
    }
}

// Without a font name chosen nothing is applied: a beep.
TEST_F(FontPanelTest, WithoutAFontNameNothingIsApplied)
{
    CFontPanel panel;
    Combo(panel, CFontPanel::IDC_FONT_NAME)->setCurrentIndex(-1);
    const int beeps = MessageBeepCount();
    TypeSize(panel, "25");
    EXPECT_TRUE(m_access.applied.empty());
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_FLOAT_EQ(g_DefaultTextAttr.m_Width, 40);
}

// ---- The sample window, with the system's fonts ----

class FontPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_WinFontList.EnumerateFonts();
        m_dejaVu = g_WinFontList.GetCatalog().FindFont(0, 0, "DejaVu Sans");
        m_savedDefaults = g_DefaultTextAttr;
        g_DefaultTextAttr = CTextAttr();
        g_DefaultTextAttr.m_Width = g_DefaultTextAttr.m_Height = 40;
        g_DefaultTextAttr.m_FontId[0] = static_cast<uint16_t>(std::max(m_dejaVu, 0));
    }
    void TearDown() override
    {
        g_DefaultTextAttr = m_savedDefaults;
        g_WinFontList.GetCatalog().Clear();
    }

    // The rows of the image holding ink: top and bottom, or (-1, -1).
    static std::pair<int, int> InkRows(const Bitmap& image)
    {
        int top = -1, bottom = -1;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.Pixel(x, y) != 0xFFFFFF) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        return { top, bottom };
    }

    // No mounts: the panel opens on the default font's type.
    LanguageScope m_languages { "[LANGUAGE0]\nID=0\nNAME=English\n[LANGUAGE1]\nID=136\nNAME=Chinese BIG5\n" };
    RegisteredCatalogs m_catalogs { &g_WinFontList.GetCatalog(), nullptr, nullptr };
    int m_dejaVu = -1;
    CTextAttr m_savedDefaults;
};

#define REQUIRE_DEJAVU()                                                                                     \
    if (m_dejaVu < 0)                                                                                        \
    GTEST_SKIP() << "fonts-dejavu-core is needed"

// The sample of a Western font has ink, a BIG5 font shows nothing, and the glyphs grow with the
// smaller side of the window.
TEST_F(FontPreviewTest, DrawsTheSampleOfTheCharacterSetAtTheWindowsSize)
{
    REQUIRE_DEJAVU();
    const struct {
        int charset;
        int width;
        int height;
        int minInkHeight; // -1: no ink
    } cases[] = {
        { 0, 180, 39, 15 },
        { 0, 360, 80, 40 },
        { 136, 180, 39, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        SCOPED_TRACE(c.width);
        CFontPreview preview;
        preview.Attr().m_FontId[0] = static_cast<uint16_t>(m_dejaVu);
        preview.m_Charset = static_cast<uint8_t>(c.charset);
        preview.show();
        preview.resize(c.width, c.height);
        QApplication::processEvents();
        const auto [top, bottom] = InkRows(preview.Image());
        if (c.minInkHeight < 0) {
            EXPECT_EQ(top, -1);
        } else {
            ASSERT_GE(top, 0);
            EXPECT_GE(bottom - top, c.minInkHeight);
            EXPECT_LT(bottom, c.height);
        }
    }
}

// Opening the font-name list shows the sample beside it in the highlighted font; moving the
// highlight changes the sample; closing the list hides it.
TEST_F(FontPreviewTest, FollowsTheHighlightOfTheOpenFontNameList)
{
    REQUIRE_DEJAVU();
    CFontPanel panel;
    panel.show();
    auto* names = panel.findChild<QComboBox*>(QString::number(CFontPanel::IDC_FONT_NAME));
    ASSERT_NE(names, nullptr);
    auto* types = panel.findChild<QComboBox*>(QString::number(CFontPanel::IDC_FONT_TYPE));
    ASSERT_EQ(types->currentText().toStdString(), "EnglishWin Fonts");
    ASSERT_EQ(names->currentData().toInt(), m_dejaVu);
    CFontPreview* preview = panel.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isHidden());

    names->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(preview->isVisible());
    const QRect list = names->view()->window()->geometry();
    EXPECT_EQ(preview->x(), list.right() + 1);
    EXPECT_EQ(preview->Attr().m_FontId[0], m_dejaVu);
    const Bitmap first = preview->Image();
    EXPECT_GT(first.CountPixelsNot(0xFFFFFF), 0);
    // The window shows that image.
    const QImage shown = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int inked = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 1; x < shown.width() - 1; ++x)
            inked += (shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF && y > 0 && y < shown.height() - 1;
    EXPECT_GT(inked, 0);
    // Kept for a look: the sample as the window shows it.
    first.SavePng(::testing::TempDir() + "font-preview-sample.png");

    SendKey(names->view(), Qt::Key_Down);
    EXPECT_EQ(preview->Attr().m_FontId[0], m_dejaVu + 1);
    EXPECT_FALSE(preview->Image().SamePixels(first));

    names->hidePopup();
    EXPECT_TRUE(preview->isHidden());
}

} // namespace
