// The design view's welds and boolean operations through the transform library (weld, cut,
// And, Xor, the glyph cut by each contour of another block), and the two commands that take a
// transform back (Untransform, UnRotate).
//
// The operands go to the library as converted copies; the blocks themselves leave the document
// only once a result has come back, so a missing library or an empty answer loses nothing.
// Each command that changes the document does so in one undo step.
#include <QApplication>
#include <QCursor>
#include <cstdio>
#include <memory>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/TransformUndoRecords.h"
#include "app/UndoRecords.h"
#include "app/WeldSupport.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/KestrelDll.h"
#include "model/OutlinePath.h"
#include "model/Seg.h"
#include "model/SegArray.h"
#include "model/TransformDll.h"
#include "model/TransformSeg.h"
#include "platform/CommandRouter.h"
#include "platform/Commands.h"
#include "platform/HandleTable.h"
#include "resources/CommandIds.h"
#include "text/CharBox.h"
#include "text/TextSeg.h"

// Handed to Load by each command here that opens the weld library, so one assignment changes the
// file for them together.
const char* CQUORVINXView::s_weldLibraryFile = nullptr;

namespace {

// The main window's first status pane.
constexpr int kStatusTextCommand = 32850;

} // namespace

// Qt keeps override cursors on a stack, so each push here needs exactly one pop in the destructor;
// nested waits then end in the right order. Without an application object both sides do nothing.
WaitCursor::WaitCursor()
{
    if (qApp)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    if (qApp)
        QApplication::restoreOverrideCursor();
}

// Gives the caller an owned copy that is either a single glyph or a group without nested groups. A
// null block, or one whose conversion ends as some other kind, gives null, which the commands take
// as a reason to stop.
std::unique_ptr<CSeg> LibraryOperand(CSeg* seg)
{
    std::unique_ptr<CSeg> converted = seg ? seg->ConvertToGlyph(-1) : nullptr;
    if (converted && converted->m_kind == SEG_GROUP)
        static_cast<CGroupSeg*>(converted.get())->DissolveSubgroups();
    else if (converted && converted->m_kind != SEG_GLYPH)
        converted.reset();
    return converted;
}

// Ties each command id to its handler and, where there is one, to the test that enables it. The
// four boolean commands share one handler, which tells them apart by the id it is passed.
void CQUORVINXView::BuildWeldCommands()
{
    for (int id : { ID_WELD, ID_WELD_CUT, ID_WELD_AND, ID_WELD_XOR })
        OnCommand(
            id, [this](int command) { BooleanOperation(command); },
            [this](CCmdUI& ui) { OnUpdateBoolean(&ui); });
    OnCommand(
        ID_GLYPH_CUT, [this](int) { OnGlyphCut(); }, [this](CCmdUI& ui) { OnUpdateBoolean(&ui); });
    OnCommand(
        ID_WORD_SELF_WELD, [this](int) { WordSelfWeld(); },
        [this](CCmdUI& ui) { OnUpdateWordSelfWeld(&ui); });
    OnCommand(ID_UNTRANSFORM, [this](int) { OnUntransform(); });
    OnCommand(ID_UNROTATE, [this](int) { OnUnRotate(); });
    OnCommand(
        ID_TOOL_LINE_CUT,
        [this](int) {
            // Whatever undo items the tool change may append are gathered in one step.
            m_undoStack.BeginUndoStep();
            SetTool(ID_TOOL_LINE_CUT);
            m_undoStack.EndUndoStep();
        },
        [this](CCmdUI& ui) { OnUpdateCutTool(&ui); });
    OnCommand(
        ID_CUT_BY_GUIDE, [this](int) { ReferenceLineCut(); },
        [this](CCmdUI& ui) { OnUpdateReferenceLineCut(&ui); });
}

// The tracker's counts are brought up to date first, since the test reads them directly. Exactly
// two blocks must be selected and neither may be an image, which matches what FindOperands can
// deliver.
void CQUORVINXView::OnUpdateBoolean(CCmdUI* ui)
{
    m_segTracker.Recalc(nullptr);
    ui->Enable(m_segTracker.m_selectedCount == 2 && m_segTracker.m_imageCount == 0);
}

// The two operands: the first two selected non-Image blocks in list order (a the front-most).
static bool FindOperands(CSegArray& segs, CSeg*& a, CSeg*& b)
{
    a = b = nullptr;
    for (CSeg* seg : segs) {
        if (!seg || !seg->m_selected || seg->m_kind == SEG_IMAGE)
            continue;
        if (!a) {
            a = seg;
        } else {
            b = seg;
            return true;
        }
    }
    // With a single match a is already set while b is still null, so callers must go by the return
    // value and not by a.
    return false;
}

// Swaps blocks of the document for a result, inside an undo step the caller has opened. The
// removed blocks pass to the undo records, or are deleted when nothing is recorded, so the caller
// must not touch them afterwards. The result passes to the document; a null result just removes.
void CQUORVINXView::ReplaceSegs(std::initializer_list<CSeg*> removed, CSeg* result, bool select)
{
    m_segTracker.DeselectAll(nullptr, false);
    for (CSeg* seg : removed) {
        // The index is the one reported at this moment, so for the second block it is taken after
        // the first has left the list.
        const int index = m_pDocument->RemoveSeg(seg);
        // This has to come before the branch below, which may delete the block.
        seg->InvalidateOnView(this, true);
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoDeleteSeg(seg, index));
        else
            delete seg;
    }
    if (result) {
        // The flag is cleared so that selection goes through the tracker alone, and only if the
        // caller asked for it.
        result->m_selected = 0;
        if (IsUndoRecording())
            m_undoStack.AppendUndoItem(new CUndoAddSeg(result));
        m_pDocument->AddSeg(result);
        if (select)
            m_segTracker.SelectSeg(result);
    }
    m_segTracker.Recalc(nullptr);
    Invalidate(false);
}

// Each check that can fail comes before the undo step is opened: library, operands, conversion,
// result. A return on the way therefore leaves neither a changed document nor an empty step.
void CQUORVINXView::BooleanOperation(int commandId)
{
    if (!m_pDocument)
        return;
    const WaitCursor wait;
    CWeldDll weld;
    if (!weld.Load(s_weldLibraryFile))
        return;
    CSeg *a, *b;
    if (!FindOperands(m_pDocument->GetSegArray(), a, b))
        return;
    // The order a, b is kept into the library call, which matters for the cut, where the two
    // operands play different parts.
    const std::unique_ptr<CSeg> ca = LibraryOperand(a);
    const std::unique_ptr<CSeg> cb = LibraryOperand(b);
    if (!ca || !cb)
        return;
    std::unique_ptr<CSeg> result;
    switch (commandId) {
    case ID_WELD: result = weld.Weld(*ca, *cb); break;
    case ID_WELD_CUT: result = weld.WeldCut(*ca, *cb); break;
    case ID_WELD_AND: result = weld.WeldAnd(*ca, *cb); break;
    case ID_WELD_XOR: result = weld.WeldXor(*ca, *cb); break;
    default: return;
    }
    if (!result)
        return;
    m_undoStack.BeginUndoStep(false);
    // The operands passed on are the original blocks; the converted copies die with this function.
    ReplaceSegs({ a, b }, result.release(), true);
    m_undoStack.EndUndoStep();
}

// The front block a is the target and b is the cutter. The target may remain a group, but the
// cutter is reduced to one glyph, because GlyphCut walks a single list of points.
void CQUORVINXView::OnGlyphCut()
{
    if (!m_pDocument)
        return;
    const WaitCursor wait;
    CSeg *a, *b;
    if (!FindOperands(m_pDocument->GetSegArray(), a, b))
        return;
    const std::unique_ptr<CSeg> target = LibraryOperand(a);
    std::unique_ptr<CSeg> cutter = LibraryOperand(b);
    if (cutter && cutter->m_kind == SEG_GROUP)
        cutter = static_cast<CGroupSeg*>(cutter.get())->ConvertToSingleGlyph(-1);
    if (!target || !cutter)
        return;
    std::unique_ptr<CSeg> result(GlyphCut(target.get(), cutter.get(), 1));
    if (!result)
        return;
    m_undoStack.BeginUndoStep(false);
    ReplaceSegs({ a, b }, result.release(), true);
    m_undoStack.EndUndoStep();
}

// Splits the cutter into its contours and cuts with them one after another, each cut working on
// the result of the one before. The caller owns the returned block; null means that no contour
// gave an answer. The target itself is only read from here.
CSeg* CQUORVINXView::GlyphCut(CSeg* target, CSeg* cutter, int mode)
{
    if (!target || !cutter || cutter->m_kind != SEG_GLYPH)
        return nullptr;
    CWeldDll weld;
    if (!weld.Load(s_weldLibraryFile))
        return nullptr;
    auto* glyph = static_cast<CGlyphSeg*>(cutter);
    const OutlinePoint* points = glyph->Points();
    const int32_t count = points ? glyph->Count() : 0;
    const CMatrix& m = glyph->m_matrix;
    int total = 0;
    // Counts the contour starts for the progress text. The test matches the one in the main loop,
    // so with three contours the text runs 1/3, 2/3, 3/3.
    for (int32_t i = 0; i < count && points[i].flag != OF_END; ++i)
        if ((points[i].flag & 0x70) == OF_START && !(points[i].flag & 0x80))
            ++total;
    // The result so far; it stays until a later step gives one in its place, so an empty
    // answer to one contour loses nothing of the cuts before.
    std::unique_ptr<CSeg> current;
    std::unique_ptr<CGlyphSeg> contour;
    int done = 0;
    for (int32_t i = 0; i < count && points[i].flag != OF_END; ++i) {
        const OutlinePoint& p = points[i];
        if (p.flag & 0x80)
            continue;
        if (!contour)
            contour = std::make_unique<CGlyphSeg>();
        // The points are mapped through the cutter's matrix here, because the temporary contour is
        // not given that matrix.
        contour->AddPoint(m.MapX(p.x, p.y), m.MapY(p.x, p.y), p.flag);
        if ((p.flag & 0x70) == OF_START) {
            ++done;
            char text[96];
            std::snprintf(text, sizeof text, "轮廓切割运算中... %d/%d", done, total);
            SendCommandToMainWindow(kStatusTextCommand, text);
        }
        const int end = p.flag & 0x70;
        // Any of these three kinds closes the contour: it is ended, sent to the library and
        // dropped, so the next point starts a fresh one.
        if (end == 0x20 || end == 0x40 || end == 0x60) {
            contour->AddEnd();
            // The first contour cuts the target; after one success the later ones cut the result
            // so far. If the second of three fails, the third still works on the first's result.
            std::unique_ptr<CSeg> next = weld.FigureCut(current ? *current : *target, *contour, mode);
            contour.reset();
            if (next)
                current = std::move(next);
        }
    }
    return current.release();
}

// Replaces a selected Transform block by its child, with the block's matrix applied to the child
// so that it keeps its place.
void CQUORVINXView::OnUntransform()
{
    if (!m_pDocument)
        return;
    CSeg* only = nullptr;
    int selected = 0;
    for (CSeg* seg : m_pDocument->GetSegArray()) {
        if (seg && seg->m_selected) {
            ++selected;
            only = seg;
        }
    }
    // The count is tested first: with nothing selected the pointer is still null, and with several
    // it is merely the last one.
    if (selected != 1 || only->m_kind != SEG_TRANSFORM)
        return;
    auto* transform = static_cast<CTransformSeg*>(only);
    CSeg* child = transform->Child();
    // The envelope's matrix comes from the library: without it (a block read while the library
    // was missing) the child cannot take the block's place where it stands.
    if (!child || !g_TransformDll || !g_TransformDll->IsLoaded() || !g_TransformDll->dllTFGetTransformMatrix
        || transform->TransformHandle() == 0)
        return;
    m_undoStack.BeginUndoStep(false);
    m_segTracker.DeselectAll(nullptr, true);
    const int index = m_pDocument->RemoveSeg(transform);
    transform->InvalidateOnView(this, true);
    CMatrix matrix;
    g_TransformDll->dllTFGetTransformMatrix(transform->TransformHandle(), &matrix);
    // Kept first, so that Undo gives the Transform block its child as it was.
    if (IsUndoRecording())
        m_undoStack.AppendUndoItem(new CUndoTransformSeg(child));
    // Must follow the record above, which would otherwise keep the child in its changed state.
    child->ApplyMatrix(matrix);
    if (IsUndoRecording()) {
        m_undoStack.AppendUndoItem(new CUndoUntransform(transform, index));
    } else {
        // The child is detached before the block is deleted, since it goes on living in the
        // document. When recording, the block passes to the undo record instead, together with its
        // old index.
        transform->ReleaseChild();
        delete transform;
    }
    child->m_selected = 0;
    m_pDocument->AddSeg(child);
    child->InvalidateOnView(this, true);
    m_segTracker.SelectSeg(child);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnUnRotate()
{
    m_undoStack.BeginUndoStep(false);
    m_segTracker.Recalc(nullptr);
    // Read before the rotation is undone, so that the document is marked modified only if
    // something was selected to begin with.
    const bool any = m_segTracker.m_selectedCount > 0;
    m_segTracker.UnRotate();
    m_undoStack.EndUndoStep();
    if (any && m_pDocument)
        m_pDocument->SetModifiedFlag();
}

// Enabled only when the first selected block is a text and no block is being edited.
void CQUORVINXView::OnUpdateWordSelfWeld(CCmdUI* ui)
{
    m_segTracker.Recalc(nullptr);
    const CSeg* first = m_segTracker.GetFirstSelected(255);
    ui->Enable(!m_editSeg && first && first->m_kind == SEG_TEXT);
}

// Sends the cached outline of each character in the first selected text through the library and
// puts the welded outline in its place. A character that fails at some step is skipped and keeps
// its outline, while the loop goes on with the next.
void CQUORVINXView::WordSelfWeld()
{
    if (!m_pDocument)
        return;
    const WaitCursor wait;
    CWeldDll weld;
    // The entry point is tested separately, as the library may load without offering it.
    if (!weld.Load(s_weldLibraryFile) || !weld.dllSelfWeld)
        return;
    m_segTracker.Recalc(nullptr);
    CSeg* first = m_segTracker.GetFirstSelected(255);
    if (!first || first->m_kind != SEG_TEXT)
        return;
    auto* text = static_cast<CTextSeg*>(first);
    CBoxArray& items = text->Boxes();
    MemoryHandleTable& table = GlobalMemoryHandles();
    for (int i = 0; i < items.GetSize(); ++i) {
        CBox* item = items.GetAt(i);
        if (!item || item->IsCtrlBox() || !item->IsCharBox())
            continue;
        auto* character = static_cast<CCharBox*>(item);
        const COutlinePath* outline = character->GetCachedOutline();
        if (!outline)
            continue;
        MemoryHandle record;
        const uint32_t length = outline->WriteRecord(record);
        // A length beyond the block's size would make the library read past its end, so such a
        // record is not sent.
        if (length == 0 || !record || length > record->Size())
            continue;
        // Starts zeroed; the outline's box is then written to both sets of edges.
        SegRecordRef ref {};
        ref.length = length;
        const CFloatRect& box = outline->Box();
        ref.left = ref.left2 = box.left;
        ref.top = ref.top2 = box.top;
        ref.right = ref.right2 = box.right;
        ref.bottom = ref.bottom2 = box.bottom;
        // The table takes over the memory and gives back a number, which is what the library
        // receives in place of a pointer.
        ref.record = table.Add(std::move(record));
        const uint32_t answer = weld.dllSelfWeld(&ref);
        // Released before the answer is looked at, so the paths that skip the character do not
        // leave the input in the table.
        table.Free(ref.record);
        if (answer == 0)
            continue;
        // Takes the answer out of the table, so it is freed at the end of this pass.
        MemoryHandle result = table.Take(answer);
        if (!result)
            continue;
        // Declared after the block it locks and so destroyed before it: the lock ends while the
        // memory still exists.
        MemoryLock lock(result.get());
        // Outside input: the reader goes no further than the block holds.
        if (std::unique_ptr<COutlinePath> welded = COutlinePath::FromRecord(lock.Data(), result->Size()))
            character->ReplaceCachedOutline(std::move(welded));
    }
    text->InvalidateOnView(this, false);
}
