#pragma once
// Undo records of the Transform block: a block wrapped in a new Transform block, and a
// Transform block taken away leaving its child.

#include "model/UndoStack.h"

class CTransformSeg;

// A Transform block was made around a block and put in its place at the index. Undo takes the
// Transform block out, puts its child back at the index, selected, and deletes the Transform
// block without its child.
class CUndoMakeTransform : public CUndoItem {
public:
    CUndoMakeTransform(CTransformSeg* seg, int index)
        : m_seg(seg)
        , m_index(index)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CTransformSeg* m_seg;
    int m_index;
};

// A Transform block left the document at the index; its child, which it still names, took its
// place. Undo takes the child out and puts the Transform block back, selected. Dropped without
// Undo, the record deletes the Transform block but not its child, which stays in the document.
class CUndoUntransform : public CUndoItem {
public:
    CUndoUntransform(CTransformSeg* seg, int index)
        : m_seg(seg)
        , m_index(index)
    {
    }
    ~CUndoUntransform() override;
    int Undo(CDesignViewServices* view) override;

private:
    CTransformSeg* m_seg;
    int m_index;
};
