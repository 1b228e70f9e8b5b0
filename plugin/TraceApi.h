#ifndef QVX_TRACE_API_H
#define QVX_TRACE_API_H
/* The entry point of the two tracing libraries the program loads by name: "Vector.dll"
 * (libvector.so) and "Trace.dll" (libtrace.so), both beside the program. Plain C.
 *
 * ImageVector takes the address of an ImageVectorParams record and traces the mask in it. The
 * mask holds width x height bytes, 1 for the traced colour, rows bottom row first (as a DIB
 * stores them). The result is one Glyph block record ('#') in the mask's pixel coordinates with
 * y = 0 at the top row of the picture, or 0 when nothing was traced or the record is not
 * acceptable (no mask, a side below 3 or above QVX_TRACE_MAX_SIDE pixels).
 *
 * Memory: the result is a handle of the program's movable memory table, made by the library
 * with QvxGlobalAlloc (exported by the loading program) and holding the record followed by
 * 0xFF and a zero byte. The caller owns it and frees it (QvxGlobalFree, or takes it out of the
 * table). Nothing else crosses the interface: the mask stays the caller's and is only read
 * during the call. */

#include <stdint.h>

#pragma pack(push, 1)
typedef struct ImageVectorParams {
    int32_t width;
    int32_t height;
    const uint8_t* mask;
    int32_t Delta;
    float AlignThreshold;
    float CornerAlwaysThreshold;
    int32_t CornerSurround;
    float CornerThreshold;
    float ErrorThreshold;
    float FilterAlternativeSurround;
    float FilterEpsilon;
    int32_t FilterIterationCount;
    float FilterPercent;
    int32_t FilterSecondarySurround;
    int32_t FilterSurround;
    int32_t KeepKnees;
    float LineReversionThreshold;
    float LineThreshold;
    float ReparameterizeImprovement;
    float ReparameterizeThreshold;
    float SubdivideSearch;
    int32_t SubdivideSurround;
    float SubdivideThreshold;
    int32_t TangentSurround;
    void* window;
} ImageVectorParams;
#pragma pack(pop)

/* A side longer than this is refused: the mask and the tracer's own bitmap would be larger
 * than any picture the program makes. */
#define QVX_TRACE_MAX_SIDE 32768

#ifdef __cplusplus
extern "C" {
#endif
typedef uint32_t (*ImageVectorFn)(const ImageVectorParams* params);
#ifdef __cplusplus
}
#endif

#endif
