#pragma once
// Undo records of block state: state flags, handle drags of the Select tool and edit-handle
// drags of the Node tool, the tool change, and the node-editing records of Glyph blocks. Each
// reverts one change when its step is undone. They need no document, so they live beside the
// blocks.

#include <cstdint>

#include "model/Geometry.h"
#include "model/OutlinePoint.h"
#include "model/UndoStack.h"
#include "platform/MovableMemory.h"

class CSeg;

// Keeps a block's state flags; Undo writes them back and repaints the block.
class CUndoSegFlags : public CUndoItem {
public:
    explicit CUndoSegFlags(CSeg* seg);
    int Undo(CDesignViewServices* view) override;

private:
    CSeg* m_seg;
    uint16_t m_flags;
};

// Keeps the press and last points of the block-drag record and the block's handle index;
// Undo puts the handle back at the press point.
class CUndoHandleDrag : public CUndoItem {
public:
    CUndoHandleDrag(CSeg* seg, uint32_t mouseFlags);
    int Undo(CDesignViewServices* view) override;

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
    int Undo(CDesignViewServices* view) override;
};

// Keeps the previous tool; Undo makes it current again.
class CUndoSetTool : public CUndoItem {
public:
    explicit CUndoSetTool(int toolId)
        : m_toolId(toolId)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    int m_toolId;
};

// Glyph block point buffers and node-editing state.

class CGlyphSeg;

// The node-editing state of a Glyph block that its records keep and write back as one unit:
// capacity and count of the point buffer, the selected-node count, the current node and the
// picked segment.
struct GlyphNodeState {
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t selectedNodes = 0;
    int32_t currentNode = 0;
    FloatPoint pickedPoint { 0, 0 };
    float pickedParameter = -1.0f;
    uint16_t pickedKind = 0;
    int32_t pickedSubpath = 0;

    static GlyphNodeState Of(const CGlyphSeg& glyph);
};

// One point record is about to change; Undo writes its 9 bytes back.
class CUndoNodePoint : public CUndoItem {
public:
    CUndoNodePoint(CGlyphSeg* glyph, int32_t index);
    int Undo(CDesignViewServices* view) override;

private:
    CGlyphSeg* m_glyph;
    int32_t m_index;
    bool m_kept = false;
    OutlinePoint m_point {};
};

// The node selection is about to change; Undo writes the node-editing state back. The points
// are not touched, so the buffer's capacity and count go back only where the buffer still
// holds them.
class CUndoNodeSelection : public CUndoItem {
public:
    explicit CUndoNodeSelection(CGlyphSeg* glyph);
    int Undo(CDesignViewServices* view) override;

private:
    CGlyphSeg* m_glyph;
    GlyphNodeState m_state;
};

// A node command is about to rewrite the outline; the record keeps a copy of the point buffer
// with the node-editing state, the box and the matrix the points stand under. Undo installs
// the copy in place of the block's buffer and writes the rest back; a record dropped without
// Undo frees its copy.
class CUndoOutline : public CUndoItem {
public:
    explicit CUndoOutline(CGlyphSeg* glyph);
    int Undo(CDesignViewServices* view) override;

private:
    CGlyphSeg* m_glyph;
    MemoryHandle m_points;
    GlyphNodeState m_state;
    CFloatRect m_box;
    bool m_hasBox = false;
    CMatrix m_matrix;
};

// A node's selected bit was set; Undo clears it again.
class CUndoSelectNode : public CUndoItem {
public:
    CUndoSelectNode(CGlyphSeg* glyph, int32_t index)
        : m_glyph(glyph)
        , m_index(index)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CGlyphSeg* m_glyph;
    int32_t m_index;
};

// A node's selected bit was cleared; Undo sets it again.
class CUndoDeselectNode : public CUndoItem {
public:
    CUndoDeselectNode(CGlyphSeg* glyph, int32_t index)
        : m_glyph(glyph)
        , m_index(index)
    {
    }
    int Undo(CDesignViewServices* view) override;

private:
    CGlyphSeg* m_glyph;
    int32_t m_index;
};

// Drags of nodes, contours and segments keep the points as they were at the press. Replaying
// the move backwards would need the selection the drag moved, which the view drops when it
// leaves node editing before undoing, and would not give the same bits back.
class CUndoMoveNode : public CUndoOutline {
public:
    using CUndoOutline::CUndoOutline;
};
class CUndoMoveNodes : public CUndoOutline {
public:
    using CUndoOutline::CUndoOutline;
};
class CUndoMoveCurrentNode : public CUndoOutline {
public:
    using CUndoOutline::CUndoOutline;
};
