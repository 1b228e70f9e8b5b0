#pragma once
// The block: everything drawn on a page derives from CSeg. The base holds the fields all kinds
// share, gives every virtual operation a default, and does the editing that is the same for
// every kind: edit modes, mouse routing by tool, dragging a block's own handles with the
// 3-pixel threshold and their undo records, cursors, rubber bands, invalidation and the kind
// names. Blocks travel as records (see the factory below).
//
// Coordinates given to the mouse operations are page millimetres; "flags" are the mouse key
// flags (bit 0x1: left button down). Matrices map page to device coordinates.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Geometry.h"
#include "platform/MovableMemory.h"

class DeviceContext;
class CViewServices;
class CDesignViewServices;
class COutlinePath;
class CSeg;

// Block kinds and their record characters.
enum SegKind : uint8_t {
    SEG_LINE = 1,
    SEG_RECTANGLE = 2,
    SEG_CIRCLE = 3,
    SEG_RIGHTPOLYGON = 8,
    SEG_TRANSFORM = 9,
    SEG_GLYPH = 128,
    SEG_GROUP = 129,
    SEG_TEXT = 130,
    SEG_GRAPHLIB = 131,
    SEG_IMAGE = 133,
};

// State flag: draw the block filled (screen and print).
constexpr uint16_t SEG_FLAG_FILLED = 0x100;
// Mouse key flag: the left button is down.
constexpr uint32_t MK_LBUTTON_DOWN = 0x1;
// Edit and cursor modes (the tool command identifiers).
constexpr uint32_t SEG_MODE_SELECT = 40070;
constexpr uint32_t SEG_MODE_TEXT = 40071;
constexpr uint32_t SEG_MODE_NODE = 40118;
constexpr uint32_t SEG_MODE_TEXT_DRAG = 48000;

// Bytes of the header every record starts with: character, u32 length, u8 kind, u16 flags.
constexpr size_t kSegRecordHeader = 8;

// The block-drag record: one drag of a block's handle at a time, shared by every block and
// by the undo records of handle drags.
struct SegDragState {
    FloatPoint press { 0, 0 };
    // 0: no rubber band; low four bits the pen (0 dotted blue, 1 black, 2 red, 3 blue), the
    // rest the shape: 0x10 line, 0x20 rectangle, 0x30 ellipse, 0xA0 Bezier, 0x220 dotted frame.
    uint16_t rubberBand = 0;
    uint32_t dragStarted = 0;
    uint32_t bezierHandle = 0;
    FloatPoint bezier[4] {};
    FloatPoint last { 0, 0 };
};
extern SegDragState g_SegDragState;

// What blocks read of the print job's settings.
struct SegPrintSettings {
    uint32_t printImages = 0;
};

// The floating property window as blocks see it; the window code implements it. A page is
// made from a dialog template id and shown as the window's only child.
class CPropertyHost {
public:
    virtual ~CPropertyHost() = default;
    // False while the window does not exist.
    virtual bool HasWindow() const = 0;
    // Template id of the page shown, 0 when there is none.
    virtual int PageId() const = 0;
    virtual void DestroyPage() = 0;
    // Makes a page from the template as a child of the window and remembers its id.
    virtual bool CreatePage(int templateId) = 0;
    virtual void HidePage() = 0;
    // The window's screen rectangle and the page's client size (x width, y height).
    virtual DeviceRect WindowRect() const = 0;
    virtual DevicePoint PageClientSize() const = 0;
    virtual void MoveWindow(int x, int y, int width, int height) = 0;
    virtual void ShowWindow() = 0;
    virtual void SetTitle(const std::string& title) = 0;
};

// A kind's record reader: a new block from a record of size bytes (the record's own length,
// never more than the data at hand), or none when the record is not the kind's or is damaged.
using SegRecordReader = std::unique_ptr<CSeg> (*)(const uint8_t* record, size_t size);

class CSeg {
public:
    CSeg();
    virtual ~CSeg();
    CSeg(const CSeg&) = delete;
    CSeg& operator=(const CSeg&) = delete;

    // Fonts and text (Group, Text, Transform).
    virtual void ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex);
    // Lists the fonts of the document font table (a movable block) that the block uses and the
    // program lacks.
    virtual void CollectFonts(const MovableMemory* fontTable, std::vector<std::string>& missing);
    virtual bool IsEmpty();
    // Scales and moves the block so that its box becomes the rectangle, through the matrix.
    virtual void FitMatrixToRect(float left, float top, float right, float bottom);
    // flags := (flags without clear) with set; recorded for undo while the view records.
    // A null view means the active design view (then nothing is invalidated).
    virtual void SetStateFlags(CDesignViewServices* view, uint16_t set, uint16_t clear);
    // Drawing on screen; clip is the page rectangle being painted, or null.
    virtual void Draw(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip);
    virtual void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings);
    virtual bool CanNodeEdit();
    virtual bool CanTextEdit();

    // Edit modes.
    virtual bool EnterMode(uint32_t mode, CDesignViewServices* view);
    virtual void OnNodeModeEntered(CDesignViewServices* view);
    virtual bool EnterNodeMode(CDesignViewServices* view);
    virtual bool EnterTextMode(CDesignViewServices* view);
    virtual intptr_t DoCommand(int command, intptr_t argument);
    virtual bool CanDoCommand(int command, intptr_t argument);
    virtual int OnEditDelete(CDesignViewServices* view);
    virtual void TextDelete(CDesignViewServices* view);
    virtual void NodeDelete(CDesignViewServices* view);
    virtual bool IsEditing(int argument);
    virtual bool LeaveEditMode(CDesignViewServices* view);
    virtual bool LeaveNodeMode(CDesignViewServices* view);
    virtual bool LeaveTextMode(CDesignViewServices* view);
    virtual void DrawModeFeedback(DeviceContext& dc, const CMatrix* matrix);
    virtual void DrawTextFeedback(DeviceContext& dc, const CMatrix* matrix);
    virtual void DrawNodeFeedback(DeviceContext& dc, const CMatrix* matrix);

    // Cursors.
    virtual bool UpdateCursor(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool UpdateCursorSelect(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool UpdateCursorText(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool UpdateCursorNode(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool UpdateCursorTextDrag(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool RestoreCursor(CDesignViewServices* view);
    virtual bool RestoreCursorSelect(CDesignViewServices* view);
    virtual bool RestoreCursorText(CDesignViewServices* view);
    virtual bool RestoreCursorNode(CDesignViewServices* view);
    virtual bool RestoreCursorTextDrag(CDesignViewServices* view);

    // Characters and timer ticks while the block is edited.
    virtual bool OnTextChar(CDesignViewServices* view, uint32_t character, uint32_t keyData);
    virtual bool OnNodeChar(CDesignViewServices* view, uint32_t character, uint32_t keyData);
    virtual bool OnTimer(CDesignViewServices* view, int timerId);

    // Mouse, routed by the view's tool.
    virtual bool OnLButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool SelectButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool TextButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool OnMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool SelectMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool TextMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool OnLButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool OnSelectButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool TextButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool OnRButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool OnRButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool OnLButtonDblClk(CDesignViewServices* view, uint32_t flags, float x, float y);

    // Selection marks and the block's own handles.
    virtual void DrawSelectionMarks(DeviceContext& dc, const CMatrix* matrix);
    virtual void DrawHandleDrag(CViewServices* view, int32_t handle, float x, float y);
    virtual void MoveHandle(uint32_t flags, int32_t handle, float x, float y);
    virtual bool HitTest(CViewServices* view, float x, float y);
    virtual bool HitHandle(CViewServices* view, float x, float y, int32_t& handle);

    // Geometry.
    virtual void Offset(float dx, float dy);
    virtual void ScaleToRect(float left, float top, float right, float bottom, int flag);
    virtual void ApplyMatrix(const CMatrix& matrix);
    // The outline in page coordinates (block matrix applied), mapped by the matrix when one is
    // given; the caller owns it. extra is the Graphlib block's out rectangle.
    virtual std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra);
    virtual void GetTextLines(std::string& text);
    virtual void GetText(std::string& text);

    // Records: the block's record in new zero-filled memory (out) and its length; 0 and no
    // memory for a kind without a record.
    virtual uint32_t WriteRecord(MemoryHandle& out);
    // Appends the same record to a buffer being built; false (buffer unchanged) when the block
    // writes none. A record whose stated length is not the length written is left out whole: a
    // part of it would make the rest of the buffer unreadable. Kinds that can write in place
    // override it to spare the copy through a record of their own.
    virtual bool AppendRecord(std::vector<uint8_t>& buffer);
    // A new Glyph block of the outline when the colour passes the filter (-1: any colour).
    virtual std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter);
    virtual void SetColor(CDesignViewServices* view, uint32_t color, bool redraw);
    // A new block rebuilt from the block's record; none without a record.
    virtual std::unique_ptr<CSeg> Clone();
    virtual std::unique_ptr<CSeg> ApplyOutsideTransform(uint32_t transformHandle, const CFloatRect& target);
    // Adds the block's colours (decimal text) to the colour list of the property window.
    virtual void RegisterColor(std::vector<std::string>& colors);

    // Edit handles of the shape blocks, dragged with the Node tool.
    virtual bool NodeButtonDown(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool NodeMouseMove(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool NodeButtonUp(CDesignViewServices* view, uint32_t flags, float x, float y);
    virtual bool HitEditHandle(CViewServices* view, float x, float y, int32_t& handle);
    virtual void MoveEditHandle(CViewServices* view, uint32_t flags, int32_t handle, float x, float y);
    virtual void DrawEditHandleDrag(CViewServices* view, int32_t handle, float x, float y);

    // Property page.
    virtual int GetPropertyPageId();
    virtual bool ShowProperties(CPropertyHost* window);
    virtual void SetPropertyTitle(CPropertyHost* window);
    virtual bool CreatePropertyPage(CPropertyHost* window);
    virtual void FillPropertyPage(CPropertyHost* window);
    virtual bool ApplyPropertyPage(CPropertyHost* window);

    virtual void DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip);
    virtual void DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip);

    // The factory: a new block from one record of size bytes, or none when the record is
    // unknown, does not fit the data or is damaged.
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);
    // Enters a kind's reader under its record character (replacing any earlier one).
    static void RegisterRecordReader(uint8_t character, SegRecordReader reader);

    // The display name of a kind byte.
    static void GetKindName(uint8_t kind, std::string& name);
    // Repaints the block's box (grown by 3 pixels) on the view.
    void InvalidateOnView(CViewServices* view, bool erase);
    // The rubber band of the block-drag record, exclusive-or; without a context, one of the
    // view is taken.
    void DrawRubberBand(CViewServices* view, DeviceContext* dc);
    // Characters for the edited block, by its edit mode.
    bool OnEditChar(CDesignViewServices* view, uint32_t character, uint32_t keyData);

    uint8_t m_kind = 0;
    uint16_t m_stateFlags = 0;
    uint32_t m_selected = 0;
    CFloatRect m_box;
    CMatrix m_matrix;
    int32_t m_handleIndex = -1;
    uint32_t m_editMode = 0;
    uint32_t m_cursorMode = 0;

protected:
    // A Text block adds its caret record before the handle-drag record of a Select release.
    virtual void RecordHandleDragExtras(CDesignViewServices* view);
    // The drawing of the outline kinds: the outline stroked, filled or printed in the colour.
    void StrokeOutlineInColor(DeviceContext& dc, const CMatrix* matrix, uint32_t color);
    void FillOutlineInColor(DeviceContext& dc, const CMatrix* matrix, uint32_t color);
    void PrintOutlineInColor(DeviceContext& dc, const CMatrix* matrix, uint32_t color);
    // The conversion of the outline kinds: a new Glyph block of the outline in page coordinates
    // in the colour, or none when the colour does not pass the filter or there is no outline.
    std::unique_ptr<CSeg> ConvertOutlineToGlyph(int32_t colorFilter, uint32_t color);
    // Adds the colour's decimal text to the list unless the list holds it already.
    static void RegisterColorValue(std::vector<std::string>& colors, uint32_t color);
    // True when the 3-pixel rule starts the drag at (x, y).
    static bool DragThresholdPassed(CViewServices* view, float x, float y);
};

// Enters the record readers of the drawing model's block kinds; the factory calls it before
// its first dispatch. Kinds of other subsystems register themselves at start-up.
void RegisterModelSegKinds();
