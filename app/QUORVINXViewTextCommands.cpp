// The design view's text commands: the size mode and half-width punctuation of characters,
// indenting, the writing direction and the arc, arch and path layouts, and filling lines.
// Each command that changes a text does it in one undo step; the layout commands hand the old
// layout to the undo record, or free it when nothing records.

#include <algorithm>
#include <memory>

#include "app/QUORVINXDoc.h"
#include "app/QUORVINXView.h"
#include "app/UndoRecords.h"
#include "model/GlyphSeg.h"
#include "model/SegArray.h"
#include "platform/CommandRouter.h"
#include "resources/CommandIds.h"
#include "text/ArcLayout.h"
#include "text/CharBox.h"
#include "text/PathLayout.h"
#include "text/StraightLayout.h"
#include "text/TextAttr.h"
#include "text/TextAttrSelection.h"
#include "text/TextSeg.h"
#include "text/TextUndoRecords.h"
#include "text/VaultLayout.h"

namespace {

// The modes 0, 1 and 2 given to the size commands have to lie inside this mask: the radio marks
// compare the masked attribute word with the mode, so a mode with a bit outside it would never
// show as chosen.
constexpr uint16_t kSizeModeMask = TA_FIT_MASK;

// Null comes back both for no block and for a block of another kind, so callers can pass a
// lookup's result straight in and test once. The cast relies on m_kind alone.
CTextSeg* AsText(CSeg* seg)
{
    return seg && seg->m_kind == SEG_TEXT ? static_cast<CTextSeg*>(seg) : nullptr;
}

// This range test holds only while the straight codes are consecutive, with these two as the
// lowest and highest. A code for another kind of layout must not be placed between them.
bool IsStraightCode(int code)
{
    return code >= LAYOUT_LEFT_TO_RIGHT && code <= LAYOUT_TOP_DOWN_RIGHT_TO_LEFT;
}

bool IsVerticalCode(int code)
{
    return code == LAYOUT_TOP_DOWN || code == LAYOUT_TOP_DOWN_RIGHT_TO_LEFT;
}

// The selection of a design view for reading and writing character attributes.
class ViewTextSelection : public CTextSelectionSource {
public:
    // The tracker is recalculated first so that the answer follows the present selection. A view
    // that is not a design view has no selection here and gives null.
    CSeg* FirstSelected(CViewServices* view) override
    {
        CQUORVINXView* design = dynamic_cast<CQUORVINXView*>(view);
        if (!design)
            return nullptr;
        design->m_segTracker.Recalc(nullptr);
        return design->m_segTracker.GetFirstSelected(255);
    }
    // Reads the selection marks of the blocks themselves, not the tracker, and returns them in the
    // document's list order. Without a design view or a document the list is empty.
    std::vector<CSeg*> SelectedSegs(CViewServices* view) override
    {
        std::vector<CSeg*> segs;
        CQUORVINXView* design = dynamic_cast<CQUORVINXView*>(view);
        if (!design || !design->GetDocument())
            return segs;
        for (CSeg* seg : design->GetDocument()->GetSegArray())
            if (seg && seg->m_selected)
                segs.push_back(seg);
        return segs;
    }
    void HideMarks(CViewServices* view) override
    {
        if (CQUORVINXView* design = dynamic_cast<CQUORVINXView*>(view))
            design->m_segTracker.HideHandles(nullptr);
    }
    // The handles are recalculated before they show, because an attribute change between HideMarks
    // and this call may have resized the blocks.
    void ShowMarks(CViewServices* view) override
    {
        if (CQUORVINXView* design = dynamic_cast<CQUORVINXView*>(view)) {
            design->m_segTracker.Recalc(nullptr);
            design->m_segTracker.ShowHandles(nullptr);
        }
    }
};

// One object can serve several views: it holds no state and takes the view as an argument of each
// call. It has static lifetime, so the pointer registered in BuildTextCommands outlasts the views.
ViewTextSelection g_viewTextSelection;

} // namespace

// Null means either that nothing is edited or that the edited block is no text. Commands that fall
// back to the selection therefore test m_editSeg as well, so that editing some other block does
// not change the selected texts.
CTextSeg* CQUORVINXView::EditedText() const
{
    return AsText(m_editSeg);
}

CTextSeg* CQUORVINXView::FirstSelectedText()
{
    m_segTracker.Recalc(nullptr);
    return AsText(m_segTracker.GetFirstSelected(255));
}

// Needs a document. The pointers are gathered before a command changes its first text, so the
// loops over them do not walk the document's list while texts are laid out again.
std::vector<CTextSeg*> CQUORVINXView::SelectedTexts() const
{
    std::vector<CTextSeg*> texts;
    for (CSeg* seg : m_pDocument->GetSegArray())
        if (seg && seg->m_selected && seg->m_kind == SEG_TEXT)
            texts.push_back(static_cast<CTextSeg*>(seg));
    return texts;
}

// The text's first character box speaks for the whole text, wherever the selection in it lies.
// While a block that is not a text is edited the result is null, even if texts are selected.
CCharBox* CQUORVINXView::PanelCharacter()
{
    CTextSeg* text = m_editSeg ? EditedText() : FirstSelectedText();
    if (!text)
        return nullptr;
    const CBoxArray& items = text->Boxes();
    for (int i = 0; i < items.GetSize(); ++i)
        if (items.GetAt(i)->IsCharBox())
            return static_cast<CCharBox*>(items.GetAt(i));
    return nullptr;
}

// Without a character to show, the menu marks follow the defaults for new text.
uint16_t CQUORVINXView::PanelAttrWord()
{
    const CCharBox* item = PanelCharacter();
    return item ? item->m_Attr : g_DefaultTextAttr.m_AttrWord;
}

// The edited text changes only between its first and last selected box, and selected texts change
// as a whole. The default word has just the mask bits replaced, so its other attributes stay.
void CQUORVINXView::OnFontSizeMode(uint16_t mode)
{
    m_undoStack.BeginUndoStep();
    bool reached = false;
    if (CTextSeg* text = EditedText()) {
        // Without a selected box the indexes stay at -1 and the edited text is left alone; the
        // default for new characters still takes the mode.
        int first = -1, last = -1;
        text->GetFirstSelectedBox(first);
        text->GetLastSelectedBox(last);
        if (first >= 0 && last >= 0)
            text->SetSizeMode(this, first, last, mode, kSizeModeMask);
    } else if (!m_editSeg) {
        for (CTextSeg* text : SelectedTexts()) {
            text->SetSizeMode(this, 0, text->Boxes().GetSize(), mode, kSizeModeMask);
            reached = true;
        }
    }
    m_undoStack.EndUndoStep();
    // New characters take the mode too, unless only whole selected blocks were changed.
    if (!reached)
        g_DefaultTextAttr.m_AttrWord
            = static_cast<uint16_t>((g_DefaultTextAttr.m_AttrWord & ~kSizeModeMask) | mode);
}

void CQUORVINXView::OnToggleSizeFlag()
{
    const CCharBox* panel = PanelCharacter();
    if (!panel) {
        // With no character to read, the command flips the default instead and opens no undo step.
        // The menu check tests this same word with CHAR_COMPRESS_PUNCTUATION, so both constants
        // must name the same bit.
        g_DefaultTextAttr.m_AttrWord ^= TA_COMPRESS_PUNCTUATION;
        return;
    }
    // One character decides the direction for all: if it has the flag, the value is 0 and the
    // whole range loses it, otherwise the whole range gains it. A mixed range thus ends up uniform
    // instead of each character flipping.
    const uint16_t bit = (panel->m_Attr & CHAR_COMPRESS_PUNCTUATION) ? 0 : CHAR_COMPRESS_PUNCTUATION;
    m_undoStack.BeginUndoStep();
    if (CTextSeg* text = EditedText()) {
        int first = -1, last = -1;
        text->GetFirstSelectedBox(first);
        text->GetLastSelectedBox(last);
        if (first >= 0 && last >= 0)
            text->SetSizeMode(this, first, last, bit, CHAR_COMPRESS_PUNCTUATION);
    } else if (!m_editSeg) {
        for (CTextSeg* text : SelectedTexts())
            text->SetSizeMode(this, 0, text->Boxes().GetSize(), bit, CHAR_COMPRESS_PUNCTUATION);
    }
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnIndent()
{
    m_undoStack.BeginUndoStep();
    if (CTextSeg* text = EditedText())
        text->Indent(this);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::OnUnIndent()
{
    if (CTextSeg* text = EditedText()) {
        int first = -1, last = -1;
        text->GetFirstSelectedBox(first);
        text->GetLastSelectedBox(last);
        m_undoStack.BeginUndoStep();
        text->UnIndent(this, first, last);
        m_undoStack.EndUndoStep();
        return;
    }
    if (m_editSeg)
        return;
    // The texts are collected before the step opens, so a call with no text selected leaves no
    // empty step behind.
    const std::vector<CTextSeg*> texts = SelectedTexts();
    if (texts.empty())
        return;
    m_undoStack.BeginUndoStep();
    for (CTextSeg* text : texts)
        text->UnIndent(this, 0, text->Boxes().GetSize());
    m_undoStack.EndUndoStep();
}

// Gives the text a layout command may work on: none while any block is edited, and none if the
// text already has the layout asked for. The menu's enabling uses the same test, so an enabled
// direction is one the command will carry out.
CTextSeg* CQUORVINXView::LayoutCommandTarget(int code)
{
    if (m_editSeg)
        return nullptr;
    CTextSeg* text = FirstSelectedText();
    return text && text->GetLayoutCode() != code ? text : nullptr;
}

// Callers open the undo step and invalidate the text's old place first. The order inside matters:
// swap the layout, record it, record each character, then lay out again. Undo runs backwards, so
// characters are restored before the old layout returns.
void CQUORVINXView::InstallTextLayout(CTextSeg* text, std::unique_ptr<CTextLayout> layout)
{
    // Both codes are read before SetLayout, which replaces the old layout and takes the new one
    // out of the pointer. A null layout counts as not being a path.
    const bool fromPath = text->GetLayoutCode() == LAYOUT_PATH;
    const bool toPath = layout && layout->GetCode() == LAYOUT_PATH;
    std::unique_ptr<CTextLayout> old = text->SetLayout(std::move(layout));
    // The record keeps the old layout for Undo; with nothing recording it has no owner left.
    if (IsUndoRecording())
        m_undoStack.AppendUndoItem(new CUndoTextLayout(text, std::move(old)));
    // A layout measures characters in its own direction and marks line ends in their attribute
    // words, and the path layout writes the path's direction into each character's own angle.
    // Undo gives the characters their sizes, angles and marks back and lets them measure again (undone before the layout, so the old layout
    // places them as they were); a text leaving the path stands upright again.
    for (int i = 0; i < text->Boxes().GetSize(); ++i) {
        if (!text->Boxes()[i]->IsCharBox())
            continue;
        auto* item = static_cast<CCharBox*>(text->Boxes()[i]);
        // The character's state has to be recorded before its angle is cleared below and before
        // Relayout measures it anew; a record made later would keep the new values.
        if (IsUndoRecording()) {
            m_undoStack.AppendUndoItem(new CUndoCharAttr(text, item, false));
            // The straight layout marks the last character of each line.
            m_undoStack.AppendUndoItem(new CUndoCharFlags(item));
        }
        if (fromPath && !toPath)
            item->m_Angle = 0;
    }
    // Runs once, after the loop, so that characters that left a path are placed with their angle
    // already at 0.
    text->Relayout(this, 0);
}

void CQUORVINXView::OnStraightLayout(int code)
{
    CTextSeg* text = LayoutCommandTarget(code);
    if (!text)
        return;
    text->InvalidateOnView(this, false);
    m_undoStack.BeginUndoStep();
    // Kept from before the swap, as the box below depends on whether the direction turns.
    const int oldCode = text->GetLayoutCode();
    // Straight to straight keeps the box, turned when the direction turns; from any other
    // layout the text takes the place it has now.
    CFloatRect box = text->m_textFrame;
    if (const auto* straight = dynamic_cast<const CStraightLayout*>(text->GetLayout());
        straight && IsStraightCode(oldCode)) {
        // Left and top stay fixed when the direction turns. A horizontal box from 10,20 to 110,50
        // going vertical gets bottom = 20 + 110 - 10 = 120, so its old width of 100 becomes its
        // height. Between two horizontal or two vertical codes the box is unchanged.
        box = straight->GetBox();
        if (IsVerticalCode(code) && !IsVerticalCode(oldCode))
            box.bottom = box.top + box.right - box.left;
        else if (!IsVerticalCode(code) && IsVerticalCode(oldCode))
            box.right = box.left + box.bottom - box.top;
    }
    auto layout = std::make_unique<CStraightLayout>(
        box.left, box.top, box.right, box.bottom, &text->m_matrix, &text->Boxes());
    // The code is set before installing, since InstallTextLayout already lays the text out with
    // it.
    layout->SetCode(static_cast<uint8_t>(code));
    InstallTextLayout(text, std::move(layout));
    m_undoStack.EndUndoStep();
    m_segTracker.Refresh();
}

void CQUORVINXView::OnArcText()
{
    CTextSeg* text = LayoutCommandTarget(LAYOUT_ARC);
    if (!text)
        return;
    // Works on a copy of the frame, and a flat side is given half the other's length: a frame 200
    // wide with top and bottom at 50 gets bottom 150. If both lengths are 0 the halves are 0 too,
    // and the command ends before any undo step opens.
    CFloatRect box = text->m_textFrame;
    if (box.bottom == box.top)
        box.bottom = box.top + (box.right - box.left) / 2;
    if (box.right == box.left)
        box.right = box.left + (box.bottom - box.top) / 2;
    // A text without extent gives no arc to set it on.
    if (box.right == box.left || box.bottom == box.top)
        return;
    text->InvalidateOnView(this, false);
    m_undoStack.BeginUndoStep();
    InstallTextLayout(text,
        std::make_unique<CArcLayout>(
            box.left, box.top, box.right, box.bottom, &text->m_matrix, &text->Boxes()));
    m_undoStack.EndUndoStep();
    m_segTracker.Refresh();
}

void CQUORVINXView::OnVaultText()
{
    CTextSeg* text = LayoutCommandTarget(LAYOUT_ARCH);
    if (!text)
        return;
    // The arch spans the page's width and is a quarter of it high, standing on the text's present
    // bottom. With a page 800 wide and a bottom of 300, the box runs from 0,100 to 800,300.
    const float bottom = text->m_box.bottom;
    const float width = m_pDocument->GetPageInfo().m_width;
    text->InvalidateOnView(this, false);
    m_undoStack.BeginUndoStep();
    InstallTextLayout(text,
        std::make_unique<CVaultLayout>(
            0.0f, bottom - width / 4, width, bottom, &text->m_matrix, &text->Boxes()));
    m_undoStack.EndUndoStep();
    m_segTracker.Refresh();
}

// Needs a selected text and a selected glyph block. The glyph block leaves the document and
// becomes the property of the text's new path layout.
void CQUORVINXView::OnLineText()
{
    m_segTracker.Recalc(nullptr);
    CTextSeg* text = AsText(m_segTracker.GetFirstSelected(SEG_TEXT));
    CSeg* path = m_segTracker.GetFirstSelected(SEG_GLYPH);
    if (!text || !path || text->GetLayoutCode() == LAYOUT_PATH)
        return;
    // Both blocks are invalidated while they still stand in their old places, since afterwards the
    // path is no longer a block of the document.
    text->InvalidateOnView(this, false);
    path->InvalidateOnView(this, false);
    m_undoStack.BeginUndoStep();
    // The index is kept so that Undo can put the path back at its place in the list. The record
    // gets a clone, taken before the matrix and flag changes below, because the layout will own
    // and alter the path itself.
    const int index = m_pDocument->RemoveSeg(path);
    if (IsUndoRecording()) {
        if (std::unique_ptr<CSeg> copy = path->Clone())
            m_undoStack.AppendUndoItem(new CUndoDeleteSeg(copy.release(), index));
    }
    // The path goes into the text's own coordinates and is drawn as a guide only.
    if (!text->m_matrix.IsIdentity() && text->m_matrix.IsInvertible()) {
        const std::unique_ptr<CMatrix> inverse(text->m_matrix.Inverse());
        path->ApplyMatrix(*inverse);
    }
    path->m_stateFlags = static_cast<uint16_t>(path->m_stateFlags & ~SEG_FLAG_FILLED);
    path->m_selected = 0;
    // The path has left the document, so this pointer takes over its ownership and hands it to the
    // layout. The cast relies on the tracker having found the block as SEG_GLYPH.
    std::unique_ptr<CGlyphSeg> owned(static_cast<CGlyphSeg*>(path));
    InstallTextLayout(text, std::make_unique<CPathLayout>(std::move(owned), &text->m_matrix, &text->Boxes()));
    m_undoStack.EndUndoStep();
    m_segTracker.Refresh();
}

// Sets or clears the one fill bit and keeps the layout's other flags. The target test is made with
// the arc code, so a text on an arc is left as it is.
void CQUORVINXView::OnFillLine(bool fill)
{
    CTextSeg* text = LayoutCommandTarget(LAYOUT_ARC);
    if (!text || !text->GetLayout())
        return;
    text->InvalidateOnView(this, false);
    m_undoStack.BeginUndoStep();
    // Recorded before SetFlags, while the layout still has the flags Undo must restore.
    if (IsUndoRecording())
        m_undoStack.AppendUndoItem(new CUndoLayoutFlags(text));
    CTextLayout* layout = text->GetLayout();
    const uint16_t flags = layout->GetFlags();
    layout->SetFlags(static_cast<uint16_t>(fill ? flags | LAYOUT_FILL : flags & ~LAYOUT_FILL));
    // The flag alone moves nothing; the characters take their new places here.
    text->Relayout(this, 0);
    m_undoStack.EndUndoStep();
}

void CQUORVINXView::BuildTextCommands()
{
    SetTextSelectionSource(&g_viewTextSelection);

    const struct {
        int id;
        uint16_t mode;
    } sizeModes[]
        = { { ID_NORMAL_FONT_SIZE, 0 }, { ID_RELATIVE_FONT_SIZE, 1 }, { ID_ABSOLUTE_FONT_SIZE, 2 } };
    for (const auto& entry : sizeModes) {
        // The handlers run long after this loop, so they capture a copy of the value and not the
        // table entry, which is gone by then.
        const uint16_t mode = entry.mode;
        OnCommand(
            entry.id, [this, mode](int) { OnFontSizeMode(mode); },
            [this, mode](CCmdUI& ui) { ui.SetRadio((PanelAttrWord() & kSizeModeMask) == mode); });
    }
    OnCommand(
        ID_TOGGLE_SIZE_FLAG, [this](int) { OnToggleSizeFlag(); },
        [this](CCmdUI& ui) { ui.SetCheck((PanelAttrWord() & CHAR_COMPRESS_PUNCTUATION) ? 1 : 0); });
    OnCommand(ID_INDENT, [this](int) { OnIndent(); });
    OnCommand(ID_UNINDENT, [this](int) { OnUnIndent(); });

    const struct {
        int id;
        int code;
    } directions[] = { { ID_LEFT_TO_RIGHT, LAYOUT_LEFT_TO_RIGHT }, { ID_RIGHT_TO_LEFT, LAYOUT_RIGHT_TO_LEFT },
        { ID_TOP_DOWN, LAYOUT_TOP_DOWN }, { ID_TOP_DOWN2, LAYOUT_TOP_DOWN_RIGHT_TO_LEFT } };
    for (const auto& entry : directions) {
        const int code = entry.code;
        // Enabling asks for the target afresh each time, so the direction the text already has is
        // disabled, as are all four while a block is edited.
        OnCommand(
            entry.id, [this, code](int) { OnStraightLayout(code); },
            [this, code](CCmdUI& ui) { ui.Enable(LayoutCommandTarget(code) != nullptr); });
    }
    OnCommand(
        ID_ARC_TEXT, [this](int) { OnArcText(); },
        [this](CCmdUI& ui) { ui.Enable(LayoutCommandTarget(LAYOUT_ARC) != nullptr); });
    // This command and the ones below register no state handler; their methods check the selection
    // themselves and do nothing when it does not fit.
    OnCommand(ID_VAULT_TEXT, [this](int) { OnVaultText(); });
    OnCommand(ID_LINE_TEXT, [this](int) { OnLineText(); });
    OnCommand(ID_FILL_LINE, [this](int) { OnFillLine(true); });
    OnCommand(ID_UNFILL_LINE, [this](int) { OnFillLine(false); });
}
