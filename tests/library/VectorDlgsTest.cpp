// The tracing dialogs driven through their controls in a started program: what they store, what
// they add to the document and where, and that each addition is one undo step.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/Dib.h"
#include "library/GetImage.h"
#include "library/VectorDlgs.h"
#include "model/GlyphSeg.h"
#include "model/ImageSeg.h"
#include "model/SegArray.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

namespace fs = std::filesystem;

namespace {

// A BMP file of the depth (1, 4, 8 or 24 bits), pixel(x, y) with y from the top giving the
// palette index (or 0x00RRGGBB for 24 bits).
void WriteBmp(const std::string& path, int w, int h, int bits, const std::vector<uint32_t>& palette,
    const std::function<uint32_t(int, int)>& pixel)
{
    const size_t rowBytes = (size_t(w) * bits + 31) / 32 * 4;
    BitmapInfoHeader header {};
    header.size = 40;
    header.width = w;
    header.height = h;
    header.planes = 1;
    header.bitCount = uint16_t(bits);
    header.sizeImage = uint32_t(rowBytes * h);
    header.clrUsed = uint32_t(palette.size());
    std::vector<uint8_t> dib(sizeof header + 4 * palette.size() + rowBytes * h, 0);
    std::memcpy(dib.data(), &header, sizeof header);
    uint8_t* p = dib.data() + sizeof header;
    for (uint32_t c : palette) {
        *p++ = uint8_t(c);
        *p++ = uint8_t(c >> 8);
        *p++ = uint8_t(c >> 16);
        *p++ = 0;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = p + size_t(h - 1 - y) * rowBytes;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = pixel(x, y);
            if (bits == 24) {
                row[3 * x] = uint8_t(v);
                row[3 * x + 1] = uint8_t(v >> 8);
                row[3 * x + 2] = uint8_t(v >> 16);
            } else {
                const int bit = x * bits;
                row[bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
            }
        }
    }
    CDib file;
    file.Assign(dib.data(), dib.size());
    ASSERT_EQ(file.SaveBmp(path), 1) << path;
}

class VectorDlgs : public StartedProgram {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/qvxvXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
        RegisterGetImageCommand();
        RegisterVectorDialogs();
        StartedProgram::SetUp();
        m_beeps = MessageBeepCount();
    }
    void TearDown() override
    {
        SetScreenGrabber({});
        StartedProgram::TearDown();
        fs::remove_all(m_dir);
    }
    static CQUORVINXView* View() { return App()->Documents().back()->GetView(); }
    static CSegArray& Segs() { return View()->GetDocument()->GetSegArray(); }

    // A 40 x 20 one-bit picture, white with a black rectangle over x 10-29, y 5-14.
    std::string InkPicture()
    {
        const std::string path = m_dir + "/ink.bmp";
        WriteBmp(path, 40, 20, 1, { 0x000000, 0xFFFFFF },
            [](int x, int y) { return x >= 10 && x < 30 && y >= 5 && y < 15 ? 0u : 1u; });
        return path;
    }
    // A grey ramp of the depth, 50 x 100 pixels.
    std::string GreyPicture(int bits)
    {
        const std::string path = m_dir + "/grey" + std::to_string(bits) + ".bmp";
        std::vector<uint32_t> palette;
        for (int i = 0; i < (1 << bits); ++i) {
            const uint32_t g = uint32_t(i * 255 / ((1 << bits) - 1));
            palette.push_back(g << 16 | g << 8 | g);
        }
        WriteBmp(
            path, 50, 100, bits, palette, [bits](int, int y) { return uint32_t(y * (1 << bits) / 100); });
        return path;
    }
    // An Image block of the picture in the box, added and selected without an undo step.
    CImageSeg* PlaceImage(const std::string& path, const CFloatRect& box)
    {
        auto* seg = new CImageSeg(path);
        seg->m_box = box;
        View()->GetDocument()->AddSeg(seg);
        View()->m_segTracker.SelectSeg(seg);
        View()->GetUndoStack().RemoveAll();
        return seg;
    }
    template <typename T> static T* Find(QDialog& dialog, int id)
    {
        T* control = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // Presses the button; the result the dialog ends with, or -1 while it stays open.
    static int Press(QDialog& dialog, int id)
    {
        Find<QPushButton>(dialog, id)->click();
        return dialog.isVisible() ? -1 : dialog.result();
    }

    std::string m_dir;
    int m_beeps = 0;
};

std::string Stored(const char* section, const char* key)
{
    return g_Profile.GetString(section, key, "(none)");
}

// The precision buttons show "Delta" (none for a value they do not have) and store the checked
// one on OK and on Cancel alike, with the threshold; none checked leaves "Delta" as it was.
TEST_F(VectorDlgs, ImageVectorStoresPrecisionAndThresholdOnOkAndCancel)
{
    PlaceImage(InkPicture(), CFloatRect(0, 0, 40, 20));
    const struct {
        int delta;
        int checked; // control number, 0 for none
        int click; // a button to check first, 0 for none
        int press;
        std::string deltaAfter;
    } cases[] = {
        { 3, 1236, 0, 2, "3" },
        { 7, 0, 0, 1, "7" },
        { 2, 1235, 1234, 2, "1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        g_Profile.WriteInt("VECTOR", "Delta", c.delta);
        DialogScriptScope script([&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "280");
            for (int id = 1233; id <= 1237; ++id)
                EXPECT_EQ(Find<QRadioButton>(dialog, id)->isChecked(), id == c.checked) << id;
            if (c.click)
                Find<QRadioButton>(dialog, c.click)->click();
            Find<QLineEdit>(dialog, 1261)->setText("300");
            return Press(dialog, c.press);
        });
        ASSERT_TRUE(Execute(ID_VECTORIZE));
        EXPECT_EQ(script.Runs(), 1);
        EXPECT_EQ(Stored("VECTOR", "Delta"), c.deltaAfter);
        EXPECT_EQ(Stored("VECTOR", "BlackThreshold"), "300");
    }
}

// The traced outline lies exactly over the Image block's box (the ink of the picture scaled
// into it), in blue, with the picture put behind it; one Undo takes it all back.
TEST_F(VectorDlgs, TracedBlockLiesOverTheImageAndIsOneUndoStep)
{
    CImageSeg* image = PlaceImage(InkPicture(), CFloatRect(100, 50, 180, 90));
    auto* other = new CGlyphSeg;
    other->AddRectangle(0, 0, 5, 5);
    View()->GetDocument()->AddSeg(other);
    View()->GetUndoStack().RemoveAll();
    ASSERT_EQ(Segs().GetSize(), 2);
    std::string message;
    DialogScriptScope script([&](QDialog& dialog) {
        const int result = Press(dialog, 1);
        message = Find<QLineEdit>(dialog, 1238)->text().toStdString();
        return result;
    });
    ASSERT_TRUE(Execute(ID_VECTORIZE_ALTERNATIVE));
    EXPECT_EQ(message, "图像含有2种色彩!!");
    ASSERT_EQ(Segs().GetSize(), 3);
    auto* traced = dynamic_cast<CGlyphSeg*>(Segs()[1]);
    ASSERT_NE(traced, nullptr);
    EXPECT_EQ(Segs()[2], image);
    EXPECT_EQ(traced->m_color, 255u);
    // Two document units per pixel: x 10-30 and y 5-15 of the picture.
    EXPECT_NEAR(traced->m_box.left, 120, 0.5);
    EXPECT_NEAR(traced->m_box.top, 60, 0.5);
    EXPECT_NEAR(traced->m_box.right, 160, 0.5);
    EXPECT_NEAR(traced->m_box.bottom, 80, 0.5);

    EXPECT_EQ(View()->GetUndoStack().GetSize(), 1);
    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    ASSERT_EQ(Segs().GetSize(), 2);
    EXPECT_EQ(Segs()[0], image);
    EXPECT_EQ(Segs()[1], other);
}

// A picture kept as ".tiff" is read as a TIF picture here too, as Get Image places it.
TEST_F(VectorDlgs, ATiffPictureIsTracedAsATifOne)
{
    const std::string tiff = m_dir + "/ink.tiff";
    const std::string command
        = "convert '" + InkPicture() + "' -compress none -endian LSB TIFF:'" + tiff + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    PlaceImage(tiff, CFloatRect(100, 50, 180, 90));
    DialogScriptScope script([&](QDialog& dialog) { return Press(dialog, 1); });
    ASSERT_TRUE(Execute(ID_VECTORIZE_ALTERNATIVE));
    ASSERT_EQ(Segs().GetSize(), 2);
    auto* traced = dynamic_cast<CGlyphSeg*>(Segs()[0]);
    ASSERT_NE(traced, nullptr);
    EXPECT_NEAR(traced->m_box.left, 120, 0.5);
    EXPECT_NEAR(traced->m_box.top, 60, 0.5);
    EXPECT_NEAR(traced->m_box.right, 160, 0.5);
    EXPECT_NEAR(traced->m_box.bottom, 80, 0.5);
}

// Without a selected Image block the dialog says so and OK cannot be pressed; a picture of
// more than two colours keeps the dialog open with the reason and a beep.
TEST_F(VectorDlgs, ImageVectorRefusesWhatItCannotTrace)
{
    const std::string colours = m_dir + "/three.bmp";
    WriteBmp(colours, 30, 30, 24, {}, [](int x, int) {
        return x < 10 ? 0xFF0000u : x < 20 ? 0x00FF00u : 0u;
    });
    for (bool withImage : { false, true }) {
        SCOPED_TRACE(withImage);
        if (withImage)
            PlaceImage(colours, CFloatRect(0, 0, 30, 30));
        const int before = Segs().GetSize();
        DialogScriptScope script([&](QDialog& dialog) {
            QPushButton* ok = Find<QPushButton>(dialog, 1);
            EXPECT_EQ(ok->isEnabled(), withImage);
            if (withImage)
                EXPECT_EQ(Press(dialog, 1), -1);
            EXPECT_EQ(Find<QLineEdit>(dialog, 1238)->text().toStdString(),
                withImage ? "彩色图像色彩不能超过2色" : "Please select a image block!");
            return Press(dialog, 2);
        });
        ASSERT_TRUE(Execute(ID_VECTORIZE));
        EXPECT_EQ(Segs().GetSize(), before);
        EXPECT_EQ(MessageBeepCount() - m_beeps, withImage ? 1 : 0);
    }
}

// The screen picture's dark lettering is traced, not the light background around it; the band
// is read where it lies on the screen, wherever the window sits, every pixel between its lines.
TEST_F(VectorDlgs, ScreenAreaTracesTheDarkInkWhereTheBandLies)
{
    // A white screen with a black block over x 60-99, y 40-69.
    QImage screen(200, 150, QImage::Format_RGB32);
    screen.fill(Qt::white);
    for (int y = 40; y < 70; ++y)
        for (int x = 60; x < 100; ++x)
            screen.setPixel(x, y, qRgb(0, 0, 0));
    SetScreenGrabber([&screen] { return ScreenPicture { screen, QPoint(0, 0) }; });
    for (const QPoint window : { QPoint(0, 0), QPoint(30, 20) }) {
        SCOPED_TRACE(window.x());
        const int before = Segs().GetSize();
        View()->GetUndoStack().RemoveAll();
        // The band's lines on screen at x 59 and 130, y 39 and 100: the block's corner is the
        // area's first pixel.
        DialogScriptScope script([&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "226");
            dialog.move(window);
            QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(59, 39) - window);
            QTest::mouseMove(&dialog, QPoint(90, 80) - window);
            QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(130, 100) - window);
            return dialog.result();
        });
        ASSERT_TRUE(Execute(ID_SCREEN_VECTORIZE));
        ASSERT_EQ(Segs().GetSize(), before + 1);
        auto* traced = dynamic_cast<CGlyphSeg*>(Segs()[before]);
        ASSERT_NE(traced, nullptr);
        EXPECT_NEAR(traced->m_box.left, 0, 0.5);
        EXPECT_NEAR(traced->m_box.top, 0, 0.5);
        EXPECT_NEAR(traced->m_box.right, 40, 0.5);
        EXPECT_NEAR(traced->m_box.bottom, 30, 0.5);
        EXPECT_EQ(View()->GetUndoStack().GetSize(), 1);
        ASSERT_TRUE(Execute(ID_EDIT_UNDO));
        EXPECT_EQ(Segs().GetSize(), before);
    }
    // A click without a drag adds nothing.
    DialogScriptScope click([](QDialog& dialog) {
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(80, 50));
        return dialog.result();
    });
    const int before = Segs().GetSize();
    ASSERT_TRUE(Execute(ID_SCREEN_VECTORIZE));
    EXPECT_EQ(click.Runs(), 1);
    EXPECT_EQ(Segs().GetSize(), before);
}

// Lines and bar height follow each other over a 100 mm high picture; OK adds the bars of an
// 8-bit picture as one undo step and stores what the fields show.
TEST_F(VectorDlgs, GreyBarsFollowTheFieldsAndAreOneUndoStep)
{
    EXPECT_FALSE(CommandRouter::Instance().Update(ID_GRAY_VECTORIZE).m_bEnabled);
    PlaceImage(GreyPicture(8), CFloatRect(10, 20, 60, 120));
    ASSERT_TRUE(CommandRouter::Instance().Update(ID_GRAY_VECTORIZE).m_bEnabled);
    g_Profile.WriteString("IMAGE", "BarHeight", "7.00");
    const int before = Segs().GetSize();
    DialogScriptScope script([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "185");
        EXPECT_EQ(Find<QLineEdit>(dialog, 1278)->text(), "50.00");
        EXPECT_EQ(Find<QLineEdit>(dialog, 1279)->text(), "100.00");
        EXPECT_EQ(Find<QLineEdit>(dialog, 1050)->text(), "20");
        EXPECT_EQ(Find<QLineEdit>(dialog, 1051)->text(), "80");
        QLineEdit* height = Find<QLineEdit>(dialog, 1048);
        QLineEdit* lines = Find<QLineEdit>(dialog, 1044);
        QPushButton* ok = Find<QPushButton>(dialog, 1);
        EXPECT_EQ(lines->text(), "14");
        const struct {
            QLineEdit* field;
            const char* typed;
            QLineEdit* other;
            const char* shown;
            bool ok;
        } steps[] = {
            { lines, "20", height, "5.00", true },
            { lines, "5", height, "5.00", false },
            { height, "0", lines, "5", false },
            { height, "10", lines, "10", true },
        };
        for (const auto& step : steps) {
            step.field->selectAll();
            QTest::keyClicks(step.field, step.typed);
            EXPECT_EQ(step.other->text().toStdString(), step.shown) << step.typed;
            EXPECT_EQ(ok->isEnabled(), step.ok) << step.typed;
        }
        // The up-down arrows beside the whole-number fields.
        dialog.findChild<QWidget*>("1050-spin")->findChild<QToolButton*>("up")->click();
        dialog.findChild<QWidget*>("1051-spin")->findChild<QToolButton*>("down")->click();
        dialog.findChild<QWidget*>("1054-spin")->findChild<QToolButton*>("up")->click();
        EXPECT_EQ(Find<QLineEdit>(dialog, 1050)->text(), "21");
        EXPECT_EQ(Find<QLineEdit>(dialog, 1051)->text(), "79");
        return Press(dialog, 1);
    });
    ASSERT_TRUE(Execute(ID_GRAY_VECTORIZE));
    ASSERT_EQ(script.Runs(), 1);
    EXPECT_EQ(Stored("IMAGE", "BarHeight"), "10.00");
    EXPECT_EQ(Stored("IMAGE", "BarMinHeight"), "21");
    EXPECT_EQ(Stored("IMAGE", "BarMaxHeight"), "79");
    EXPECT_EQ(Stored("IMAGE", "GrayThreshold"), "4");
    ASSERT_EQ(Segs().GetSize(), before + 1);
    EXPECT_NE(dynamic_cast<CGlyphSeg*>(Segs()[before]), nullptr);
    EXPECT_EQ(View()->GetUndoStack().GetSize(), 1);
    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Segs().GetSize(), before);
}

// Pictures the bars cannot be made from: below 4 bits OK stays disabled; 4 to 7 bits (and any
// depth but 8) get a message saying why instead of closing as if the bars were made.
TEST_F(VectorDlgs, GreyBarsSayWhyAPictureGivesNone)
{
    const struct {
        int bits;
        bool okEnabled;
    } cases[] = { { 1, false }, { 4, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        View()->m_segTracker.DeselectAll(nullptr, true);
        PlaceImage(GreyPicture(c.bits), CFloatRect(0, 0, 50, 100));
        const int before = Segs().GetSize();
        const size_t shown = m_capture->Shown().size();
        DialogScriptScope script([&](QDialog& dialog) {
            EXPECT_EQ(Find<QPushButton>(dialog, 1)->isEnabled(), c.okEnabled);
            return c.okEnabled ? Press(dialog, 1) : Press(dialog, 2);
        });
        ASSERT_TRUE(Execute(ID_GRAY_VECTORIZE));
        EXPECT_EQ(Segs().GetSize(), before);
        ASSERT_EQ(m_capture->Shown().size(), shown + (c.okEnabled ? 1 : 0));
        if (c.okEnabled)
            EXPECT_NE(m_capture->Shown().back().text.find("8 bits"), std::string::npos)
                << m_capture->Shown().back().text;
    }
}

// Default writes the twenty fitting keys and shows them; a field that reads as 0 (or as no
// number at all) keeps the dialog open with nothing written, not the keys before it.
TEST_F(VectorDlgs, SettingsDefaultsAndNoPartialWrites)
{
    const std::pair<const char*, const char*> defaults[] = { { "AlignThreshold", "0.5000" },
        { "CornerAlwaysThreshold", "60.0000" }, { "CornerSurround", "3.0000" },
        { "CornerThreshold", "100.0000" }, { "ErrorThreshold", "0.5000" },
        { "FilterAlternativeSurround", "1.0000" }, { "FilterEpsilon", "10.0000" },
        { "FilterIterationCount", "3.0000" }, { "FilterPercent", "0.3300" },
        { "FilterSecondarySurround", "2.0000" }, { "FilterSurround", "2.0000" }, { "KeepKnees", "0.0000" },
        { "LineReversionThreshold", "0.0100" }, { "LineThreshold", "0.5000" },
        { "ReparameterizeImprovement", "0.1000" }, { "ReparameterizeThreshold", "30.0000" },
        { "SubdivideSearch", "0.1000" }, { "SubdivideSurround", "4.0000" },
        { "SubdivideThreshold", "0.0300" }, { "TangentSurround", "4.0000" } };
    DialogScriptScope script([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "212");
        // Missing keys show the dialog's own defaults.
        EXPECT_EQ(Find<QLineEdit>(dialog, 1369)->text(), "140");
        EXPECT_EQ(Find<QLineEdit>(dialog, 1368)->text(), "10");
        EXPECT_EQ(Find<QLineEdit>(dialog, 1372)->text(), "11.10");
        EXPECT_EQ(Press(dialog, 1371), -1);
        for (const auto& [key, value] : defaults)
            EXPECT_EQ(Stored("VECTOR", key), value) << key;
        EXPECT_EQ(Find<QLineEdit>(dialog, 1369)->text(), "100");
        EXPECT_EQ(Find<QLineEdit>(dialog, 1374)->text(), "0.50");
        EXPECT_FALSE(Find<QCheckBox>(dialog, 1365)->isChecked());
        // Each zero field in turn: nothing of the others is written.
        const std::pair<int, const char*> zeros[] = { { 1369, "" }, { 1374, "0" }, { 1370, "nan" } };
        for (const auto& [id, typed] : zeros) {
            Find<QLineEdit>(dialog, 1368)->setText("7");
            Find<QLineEdit>(dialog, id)->setText(typed);
            EXPECT_EQ(Press(dialog, 1), -1) << id;
            EXPECT_EQ(Stored("VECTOR", "CornerSurround"), "3.0000") << id;
            Find<QLineEdit>(dialog, id)->setText("0.8");
        }
        Find<QCheckBox>(dialog, 1365)->setChecked(true);
        return Press(dialog, 1);
    });
    ASSERT_TRUE(Execute(ID_VECTORIZE_SETTING));
    ASSERT_EQ(script.Runs(), 1);
    EXPECT_EQ(Stored("VECTOR", "CornerSurround"), "7.0000");
    EXPECT_EQ(Stored("VECTOR", "CornerThreshold"), "0.8000");
    EXPECT_EQ(Stored("VECTOR", "LineThreshold"), "0.8000");
    EXPECT_EQ(Stored("VECTOR", "ErrorThreshold"), "0.8000");
    EXPECT_EQ(Stored("VECTOR", "KeepKnees"), "1.0000");
}

} // namespace

namespace {

// The screen grab on a real X server (screen-trace-under-x.sh runs it): a card of black ink on
// white shown at the screen's corner is grabbed, traced where the band is dragged, and comes
// out as the ink's outline.
using ScreenTraceUnderX = VectorDlgs;

TEST_F(ScreenTraceUnderX, TracesTheInkTheScreenShows)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server; screen-trace-under-x.sh runs it";
    QWidget card(
        nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    card.setGeometry(0, 0, 200, 150);
    card.setAutoFillBackground(true);
    QPalette white = card.palette();
    white.setColor(QPalette::Window, Qt::white);
    card.setPalette(white);
    QWidget ink(&card);
    ink.setGeometry(60, 40, 40, 30);
    ink.setAutoFillBackground(true);
    QPalette black = ink.palette();
    black.setColor(QPalette::Window, Qt::black);
    ink.setPalette(black);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    // The server shows the card once its paint has been flushed.
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    bool shown = false;
    for (int i = 0; i < 500 && !shown; ++i) {
        card.repaint();
        QGuiApplication::sync();
        const QImage probe = screen->grabWindow(0, 0, 0, 200, 150).toImage();
        shown = probe.pixel(80, 55) == qRgb(0, 0, 0) && probe.pixel(10, 10) == qRgb(255, 255, 255);
    }
    ASSERT_TRUE(shown);

    const int before = Segs().GetSize();
    DialogScriptScope script([&](QDialog& dialog) {
        const QPoint from = dialog.mapFromGlobal(QPoint(59, 39));
        const QPoint to = dialog.mapFromGlobal(QPoint(130, 100));
        QTest::mousePress(&dialog, Qt::LeftButton, {}, from);
        QTest::mouseMove(&dialog, to);
        QTest::mouseRelease(&dialog, Qt::LeftButton, {}, to);
        return dialog.result();
    });
    ASSERT_TRUE(Execute(ID_SCREEN_VECTORIZE));
    ASSERT_EQ(Segs().GetSize(), before + 1);
    const CFloatRect box = Segs()[before]->m_box;
    EXPECT_NEAR(box.left, 0, 0.5);
    EXPECT_NEAR(box.top, 0, 0.5);
    EXPECT_NEAR(box.right, 40, 0.5);
    EXPECT_NEAR(box.bottom, 30, 0.5);
}

} // namespace
