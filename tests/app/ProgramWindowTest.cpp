#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "StartedProgram.h"
#include "app/GuideLineBar.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/GuideLine.h"
#include "model/LineSeg.h"
#include "platform/DialogRunner.h"
#include "platform/IniFile.h"
#include "platform/InputState.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"
#include "resources/DialogIds.h"
#include "resources/Resource.h"
#include "text/Language.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kRulerFace = 0xFFC0C0C0;

CLineSeg* NewLine(float x1, float y1, float x2, float y2)
{
    auto* line = new CLineSeg;
    line->m_start = { x1, y1 };
    line->m_end = { x2, y2 };
    line->RecalcBox();
    return line;
}

CGlyphSeg* NewSquare(float x, float y, float side)
{
    auto* glyph = new CGlyphSeg;
    glyph->AddRectangle(x, y, x + side, y + side);
    glyph->AddEnd();
    return glyph;
}

// A 400 by 300 page with a grid of 100: a Glyph block, a Line block, a Group of a line and a
// square, one horizontal and one vertical guide, none of them on a grid line.
void WriteSign(const std::string& path)
{
    CQUORVINXDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    CPageInfo& page = document.GetPageInfo();
    page.m_width = 400;
    page.m_height = 300;
    page.m_gridSize = 100;
    page.m_gridColor = 0x808080;
    page.m_backColor = 0xFFFFFF;
    document.AddSeg(NewSquare(40, 40, 40));
    document.AddSeg(NewLine(150, 50, 350, 50));
    auto* group = new CGroupSeg;
    group->AddChild(NewLine(150, 150, 250, 150));
    group->AddChild(NewSquare(260, 220, 30));
    document.AddSeg(group);
    document.GetGuideList().Add(std::make_unique<CGuideLine>(0, 130, 0.0));
    document.GetGuideList().Add(std::make_unique<CGuideLine>(330, 0, 90.0));
    ASSERT_TRUE(document.OnSaveDocument(path));
}

// Where the test keeps the picture: beside the other test output of the build.
std::string ArtefactPath()
{
    const std::string folder = QVX_BINARY_DIR "/tests/artefacts/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return (ec ? ::testing::TempDir() : folder) + "program-window.png";
}

class ProgramWindow : public StartedProgram {
protected:
    // The window's pixel at a page point, as the active view maps it.
    QRgb At(float x, float y, int dx = 0, int dy = 0) const
    {
        FloatPoint p { x, y };
        DevicePoint d;
        m_view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return AtView(d.x + dx, d.y + dy);
    }
    QRgb AtView(int x, int y) const { return m_picture.pixel(m_view->mapTo(Frame(), QPoint(x, y))); }
    DevicePoint Pixel(float x, float y) const
    {
        FloatPoint p { x, y };
        DevicePoint d;
        m_view->GetViewMatrix()->TransformToIntPoint(p, &d);
        return d;
    }

    CQUORVINXView* m_view = nullptr;
    QImage m_picture;
};

// The program opens a saved sign through File Open and its window shows the page with its
// shadow and grid, the blocks, the rulers and the guides where the view's mapping puts them.
TEST_F(ProgramWindow, ShowsAnOpenedSignWhereTheMappingPutsIt)
{
    const std::string path = m_folders.Home() + "sign.qvx";
    WriteSign(path);
    const std::string again = m_folders.Home() + "again.qvx";
    CQUORVINXApp::SetFileDialog([&](bool open, const std::string&) { return open ? path : again; });
    ASSERT_TRUE(Execute(ID_FILE_OPEN));
    ASSERT_EQ(App()->DocumentCount(), 2);
    ASSERT_EQ(Frame()->GetActiveFrame()->PathName(), path);
    QApplication::processEvents();
    CommandRouter::Instance().RunPosted();
    m_view = Frame()->GetActiveView();
    ASSERT_NE(m_view, nullptr);
    ASSERT_EQ(m_view->GetDocument()->GetSegArray().GetSize(), 3);
    ASSERT_EQ(m_view->GetDocument()->GetGuideList().GetSize(), 2);
    // The normal zoom fits the page's edge to the view's; a little more room shows its shadow.
    CFloatRect shown(-20, -20, 420, 320);
    m_view->ZoomToRect(&shown);
    m_view->Invalidate(false);
    m_picture = Frame()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string artefact = ArtefactPath();
    EXPECT_TRUE(m_picture.save(QString::fromStdString(artefact), "PNG"));
    std::printf("program window picture: %s\n", artefact.c_str());

    // The whole page with its shadow is in the view.
    const DevicePoint topLeft = Pixel(0, 0);
    const DevicePoint bottomRight = Pixel(400, 300);
    const int w = m_view->GetRulerManager()->GetRulerWidth();
    ASSERT_GT(topLeft.x, w);
    ASSERT_GT(topLeft.y, w);
    ASSERT_LT(bottomRight.x + 5, m_view->ClientWidth());
    ASSERT_LT(bottomRight.y + 5, m_view->ClientHeight());

    // Page corners: the black border, white inside and out, the grey shadow right and below.
    EXPECT_EQ(AtView(topLeft.x, topLeft.y), kBlack);
    EXPECT_EQ(AtView(topLeft.x - 1, topLeft.y - 1), kWhite);
    EXPECT_EQ(AtView(topLeft.x + 1, topLeft.y + 1), kWhite);
    EXPECT_EQ(AtView(bottomRight.x - 1, bottomRight.y - 1), kBlack);
    EXPECT_EQ(AtView(bottomRight.x - 2, bottomRight.y - 2), kWhite);
    EXPECT_EQ(AtView(bottomRight.x + 2, bottomRight.y + 2), kGrey);
    EXPECT_EQ(AtView(bottomRight.x + 2, topLeft.y + 2), kWhite);
    EXPECT_EQ(AtView(bottomRight.x + 2, topLeft.y + 6), kGrey);
    EXPECT_EQ(AtView(topLeft.x + 2, bottomRight.y + 2), kWhite);
    EXPECT_EQ(AtView(topLeft.x + 6, bottomRight.y + 2), kGrey);
    EXPECT_EQ(AtView(bottomRight.x + 6, bottomRight.y + 6), kWhite);
    // The grid lines at 100 and none between.
    const CMatrix& matrix = *m_view->GetViewMatrix();
    const float s = static_cast<float>(m_view->GetScale());
    const int column = TruncateToInt(matrix.MapX(100, s));
    const int row = TruncateToInt(matrix.MapY(s, 200));
    EXPECT_EQ(AtView(column, Pixel(0, 20).y), kGrey);
    EXPECT_EQ(AtView(column + 3, Pixel(0, 20).y), kWhite);
    EXPECT_EQ(AtView(Pixel(20, 0).x, row), kGrey);
    EXPECT_EQ(AtView(Pixel(20, 0).x, row + 3), kWhite);

    // A point on each block's outline, and beside it the page.
    EXPECT_EQ(At(40, 60), kBlack); // the Glyph block's left side
    EXPECT_EQ(At(40, 60, -3), kWhite);
    EXPECT_EQ(At(60, 80), kBlack); // its bottom
    EXPECT_EQ(At(250, 50), kBlack); // the Line block
    EXPECT_EQ(At(250, 50, 0, 3), kWhite);
    EXPECT_EQ(At(220, 150), kBlack); // the Group's line
    EXPECT_EQ(At(220, 150, 0, -3), kWhite);
    EXPECT_EQ(At(260, 235), kBlack); // the Group's square
    EXPECT_EQ(At(260, 235, -3), kWhite);

    // The guides, red across the view, beyond the page too.
    EXPECT_EQ(At(20, 130), kRed);
    EXPECT_EQ(At(-5, 130), kRed);
    EXPECT_EQ(At(20, 130, 0, 3), kWhite);
    EXPECT_EQ(At(330, 280), kRed);
    EXPECT_EQ(At(330, 280, 3), kWhite);
    EXPECT_EQ(At(330, -5), kRed);

    // The rulers' strips along the top and left with the corner box: the white edge, the black
    // inner edge, and the long tick of page 0 where the page's corner is.
    EXPECT_EQ(AtView(w / 2, w / 2), kRulerFace);
    EXPECT_EQ(AtView(bottomRight.x + 3, 0), kWhite);
    EXPECT_EQ(AtView(bottomRight.x + 3, w - 1), kBlack);
    EXPECT_EQ(AtView(0, bottomRight.y + 3), kWhite);
    EXPECT_EQ(AtView(w - 1, bottomRight.y + 3), kBlack);
    EXPECT_EQ(AtView(topLeft.x, w - 4), kBlack);
    EXPECT_EQ(AtView(w - 4, topLeft.y), kBlack);
    int face = 0;
    for (int x = w; x < m_view->ClientWidth(); ++x)
        face += AtView(x, 2) == kRulerFace;
    EXPECT_GT(face, (m_view->ClientWidth() - w) / 2);

    // Shown and zoomed, the document saves to the bytes it was read from.
    ASSERT_TRUE(Execute(ID_FILE_SAVE_AS));
    EXPECT_EQ(SettingsFolders::ReadText(again), SettingsFolders::ReadText(path));
}

// New documents open maximised in the document area: the main window's title names the
// document and no title bar of the document window shows.
TEST_F(ProgramWindow, DocumentWindowsOpenMaximisedUnderTheDocumentsTitle)
{
    for (const char* title : { "DURVEN1", "DURVEN2" }) {
        SCOPED_TRACE(title);
        CQUORVINXFrame* frame = Frame()->GetActiveFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->windowTitle(), title);
        EXPECT_TRUE(frame->isMaximized());
        EXPECT_EQ(frame->geometry(), Frame()->MdiArea()->viewport()->rect());
        EXPECT_EQ(Frame()->windowTitle(), QString("Durven V6.1 - [%1]").arg(title));
        // The program's icon, not the toolkit's logo, stands for the window.
        EXPECT_FALSE(frame->windowIcon().isNull());
        ASSERT_TRUE(Execute(ID_FILE_NEW));
        QApplication::processEvents();
    }
}

// Page Layout's OK with a design view active: the document takes the new page, the view
// shows it whole with its margin, and the system loading runs its page part.
TEST_F(ProgramWindow, PageLayoutOkShowsTheNewPageInTheActiveView)
{
    m_view = Frame()->GetActiveView();
    ASSERT_NE(m_view, nullptr);
    g_Profile.WriteInt("SystemParam", "AutoFill", 0);
    g_AutoFill = 1;
    DialogScriptScope script([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "179");
        dialog.findChild<QLineEdit*>(QString::number(IDC_PAGE_WIDTH))->setText("612.5");
        dialog.findChild<QLineEdit*>(QString::number(IDC_PAGE_HEIGHT))->setText("300.25");
        dialog.findChild<QPushButton*>(QString::number(IDC_DIALOG_OK))->click();
        return dialog.result();
    });
    ASSERT_TRUE(Execute(ID_PAGE_LAYOUT));
    EXPECT_EQ(script.Runs(), 1);
    CQUORVINXDoc* document = m_view->GetDocument();
    EXPECT_EQ(document->GetPageInfo().m_width, 612.5f);
    EXPECT_EQ(document->GetPageInfo().m_height, 300.25f);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(g_AutoFill, 0u);

    // The mapping is the one that shows (-10, -10, 612.5, 300.25).
    const CMatrix shown = *m_view->GetViewMatrix();
    CFloatRect page(-10, -10, 612.5f, 300.25f);
    m_view->GetRulerManager()->SetVisibleRect(&page);
    const CMatrix expected = *m_view->GetViewMatrix();
    EXPECT_EQ(shown.m11, expected.m11);
    EXPECT_EQ(shown.m22, expected.m22);
    EXPECT_EQ(shown.m31, expected.m31);
    EXPECT_EQ(shown.m32, expected.m32);
}

// The path setting dialog's OK, after a folder was edited, loads the languages and fonts again.
TEST_F(ProgramWindow, PathSettingOkLoadsTheLanguagesAgain)
{
    g_ProgramIni.WriteString("LANGUAGE0", "NAME", "Probe");
    std::string name;
    g_Language.GetName(0, name);
    ASSERT_NE(name, "Probe");
    DialogScriptScope script([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "183");
        return EditPathAndConfirm(dialog, 0, "/data/palettes");
    });
    ASSERT_TRUE(Execute(ID_PATH_SETTING));
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_EQ(g_ProgramIni.ReadString("PATH", "PALETTE"), "/data/palettes/");
    g_Language.GetName(0, name);
    EXPECT_EQ(name, "Probe");
}

// Command 32819 shows the picked guide in the floating property window while it is up.
TEST_F(ProgramWindow, PropertyRefreshShowsThePickedGuide)
{
    m_view = Frame()->GetActiveView();
    ASSERT_NE(m_view, nullptr);
    m_view->GetDocument()->GetGuideList().Add(std::make_unique<CGuideLine>(0, 132.5f, 0.0));
    const DevicePoint on = Pixel(100, 132.5f);
    CRulerManager* rulers = m_view->GetRulerManager();
    ASSERT_TRUE(rulers->OnLButtonDown(MK_LBUTTON, on));
    ASSERT_TRUE(rulers->OnLButtonUp(0, on));
    ASSERT_TRUE(rulers->HasSelectedGuide());

    ASSERT_TRUE(Execute(ID_PROPERTY_BAR)); // made and shown: it posts 32819 to the view
    CPropertyHost* window = Frame()->PropertyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PageId(), 0);
    CommandRouter::Instance().RunPosted();
    EXPECT_EQ(window->PageId(), CGuideLineBar::kPageId);
    EXPECT_EQ(Frame()->PropertyWidget()->windowTitle(), QString::fromUtf8("辅助线"));
    auto* page = dynamic_cast<CPageControls*>(window);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetItemText(IDC_GUIDE_Y1), "132.50");

    // Hidden, the window is left alone.
    ASSERT_TRUE(Execute(ID_PROPERTY_BAR));
    window->DestroyPage();
    ASSERT_TRUE(Execute(ID_PROPERTY_REFRESH));
    EXPECT_EQ(window->PageId(), 0);
}

} // namespace
