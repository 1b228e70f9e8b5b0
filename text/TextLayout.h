#pragma once
// The layout of a Text block: where each character of the block's list stands, how large its
// box is, where the caret goes, which guide and handles the selected block shows and how they
// are dragged, which property page the block shows and how the layout travels inside the
// block's record. The Text block owns one layout; the layout borrows the block's character list
// and matrix.
//
// All layout geometry is in the block's own coordinates (millimetres, y downward), before the
// block matrix. A character is drawn in a cell of 1024 by 1024 units that the layout's box
// matrix maps onto those coordinates.
//
// Layout record, little-endian; every kind starts with the same head:
//    0 u8 record character ('1'-'4' straight modes 0-3, '5' arc, '6' arch, '7' path)
//    1 u32 record length in bytes (the enclosing record steps over this many)
//    5 u8 the layout's code byte
// followed by the kind's own fields.
//
// Caret sides: 1 puts the caret before a character (its leading edge), 0 after it; index -1
// with side 1 stands before the first character.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/Geometry.h"
#include "platform/MovableMemory.h"

class CBox;
class CBoxArray;
class CCharBox;
class CGlyphSeg;
class CPropertyHost;
class CTextAttr;
class CViewServices;
class DeviceContext;

// The code byte of a layout.
enum TextLayoutCode : uint8_t {
    LAYOUT_LEFT_TO_RIGHT = 0,
    LAYOUT_RIGHT_TO_LEFT = 1,
    LAYOUT_TOP_DOWN = 2, // columns from left to right
    LAYOUT_TOP_DOWN_RIGHT_TO_LEFT = 3, // columns from right to left
    LAYOUT_ARCH = 17,
    LAYOUT_ARC = 18,
    LAYOUT_PATH = 19,
};

// Bits of a layout's flag word.
enum TextLayoutFlags : uint16_t {
    LAYOUT_POSITION_MASK = 0x000F, // against the guide: 0 outside, 1 centre line, 2 inside, 3 centre word
    LAYOUT_FILL = 0x0010, // spread the characters over the whole guide or line
    LAYOUT_TURN_ALONG_PATH = 0x0020,
    LAYOUT_ROTATE_180 = 0x0040,
    LAYOUT_THROW_BACK = 0x8000, // run along the guide the other way
};

// Bit of a character's attribute word: the last character of a line or column (and every CR in
// the straight layout).
constexpr uint16_t CHAR_LINE_END_MARK = 0x2000;

// Bytes of the head every layout record starts with.
constexpr uint32_t kLayoutRecordHead = 6;

// The property page of layouts without settings of their own.
constexpr int kNoLayoutPropertiesPageId = 264;

// Whether the straight layout spreads each wrapped line over the line width (the "AutoFill"
// setting of "SystemParam", toggled by the view's command). Read at every line.
extern uint32_t g_AutoFill;

class CTextLayout {
public:
    CTextLayout() = default;
    // Runs the kind's own clean-up: the owner deletes a layout through this class.
    virtual ~CTextLayout();
    CTextLayout(const CTextLayout&) = delete;
    CTextLayout& operator=(const CTextLayout&) = delete;

    // Sets the character's box from its origin, size and code.
    virtual void PlaceBox(CCharBox* item);
    // The layout's record in new zero-filled memory (out) and its length; 0 and no memory for
    // the base.
    virtual uint32_t WriteRecord(MemoryHandle& out) const;
    // A new matrix mapping the character's 1024-unit cell onto the layout's coordinates; for no
    // character, the identity.
    virtual std::unique_ptr<CMatrix> GetBoxMatrix(const CCharBox* item) const;
    // The same for the item at an index of the character list (the identity for a control item
    // or an index outside the list).
    virtual std::unique_ptr<CMatrix> GetBoxMatrixAt(int index) const;
    // The guide and handles, drawn inverting; matrix: view times block matrix (none: as is).
    virtual void DrawGuides(DeviceContext& dc, const CMatrix* matrix) const;
    // The caret segment at a character index and side.
    virtual void GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const;
    // The caret segment nearest the point (x, y) on the character at an index; returns the side.
    virtual int GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const;
    // The caret segment at the start of an empty text, for characters of size X and Y.
    virtual void GetLineStart(FloatPoint& p1, FloatPoint& p2, float sizeX, float sizeY) const;
    // The side of the character at an index on which the point (x, y) lies: 1 its leading
    // half, 0 its trailing half.
    virtual int GetSideAt(int index, float x, float y) const;
    // A handle at the document point (x, y) (handles are mapped by the block matrix; the
    // tolerance follows the view's scale): true and its number in handle on a hit.
    virtual bool HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const;
    // Lays the characters out again from an index on; the characters it moves get their new
    // origins and the pending-redraw bit.
    virtual void Reflow(int from);
    // Drags a handle to (x, y) (layout coordinates); (dx, dy) is the displacement since the
    // press. True when the layout changed.
    virtual bool DragHandle(uint32_t flags, int32_t handle, float x, float y, float dx, float dy);
    // Moves the layout's geometry.
    virtual void Offset(float dx, float dy);
    // Replaces the layout's box (only kinds that keep a box take it).
    virtual void SetBox(float left, float top, float right, float bottom);
    // A new Glyph block with one stroke per text line, or none.
    virtual std::unique_ptr<CGlyphSeg> MakeLineStrokes() const;
    // Property page: made from GetPropertyPageId() as the window's child; filled with the
    // layout's values; read back (true when taken); the window's caption; the page template.
    virtual bool CreatePropertyPage(CPropertyHost* window);
    virtual void ShowProperties(CPropertyHost* window);
    virtual bool ReadProperties(CPropertyHost* page);
    virtual void SetPropertyTitle(CPropertyHost* window);
    virtual int GetPropertyPageId() const;

    // A new layout from a record of which size bytes are at hand, by its first byte; none when
    // the byte is no layout's, the record's length runs past the bytes at hand or is too short
    // for its kind, or the kind cannot be read here.
    static std::unique_ptr<CTextLayout> CreateLayoutFromRecord(const uint8_t* record, size_t size);

    uint8_t GetCode() const { return m_Code; }
    void SetCode(uint8_t code) { m_Code = code; }
    uint16_t GetFlags() const { return m_Flags; }
    void SetFlags(uint16_t flags) { m_Flags = flags; }

    // The borrowed character list and block matrix (a layout read from a record has neither
    // until its Text block points it at its own).
    CBoxArray* GetBoxArray() const { return m_pBoxes; }
    void SetBoxArray(CBoxArray* boxes) { m_pBoxes = boxes; }
    CMatrix* GetMatrix() const { return m_pMatrix; }
    void SetMatrix(CMatrix* matrix) { m_pMatrix = matrix; }

    // The item at an index of the character list; none outside it or without a list.
    CBox* GetBoxAt(int index) const;
    // The number of items of the list (0 without one).
    int GetCount() const;
    // The next / previous character after / before an index, control items skipped; -1 when
    // there is none (the next after -1 is the first character).
    int NextCharIndex(int index) const;
    int PrevCharIndex(int index) const;
    // The running attributes in force at a character index (a new record the caller owns),
    // with, when asked for, the size of the last line seen before it and the line position.
    std::unique_ptr<CTextAttr> GetAttrAt(
        int index, float* lineSize = nullptr, float* linePos = nullptr) const;

protected:
    // The coordinate across the lines at which the first line begins (GetAttrAt starts there).
    virtual float GetFirstLinePos() const { return 0; }

    uint8_t m_Code = 0;
    uint16_t m_Flags = 0;
    CBoxArray* m_pBoxes = nullptr;
    CMatrix* m_pMatrix = nullptr;
};
