#pragma once
// Undo records of the design view's own commands.

#include <cstdint>
#include <utility>
#include <vector>

#include "model/UndoStack.h"

class CSeg;
class CDesignViewServices;

// A block is about to be recoloured: the record keeps the colour of every coloured part (a
// group's children at any depth) that the new colour changes; Undo gives each its colour back.
class CUndoSegColor : public CUndoItem {
public:
    CUndoSegColor(CSeg* seg, uint32_t newColor);
    // Whether the new colour changes any part of the block.
    bool ChangesAnything() const { return !m_parts.empty(); }
    int Undo(CDesignViewServices* view) override;

private:
    void Keep(CSeg* seg, uint32_t newColor);
    std::vector<std::pair<CSeg*, uint32_t>> m_parts;
};
