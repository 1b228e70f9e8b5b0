#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <cstring>

#include "StartedProgram.h"
#include "app/QUORVINXView.h"
#include "app/RulerManager.h"
#include "app/TransformDlg.h"
#include "app/UndoRecords.h"
#include "components/KestrelFixture.h"
#include "model/SegUndoRecords.h"
#include "model/TransformDll.h"
#include "model/TransformSeg.h"
#include "platform/ByteIO.h"
#include "platform/DialogRunner.h"
#include "platform/HandleTable.h"
#include "platform/MessageBox.h"
#include "resources/CommandIds.h"

namespace {

using kestreltest::Polygons;
using kestreltest::Square;

constexpr QRgb kRed = 0x00FF0000;

// The started program (which found no transform library beside it) with the library loaded by
// its path, a document holding a 40 mm square, selected, and a circle behind it.
class TransformDlgProgram : public StartedProgram {
protected:
    void SetUp() override
    {
        StartedProgram::SetUp();
        ASSERT_NE(g_TransformDll->Load(QVX_KESTREL_LIBRARY), nullptr);
        m_view = Frame()->GetActiveView();
        ASSERT_NE(m_view, nullptr);
        m_view->OnActivateView(true);
        m_square = Polygons({ Square(20, 20, 40) }).release();
        Document()->AddSeg(m_square);
        Document()->AddSeg(kestreltest::Circle(120, 40, 15).release());
        m_view->m_segTracker.SelectSeg(m_square);
    }

    CQUORVINXDoc* Document() const { return m_view->GetDocument(); }
    std::vector<uint8_t> Bytes() const { return Bytes(*Document()); }
    static std::vector<uint8_t> Bytes(CQUORVINXDoc& document)
    {
        std::vector<uint8_t> bytes;
        document.GetSegArray().AppendToBuffer(bytes);
        return bytes;
    }

    // Command 60000 with the type at `row` chosen; true when OK closed the dialog.
    bool Apply(int row)
    {
        bool closed = false;
        DialogScriptScope script([&](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "261");
            dialog.findChild<QComboBox*>("1148")->setCurrentIndex(row);
            dialog.findChild<QPushButton*>("1")->click();
            closed = !dialog.isVisible();
            return dialog.result();
        });
        EXPECT_TRUE(Execute(ID_TRANSFORM));
        EXPECT_EQ(script.Runs(), 1);
        return closed;
    }

    // Records of a kind in the newest undo step.
    template <class Record> int RecordsInLastStep() const
    {
        const CUndoStep* step = m_view->GetUndoStack().GetStep(-1);
        int n = 0;
        for (int i = 0; step && i < step->GetSize(); ++i)
            n += dynamic_cast<Record*>(step->GetItem(i)) != nullptr;
        return n;
    }

    CQUORVINXView* m_view = nullptr;
    CSeg* m_square = nullptr;
};

// The type of a Transform block, as its library data says (after the tag and the length).
int TypeOf(CTransformSeg& seg)
{
    MemoryHandle record;
    const uint32_t length = seg.WriteRecord(record);
    const uint32_t childLength = LoadU32(record->Data() + 61);
    EXPECT_GT(length, 60 + childLength + 12);
    return LoadU16(record->Data() + 60 + childLength + 10);
}

// The library's own picture of a type, as it hands it out: 60 x 60 of 0x00RRGGBB.
std::vector<uint32_t> LibraryPicture(int type)
{
    uint32_t handle = 0;
    char name[40];
    g_TransformDll->dllGetTransformInfo(static_cast<uint16_t>(type), name, sizeof name, &handle);
    MemoryHandle block = GlobalMemoryHandles().Take(handle);
    std::vector<uint32_t> pixels(60 * 60);
    EXPECT_TRUE(block && block->Size() >= pixels.size() * 4);
    if (block)
        std::memcpy(pixels.data(), block->Data(), pixels.size() * 4);
    return pixels;
}

TEST_F(TransformDlgProgram, ListsTheLibraryTypesWithTheirPicturesRedTransparent)
{
    CTransformDlg dialog;
    auto* combo = dialog.findChild<QComboBox*>("1148");
    auto* list = dialog.findChild<QListWidget*>("1150");
    const int n = g_TransformDll->dllGetTransformInfo(0, nullptr, 0, nullptr);
    ASSERT_GE(n, 7);
    ASSERT_EQ(combo->count(), n);
    ASSERT_EQ(list->count(), n);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(list->currentRow(), 0);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        char name[40] = {};
        g_TransformDll->dllGetTransformInfo(static_cast<uint16_t>(i + 1), name, sizeof name, nullptr);
        EXPECT_EQ(combo->itemText(i).toStdString(), name);
        EXPECT_EQ(list->item(i)->text().toStdString(), name);
        const std::vector<uint32_t> picture = LibraryPicture(i + 1);
        for (const bool selected : { false, true }) {
            QImage item(CTransformDlg::kItemSize, CTransformDlg::kItemSize, QImage::Format_RGB32);
            item.fill(Qt::black);
            {
                QPainter painter(&item);
                dialog.DrawItem(painter, item.rect(), i, selected);
            }
            const QRgb ground = selected ? qRgb(0, 0, 128) : qRgb(255, 255, 255);
            EXPECT_EQ(item.pixel(2, 2), ground);
            int red = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x) {
                    const uint32_t p = picture[y * 60 + x] & 0xFFFFFF;
                    red += p == kRed;
                    ASSERT_EQ(item.pixel(5 + x, 5 + y) & 0xFFFFFF, p == kRed ? ground & 0xFFFFFF : p)
                        << x << "," << y;
                }
            EXPECT_GT(red, 0);
        }
    }
    // The list shows its items that way, the chosen one on dark blue.
    dialog.show();
    QApplication::processEvents();
    const QImage shown = list->viewport()->grab().toImage();
    const QRect first = list->visualItemRect(list->item(0));
    EXPECT_EQ(first.size(), QSize(70, 70));
    EXPECT_EQ(shown.pixel(first.left() + 2, first.top() + 2) & 0xFFFFFF, 0x000080u);

    // The two lists follow each other.
    list->setCurrentRow(2);
    EXPECT_EQ(combo->currentIndex(), 2);
    combo->setCurrentIndex(4);
    EXPECT_EQ(list->currentRow(), 4);
}

// A library type without a picture: the pictures of the types after it stay theirs.
uint16_t InfoWithoutFirstPicture(uint16_t index, char* name, uint32_t nameSize, uint32_t* picture)
{
    if (index == 0)
        return 3;
    if (name && nameSize)
        std::snprintf(name, nameSize, "Type %u", unsigned(index));
    if (picture) {
        *picture = 0;
        if (index > 1) {
            *picture = QvxGlobalAlloc(60 * 60 * 4);
            auto* pixels = static_cast<uint32_t*>(QvxGlobalLock(*picture));
            std::fill(pixels, pixels + 60 * 60, index == 2 ? 0x0000FF00u : 0x000000FFu);
            QvxGlobalUnlock(*picture);
        }
    }
    return 1;
}

TEST_F(TransformDlgProgram, ATypeWithoutPictureShiftsNoOtherPicture)
{
    const TransformGetInfoFn real = g_TransformDll->dllGetTransformInfo;
    g_TransformDll->dllGetTransformInfo = &InfoWithoutFirstPicture;
    {
        CTransformDlg dialog;
        ASSERT_EQ(dialog.TypeCount(), 3);
        EXPECT_TRUE(dialog.Picture(0).isNull());
        ASSERT_FALSE(dialog.Picture(1).isNull());
        ASSERT_FALSE(dialog.Picture(2).isNull());
        EXPECT_EQ(dialog.Picture(1).pixel(30, 30), qRgb(0, 255, 0));
        EXPECT_EQ(dialog.Picture(2).pixel(30, 30), qRgb(0, 0, 255));
    }
    g_TransformDll->dllGetTransformInfo = real;
}

// Each type through the dialog: one Transform block of that type in the square's place, in node
// editing; Undo gives the document's bytes back, applying again the same bytes, and a saved
// and reopened document the same bytes again.
TEST_F(TransformDlgProgram, EachTypeMakesOneTransformBlockThatUndoesSavesAndReopens)
{
    const int n = g_TransformDll->dllGetTransformInfo(0, nullptr, 0, nullptr);
    const std::vector<uint8_t> before = Bytes();
    for (int type = 1; type <= n; ++type) {
        SCOPED_TRACE(type);
        const int steps = m_view->GetUndoStack().GetSize();
        ASSERT_TRUE(Apply(type - 1));
        CSegArray& list = Document()->GetSegArray();
        ASSERT_EQ(list.GetSize(), 2);
        ASSERT_EQ(list.GetAt(1)->m_kind, SEG_TRANSFORM);
        auto* transform = static_cast<CTransformSeg*>(list.GetAt(1));
        EXPECT_EQ(transform->Child(), m_square);
        EXPECT_EQ(TypeOf(*transform), type);
        EXPECT_EQ(m_view->m_editSeg, transform);
        EXPECT_EQ(transform->m_editMode, SEG_MODE_NODE);
        EXPECT_EQ(m_view->m_currentTool, ID_TOOL_NODE);
        EXPECT_EQ(m_view->GetUndoStack().GetSize(), steps + 1);
        EXPECT_EQ(RecordsInLastStep<CUndoSetTool>(), 1);
        const std::vector<uint8_t> made = Bytes();
        EXPECT_NE(made, before);

        ASSERT_TRUE(Execute(ID_EDIT_UNDO));
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(list.GetAt(0), m_square);
        EXPECT_TRUE(m_square->m_selected);
        EXPECT_EQ(m_view->m_editSeg, nullptr);
        EXPECT_EQ(m_view->m_currentTool, ID_TOOL_SELECT);

        // No redo in the program: the same choice again gives the same bytes.
        ASSERT_TRUE(Apply(type - 1));
        EXPECT_EQ(Bytes(), made);

        const std::vector<uint8_t> saved = Bytes();
        const std::string path = m_folders.Home() + "transform.qvx";
        ASSERT_TRUE(Document()->OnSaveDocument(path));
        CQUORVINXDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(path));
        EXPECT_EQ(Bytes(reopened), saved);

        ASSERT_TRUE(Execute(ID_EDIT_UNDO));
        ASSERT_EQ(Bytes(), before);
    }
}

// From the Text tool the block still ends up edited in node mode: the old tool is left before
// the block becomes the edited one, and the change of tool is recorded once.
TEST_F(TransformDlgProgram, LeavingTheTextToolDoesNotTouchTheNewBlock)
{
    ASSERT_TRUE(Execute(ID_TOOL_TEXT));
    ASSERT_EQ(m_view->m_currentTool, ID_TOOL_TEXT);
    m_view->m_segTracker.SelectSeg(m_square);
    const std::vector<uint8_t> before = Bytes();
    ASSERT_TRUE(Apply(0));
    auto* transform = static_cast<CTransformSeg*>(Document()->GetSegAt(1));
    ASSERT_EQ(transform->m_kind, SEG_TRANSFORM);
    EXPECT_EQ(m_view->m_editSeg, transform);
    EXPECT_EQ(transform->m_editMode, SEG_MODE_NODE);
    EXPECT_EQ(m_view->m_currentTool, ID_TOOL_NODE);
    EXPECT_EQ(RecordsInLastStep<CUndoSetTool>(), 1);
    EXPECT_EQ(RecordsInLastStep<CUndoEndEdit>(), 0);
    ASSERT_TRUE(Execute(ID_EDIT_UNDO));
    EXPECT_EQ(m_view->m_currentTool, ID_TOOL_TEXT);
    EXPECT_EQ(m_view->m_editSeg, nullptr);
    EXPECT_EQ(Bytes(), before);
}

// Selections the dialog refuses: it stays open and nothing changes.
TEST_F(TransformDlgProgram, RefusedSelectionsLeaveTheDialogOpenAndTheDocumentAlone)
{
    ASSERT_TRUE(Apply(0));
    ASSERT_TRUE(Execute(ID_TOOL_SELECT));
    CSeg* transform = Document()->GetSegAt(1);
    CSeg* circle = Document()->GetSegAt(0);
    struct Case {
        const char* name;
        std::vector<CSeg*> selected;
    } cases[] = {
        { "nothing", {} },
        { "two blocks", { circle, transform } },
        { "a Transform block", { transform } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->m_segTracker.DeselectAll(nullptr, true);
        for (CSeg* seg : c.selected)
            m_view->m_segTracker.SelectSeg(seg);
        const std::vector<uint8_t> before = Bytes();
        const int steps = m_view->GetUndoStack().GetSize();
        EXPECT_FALSE(Apply(0));
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(m_view->GetUndoStack().GetSize(), steps);
        EXPECT_EQ(m_view->m_currentTool, ID_TOOL_SELECT);
    }
}

// The envelope's corner handle dragged with the mouse: the Transform block takes the new shape
// and keeps it in its record.
TEST_F(TransformDlgProgram, DraggingAHandleReshapesTheEditedBlock)
{
    ASSERT_TRUE(Apply(5)); // perspective: the four corners are its handles
    auto* transform = static_cast<CTransformSeg*>(Document()->GetSegAt(1));
    ASSERT_EQ(m_view->m_editSeg, transform);
    transform->RebuildResult();
    const CFloatRect box = transform->m_box;
    const std::vector<uint8_t> before = Bytes();
    const CMatrix* m = m_view->GetViewMatrix();
    ASSERT_NE(m, nullptr);
    // The bottom right corner of the square (perspective moves only the top corners), dragged
    // to the right and down: the corner lands where the mouse let go.
    DevicePoint corner;
    FloatPoint page { 60, 60 };
    m->TransformToIntPoint(page, &corner);
    const QPoint from(corner.x, corner.y);
    const QPoint to = from + QPoint(30, 20);
    float end[2];
    m_view->DeviceToDoc(to.x(), to.y(), end);
    QTest::mousePress(m_view, Qt::LeftButton, {}, from);
    QTest::mouseMove(m_view, (from + to) / 2);
    QTest::mouseMove(m_view, to);
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, to);
    EXPECT_EQ(m_view->m_editSeg, transform);
    EXPECT_NE(Bytes(), before);
    EXPECT_GT(end[0], box.right + 20);
    EXPECT_NEAR(transform->m_box.right, end[0], 1e-3);
    EXPECT_NEAR(transform->m_box.bottom, end[1], 1e-3);
    EXPECT_NEAR(transform->m_box.left, box.left, 1e-3);
}

// The library lent the active view's fields takes them back when the view goes.
struct LentFields {
    int calls = 0;
    CMatrix* matrix = nullptr;
    double* scale = nullptr;
    uint32_t* tool = nullptr;
} g_lent;

void RecordLentFields(uint32_t*, CMatrix* matrix, double* scale, uint32_t* tool)
{
    ++g_lent.calls;
    g_lent.matrix = matrix;
    g_lent.scale = scale;
    g_lent.tool = tool;
}

TEST_F(TransformDlgProgram, TheViewWithdrawsItsFieldsFromTheLibraryWhenItGoes)
{
    const TransformSetGlobalVarPointerFn real = g_TransformDll->dllSetGlobalVarPointer;
    g_TransformDll->dllSetGlobalVarPointer = &RecordLentFields;
    g_lent = {};
    m_view->OnActivateView(true);
    EXPECT_EQ(g_lent.calls, 1);
    EXPECT_EQ(g_lent.matrix, m_view->GetViewMatrix());
    EXPECT_EQ(g_lent.scale, m_view->GetRulerManager()->ScalePointer());
    EXPECT_EQ(static_cast<void*>(g_lent.tool), static_cast<void*>(&m_view->m_currentTool));
    Document()->SetModifiedFlag(false);
    ASSERT_TRUE(Execute(ID_FILE_CLOSE));
    ASSERT_EQ(App()->DocumentCount(), 0);
    EXPECT_GE(g_lent.calls, 2);
    EXPECT_EQ(g_lent.matrix, nullptr);
    EXPECT_EQ(g_lent.scale, nullptr);
    EXPECT_EQ(g_lent.tool, nullptr);
    g_TransformDll->dllSetGlobalVarPointer = real;
}

// Without the library (the loader pointed at a missing file): its message once, no types in
// the dialog, and OK changes nothing.
TEST_F(TransformDlgProgram, WithoutTheLibraryNoTypeIsListedAndNothingChanges)
{
    DestroyTransformDll();
    CreateTransformDll();
    MessageBoxCapture capture;
    g_TransformDll->Load("/nonexistent/folder/libkestrel.so");
    ASSERT_FALSE(g_TransformDll->IsLoaded());
    ASSERT_EQ(capture.Shown().size(), 1u);
    EXPECT_NE(capture.Shown()[0].text.find("Open failed!"), std::string::npos);

    const std::vector<uint8_t> before = Bytes();
    bool closed = true;
    DialogScriptScope script([&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>("1148")->count(), 0);
        EXPECT_EQ(dialog.findChild<QListWidget*>("1150")->count(), 0);
        dialog.findChild<QPushButton*>("1")->click();
        closed = !dialog.isVisible();
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(Execute(ID_TRANSFORM));
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(m_view->GetUndoStack().GetSize(), 0);
    EXPECT_EQ(capture.Shown().size(), 1u);
}

} // namespace
