// The text tool in the started program, under Western and Chinese keyboard settings: a click on
// the page, "SALE 50%" and an umlaut typed as keys and "中文" through the input method; the
// window shows ink where the layout put the characters, the sign saves and reopens to the same
// records, its outlines are FreeType's outlines of the characters in the fonts the program
// chose, and Undo brings the text back. Pasted letters keep a set that draws them, and typing
// into a saved sign makes closing it ask.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "app/MainFrame.h"
#include "app/PanelToolBar.h"
#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/OutlinePath.h"
#include "model/OutlineWalk.h"
#include "model/SegArray.h"
#include "platform/SystemFonts.h"
#include "resources/CommandIds.h"
#include "text/CharBox.h"
#include "text/FontPanel.h"
#include "text/Language.h"
#include "text/TextLayout.h"
#include "text/TextSeg.h"
#include "text/WinFontList.h"

namespace {

using Box = std::array<float, 4>; // left, top, right, bottom

// The box of the drawn outline, its curves sampled finely, and its number of contours.
struct Ink {
    Box box = { 1e30f, 1e30f, -1e30f, -1e30f };
    int contours = 0;
};

Ink InkOf(const OutlinePoint* p, int32_t n)
{
    Ink ink;
    auto add = [&ink](float x, float y) {
        ink.box[0] = std::min(ink.box[0], x);
        ink.box[1] = std::min(ink.box[1], y);
        ink.box[2] = std::max(ink.box[2], x);
        ink.box[3] = std::max(ink.box[3], y);
    };
    for (int32_t i = 0; i < n && p[i].flag != OF_END; ++i) {
        const OutlineStep step = ClassifyRecord(p, i);
        if (step == OutlineStep::Move) {
            ++ink.contours;
            add(p[i].x, p[i].y);
        } else if (step == OutlineStep::Line) {
            add(p[i].x, p[i].y);
        } else if (step == OutlineStep::Curve) {
            for (int k = 0; k <= 64; ++k) {
                const float t = static_cast<float>(k) / 64, u = 1 - t;
                const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                add(a * p[i - 3].x + b * p[i - 2].x + c * p[i - 1].x + d * p[i].x,
                    a * p[i - 3].y + b * p[i - 2].y + c * p[i - 1].y + d * p[i].y);
            }
        }
    }
    return ink;
}

// FreeType's own reading of the character: the outline walked by FT_Outline_Decompose in font
// units (conics and cubics sampled), put into the 1024-unit glyph cell with y downward and the
// baseline where the program's system fonts put it, then onto the page by the cell's matrix.
struct FreeTypeWalk {
    std::vector<FloatPoint> points;
    int contours = 0;
    FT_Vector last {};
};

int WalkMove(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<FreeTypeWalk*>(user);
    ++walk->contours;
    walk->points.push_back({ static_cast<float>(to->x), static_cast<float>(to->y) });
    walk->last = *to;
    return 0;
}

int WalkLine(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<FreeTypeWalk*>(user);
    walk->points.push_back({ static_cast<float>(to->x), static_cast<float>(to->y) });
    walk->last = *to;
    return 0;
}

int WalkConic(const FT_Vector* c, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<FreeTypeWalk*>(user);
    const FT_Vector from = walk->last;
    for (int k = 1; k <= 64; ++k) {
        const double t = k / 64.0, u = 1 - t;
        walk->points.push_back({ static_cast<float>(u * u * from.x + 2 * u * t * c->x + t * t * to->x),
            static_cast<float>(u * u * from.y + 2 * u * t * c->y + t * t * to->y) });
    }
    walk->last = *to;
    return 0;
}

int WalkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<FreeTypeWalk*>(user);
    const FT_Vector from = walk->last;
    for (int k = 1; k <= 64; ++k) {
        const double t = k / 64.0, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        walk->points.push_back({ static_cast<float>(a * from.x + b * c1->x + c * c2->x + d * to->x),
            static_cast<float>(a * from.y + b * c1->y + c * c2->y + d * to->y) });
    }
    walk->last = *to;
    return 0;
}

// The character's ink on the page as FreeType gives it; contours 0 when the font has no glyph.
Ink FreeTypeInk(const std::string& file, int faceIndex, char32_t ch, float baseline, const CMatrix& toPage)
{
    Ink ink;
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return ink;
    FT_Face face;
    if (FT_New_Face(library, file.c_str(), faceIndex, &face) == 0) {
        if (FT_Load_Char(face, ch, FT_LOAD_NO_SCALE) == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FreeTypeWalk walk;
            const FT_Outline_Funcs funcs { WalkMove, WalkLine, WalkConic, WalkCubic, 0, 0 };
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk);
            const float s = 1024.0f / static_cast<float>(face->units_per_EM);
            ink.contours = walk.contours;
            for (FloatPoint p : walk.points) {
                p = { p.x * s, baseline - p.y * s };
                toPage.TransformPoint(p);
                ink.box[0] = std::min(ink.box[0], p.x);
                ink.box[1] = std::min(ink.box[1], p.y);
                ink.box[2] = std::max(ink.box[2], p.x);
                ink.box[3] = std::max(ink.box[3], p.y);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ink;
}

// The program under a keyboard setting: Western keyboards report a set no language of the
// table has, which typed text must not take; a simplified-Chinese one types Latin letters as
// single-byte characters of the second set and input-method characters as GB2312 codes.
class TextToolProgram : public StartedProgram, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        const char* locale = std::getenv("LC_ALL");
        m_hadLocale = locale != nullptr;
        m_savedLocale = locale ? locale : "";
        setenv("LC_ALL", GetParam(), 1);
        StartedProgram::SetUp();
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        if (m_hadLocale)
            setenv("LC_ALL", m_savedLocale.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    static void Settle()
    {
        QApplication::processEvents();
        CommandRouter::Instance().RunPosted();
    }
    static std::vector<uint8_t> Records(CQUORVINXView* view)
    {
        std::vector<uint8_t> bytes;
        view->GetDocument()->GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }
    QPoint Pixel(float x, float y) const
    {
        FloatPoint p { x, y };
        DevicePoint d;
        m_view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    }
    // The text tool chosen and a click on the page: the new text, in editing; null when none.
    CTextSeg* ClickNewText()
    {
        m_view = Frame()->GetActiveView();
        if (!m_view || !Execute(ID_TOOL_TEXT))
            return nullptr;
        Settle();
        QTest::mouseClick(m_view, Qt::LeftButton, {}, Pixel(20, 60));
        return dynamic_cast<CTextSeg*>(m_view->m_editSeg);
    }
    QImage Grab() const { return m_view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    CQUORVINXView* m_view = nullptr;
    bool m_hadLocale = false;
    std::string m_savedLocale;
};

TEST_P(TextToolProgram, TypedSignShowsSavesAndConvertsToFreeTypesOutlines)
{
    m_view = Frame()->GetActiveView();
    ASSERT_NE(m_view, nullptr);
    CFloatRect shown(0, 0, 400, 200);
    m_view->ZoomToRect(&shown);
    Settle();
    ASSERT_TRUE(Execute(ID_TOOL_TEXT));
    Settle();
    const QImage empty = Grab();

    // Click, type, and wait (on events) for the relayout the typing asked for.
    QTest::mouseClick(m_view, Qt::LeftButton, {}, Pixel(20, 60));
    auto* text = dynamic_cast<CTextSeg*>(m_view->m_editSeg);
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(m_view, QString::fromUtf8("SALE 50%\u00C4"));
    QInputMethodEvent input;
    input.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(m_view, &input);
    QTRY_VERIFY_WITH_TIMEOUT(text->m_relayoutAnchor < 0, 10000);
    const std::u32string typed = U"SALE 50%\u00C4中文";
    std::vector<CCharBox*> chars;
    for (int i = 0; i < text->Boxes().GetSize(); ++i) {
        if (text->Boxes()[i]->IsCharBox())
            chars.push_back(static_cast<CCharBox*>(text->Boxes()[i]));
    }
    ASSERT_EQ(chars.size(), typed.size());
    // Latin letters are single-byte characters of the Western set, whatever the keyboard; so is
    // the umlaut, which GB2312 lacks.
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_TRUE(chars[i]->IsSingleByte()) << i;
        EXPECT_EQ(chars[i]->GetCharset(), 0) << i;
    }
    EXPECT_EQ(chars[0]->m_Code, 'S');
    EXPECT_EQ(chars[8]->m_Code, 0xC4) << "Windows-1252 for the umlaut";
    EXPECT_EQ(chars[9]->m_Code, 0xD6D0) << "GB2312 for 中";
    EXPECT_EQ(chars[10]->m_Code, 0xCEC4) << "GB2312 for 文";
    EXPECT_EQ(chars[9]->GetCharset(), 134);

    // The select tool ends the editing: no caret in the picture. Ink stands inside every
    // character's box (a blank has none), and nowhere outside the text's box.
    ASSERT_TRUE(Execute(ID_TOOL_SELECT));
    Settle();
    m_view->Invalidate(false);
    const QImage picture = Grab();
    ASSERT_EQ(picture.size(), empty.size());
    auto pixelRect = [&](const CFloatRect& r, int grow) {
        const QPoint a = Pixel(r.left, r.top), b = Pixel(r.right, r.bottom);
        return QRect(QPoint(std::min(a.x(), b.x()) - grow, std::min(a.y(), b.y()) - grow),
            QPoint(std::max(a.x(), b.x()) + grow, std::max(a.y(), b.y()) + grow));
    };
    auto changed = [&](const QRect& r, bool inside) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (r.contains(x, y) == inside && picture.pixel(x, y) != empty.pixel(x, y))
                    ++n;
            }
        }
        return n;
    };
    for (size_t i = 0; i < chars.size(); ++i) {
        const int ink = changed(pixelRect(chars[i]->m_Box, 0), true);
        if (typed[i] == U' ')
            EXPECT_EQ(ink, 0) << "blank";
        else
            EXPECT_GT(ink, 20) << "character " << i;
    }
    // A double-byte glyph may reach a little below its cell, the umlaut of a capital a little
    // above it.
    const QRect textRect = pixelRect(text->m_box, 0);
    EXPECT_EQ(
        changed(textRect.adjusted(-3, -3 - textRect.height() / 5, 3, 3 + textRect.height() / 10), false), 0)
        << "ink outside the text";

    // Saved and opened again: the same records.
    const std::vector<uint8_t> records = Records(m_view);
    const std::string path = m_folders.Home() + "sign.qvx";
    const std::string copy = m_folders.Home() + "copy.qvx";
    CQUORVINXApp::SetFileDialog([&](bool open, const std::string&) { return open ? copy : path; });
    ASSERT_TRUE(Execute(ID_FILE_SAVE_AS));
    // A copy of the file, so that it opens as a document of its own.
    std::filesystem::copy_file(path, copy);
    ASSERT_TRUE(Execute(ID_FILE_OPEN));
    Settle();
    CQUORVINXView* reopened = Frame()->GetActiveView();
    ASSERT_NE(reopened, m_view);
    EXPECT_EQ(Records(reopened), records);
    // The opened sign goes on: it is the active one, to which the commands go.
    m_view = reopened;
    text = dynamic_cast<CTextSeg*>(m_view->GetDocument()->GetSegArray().GetAt(0));
    ASSERT_NE(text, nullptr);
    chars.clear();
    for (int i = 0; i < text->Boxes().GetSize(); ++i) {
        if (text->Boxes()[i]->IsCharBox())
            chars.push_back(static_cast<CCharBox*>(text->Boxes()[i]));
    }
    ASSERT_EQ(chars.size(), typed.size());

    // FreeType's ink of each character in the font the program chose for it, placed by the
    // character's cell, before the text becomes outlines.
    std::vector<Ink> expected;
    std::vector<float> tolerance;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (typed[i] == U' ')
            continue;
        std::string face, file;
        int faceIndex = 0;
        const int charset = chars[i]->GetCharset();
        ASSERT_TRUE(g_WinFontList.GetCatalog().GetFontName(
            g_Language.GetLanguageIndex(charset), 0, chars[i]->m_FontId, face))
            << "character " << i;
        ASSERT_TRUE(FindSystemFontFile(charset, face, file, faceIndex)) << face;
        std::unique_ptr<CMatrix> cell = text->GetLayout()->GetBoxMatrix(chars[i]);
        CMatrix toPage = cell ? *cell : CMatrix();
        toPage *= text->m_matrix;
        // The program's cell: a single-byte glyph stands on the font list's baseline, a
        // double-byte one on the cell's foot.
        const float baseline
            = chars[i]->m_Code < 256 ? (1.0f - g_WinFontList.GetBaseLineRatio()) * 1000.0f : 1000.0f;
        expected.push_back(FreeTypeInk(file, faceIndex, typed[i], baseline, toPage));
        // The program's glyphs come in whole units of the 1024-unit cell.
        tolerance.push_back(2 * chars[i]->m_Height / 1024);
        ASSERT_GT(expected.back().contours, 0) << face << " has character " << i;
    }

    // Convert to outlines: one Glyph block per inked character, each FreeType's outline.
    ASSERT_TRUE(Execute(ID_EDIT_SELECT_ALL));
    ASSERT_EQ(text->m_selected, 1);
    ASSERT_TRUE(Execute(ID_CONVERT_TO_GLYPHS));
    Settle();
    CSegArray& segs = m_view->GetDocument()->GetSegArray();
    ASSERT_EQ(segs.GetSize(), 1);
    auto* group = dynamic_cast<CGroupSeg*>(segs.GetAt(0));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetChildCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < group->GetChildCount(); ++i) {
        auto* glyph = dynamic_cast<CGlyphSeg*>(group->GetChild(i));
        ASSERT_NE(glyph, nullptr);
        const Ink actual = InkOf(glyph->Points(), glyph->Count());
        EXPECT_EQ(actual.contours, expected[static_cast<size_t>(i)].contours) << "glyph " << i;
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(
                actual.box[k], expected[static_cast<size_t>(i)].box[k], tolerance[static_cast<size_t>(i)])
                << "glyph " << i << " side " << k;
        }
    }

    // Undo brings the text back.
    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    Settle();
    EXPECT_EQ(Records(m_view), records);
}

// A saved sign with a text typed into: the edit marks it modified, so closing it asks to save.
TEST_P(TextToolProgram, TypingIntoASavedTextMakesClosingAsk)
{
    CTextSeg* text = ClickNewText();
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(m_view, "AB");
    QTRY_VERIFY_WITH_TIMEOUT(text->m_relayoutAnchor < 0, 10000);
    const std::string path = m_folders.Home() + "saved.qvx";
    CQUORVINXApp::SetFileDialog([&](bool, const std::string&) { return path; });
    ASSERT_TRUE(Execute(ID_FILE_SAVE_AS));
    ASSERT_FALSE(m_view->GetDocument()->IsModified());

    QTest::keyClicks(m_view, "C");
    QTRY_VERIFY_WITH_TIMEOUT(text->m_relayoutAnchor < 0, 10000);
    EXPECT_TRUE(m_view->GetDocument()->IsModified());
    const size_t shown = m_capture->Shown().size();
    ASSERT_FALSE(App()->Documents().empty());
    App()->CloseDocument(App()->Documents().back());
    ASSERT_EQ(m_capture->Shown().size(), shown + 1) << "closing asks";
}

// Text of another program pasted into a text: every letter keeps a set that has it and finds a
// glyph; the umlaut, which GB2312 lacks, is no question mark. Copied, the letters reach other
// programs as they came.
TEST_P(TextToolProgram, PastedLettersKeepASetThatDrawsThemAndCopyBack)
{
    CTextSeg* text = ClickNewText();
    ASSERT_NE(text, nullptr);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\u00C4\u00E9中"));
    ASSERT_TRUE(Execute(ID_EDIT_PASTE));
    // The e acute stands in GB2312 only among the symbols, which no language of the table
    // draws: it is a Western letter too.
    const struct {
        int charset;
        uint16_t code;
    } expected[] = { { 0, 0xC4 }, { 0, 0xE9 }, { 134, 0xD6D0 } };
    std::vector<CCharBox*> chars;
    for (int i = 0; i < text->Boxes().GetSize(); ++i)
        if (text->Boxes()[i]->IsCharBox())
            chars.push_back(static_cast<CCharBox*>(text->Boxes()[i]));
    ASSERT_EQ(chars.size(), std::size(expected));
    for (size_t i = 0; i < chars.size(); ++i) {
        EXPECT_EQ(chars[i]->GetCharset(), expected[i].charset) << i;
        EXPECT_EQ(chars[i]->m_Code, expected[i].code) << i;
        const std::unique_ptr<COutlinePath> glyph = chars[i]->PlaceOutline(nullptr);
        EXPECT_NE(glyph, nullptr) << "character " << i << " has a glyph";
    }

    text->SelectRange(0, text->Boxes().GetSize() - 1);
    QGuiApplication::clipboard()->setText("before");
    ASSERT_TRUE(Execute(ID_EDIT_COPY));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u00C4\u00E9中"));
}

// Typed letters selected with the select tool take a size typed into the text bar, whatever
// the keyboard.
TEST_P(TextToolProgram, ASizeTypedIntoTheBarResizesTheTypedText)
{
    CTextSeg* text = ClickNewText();
    ASSERT_NE(text, nullptr);
    QTest::keyClicks(m_view, "SALE");
    QTRY_VERIFY_WITH_TIMEOUT(text->m_relayoutAnchor < 0, 10000);
    ASSERT_TRUE(Execute(ID_TOOL_SELECT));
    Settle();
    m_view->m_segTracker.SelectSeg(text);
    ASSERT_TRUE(Frame()->PanelToolBar().UpdateFromSelection());
    auto* panel = dynamic_cast<CFontPanel*>(Frame()->PanelToolBar().FontPanel());
    ASSERT_NE(panel, nullptr);
    auto* field = panel->findChild<QComboBox*>(QString::number(CFontPanel::IDC_FONT_SIZE));
    ASSERT_NE(field, nullptr);
    // Clicked and typed into as on a real screen: the keys go to the window, which hands them
    // to the widget that holds the focus (the combo box, not its line edit).
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
    QWindow* window = Frame()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_6);
    QTest::keyClick(window, Qt::Key_0);
    EXPECT_EQ(field->currentText(), QStringLiteral("60"));
    QTest::keyClick(window, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(field->hasFocus());
    for (int i = 0; i < text->Boxes().GetSize(); ++i) {
        auto* item = static_cast<CCharBox*>(text->Boxes()[i]);
        EXPECT_FLOAT_EQ(item->m_Width, 60) << i;
        EXPECT_FLOAT_EQ(item->m_Height, 60) << i;
    }
    // One size taken is one step back, though the field also loses the focus afterwards.
    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    Settle();
    CTextSeg* undone = nullptr;
    for (CSeg* seg : m_view->GetDocument()->GetSegArray())
        if (auto* found = dynamic_cast<CTextSeg*>(seg))
            undone = found;
    ASSERT_NE(undone, nullptr);
    for (int i = 0; i < undone->Boxes().GetSize(); ++i)
        EXPECT_FLOAT_EQ(static_cast<CCharBox*>(undone->Boxes()[i])->m_Height, 40) << i;
}

INSTANTIATE_TEST_SUITE_P(Keyboards, TextToolProgram,
    ::testing::Values("en_US.UTF-8", "C.UTF-8", "zh_CN.UTF-8"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        return name.substr(0, name.find('.')) == "C" ? std::string("C") : name.substr(0, name.find('.'));
    });

} // namespace
