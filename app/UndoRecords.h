#pragma once
// Undo records of the document's block list and of editing; the block-state records sit
// beside the blocks.

#include <cstdint>
#include <vector>

#include "model/Geometry.h"
#include "model/SegUndoRecords.h"
#include "model/UndoStack.h"

class CSeg;

// Records of the document's block list. Each finds the document through the view it is undone
// on; without one it does nothing. Blocks are named by pointer: the strict newest-first order
// of undoing keeps them valid, and a record that holds a block taken out of the document
// deletes it when it is dropped without being undone.

class CSegArray;

// A block was added; Undo takes it out of the document, repaints its place and deletes it.
class CUndoAddSeg : public CUndoItem {
public:
    explicit CUndoAddSeg(CSeg* seg)
        : m_seg(seg)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
};

// A block was taken out of the document at the index; the record holds it until Undo puts it
// back there, selected.
class CUndoDeleteSeg : public CUndoItem {
public:
    CUndoDeleteSeg(CSeg* seg, int index)
        : m_seg(seg)
        , m_index(index)
    {
    }
    ~CUndoDeleteSeg() override;
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
    int m_index;
};

// A block was moved by (dx, dy); Undo moves it back.
class CUndoMoveSeg : public CUndoItem {
public:
    CUndoMoveSeg(CSeg* seg, float dx, float dy)
        : m_seg(seg)
        , m_dx(dx)
        , m_dy(dy)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
    float m_dx;
    float m_dy;
};

// A block is about to get a matrix applied; the record keeps the block's matrix and box, and
// those of every block inside a group (a group hands the matrix on to its children), and Undo
// writes them back. An inverse cannot undo a matrix that flattens the block.
class CUndoTransformSeg : public CUndoItem {
public:
    explicit CUndoTransformSeg(CSeg* seg);
    // The matrix about to be applied is not needed: the state before it is kept.
    CUndoTransformSeg(CSeg* seg, const CMatrix&)
        : CUndoTransformSeg(seg)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    struct KeptState {
        CSeg* seg;
        CMatrix matrix;
        CFloatRect box;
        bool hasBox; // Glyph blocks only
    };
    void Keep(CSeg* seg);

    CSeg* m_seg;
    std::vector<KeptState> m_kept;
};

// Group: a selected block left the document at the index to become a child (index -1: the new
// group, added at the end). Undo puts the block back, selected, or takes the new group out,
// lets go of its children and deletes it.
class CUndoGroup : public CUndoItem {
public:
    CUndoGroup(CSeg* seg, int index)
        : m_seg(seg)
        , m_index(index)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
    int m_index;
};

// Ungroup: a group left the document at the index (index -1: a child joined the document).
// Undo puts the group back, selected, or takes the child out, deselected. The record holds the
// group until it is undone; dropped without Undo it deletes the group alone, its children
// staying in the document.
class CUndoUngroup : public CUndoItem {
public:
    CUndoUngroup(CSeg* seg, int index)
        : m_seg(seg)
        , m_index(index)
    {
    }
    ~CUndoUngroup() override;
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
    int m_index;
};

// A block was moved in the drawing order from the index; Undo puts it back there.
class CUndoSegOrder : public CUndoItem {
public:
    CUndoSegOrder(CSeg* seg, int index)
        : m_seg(seg)
        , m_index(index)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
    int m_index;
};

// A block was deselected; Undo selects it again (its marks come back with the view's redraw of
// the selection).
class CUndoDeselectSeg : public CUndoItem {
public:
    explicit CUndoDeselectSeg(CSeg* seg)
        : m_seg(seg)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
};

// A block was selected; Undo erases its marks (drawn exclusive-or again) and deselects it.
class CUndoSelectSeg : public CUndoItem {
public:
    explicit CUndoSelectSeg(CSeg* seg)
        : m_seg(seg)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
};

// Blocks were appended to the document (import); the record holds the list object naming them.
// Undo takes them out of the document and deletes them with the list. Dropped without Undo it
// deletes the list only: the blocks stay the document's.
class CUndoAddSegs : public CUndoItem {
public:
    explicit CUndoAddSegs(CSegArray* list)
        : m_list(list)
    {
    }
    ~CUndoAddSegs() override;
    int Undo(CDesignViewServices* view) override;

private:
    CSegArray* m_list;
};

// Edit modes. A block entered an edit mode; Undo makes it leave the mode, and the view has no
// edited block any more.
class CUndoBeginEdit : public CUndoItem {
public:
    explicit CUndoBeginEdit(CSeg* seg)
        : m_seg(seg)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
};

// A block is about to leave its edit mode; Undo enters that mode again and makes the block the
// view's edited block.
class CUndoEndEdit : public CUndoItem {
public:
    explicit CUndoEndEdit(CSeg* seg);
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
    uint32_t m_mode;
};
