/*
 * Exercises the carving dialog from its stored choices, through rendering the page to a raster, to
 * the command stream a job writes. Small glyph builders fill a CSegArray, which is either rendered
 * directly with RenderPage or carved by running the dialog modally while a script presses its
 * buttons. A replaced save-file question names the output file, so the stream can be read back and
 * compared. Settings files must be written before the dialog is constructed, because it takes its
 * devices and choices from them then.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/GlyphSeg.h"
#include "model/SegArray.h"
#include "output/CarveDlg.h"
#include "output/PlotInk.h"
#include "platform/Bitmap.h"
#include "platform/DialogRunner.h"
#include "platform/MessageBox.h"
#include "platform/PseudoTerminal.h"
#include "platform/SettingsFixture.h"
#include "resources/Resource.h"

namespace {

// Makes a glyph of one rectangle from two opposite corners, in millimetres. AddEnd comes last,
// after the outline. The tests pass the pointer on to CSegArray::Add and do not delete it
// themselves.
CGlyphSeg* Rectangle(float x1, float y1, float x2, float y2)
{
    auto* g = new CGlyphSeg;
    g->AddRectangle(x1, y1, x2, y2);
    g->AddEnd();
    return g;
}

// The letter D, a stem and a bowl with its counter, in millimetres.
CGlyphSeg* LetterD()
{
    auto* g = new CGlyphSeg;
    g->AddPoint(10, 10, OF_MOVE);
    g->AddPoint(10, 50, OF_ONCURVE);
    g->AddPoint(24, 50, OF_ONCURVE);
    g->AddPoint(44, 50, OF_CONTROL);
    g->AddPoint(44, 10, OF_CONTROL);
    g->AddPoint(24, 10, OF_ONCURVE);
    g->AddPoint(10, 10, OF_CLOSE_POINT);
    // The counter runs the opposite way round to the outer outline, so it stays open under both
    // the even-odd and the nonzero fill rule.
    g->AddPoint(18, 18, OF_MOVE);
    g->AddPoint(24, 18, OF_ONCURVE);
    g->AddPoint(34, 18, OF_CONTROL);
    g->AddPoint(34, 42, OF_CONTROL);
    g->AddPoint(24, 42, OF_ONCURVE);
    g->AddPoint(18, 42, OF_ONCURVE);
    g->AddPoint(18, 18, OF_CLOSE_POINT);
    g->AddEnd();
    return g;
}

// The bounds of the dark pixels and their number. The sides start inverted, so the first dark
// pixel sets all four, and a raster without any keeps count 0. Equality includes the count, which
// tells a solid block from one with holes: columns 0 to 4 by rows 0 to 2 must hold 5 * 3 = 15.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom inclusive
    long count = 0;
    bool operator==(const Box&) const = default;
};

// Scans the whole raster; any colour other than pure white counts as dark, so a grey pixel would
// widen the box too.
Box DarkBox(const Bitmap& raster)
{
    Box b;
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x)
            if (raster.Pixel(x, y) != 0xFFFFFF) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                ++b.count;
            }
    return b;
}

// The dialog's widgets carry their resource number in decimal as object name. The result is null
// when no child has both that name and that type.
template <typename Widget> Widget* Find(QDialog& dlg, int id)
{
    return dlg.findChild<Widget*>(QString::number(id));
}

// The output file the "File" port asks for, answered without a dialog.
class FileAnswer {
public:
    explicit FileAnswer(std::string path)
        : m_path(std::move(path))
    {
        // The lambda holds this object's address, so the object has to stay in place and alive
        // while a job may ask for a file.
        m_previous = CPort::SetSaveFileAsker([this](const std::string&, std::string& path) {
            path = m_path;
            return true;
        });
    }
    // Puts the earlier question back, so the answer does not leak into the next test.
    ~FileAnswer() { CPort::SetSaveFileAsker(m_previous); }

private:
    std::string m_path;
    CPort::SaveFileAsker m_previous;
};

// Both sizes are 1 and the origin is the corner, so one millimetre is one pixel and one step, and
// stream coordinates can be read as pixels. "Other" sorts ahead of "Small" in the device list, so
// a test that wants this engraver has to select it by name.
const char* const kSmallEngraver = "[CarveDevices]\nSmall=SMALL\nOther=OTHER\n[SMALL]\nMachineRes=1\n"
                                   "SoftWareResRes=1\nOrigin=1\nInitCmd=IN;\nMoveTo=M%d,%d;\nLineTo=L%d,%d;\n"
                                   "FinishCmd=F;\n";

} // namespace

TEST(CarveDlg, OpensWithTheLastChoices)
{
    SettingsFolders folders;
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ok());
    SettingsFolders::WriteText(folders.Home() + "Port.INI",
        "[PortMap]\nCOM1=" + pty.Path()
            + "\nCOM2=\nCOM3=\n"
              "COM4=\nLPT1=\nLPT2=\nLPT3=\nLPT4=\n");
    SettingsFolders::WriteText(folders.Home() + "Carves.INI",
        "[CarveInfo]\nDevice=sma\nPORT=com1\nMirror=0\nRotate=1\n[CarveDevices]\nZeta=Z\nSmall=S\nAlpha=A\n");
    CSegArray segs;
    // Fractions above one half tell truncating from rounding: the labels must read 297 and 420,
    // not 298 and 421.
    CCarveDlg dlg(&segs, 297.6f, 420.9f);
    EXPECT_EQ(dlg.objectName(), "297");
    QComboBox* devices = Find<QComboBox>(dlg, IDC_CARVE_DEVICE);
    ASSERT_EQ(devices, dlg.DeviceList());
    ASSERT_EQ(devices->count(), 3);
    // The list is sorted by name; the settings file has Zeta first.
    EXPECT_EQ(devices->itemText(0), "Alpha");
    EXPECT_EQ(devices->currentText(), "Small"); // the start of the name, in any letter case
    QComboBox* ports = Find<QComboBox>(dlg, IDC_CARVE_PORT);
    // Ports mapped to nothing are left out, which leaves COM1 and the file port.
    ASSERT_EQ(ports->count(), 2);
    EXPECT_EQ(ports->itemText(0), "COM1");
    EXPECT_EQ(ports->itemText(1), "File");
    EXPECT_EQ(ports->currentText(), "COM1");
    EXPECT_EQ(Find<QLabel>(dlg, IDC_CARVE_PAGE_HEIGHT)->text(), "420");
    EXPECT_EQ(Find<QLabel>(dlg, IDC_CARVE_PAGE_WIDTH)->text(), "297");
    EXPECT_FALSE(Find<QCheckBox>(dlg, IDC_CARVE_MIRROR)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dlg, IDC_CARVE_ROTATE)->isChecked());
    // The dialog is never shown here, so isVisible would be false for every child; isHidden tells
    // that the bar itself was hidden.
    EXPECT_TRUE(Find<QProgressBar>(dlg, IDC_CARVE_PROGRESS)->isHidden());

    // Without settings: the first device, mirrored, not turned.
    SettingsFolders::WriteText(folders.Home() + "Carves.INI", "[CarveDevices]\nZeta=Z\nAlpha=A\n");
    CCarveDlg fresh(&segs, 10, 10);
    EXPECT_EQ(fresh.DeviceList()->currentText(), "Alpha");
    EXPECT_TRUE(fresh.MirrorBox()->isChecked());
    EXPECT_FALSE(fresh.RotateBox()->isChecked());
    // Cancel keeps the choices.
    fresh.RotateBox()->setChecked(true);
    fresh.PortList()->setCurrentIndex(fresh.PortList()->findText("File"));
    fresh.CancelButton()->click();
    EXPECT_EQ(fresh.result(), QDialog::Rejected);
    const std::string ini = SettingsFolders::ReadText(folders.Home() + "Carves.INI");
    // The device and the mirror setting were only defaults in this dialog, yet they are stored
    // along with the two choices changed above.
    EXPECT_NE(ini.find("Device=Alpha"), std::string::npos) << ini;
    EXPECT_NE(ini.find("PORT=File"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Mirror=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Rotate=1"), std::string::npos) << ini;
}

// A page 40 wide and 20 high at one pixel per millimetre, a block at its top-left corner.
TEST(CarveDlg, MirrorAndQuarterTurnKeepTheWholePage)
{
    struct Case {
        bool mirror, rotate;
        int width, height;
        Box corner; // the 4 by 2 block's pixels
    };
    // The block covers 5 by 3 pixels when it lies clear of the far edges. Mirrored it spans
    // columns 36 to 40, and column 40 is off the raster, which leaves 4 by 3 = 12. Turned, it
    // spans columns 18 to 20 of a raster 20 wide, which leaves 2 by 5 = 10. The last case also
    // fixes the order: mirroring comes before the turn, so the block ends at the bottom right; the
    // other order would put it at the top left.
    const Case cases[] = {
        // Filled shapes cover their right and bottom edges too, on the raster as on the screen.
        { false, false, 40, 20, { 0, 0, 4, 2, 15 } },
        { true, false, 40, 20, { 36, 0, 39, 2, 12 } },
        // Turned a quarter clockwise: the top-left corner goes to the top-right.
        { false, true, 20, 40, { 18, 0, 19, 4, 10 } },
        { true, true, 20, 40, { 18, 36, 19, 39, 8 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mirror) + " " + std::to_string(c.rotate));
        CSegArray corner;
        corner.Add(Rectangle(0, 0, 4, 2));
        Bitmap raster;
        ASSERT_TRUE(CCarveDlg::RenderPage(&corner, 40, 20, 1, c.mirror, c.rotate, raster));
        EXPECT_EQ(raster.Width(), c.width);
        EXPECT_EQ(raster.Height(), c.height);
        const Box got = DarkBox(raster);
        EXPECT_EQ(got, c.corner) << got.left << " " << got.top << " " << got.right << " " << got.bottom << " "
                                 << got.count;

        // A block over the whole page is carved whole, turned or not.
        CSegArray page;
        page.Add(Rectangle(0, 0, 40, 20));
        ASSERT_TRUE(CCarveDlg::RenderPage(&page, 40, 20, 1, c.mirror, c.rotate, raster));
        // 40 * 20 = 800, so no row or column at any side stays white; the extra right and bottom
        // edge of the shape falls outside the raster.
        EXPECT_EQ(DarkBox(raster).count, 800);
    }
}

TEST(CarveDlg, BlocksOffThePageOrBeingMovedAreLeftOutAndNoneIsChanged)
{
    CSegArray segs;
    // Starts one millimetre beyond the right side of the 40 mm page.
    CGlyphSeg* off = Rectangle(41, 0, 45, 2);
    CGlyphSeg* moved = Rectangle(10, 10, 12, 12);
    // This value marks a block as being moved, which keeps it out of the raster.
    moved->m_selected = 2;
    CGlyphSeg* kept = Rectangle(20, 5, 22, 7);
    kept->m_color = 0xFFFFFF; // white in the document: carved all the same
    segs.Add(off);
    segs.Add(moved);
    segs.Add(kept);
    Bitmap raster;
    ASSERT_TRUE(CCarveDlg::RenderPage(&segs, 40, 20, 1, false, false, raster));
    // Columns 20 to 22 by rows 5 to 7 make 9 pixels; a trace of the moved block at 10, 10 would
    // change both the box and the count.
    EXPECT_EQ(DarkBox(raster), (Box { 20, 5, 22, 7, 9 }));
    // Rendering has to draw the white block dark without leaving a changed colour or fill flag in
    // the document.
    EXPECT_EQ(kept->m_color, 0xFFFFFFu);
    EXPECT_EQ(kept->m_stateFlags & SEG_FLAG_FILLED, 0);
}

namespace {

// hp2xx's picture of the stream at 254 dots per inch (a dot is 0.1 mm, four plotter units) as
// raster pixels: HP-GL's y grows upward, the raster's downward.
std::vector<std::vector<bool>> Hp2xxPixels(const std::string& plt, int width, int height)
{
    const std::string pbm = plt + ".pbm";
    // Four plotter units make a pixel, so 600 pixels ask for a window of 2400 units.
    RunHp2xx("-t -q -m pbm -d 254 -x 0 -X " + std::to_string(width * 4) + " -y 0 -Y " + std::to_string(height * 4),
        plt, pbm);
    std::vector<std::vector<bool>> dark(
        static_cast<size_t>(height), std::vector<bool>(static_cast<size_t>(width), false));
    std::ifstream in(pbm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    // One whitespace byte separates the header from the binary rows; leaving it unread would shift
    // every row by a byte.
    in.get();
    EXPECT_EQ(magic, "P4");
    // Rows of a P4 picture are padded to whole bytes, with the leftmost pixel in the highest bit:
    // 600 columns take 75 bytes, 601 take 76.
    const int rowBytes = (w + 7) / 8;
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
    for (int r = 0; r < h && in.read(reinterpret_cast<char*>(row.data()), rowBytes); ++r) {
        // hp2xx puts plotter unit 0 on its second pixel, and draws lines three pixels wide.
        const int y = h - 2 - r;
        for (int column = 0; column < w; ++column) {
            // Column 0 becomes x = -1 and the last row y = -1; the range check below drops both,
            // along with whatever lies beyond the raster.
            const int x = column - 1;
            if ((row[static_cast<size_t>(column / 8)] & (0x80 >> (column % 8))) && x >= 0 && x < width
                && y >= 0 && y < height)
                dark[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
        }
    }
    return dark;
}

// Dark pixels of one picture with no dark pixel of the other within one row and two columns: a
// run's line ends where its first light pixel begins, and hp2xx's pen reaches one pixel beyond
// the ends of a line.
int Unmatched(const std::vector<std::vector<bool>>& a, const std::vector<std::vector<bool>>& b)
{
    // Counts one way only, so a full comparison needs a second call with the pictures swapped.
    // Both must have the same size, because the bounds taken from the first are used to index the
    // second.
    const int height = static_cast<int>(a.size());
    const int width = height ? static_cast<int>(a[0].size()) : 0;
    int unmatched = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!a[static_cast<size_t>(y)][static_cast<size_t>(x)])
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // The bounds are tested first, so that neighbours beyond the border are never
                    // indexed.
                    near = nx >= 0 && ny >= 0 && nx < width && ny < height
                        && b[static_cast<size_t>(ny)][static_cast<size_t>(nx)];
                }
            unmatched += near ? 0 : 1;
        }
    return unmatched;
}

} // namespace

TEST(CarveDlg, Hp2xxDrawsTheEngraverStreamOfALetterAsItsRaster)
{
    if (!HaveHp2xx())
        GTEST_SKIP() << "hp2xx is not installed";
    SettingsFolders folders;
    std::filesystem::copy_file(QVX_SOURCE_DIR "/resources/Carves.INI", folders.Home() + "Carves.INI");
    const std::string out = ::testing::TempDir() + "qvx-carve-letter.plt";
    FileAnswer answer(out);
    CSegArray segs;
    segs.Add(LetterD());
    CCarveDlg dlg(&segs, 60, 60);
    DialogScriptScope scope([](QDialog& shown) {
        auto& carve = static_cast<CCarveDlg&>(shown);
        EXPECT_EQ(carve.DeviceList()->currentText(), "HP-GL engraver");
        carve.PortList()->setCurrentIndex(carve.PortList()->findText("File"));
        // Mirroring is on by default and would not match the unmirrored raster rendered below.
        carve.MirrorBox()->setChecked(false);
        carve.OkButton()->click();
        return shown.result();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    const std::string stream = SettingsFolders::ReadText(out);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    ASSERT_EQ(stream.rfind("IN;PA;PU;PU0,0;SP1;VS40;", 0), 0u) << stream.substr(0, 40);
    // Keeps the subtraction below from wrapping round on a short stream; the closing commands are
    // 13 characters long.
    ASSERT_GE(stream.size(), 14u);
    EXPECT_EQ(stream.substr(stream.size() - 13), "PU;PU0,0;SP0;");

    Bitmap raster;
    // At 0.1 mm a pixel the 60 mm page becomes 600 by 600 pixels, the same grid as the 254 dots
    // per inch picture.
    ASSERT_TRUE(CCarveDlg::RenderPage(&segs, 60, 60, 0.1f, false, false, raster));
    std::vector<std::vector<bool>> carved(600, std::vector<bool>(600, false));
    long darkPixels = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            if (raster.Pixel(x, y) != 0xFFFFFF) {
                carved[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
                ++darkPixels;
            }
    // Two blank pictures would match perfectly, so the raster must be shown to hold the letter
    // before the comparison means anything.
    ASSERT_GT(darkPixels, 50000); // the stem alone is 80 by 400 pixels
    const std::vector<std::vector<bool>> drawn = Hp2xxPixels(out, 600, 600);
    // This direction finds raster pixels the engraver stream missed; the next finds strokes drawn
    // where the raster is white.
    EXPECT_EQ(Unmatched(carved, drawn), 0);
    EXPECT_EQ(Unmatched(drawn, carved), 0);
}

TEST(CarveDlg, StopEndsTheJobWithTheFinishCommand)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Carves.INI", kSmallEngraver);
    const std::string out = ::testing::TempDir() + "qvx-carve-stop.txt";
    FileAnswer answer(out);
    CSegArray segs;
    segs.Add(Rectangle(0, 0, 3, 10));
    CCarveDlg dlg(&segs, 10, 10);
    std::vector<int> rows;
    // The progress value changes before the row's runs are sent, so a stop pressed at row 2 leaves
    // only rows 0 and 1 in the stream.
    QObject::connect(dlg.Progress(), &QProgressBar::valueChanged, [&](int row) {
        rows.push_back(row);
        if (row == 2) {
            // While a job runs, the OK button serves as the stop button and Cancel is disabled.
            EXPECT_EQ(dlg.OkButton()->text(), "终止");
            EXPECT_FALSE(dlg.CancelButton()->isEnabled());
            dlg.OkButton()->click(); // stop
        }
    });
    DialogScriptScope scope([](QDialog& shown) {
        auto& carve = static_cast<CCarveDlg&>(shown);
        carve.DeviceList()->setCurrentIndex(carve.DeviceList()->findText("Small"));
        carve.PortList()->setCurrentIndex(carve.PortList()->findText("File"));
        carve.MirrorBox()->setChecked(false);
        // The result is read straight after this click, so the job, including the nested stop
        // click, runs inside it.
        carve.OkButton()->click();
        return shown.result();
    });
    // A stopped job still closes the dialog as accepted.
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_EQ(rows, (std::vector<int> { 0, 1, 2 }));
    // The block darkens columns 0 to 3, and a run's line ends at the first light pixel, hence 4.
    // The finish command follows even though the scan was cut short.
    EXPECT_EQ(SettingsFolders::ReadText(out), "IN;M0,0;L4,0;M0,1;L4,1;F;");
    // The dialog must be back in its resting state, with the button labels and progress bar as
    // before the job.
    EXPECT_TRUE(dlg.IsIdle());
    EXPECT_EQ(dlg.OkButton()->text(), "确认");
    EXPECT_TRUE(dlg.CancelButton()->isEnabled());
    EXPECT_TRUE(dlg.Progress()->isHidden());
}

// Without any engraver nothing is written, yet the window answers while the page is scanned.
TEST(CarveDlg, WithoutADeviceTheWindowStillAnswers)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Carves.INI", "[CarveInfo]\nPORT=File\n");
    const std::string out = ::testing::TempDir() + "qvx-carve-nodevice.txt";
    FileAnswer answer(out);
    CSegArray segs;
    segs.Add(Rectangle(0, 0, 30, 30));
    CCarveDlg dlg(&segs, 30, 30); // 300 rows at the default pixel size
    int last = 0;
    // The queued click is delivered only when the dialog processes events during the scan. A
    // direct call would stop the job even if the window never answered.
    QObject::connect(dlg.Progress(), &QProgressBar::valueChanged, [&](int row) {
        last = row;
        // A click that arrives as an event, as the user's would.
        if (row == 1)
            QMetaObject::invokeMethod(dlg.OkButton(), "click", Qt::QueuedConnection);
    });
    DialogScriptScope scope([](QDialog& shown) {
        auto& carve = static_cast<CCarveDlg&>(shown);
        EXPECT_EQ(carve.DeviceList()->count(), 0);
        carve.OkButton()->click();
        return shown.result();
    });
    dlg.DoModal();
    // Some rows may pass between posting the click and handling it; a scan that processed no
    // events would run on to the last of the 300 rows.
    EXPECT_LT(last, 10);
    EXPECT_EQ(SettingsFolders::ReadText(out), "");
}

TEST(CarveDlg, APortThatCannotBeOpenedIsReported)
{
    SettingsFolders folders;
    SettingsFolders::WriteText(folders.Home() + "Carves.INI", kSmallEngraver);
    CSegArray segs;
    segs.Add(Rectangle(0, 0, 3, 3));
    CCarveDlg dlg(&segs, 10, 10);
    // Collects message boxes so that the failure can be examined without a user to dismiss it.
    MessageBoxCapture boxes;
    // The file cannot be made: its folder does not exist.
    FileAnswer answer(::testing::TempDir() + "qvx-no-such-folder/job.txt");
    DialogScriptScope scope([](QDialog& shown) {
        auto& carve = static_cast<CCarveDlg&>(shown);
        carve.DeviceList()->setCurrentIndex(carve.DeviceList()->findText("Small"));
        carve.PortList()->setCurrentIndex(carve.PortList()->findText("File"));
        carve.OkButton()->click();
        return shown.result();
    });
    dlg.DoModal();
    // One box for the whole job, not one for each row or command that fails. The assertion also
    // guards the index below.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(boxes.Shown()[0].text.empty());
}
