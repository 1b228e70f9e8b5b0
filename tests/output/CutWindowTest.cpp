#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/QUORVINXView.h"
#include "model/GlyphSeg.h"
#include "model/PolygonBuilders.h"
#include "output/CutBar.h"
#include "output/CutFrame.h"
#include "output/CutInfo.h"
#include "output/CutPages.h"
#include "output/CutTabBar.h"
#include "output/CutView.h"
#include "output/CutterDevice.h"
#include "output/OutputProgram.h"
#include "output/PlotInk.h"
#include "output/Port.h"
#include "platform/IniFile.h"
#include "resources/CommandIds.h"

// The cut window as the program opens it: the bar, the pages and the view together.

namespace {

template <typename Widget> Widget* Find(QWidget* parent, int id)
{
    return parent->findChild<Widget*>(QString::number(id));
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Picks the list's entry with that text as the user does: the arrow keys on the closed list.
void ChooseByKeys(QComboBox* list, const QString& text)
{
    const int target = list->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    list->setFocus();
    while (list->currentIndex() < target)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > target)
        QTest::keyClick(list, Qt::Key_Up);
}

void TypeInto(QLineEdit* field, const char* text)
{
    field->selectAll();
    QTest::keyClicks(field, text);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(field, &out);
}

// A started program whose document holds one rectangle; the cut window is opened by the test.
class CutWindowTest : public OutputProgram {
protected:
    void SetUp() override
    {
        OutputProgram::SetUp();
        design = Frame()->GetActiveView();
        ASSERT_NE(design, nullptr);
        design->GetDocument()->AddSeg(MakeRectangleGlyph(10, 20, 50, 60).release());
    }
    void TearDown() override
    {
        if (frame)
            frame->EndModalState();
        OutputProgram::TearDown();
        g_CutInfo = CCutInfo();
        g_CutterDevice.Load("");
    }
    void Open()
    {
        ASSERT_TRUE(Execute(ID_CUTOUT));
        frame = design->findChild<CCutFrame*>();
        ASSERT_NE(frame, nullptr);
        view = frame->GetCutView();
        ASSERT_NE(view, nullptr);
    }
    std::string Ini(const char* section, const char* key)
    {
        return CIniFile("Cutters.INI").ReadString(section, key);
    }

    CQUORVINXView* design = nullptr;
    QPointer<CCutFrame> frame;
    CCUTView* view = nullptr;
};

} // namespace

TEST_F(CutWindowTest, UnknownDeviceFallsBackToTheFirstAndIsWrittenBack)
{
    g_CuttersIni.WriteString("CutInfo", "Device", "No such plotter");
    Open();
    auto* devices = Find<QComboBox>(frame, CCutBar::kDeviceList);
    ASSERT_GT(devices->count(), 1);
    EXPECT_EQ(devices->currentIndex(), 0);
    const std::string first = devices->itemText(0).toStdString();
    EXPECT_EQ(g_CutterDevice.m_deviceName, first);
    EXPECT_EQ(g_CutterDevice.m_RS, 0.025f);
    EXPECT_EQ(Ini("CutInfo", "Device"), first);
}

// A paper edge dragged in the view shows the paper's new size in the bar as it goes.
TEST_F(CutWindowTest, DraggingAPaperEdgeShowsTheSizeInTheBar)
{
    Open();
    const CFloatRect paper = g_CutInfo.PaperRect;
    auto pixel = [this](float x, float y) {
        FloatPoint p { x, y };
        DevicePoint d;
        view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return QPoint(d.x, d.y);
    };
    auto doc = [this](QPoint at) {
        float p[2];
        view->DeviceToDoc(at.x(), at.y(), p);
        return FloatPoint { p[0], p[1] };
    };
    struct Case {
        const char* name;
        FloatPoint press, to;
        int field;
    };
    const float midX = (paper.left + paper.right) / 2, midY = (paper.top + paper.bottom) / 2;
    const std::vector<Case> cases = {
        { "right edge", { paper.right, midY }, { paper.right - paper.Width() / 4, midY },
            CCutBar::kWidthEdit },
        { "bottom edge", { midX, paper.bottom }, { midX, paper.bottom - paper.Height() / 4 },
            CCutBar::kHeightEdit },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint from = pixel(c.press.x, c.press.y), to = pixel(c.to.x, c.to.y);
        const FloatPoint at = doc(to);
        const float shown = c.field == CCutBar::kWidthEdit ? at.x - g_CutInfo.PaperRect.left
                                                           : at.y - g_CutInfo.PaperRect.top;
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        EXPECT_EQ(Find<QLineEdit>(frame, c.field)->text(), QString::asprintf("%.1f", shown));
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }
}

// The pages show the chosen device and port at opening and after each change in the bar.
TEST_F(CutWindowTest, PagesShowTheDeviceAndThePort)
{
    // COM1 is there (a device that opens), so the port list offers it.
    std::ofstream(m_folders.Home() + "Port.INI") << "[PortMap]\nCOM1=/dev/null\n";
    g_CuttersIni.WriteString("CutInfo", "Device", "HP-GL cutter");
    g_CuttersIni.WriteString("CutInfo", "Port", "COM1");
    g_CuttersIni.WriteString("CutInfo", "RemoteCut", "1");
    Open();
    auto* plotMode = Find<QCheckBox>(frame, CPlotControlPage::IDC_PLOT_MODE);
    auto* knife = Find<QLineEdit>(frame, CPlotControlPage::IDC_KNIFE);
    auto* close = Find<QLineEdit>(frame, CPlotControlPage::IDC_CLOSE);
    auto* plotdesk = Find<QCheckBox>(frame, CCutOptionPage::IDC_PLOTDESK);
    // The program turns no knife for this plotter, which has no plot command.
    EXPECT_FALSE(plotMode->isEnabled());
    EXPECT_FALSE(knife->isEnabled());
    EXPECT_EQ(close->text(), "0");
    EXPECT_TRUE(plotdesk->isEnabled());
    EXPECT_TRUE(plotdesk->isChecked());

    struct Case {
        const char* device;
        bool knifeEnabled;
        const char* close;
        bool plotModeChecked;
    };
    const std::vector<Case> cases = {
        { "HP-GL cutter, knife turned by the program", true, "20", false },
        { "HP-GL pen plotter", true, "0", true },
        { "HP-GL cutter", false, "0", false },
    };
    auto* devices = Find<QComboBox>(frame, CCutBar::kDeviceList);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        ChooseByKeys(devices, QString::fromLatin1(c.device));
        EXPECT_EQ(plotMode->isEnabled(), c.knifeEnabled);
        EXPECT_EQ(knife->isEnabled(), c.knifeEnabled);
        EXPECT_EQ(close->text(), c.close);
        EXPECT_EQ(plotMode->isChecked(), c.plotModeChecked);
        EXPECT_TRUE(plotdesk->isEnabled());
    }
    // A file has no cutting manager.
    ChooseByKeys(Find<QComboBox>(frame, CCutBar::kPortList), "File");
    EXPECT_FALSE(plotdesk->isEnabled());
    EXPECT_FALSE(plotdesk->isChecked());
}

namespace {

// hp2xx draws at 100 dpi: a pixel is this many plotter units.
constexpr double kUnitsPerPixel = 25.4 / 100 / 0.025;

bool Render(const std::string& plt, PlotInk& ink, std::string& report)
{
    return RenderPlotInk(plt, ::testing::TempDir() + "qvx-cutwindow.pbm", 8000, ink, report);
}

} // namespace

// Cutout, the port "File", a click on Cut: the file holds the job where the view shows it.
// Values typed afterwards reach the settings at Exit, which brings the main window back.
TEST_F(CutWindowTest, CutToAFileThenExit)
{
    if (!HaveHp2xx())
        GTEST_SKIP() << "hp2xx is not installed";
    g_CuttersIni.WriteString("CutInfo", "Device", "HP-GL cutter");
    // hp2xx keeps its file names in short buffers: a short path.
    const std::string plt = ::testing::TempDir() + "qvx-cutwindow.plt";
    std::filesystem::remove(plt);
    CPort::SaveFileAsker previous = CPort::SetSaveFileAsker([&plt](const std::string&, std::string& path) {
        path = plt;
        return true;
    });
    Open();
    ChooseByKeys(Find<QComboBox>(frame, CCutBar::kPortList), "File");
    CFloatRect job;
    ASSERT_TRUE(view->GetJobBox(&job));
    const CFloatRect paper = g_CutInfo.PaperRect;
    QTest::mouseClick(Find<QPushButton>(frame, CCutBar::kCutButton), Qt::LeftButton);
    CPort::SetSaveFileAsker(std::move(previous));
    ASSERT_TRUE(std::filesystem::exists(plt));
    EXPECT_EQ(FileText(plt).rfind("IN;", 0), 0u);

    PlotInk ink;
    std::string report;
    ASSERT_TRUE(Render(plt, ink, report)) << report;
    // The plotter's X runs down the page, its Y across; one step is 0.025 mm, the origin one
    // step and half a millimetre inside the paper's corner.
    auto x = [&](float pageY) { return (pageY - paper.top + 0.5) / 0.025 + 40; };
    auto y = [&](float pageX) { return (pageX - paper.left + 0.5) / 0.025 + 40; };
    const double tolerance = 2 * kUnitsPerPixel;
    EXPECT_NEAR(ink.left, x(job.top), tolerance) << report;
    EXPECT_NEAR(ink.right, x(job.bottom), tolerance);
    EXPECT_NEAR(ink.bottom, y(job.left), tolerance);
    EXPECT_NEAR(ink.top, y(job.right), tolerance);

    // Typed now, saved only at Exit.
    auto* sortBox = Find<QCheckBox>(frame, CCutOptionPage::IDC_SORT);
    const bool sorted = sortBox->isChecked();
    const std::string sortKey = Ini("CutInfo", "Sort");
    // On the box itself: the widget may be wider than its box and text.
    QTest::mouseClick(sortBox, Qt::LeftButton, {}, QPoint(5, sortBox->height() / 2));
    ASSERT_NE(sortBox->isChecked(), sorted);
    TypeInto(Find<QLineEdit>(frame, CPlotControlPage::IDC_CLOSE), "15");
    EXPECT_EQ(Ini("CutInfo", "Sort"), sortKey);
    EXPECT_EQ(Ini("HPGL", "OverCut"), "0");
    EXPECT_FALSE(Frame()->isVisible());
    QTest::mouseClick(Find<QPushButton>(frame, CCutBar::kExitButton), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Ini("CutInfo", "Sort"), sorted ? "0" : "1");
    EXPECT_EQ(Ini("HPGL", "OverCut"), "15");
}

// A design longer than the paper is cut page by page: the page arrow moves the paper on by its
// height less the lap, and each cut holds the part of the design on the paper at the time, the
// two overlapping by the lap.
TEST_F(CutWindowTest, ADesignLongerThanThePaperIsCutPageByPage)
{
    if (!HaveHp2xx())
        GTEST_SKIP() << "hp2xx is not installed";
    g_CuttersIni.WriteString("CutInfo", "Device", "HP-GL cutter");
    std::string plt;
    CPort::SaveFileAsker previous = CPort::SetSaveFileAsker([&plt](const std::string&, std::string& path) {
        path = plt;
        return true;
    });
    Open();
    ChooseByKeys(Find<QComboBox>(frame, CCutBar::kPortList), "File");
    CFloatRect job;
    ASSERT_TRUE(view->GetJobBox(&job));
    // The paper takes the upper 60 % of the design; the lap is 5 mm.
    const float height = (job.bottom - job.top) * 0.6f;
    g_CutInfo.PaperRect = CFloatRect(0, job.top, 400, job.top + height);
    TypeInto(Find<QLineEdit>(frame, CPlotControlPage::IDC_LAP), "5");

    struct Page {
        std::string file;
        float top;
    };
    std::vector<Page> pages;
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            QTest::mouseClick(Find<QAbstractButton>(frame, CPlotControlPage::IDC_PAGE_DOWN), Qt::LeftButton);
        plt = ::testing::TempDir() + "qvx-page" + std::to_string(i) + ".plt";
        std::filesystem::remove(plt);
        pages.push_back({ plt, g_CutInfo.PaperRect.top });
        QTest::mouseClick(Find<QPushButton>(frame, CCutBar::kCutButton), Qt::LeftButton);
        ASSERT_TRUE(std::filesystem::exists(plt)) << i;
    }
    CPort::SetSaveFileAsker(std::move(previous));
    // The paper moved by its height less the lap and kept its size.
    EXPECT_FLOAT_EQ(pages[1].top, job.top + height - 5);
    EXPECT_FLOAT_EQ(g_CutInfo.PaperRect.bottom - g_CutInfo.PaperRect.top, height);

    // Down the page is the plotter's X, measured from the paper's top as it was for that cut.
    const double tolerance = 2 * kUnitsPerPixel;
    const float ends[2][2] = { { job.top, job.top + height }, { pages[1].top, job.bottom } };
    for (int i = 0; i < 2; ++i) {
        PlotInk ink;
        std::string report;
        ASSERT_TRUE(Render(pages[i].file, ink, report)) << report;
        auto x = [&](float pageY) { return (pageY - pages[i].top + 0.5) / 0.025 + 40; };
        EXPECT_NEAR(ink.left, x(ends[i][0]), tolerance) << i << " " << report;
        EXPECT_NEAR(ink.right, x(ends[i][1]), tolerance) << i << " " << report;
        std::filesystem::remove(pages[i].file);
    }
}
