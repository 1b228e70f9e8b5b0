/*
 * Flattens a block into pairs of coloured part and old colour while constructing, so the record
 * has to be built before the block is recoloured.
 */
#include "app/QUORVINXViewUndo.h"

#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/LineSeg.h"
#include "model/Seg.h"

namespace {

// The colour of a block that has one of its own.
bool ColorOf(CSeg* seg, uint32_t* color)
{
    if (auto* glyph = dynamic_cast<CGlyphSeg*>(seg)) {
        *color = glyph->m_color;
        return true;
    }
    if (auto* line = dynamic_cast<CLineSeg*>(seg)) {
        *color = line->m_color;
        return true;
    }
    return false;
}

} // namespace

CUndoSegColor::CUndoSegColor(CSeg* seg, uint32_t newColor)
{
    Keep(seg, newColor);
}

void CUndoSegColor::Keep(CSeg* seg, uint32_t newColor)
{
    // Null children are dropped here, so the group loop needs no check.
    if (!seg)
        return;
    if (auto* group = dynamic_cast<CGroupSeg*>(seg)) {
        for (CSeg* child : group->m_children)
            Keep(child, newColor);
        return;
    }
    uint32_t color = 0;
    // The pair holds a plain pointer: the part must outlive this record.
    if (ColorOf(seg, &color) && color != newColor)
        m_parts.emplace_back(seg, color);
}

int CUndoSegColor::Undo(CDesignViewServices* view)
{
    for (const auto& [seg, color] : m_parts)
        seg->SetColor(view, color, true);
    // An empty record reports 0.
    return m_parts.empty() ? 0 : 1;
}
