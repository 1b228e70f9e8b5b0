#pragma once
// Undo records of block state: state flags, handle drags of the Select tool and edit-handle
// drags of the Node tool, and the tool change. Each reverts one change when its step is undone.

#include <cstdint>

#include "app/UndoStack.h"
#include "model/Geometry.h"

class CSeg;

// Keeps a block's state flags; Undo writes them back and repaints the block.
class CUndoSegFlags : public CUndoItem {
public:
    explicit CUndoSegFlags(CSeg* seg);
    int Undo(CQUORVINXView* view) override;

private:
    CSeg* m_seg;
    uint16_t m_flags;
};

// Keeps the press and last points of the block-drag record and the block's handle index;
// Undo puts the handle back at the press point.
class CUndoHandleDrag : public CUndoItem {
public:
    CUndoHandleDrag(CSeg* seg, uint32_t mouseFlags);
    int Undo(CQUORVINXView* view) override;

protected:
    // Swaps the kept points into the block-drag record.
    void RestoreDragPoints() const;

    CSeg* m_seg;
    uint32_t m_mouseFlags;
    int32_t m_handle;
    FloatPoint m_press;
    FloatPoint m_last;
};

// The same for the edit handles of the shape blocks.
class CUndoShapeHandleDrag : public CUndoHandleDrag {
public:
    CUndoShapeHandleDrag(CSeg* seg, uint32_t mouseFlags);
    int Undo(CQUORVINXView* view) override;
};

// Keeps the previous tool; Undo makes it current again.
class CUndoSetTool : public CUndoItem {
public:
    explicit CUndoSetTool(int toolId)
        : m_toolId(toolId)
    {
    }
    int Undo(CQUORVINXView* view) override;

private:
    int m_toolId;
};
