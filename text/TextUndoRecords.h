#pragma once
// Undo records of text editing: a character's attribute word, attributes and size mode, a typed
// or deleted character, the block's relayout position and caret, its layout and the layout's
// flag word. Each reverts one change when its step is undone. Records name the block and its
// items by pointer; undoing newest first keeps them valid, and a character taken out of a
// block lives in its delete record until the record is undone or dropped.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/Geometry.h"
#include "model/UndoStack.h"

class CBox;
class CCharBox;
class CTextLayout;
class CTextSeg;

// Keeps a character's attribute word; Undo writes it back.
class CUndoCharFlags : public CUndoItem {
public:
    explicit CUndoCharFlags(CCharBox* item);
    int Undo(CDesignViewServices* view) override;

private:
    CCharBox* m_item;
    uint16_t m_attr;
};

// The same, for a change of the character's size mode.
class CUndoCharSizeMode : public CUndoItem {
public:
    CUndoCharSizeMode(CTextSeg* seg, CCharBox* item);
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    CCharBox* m_item;
    uint16_t m_attr;
};

// Keeps a character's sizes, angle and skews and, with the font flag, its font; Undo writes
// them back, lets the character measure itself again and repaints its box.
class CUndoCharAttr : public CUndoItem {
public:
    CUndoCharAttr(CTextSeg* seg, CCharBox* item, bool font);
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    CCharBox* m_item;
    bool m_font;
    uint16_t m_flags;
    uint16_t m_fontId;
    float m_width;
    float m_height;
    float m_angle;
    float m_skewX;
    float m_skewY;
};

// A character was inserted; Undo takes it out, puts the caret after the character before it,
// lays the text out again from there at once and deletes the character. The relayout does not
// wait for the view's timer: once nothing is edited the view stops its timers, and a relayout
// left pending would keep the text from ever leaving text mode.
class CUndoInsertChar : public CUndoItem {
public:
    CUndoInsertChar(CTextSeg* seg, CBox* item)
        : m_seg(seg)
        , m_item(item)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    CBox* m_item;
};

// An item was taken out at the index; the record holds it until Undo puts it back there.
class CUndoDeleteChar : public CUndoItem {
public:
    CUndoDeleteChar(CTextSeg* seg, CBox* item, int index)
        : m_seg(seg)
        , m_item(item)
        , m_index(index)
    {
    }
    ~CUndoDeleteChar() override;
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    CBox* m_item;
    int m_index;
};

// Keeps a relayout position (-1: from the start); Undo lays the text out from there and
// recomputes the block's bounds.
class CUndoCaret : public CUndoItem {
public:
    CUndoCaret(CTextSeg* seg, int position)
        : m_seg(seg)
        , m_position(position)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    int m_position;
};

// Keeps the caret's index and side; Undo puts the caret back (snapped to a character).
class CUndoTextSelection : public CUndoItem {
public:
    explicit CUndoTextSelection(CTextSeg* seg);
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    int m_caretIndex;
    int m_caretSide;
};

// Holds the layout a block had before a layout command; Undo puts it back (the newer one is
// deleted) and lays the text out again.
class CUndoTextLayout : public CUndoItem {
public:
    CUndoTextLayout(CTextSeg* seg, std::unique_ptr<CTextLayout> previous);
    ~CUndoTextLayout() override;
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    std::unique_ptr<CTextLayout> m_previous;
};

// Keeps the flag word of the block's layout; Undo writes it back and lays the text out again.
class CUndoLayoutFlags : public CUndoItem {
public:
    explicit CUndoLayoutFlags(CTextSeg* seg);
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    uint16_t m_flags;
};

// Dragging selected characters: the placement a text had before, and the characters moved or
// copied into a text.

// Keeps a text's box, text frame and layout box; Undo writes the frame and layout box back,
// lays the whole text out again and then writes the box back. Appended before characters leave
// or join the text, it is undone after they are back, so the text's record returns as it was.
class CUndoTextPlacement : public CUndoItem {
public:
    explicit CUndoTextPlacement(CTextSeg* seg);
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    CFloatRect m_box;
    CFloatRect m_frame;
    CFloatRect m_layoutBox;
    bool m_hasLayoutBox = false;
    bool m_settled = true;
};

// Characters dropped into a text: moved out of the source at their indices, or copied (no
// source). Undo takes them all out of the receiving text, then puts them back into the source
// at their indices with the sizes and attribute words they had there, or deletes the copies.
// The characters always belong to a text, so the record owns none of them.
class CUndoMoveChars : public CUndoItem {
public:
    struct Moved {
        CCharBox* item;
        int index; // in the source, before any was taken out
        float width, height, inkWidth, inkHeight;
        uint16_t attr;
    };
    // items: the characters in source order, with their state before the drop.
    CUndoMoveChars(CTextSeg* source, CTextSeg* target, std::vector<Moved> items);
    int Undo(CDesignViewServices* view) override;
    // A character's state as the record keeps it.
    static Moved Keep(CCharBox* item, int index);

private:
    CTextSeg* m_source;
    CTextSeg* m_target;
    std::vector<Moved> m_items;
};

// Text colours: keeps a character's colour; Undo writes it back and repaints its box.
class CUndoCharColor : public CUndoItem {
public:
    CUndoCharColor(CTextSeg* seg, CCharBox* item);
    int Undo(CDesignViewServices* view) override;

private:
    CTextSeg* m_seg;
    CCharBox* m_item;
    uint32_t m_color;
};
