#pragma once
// Clipping Glyph blocks to a rectangle (the paper of a cut job, an output area): only the parts
// of the outline inside the rectangle remain, as open pieces; contours wholly inside stay whole.

#include <memory>

#include "model/OutlinePoint.h"

class CSeg;
class CGlyphSeg;

// A new Glyph block of the parts of the block's outline inside the rectangle (edges included),
// or none: the block is not a Glyph block, or fewer than two records remain. The block matrix
// must have been committed; the block is not changed.
std::unique_ptr<CGlyphSeg> ClipGlyphToRect(
    const CSeg* block, float left, float top, float right, float bottom);

// Moves each end of the segment that lies outside the rectangle to the segment's crossing with
// the rectangle's edge; false, with nothing changed, when an outside end has no crossing.
bool ClipSegmentToRect(OutlinePoint& a, OutlinePoint& b, float left, float top, float right, float bottom);
