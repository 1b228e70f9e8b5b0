#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "app/PanelToolBar.h"
#include "app/QUORVINXView.h"
#include "app/StartedProgram.h"
#include "library/GraphLibCatalog.h"
#include "library/GraphLibCatalogFixture.h"
#include "library/GraphLibPanel.h"
#include "library/GraphLibPicker.h"
#include "model/GraphlibSeg.h"
#include "platform/DialogRunner.h"
#include "platform/Profile.h"
#include "resources/CommandIds.h"

using namespace graphlibtest;

namespace {

// Asks the program's source and notes every font code asked for.
class RecordingSource : public CGraphlibSymbolSource {
public:
    explicit RecordingSource(CGraphlibSymbolSource* program)
        : m_program(program)
    {
    }
    std::unique_ptr<COutlinePath> GetSymbol(
        uint16_t source, uint16_t code, uint16_t index, const CMatrix* matrix) override
    {
        if (source < kGraphlibFirstLibrary)
            fontCodes.insert(index);
        return m_program->GetSymbol(source, code, index, matrix);
    }
    std::set<int> fontCodes;

private:
    CGraphlibSymbolSource* m_program;
};

class GraphLibPicker : public StartedProgram {
protected:
    void SetUp() override
    {
        RegisterGraphLibrary();
        StartedProgram::SetUp();
        m_mount = std::make_unique<MountFolder>(m_folders.Home());
        m_mount->Make("first.lib", "First", { { "Plain", { kSquare } } });
        m_library = m_mount->Make("Second.LIB", "Second",
            { { "Shapes", { kSquare, kArrow, kSquare } }, { "Lines", { kDash, kBar } } });
        ASSERT_EQ(g_GraphLibCatalog.Mount(), 2u);
        g_DragState = DragState {};
    }
    void TearDown() override
    {
        StartedProgram::TearDown();
        SetGraphLibPanelFactory(nullptr);
        SetGraphLibDialogOpener(nullptr);
        SetGraphlibSymbolSource(nullptr);
        g_DragState = DragState {};
    }

    static CQUORVINXView* View() { return Frame()->GetActiveView(); }
    static CQUORVINXDoc* Doc() { return View()->GetDocument(); }
    template <typename T> static T* Control(QWidget& window, int id)
    {
        T* control = window.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // Chooses an item of a drop-down list as the user does.
    static void Choose(QWidget& window, int id, int item)
    {
        auto* list = Control<QComboBox>(window, id);
        list->setCurrentIndex(item);
        emit list->activated(item);
    }
    static void ClickCell(CGraphLibDlg& dialog, int cell)
    {
        QWidget* widget = Control<QWidget>(dialog, 1081 + cell);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(20, 20));
    }
    // Drives the picker: library Second (source 3), the kind, the cell, then OK.
    static void PickFromSecond(CGraphLibDlg& dialog, int kind, int cell)
    {
        Choose(dialog, 1400, 3);
        Choose(dialog, 1068, kind);
        ClickCell(dialog, cell);
        QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
    }
    static CGraphlibSeg* LastBlock()
    {
        const int n = Doc()->GetSegArray().GetSize();
        return n > 0 ? dynamic_cast<CGraphlibSeg*>(Doc()->GetSegAt(n - 1)) : nullptr;
    }
    std::unique_ptr<COutlinePath> Decoded(uint16_t kind, uint16_t index, const CMatrix* matrix) const
    {
        CGraphLib lib;
        EXPECT_TRUE(lib.Load(m_library));
        std::unique_ptr<COutlinePath> path = lib.GetGlyph(kind, index, matrix);
        if (path)
            path->ApplyMatrix();
        return path;
    }
    static bool Finite(const CMatrix& m)
    {
        for (float v : { m.m11, m.m12, m.m21, m.m22, m.m31, m.m32 })
            if (!std::isfinite(v))
                return false;
        return true;
    }

    std::unique_ptr<MountFolder> m_mount;
    std::string m_library;
};

// A drag with the graph-library tool opens the picker; the symbol chosen there lands stretched
// to the dragged rectangle, its outline the library's symbol under the block's matrix, in one
// undo step.
TEST_F(GraphLibPicker, ToolDragPlacesTheChosenSymbolStretched)
{
    CQUORVINXView* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Execute(ID_TOOL_GRAPHLIB));
    CommandRouter::Instance().RunPosted();
    DialogScriptScope script([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "124");
        auto* picker = dynamic_cast<CGraphLibDlg*>(&dialog);
        EXPECT_NE(picker, nullptr);
        if (picker) {
            EXPECT_FALSE(picker->DefaultSizeMode());
            PickFromSecond(*picker, 0, 1);
        }
        return dialog.result();
    });
    const QPoint from(100, 120), to(260, 200);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (QPoint at : { (from + to) / 2, to }) {
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_EQ(script.Runs(), 1);

    CGraphlibSeg* seg = LastBlock();
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->m_source, 3);
    EXPECT_EQ(seg->m_code, 0);
    EXPECT_EQ(seg->m_index, 1);
    CFloatRect band = g_DragState.band;
    band.Normalize();
    std::unique_ptr<COutlinePath> got = seg->GetOutline(nullptr, nullptr);
    ASSERT_TRUE(got);
    EXPECT_NEAR(seg->m_box.left, band.left, 1e-3);
    EXPECT_NEAR(seg->m_box.top, band.top, 1e-3);
    EXPECT_NEAR(seg->m_box.right, band.right, 1e-3);
    EXPECT_NEAR(seg->m_box.bottom, band.bottom, 1e-3);
    std::unique_ptr<COutlinePath> want = Decoded(0, 1, &seg->m_matrix);
    ASSERT_TRUE(want);
    ExpectSamePoints(PointsOf(*got), PointsOf(*want));
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "CurrentPicLibType", 0), 3);
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "CurrentPicNo", 0), 1);

    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(Doc()->GetSegArray().GetSize(), 0);
}

// A click (no extent) places the symbol at the click point with its longer side 100 pixels at
// the view's zoom, proportions kept.
TEST_F(GraphLibPicker, ClickPlacesTheDefaultSize)
{
    g_DragState.band = CFloatRect(30, 40, 30, 40);
    CGraphLibDlg dialog;
    EXPECT_TRUE(Control<QCheckBox>(dialog, 1143)->isChecked());
    PickFromSecond(dialog, 0, 0); // the square, 400 x 300
    CGraphlibSeg* seg = LastBlock();
    ASSERT_NE(seg, nullptr);
    const float longer = static_cast<float>(100 * View()->GetScale());
    EXPECT_NEAR(seg->m_box.left, 30, 1e-3);
    EXPECT_NEAR(seg->m_box.top, 40, 1e-3);
    EXPECT_NEAR(seg->m_box.right - seg->m_box.left, longer, 1e-3);
    EXPECT_NEAR(seg->m_box.bottom - seg->m_box.top, longer * 0.75f, 1e-3);
}

// A symbol without width or height is placed with the scale of its one extent in both
// directions: no division by zero, nothing infinite in the block.
TEST_F(GraphLibPicker, SymbolsWithoutWidthOrHeightPlaceFinite)
{
    const float longer = static_cast<float>(100 * View()->GetScale());
    struct Case {
        int cell;
        CFloatRect band;
        float width, height;
    } cases[] = {
        { 0, CFloatRect(10, 10, 10, 10), longer, 0 }, // the dash, clicked
        { 1, CFloatRect(10, 10, 10, 10), 0, longer }, // the bar, clicked
        { 0, CFloatRect(10, 10, 60, 30), 50, 0 }, // the dash, dragged
        { 1, CFloatRect(10, 10, 60, 30), 0, 20 }, // the bar, dragged
    };
    for (const Case& c : cases) {
        g_DragState.band = c.band;
        CGraphLibDlg dialog;
        PickFromSecond(dialog, 1, c.cell);
        CGraphlibSeg* seg = LastBlock();
        ASSERT_NE(seg, nullptr);
        EXPECT_TRUE(Finite(seg->m_matrix)) << c.cell;
        EXPECT_EQ(seg->m_matrix.m11, seg->m_matrix.m22) << c.cell;
        ASSERT_TRUE(seg->GetOutline(nullptr, nullptr));
        EXPECT_NEAR(seg->m_box.right - seg->m_box.left, c.width, 1e-3) << c.cell;
        EXPECT_NEAR(seg->m_box.bottom - seg->m_box.top, c.height, 1e-3) << c.cell;
        EXPECT_NEAR(seg->m_box.left, 10, 1e-3) << c.cell;
        EXPECT_NEAR(seg->m_box.top, 10, 1e-3) << c.cell;
        // The cells draw them too.
        for (int cell = 0; cell < 2; ++cell)
            EXPECT_FALSE(Control<QWidget>(dialog, 1081 + cell)->grab().isNull());
    }
    const CMatrix fit = graphlib::FitMatrix(CFloatRect(5, 5, 5, 5), 0, 0, 64, 64);
    EXPECT_TRUE(Finite(fit));
}

// Scrolled to its end, the picker shows the last code of a font source in its last cell and
// asks no font for a code past it.
TEST_F(GraphLibPicker, ScrollingStopsAtTheLastCode)
{
    RecordingSource recorder(GetGraphlibSymbolSource());
    CGraphlibSymbolSource* program = SetGraphlibSymbolSource(&recorder);
    {
        CGraphLibDlg dialog;
        Choose(dialog, 1400, 1);
        ASSERT_GT(Control<QComboBox>(dialog, 1068)->count(), 0) << "no Western fonts";
        auto* scroll = Control<QScrollBar>(dialog, 1080);
        EXPECT_EQ(scroll->value(), 32);
        Control<QWidget>(dialog, 1081)->grab();
        scroll->triggerAction(QAbstractSlider::SliderToMaximum);
        for (int i = 0; i < 12; ++i)
            scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
        for (int cell = 0; cell < CGraphLibDlg::kCells; ++cell)
            Control<QWidget>(dialog, 1081 + cell)->grab();
        EXPECT_EQ(dialog.CellNumber(CGraphLibDlg::kCells - 1), 254);
    }
    SetGraphlibSymbolSource(program);
    ASSERT_FALSE(recorder.fontCodes.empty());
    EXPECT_EQ(*recorder.fontCodes.begin(), 32);
    EXPECT_EQ(*recorder.fontCodes.rbegin(), 254);
}

// A blank and letters in the number field show the letters' codes; a click then leaves the
// field alone. Cancel keeps the source, kind and shown number for the next opening, and the
// panel opens on the same source.
TEST_F(GraphLibPicker, TextModeCancelAndThePanelFollow)
{
    {
        CGraphLibDlg dialog;
        Choose(dialog, 1400, 1);
        auto* number = Control<QLineEdit>(dialog, 1097);
        number->clear();
        QTest::keyClicks(number, " ABC");
        const int want[CGraphLibDlg::kCells] = { 65, 66, 67, 32, 32, 32, 32, 32 };
        for (int c = 0; c < CGraphLibDlg::kCells; ++c)
            EXPECT_EQ(dialog.CellNumber(c), want[c]) << c;
        ClickCell(dialog, 2);
        EXPECT_EQ(number->text(), " ABC");

        number->clear();
        Choose(dialog, 1400, 3);
        Choose(dialog, 1068, 1);
        Control<QScrollBar>(dialog, 1080)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        ClickCell(dialog, 3);
        EXPECT_EQ(number->text(), "4");
        QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
    }
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "CurrentPicLibType", 0), 3);
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "CurrentPicLibNo", 0), 1);
    EXPECT_EQ(g_Profile.GetInt("SystemParam", "CurrentPicNo", 0), 4);
    EXPECT_EQ(Doc()->GetSegArray().GetSize(), 0);

    CGraphLibDlg again;
    EXPECT_EQ(again.Source(), 3);
    EXPECT_EQ(again.Kind(), 1);
    EXPECT_EQ(again.ScrollPosition(), 4);
    CGraphLibPanel panel;
    EXPECT_EQ(Control<QComboBox>(panel, 1400)->currentIndex(), 3);
    EXPECT_EQ(Control<QComboBox>(panel, 1068)->count(), 2);
    EXPECT_EQ(Control<QComboBox>(panel, 1158)->count(), 255);

    // A source past the list leaves both windows without one.
    g_Profile.WriteInt("SystemParam", "CurrentPicLibType", 9);
    CGraphLibDlg none;
    EXPECT_EQ(none.Source(), -1);
    EXPECT_EQ(Control<QComboBox>(none, 1068)->count(), 0);
    CGraphLibPanel nonePanel;
    EXPECT_EQ(Control<QComboBox>(nonePanel, 1068)->count(), 0);
    EXPECT_EQ(Control<QComboBox>(nonePanel, 1158)->count(), 0);
}

// The panel toolbar holds the real panel under its object name; an edited Graphlib block brings
// it with its source, kind and symbol chosen, which the panel hands on.
TEST_F(GraphLibPicker, PanelShowsTheEditedBlock)
{
    CPanelToolBar& bar = Frame()->PanelToolBar();
    bar.SetMode(ID_TOOL_GRAPHLIB);
    auto* panel = dynamic_cast<CGraphLibPanel*>(bar.GraphLibPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "220");
    EXPECT_FALSE(panel->ShowSelectedSymbol());

    auto* seg = new CGraphlibSeg(3, 1, 1);
    Doc()->AddSeg(seg);
    View()->m_editSeg = seg;
    bar.SetMode(ID_TOOL_TEXT);
    EXPECT_TRUE(bar.UpdateFromSelection());
    EXPECT_EQ(bar.Mode(), ID_TOOL_GRAPHLIB);
    int source = -1, kind = -1, symbol = -1;
    EXPECT_EQ(panel->GetSelection(source, kind, symbol), 1);
    EXPECT_EQ(source, 3);
    EXPECT_EQ(kind, 1);
    // The symbol list draws each symbol right of its number: black on white, or white on navy
    // when selected; an empty slot leaves the item blank.
    auto* symbols = Control<QComboBox>(*panel, 1158);
    EXPECT_EQ(symbols->currentText(), "1");
    struct Item {
        int row;
        bool selected;
        QRgb ground, ink;
        bool drawn;
    } items[] = { { 1, false, qRgb(255, 255, 255), qRgb(0, 0, 0), true },
        { 0, true, qRgb(0, 0, 128), qRgb(255, 255, 255), true },
        { 7, false, qRgb(255, 255, 255), qRgb(0, 0, 0), false } };
    for (const Item& item : items) {
        QImage image(140, 50, QImage::Format_RGB32);
        image.fill(Qt::green);
        {
            QPainter painter(&image);
            panel->PaintSymbolItem(painter, image.rect(), item.row, item.selected);
        }
        int ink = 0, other = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 25; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
                ink += pixel == (item.ink & 0xFFFFFF);
                other += pixel != (item.ink & 0xFFFFFF) && pixel != (item.ground & 0xFFFFFF);
            }
        EXPECT_EQ(ink > 0, item.drawn) << item.row;
        EXPECT_EQ(other, 0) << item.row;
    }
    symbols->showPopup();
    QApplication::processEvents();
    symbols->hidePopup();
    View()->m_editSeg = nullptr;
}

// A document naming a library that has since been removed opens; the block reports no symbol,
// draws nothing and is saved again unchanged.
TEST_F(GraphLibPicker, DocumentOfARemovedLibraryOpens)
{
    auto* seg = new CGraphlibSeg(3, 0, 2);
    seg->m_matrix = CMatrix(0.1f, 0, 0, 0.1f, 20, 30);
    ASSERT_TRUE(seg->GetOutline(nullptr, nullptr));
    Doc()->AddSeg(seg);
    MemoryHandle before;
    ASSERT_EQ(seg->WriteRecord(before), kGraphlibRecordLength);
    const std::string file = m_folders.Home() + "symbols.DRV";
    ASSERT_TRUE(Doc()->OnSaveDocument(file));

    std::filesystem::remove(m_library);
    ASSERT_EQ(g_GraphLibCatalog.Mount(), 1u);
    CQUORVINXDoc* doc = App()->OpenDocumentFile(file) ? App()->Documents().back()->GetDocument() : nullptr;
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetSegArray().GetSize(), 1);
    auto* back = dynamic_cast<CGraphlibSeg*>(doc->GetSegAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->GetOutline(nullptr, nullptr));
    EXPECT_FALSE(back->ConvertToGlyph(-1));
    App()->Documents().back()->GetView()->grab();
    MemoryHandle after;
    ASSERT_EQ(back->WriteRecord(after), kGraphlibRecordLength);
    EXPECT_TRUE(std::equal(before->Data(), before->Data() + before->Size(), after->Data()));
    ASSERT_TRUE(doc->OnSaveDocument(file + "2"));
}

} // namespace
