// The record readers of the drawing model's block kinds. A kind of this folder adds its line
// here; kinds of other subsystems call CSeg::RegisterRecordReader at start-up.

#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/LineSeg.h"
#include "model/Seg.h"

void RegisterModelSegKinds()
{
    CSeg::RegisterRecordReader('#', &CGlyphSeg::CreateFromRecord);
    CSeg::RegisterRecordReader('$', &CLineSeg::CreateFromRecord);
    CSeg::RegisterRecordReader(')', &CGroupSeg::FromRecord);
}
