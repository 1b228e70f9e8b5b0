// The record readers of the drawing model's block kinds. A kind of this folder adds its line
// here; kinds of other subsystems call CSeg::RegisterRecordReader at start-up.

#include "model/CircleSeg.h"
#include "model/GlyphSeg.h"
#include "model/GraphlibSeg.h"
#include "model/GroupSeg.h"
#include "model/ImageSeg.h"
#include "model/LineSeg.h"
#include "model/RectangleSeg.h"
#include "model/RegularPolygonSeg.h"
#include "model/Seg.h"
#include "model/TransformSeg.h"

void RegisterModelSegKinds()
{
    CSeg::RegisterRecordReader('#', &CGlyphSeg::CreateFromRecord);
    CSeg::RegisterRecordReader('$', &CLineSeg::CreateFromRecord);
    CSeg::RegisterRecordReader(')', &CGroupSeg::FromRecord);
    CSeg::RegisterRecordReader('%', &CRectangleSeg::CreateFromRecord);
    CSeg::RegisterRecordReader('&', &CCircleSeg::CreateFromRecord);
    CSeg::RegisterRecordReader(0x27, &CRightPolygonSeg::CreateFromRecord);
    CSeg::RegisterRecordReader('*', &CTransformSeg::CreateFromRecord);
    // Image block
    CSeg::RegisterRecordReader('(', &CImageSeg::CreateFromRecord);
    // Graphlib block
    CSeg::RegisterRecordReader('"', &CGraphlibSeg::CreateFromRecord);
}
