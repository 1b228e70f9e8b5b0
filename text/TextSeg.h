#pragma once
// The Text block: set text. It owns its items (characters and control items, in text order)
// and one layout that places every character in the block's own coordinates; the block matrix
// maps those onto the page. Typing inserts characters at once and lays the text out again only
// on the fourth tick of the view's 50 ms timer after the last change (text/TextSegTimer.h).
//
// The '!' record, L + B + 77 counted bytes (L the layout record, B the item blob):
//    0 '!'   1 u32 length   5 u8 kind 130   6 u16 state flags   8 box (4 f32)
//   24 text frame (4 f32)   40 block matrix (9 f32, row by row)   76 layout record (its own
//   character '1'-'7' and u32 length L at 77)   76 + L item blob (absent for no items)
//   76 + L + B 0xF1; the writer's memory holds a 0xFF after the counted bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Seg.h"
#include "text/BoxArray.h"
#include "text/TextAttr.h"

class CBox;
class CCharBox;
class CTextLayout;

// Bytes of the '!' record before the layout record, and the counted end byte after the blob.
constexpr uint32_t kTextRecordHead = 76;
constexpr uint32_t kTextRecordOverhead = 77;

class CTextSeg : public CSeg {
public:
    // No items, no layout: the caller installs one at once (SetLayout).
    CTextSeg();
    // The text tool's block on the box (x0, y0, x1, y1): a straight layout of the code on
    // that box. Only the straight codes 0 to 3 name a layout the tool can make; any other
    // code gets code 0, so that no block exists without a layout.
    CTextSeg(int layoutCode, float x0, float y0, float x1, float y1);
    // Deletes the items, then the layout.
    ~CTextSeg() override;

    // The '!' record reader. None for another character or kind byte, a box, frame or matrix
    // that is not finite, a layout record that does not fit inside the record or that the
    // layout factory does not know, an item blob whose length does not fill the rest of the
    // record, or a record that does not end with 0xF1.
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    // Installs a layout (the block owns it) and points it at the block's matrix and items;
    // returns the one installed before.
    std::unique_ptr<CTextLayout> SetLayout(std::unique_ptr<CTextLayout> layout);
    CTextLayout* GetLayout() const { return m_pLayout.get(); }
    // The layout's code byte: 0-3 straight, 17 arch, 18 arc, 19 path.
    int GetLayoutCode() const;

    // Relayout timer. A change at the index (typing, undo) sets the tick count to 0 and the
    // anchor to the earliest changed index; when no relayout was pending it starts timer 1.
    void ScheduleRelayout(CDesignViewServices* view, int index);
    // Lays the text out again from the index (>= 0), else from the anchor, else from 0, and
    // repaints the characters that moved. The anchor is cleared.
    void Relayout(CDesignViewServices* view, int from);
    // Box and text frame from the placed characters; the layout takes their union too.
    void RecalcBounds();
    // The character under a page point: mode 0 unselected ones, 1 selected ones, 2 any. index
    // gets its index or -1.
    CCharBox* CharAtPoint(float x, float y, int mode, int& index);
    // One stroke per text line on the page, for cutting; none when the layout makes none.
    std::unique_ptr<CSeg> GetTextLineStrokes();
    // Repaints a character's box (grown by 2 pixels) on the view.
    void InvalidateBox(CViewServices* view, const CBox* item);
    // The page size of the character at the index (width, height); false for a control item.
    bool GetBoxSize(int index, FloatPoint& size) const;

    // ---- Typing, caret and selection ----
    // Inserts an item at the caret (first the default line-gap and box-gap controls when the
    // text is empty); returns the index it stands at. The block owns the item.
    int InsertBoxAtCaret(CBox* item);
    // Inserts the items in order at the caret; the list keeps its pointers (the caller empties
    // it). Returns 1.
    int InsertBoxesAtCaret(CBoxArray& items);
    // Snaps a caret position (index, side: 1 before, 0 after) onto a character and makes it
    // the caret; the snapped values are written back.
    void SetCaret(int& index, int& side);
    // Snaps the caret to (index, side) and draws it there.
    void PlaceCaret(CDesignViewServices* view, int index, int side);
    // Caret drawing, inverting: drawing it twice erases it.
    void ShowCaret(DeviceContext& dc, const CMatrix* viewMatrix);
    void UpdateCaret(DeviceContext& dc, const CMatrix* viewMatrix);
    void HideCaret(DeviceContext& dc, const CMatrix* viewMatrix);
    void DrawCaret(DeviceContext& dc, const CMatrix* viewMatrix);
    // The caret at the character of the index, on the side of it where the page point lies.
    void SetCaretAtPoint(CDesignViewServices* view, int index, float x, float y);
    // The next or previous character item (control items skipped); -1 when none. The next
    // after -1 is the first character.
    int NextCharIndex(int index) const;
    int PrevCharIndex(int index) const;
    // The first or last selected item and its index; none and -1 when nothing is selected.
    CBox* GetFirstSelectedBox(int& index) const;
    CBox* GetLastSelectedBox(int& index) const;
    // Marks the characters from a to b (either order, inclusive) selected.
    void SelectRange(int a, int b);
    // Draws (or, drawn again, erases) the selected cells; clear also forgets the selection.
    void InvertSelection(DeviceContext& dc, const CMatrix* viewMatrix, bool clear);
    // attribute word := (word without mask) | bits, for the characters from..to; recorded while
    // the view (the active design view unless given) records.
    void SetCharRangeFlag(
        int from, int to, uint16_t bits, uint16_t mask, CDesignViewServices* view = nullptr);
    // Takes the item out (not deleted); the caret follows. None outside the list.
    CBox* RemoveAt(int index);
    // Takes the item out (not deleted); its former index, or -1.
    int RemoveBox(CBox* item);
    // Deletes the character at the caret.
    void DeleteAtCaret(CDesignViewServices* view);
    // Deletes the selected characters.
    void DeleteSelection(CDesignViewServices* view);
    // The selected items moved into a new list in text order (view, when given, repaints their
    // places); index gets the lowest removed index. None when nothing is selected.
    OwnedBoxArray CutSelection(CDesignViewServices* view, int& index);
    // Copies of the selected items in text order; none when nothing is selected.
    OwnedBoxArray CopySelection() const;

    // ---- Clipboard, fonts, colours and properties ----
    // The selected characters onto the clipboard, as the private character list (sizes on the
    // page) and as plain text; false when nothing is selected or the clipboard cannot be had.
    bool CopyToClipboard();
    // The clipboard's characters (the private list, else plain text) inserted at the caret as
    // one change the view records; false when the clipboard cannot be had.
    bool PasteFromClipboard(CDesignViewServices* view);
    // Inserts the items at the caret (they become the block's; the list is emptied), records
    // each while the view records, and lays the text out from before the first of them.
    void PasteItems(CDesignViewServices* view, CBoxArray& items);
    // Gives the characters from..to (inclusive, cut to the list) the colour; recorded while
    // the view records; with redraw their boxes are repainted.
    void SetBoxColor(CDesignViewServices* view, int from, int to, uint32_t color, bool redraw);
    void ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex) override;
    void CollectFonts(const MovableMemory* fontTable, std::vector<std::string>& missing) override;
    void SetColor(CDesignViewServices* view, uint32_t color, bool redraw) override;
    void RegisterColor(std::vector<std::string>& colors) override;
    int GetPropertyPageId() override;
    void SetPropertyTitle(CPropertyHost* window) override;
    bool CreatePropertyPage(CPropertyHost* window) override;
    void FillPropertyPage(CPropertyHost* window) override;
    bool ApplyPropertyPage(CPropertyHost* window) override;
    bool OnLButtonDblClk(CDesignViewServices* view, uint32_t flags, float x, float y) override;

    // ---- Text commands: size modes, indents and gap controls ----
    // attribute word := (word without mask) | bits for every character from..min(to, last);
    // each change recorded (after one relayout-position record) while the view records; the
    // text is then laid out again from `from`.
    void SetSizeMode(CDesignViewServices* view, int from, int to, uint16_t bits, uint16_t mask);
    // Encloses the selected characters in one indent level (a start item before the first, an
    // end item after the last), first dropping the indent pairs the selection already touches.
    // 0 when nothing is selected (only the relayout-position record is made).
    int Indent(CDesignViewServices* view);
    // Removes every indent item from `from` (moved back onto a character) up to `to`, each with
    // its partner; other control items stay. The text is laid out again. Returns 1.
    int UnIndent(CDesignViewServices* view, int from, int to);
    // From the first selected character while characters stay selected, every control item
    // matching the mask goes together with its partner.
    void NormalizeIndent(uint16_t mask);
    // Removes every pair of matching control items that holds no character at any depth.
    void RemoveEmptyCtrlPairs(uint16_t mask);
    // From an end item at index, removes the matching start item before it and every matching
    // item between them; index follows the removals. From a start item, the same forwards.
    void RemoveMatchingOpen(int& index, uint16_t mask);
    void RemoveMatchingClose(int index, uint16_t mask);
    // The box gap (code 1) and line gap (code 2) set by the control items before the index
    // (later ones win); values no item sets stay as they were in attr.
    void GetGapsAt(int index, CTextAttr& attr) const;
    // Removes every control item whose code shares bits with mask from min(to, count) - 1 down
    // to from.
    void RemoveCtrlBoxes(int from, int to, uint16_t mask);
    // Of two gap items of the same code with no character between them, the earlier goes.
    void RemoveRedundantGaps();
    // Takes the item at index out: into a delete record while the active view records undo,
    // else deleted.
    void DropItemAt(int index);

    CBoxArray& Boxes() { return m_boxes; }
    const CBoxArray& Boxes() const { return m_boxes; }

    // Virtual operations of the block.
    bool IsEmpty() override;
    void SetStateFlags(CDesignViewServices* view, uint16_t set, uint16_t clear) override;
    void Draw(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    bool OnTimer(CDesignViewServices* view, int timerId) override;
    bool OnSelectButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    void DrawSelectionMarks(DeviceContext& dc, const CMatrix* matrix) override;
    void DrawHandleDrag(CViewServices* view, int32_t handle, float x, float y) override;
    void MoveHandle(uint32_t flags, int32_t handle, float x, float y) override;
    bool HitTest(CViewServices* view, float x, float y) override;
    bool HitHandle(CViewServices* view, float x, float y, int32_t& handle) override;
    void Offset(float dx, float dy) override;
    void ScaleToRect(float left, float top, float right, float bottom, int flag) override;
    void ApplyMatrix(const CMatrix& matrix) override;
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    void GetTextLines(std::string& text) override;
    void GetText(std::string& text) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter) override;
    bool CanTextEdit() override;
    bool IsEditing(int argument) override;
    bool LeaveTextMode(CDesignViewServices* view) override;
    void TextDelete(CDesignViewServices* view) override;
    void DrawTextFeedback(DeviceContext& dc, const CMatrix* matrix) override;
    bool OnTextChar(CDesignViewServices* view, uint32_t character, uint32_t keyData) override;
    bool TextButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool TextMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool TextButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool UpdateCursorText(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool UpdateCursorTextDrag(CDesignViewServices* view, uint32_t flags, float x, float y) override;
    bool RestoreCursorTextDrag(CDesignViewServices* view) override;


    uint8_t m_pendingLead = 0;
    uint8_t m_pendingTrail = 0;
    // Ticks of the relayout timer since the last change; -1 after a timed relayout.
    int32_t m_tickCount = 0;
    int32_t m_selectedCount = 0;
    CFloatRect m_textFrame;
    // The first index changed since the last relayout; -1 when none is pending.
    int32_t m_relayoutAnchor = -1;
    // The caret: the character index it stands at (-1 outside text editing) and its side
    // (1 before the character, 0 after it).
    int32_t m_caretIndex = -1;
    int32_t m_dragSelectStart = 0;
    int32_t m_caretSide = 1;
    int32_t m_caretShown = 0;
    FloatPoint m_caretLine[2] {};
    CTextAttr m_textAttr;

private:
    // A page point in the block's own coordinates; false when the matrix cannot be undone.
    bool ToOwnPoint(FloatPoint& p) const;
    // Clears every selected bit without drawing.
    void ForgetSelection();

    // The character's page matrix: its cell through the layout, then the block matrix, then
    // the extra matrix when one is given. With the path layout the character's own angle is
    // left out (the layout turns the cell itself).
    std::unique_ptr<COutlinePath> PlacedOutline(CCharBox& item, const CMatrix* extra);

    std::unique_ptr<CTextLayout> m_pLayout;
    CBoxArray m_boxes;
};

// Clipboard helpers of the Text block and of the view's paste into an edited text.
// Item sizes through a matrix (nothing for the identity): each character's width and height
// become the lengths of (width, 0) and (0, height) on the other side of the matrix.
void ScaleBoxSizes(CBoxArray& items, const CMatrix& matrix);
// Appends the codes of the characters (control items skipped) as bytes: the high byte when not
// 0, then the low byte.
void AppendBoxText(std::string& text, const CBoxArray& items);
// The characters on the clipboard: the private list when there is one (none when it is
// damaged in any way), else plain text as characters of the default text attributes.
OwnedBoxArray ReadClipboardCharacters();

// Enters the Text block's record reader in the block factory; the program calls it at
// start-up (the drawing model knows no text).
void RegisterTextSegKind();
