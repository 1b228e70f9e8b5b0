#pragma once
// The entry points of libkestrel.so, the program's transform library: envelope transforms,
// welds and cuts of outlines, and outline offsets. C calling convention; every handle that
// crosses this interface is a u32 key into a table (transforms: the library's own table; memory
// and device contexts: the program's tables, reached through the host table the program hands
// over with QvxSetHost, plugin/HostApi.h; a device context is lent for one call).
//
// Records are the program's block records: a Group record (')') of Glyph records ('#'), or one
// Glyph record. Results come back as a new memory handle that the caller frees, or 0.

#include <cstdint>

// A matrix as the program keeps it: nine f32, row by row, applied to row vectors
// (x' = x m11 + y m21 + m31); the third column is not used.
struct KestrelMatrix {
    float m11, m12, m13;
    float m21, m22, m23;
    float m31, m32, m33;
};
static_assert(sizeof(KestrelMatrix) == 36);

// What dllDoTransform transforms: a Group record of Glyph blocks and its box, twice.
struct TransformRequest {
    uint32_t length; // bytes of the input record
    float sourceLeft, sourceTop, sourceRight, sourceBottom;
    float targetLeft, targetTop, targetRight, targetBottom;
    uint32_t record; // memory handle of the input record; the caller frees it after the call
};
static_assert(sizeof(TransformRequest) == 40);

// One block on its way to the weld and cut entry points.
struct SegRecordRef {
    uint32_t length; // bytes of the record, as its writer returned them
    float left, top, right, bottom; // the block's box
    float left2, top2, right2, bottom2; // the same box again
    uint32_t record; // memory handle of the record; the caller frees it after the call
};
static_assert(sizeof(SegRecordRef) == 40);

#define KESTREL_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef KESTREL_BUILDING

// Envelope transforms.
KESTREL_EXPORT uint16_t dllGetTransformInfo(uint16_t index, char* name, uint32_t nameSize, uint32_t* picture);
KESTREL_EXPORT uint32_t dllInitTransformSeg(uint16_t type, float left, float top, float right, float bottom);
KESTREL_EXPORT void dllDrawTransform(uint32_t deviceContext, uint32_t transform, const KestrelMatrix* matrix);
KESTREL_EXPORT void dllSetGlobalVarPointer(
    uint32_t* window, KestrelMatrix* matrix, double* scale, uint32_t* tool);
KESTREL_EXPORT int32_t dllDoMouseCmd(uint32_t transform, uint32_t message, uint32_t flags, float x, float y);
KESTREL_EXPORT void dllTFTransSegData(uint32_t transform, KestrelMatrix* matrix);
KESTREL_EXPORT int32_t dllTFOnChar(uint32_t transform, uint32_t character, uint32_t flags);
KESTREL_EXPORT uint32_t dllTFCreateData(uint32_t transform, uint32_t* memory);
KESTREL_EXPORT uint32_t dllTFCreateTransformFromData(const uint8_t* data, uint32_t length);
KESTREL_EXPORT uint32_t dllDoTransform(uint32_t transform, const TransformRequest* request);
KESTREL_EXPORT void dllDeleteTransform(uint32_t transform);
KESTREL_EXPORT void dllTFGetTransformMatrix(uint32_t transform, KestrelMatrix* matrix);
// Fetched by the program's binding but never called: present, doing nothing.
KESTREL_EXPORT void dllMoveSegHandle();
KESTREL_EXPORT void dllIsPointInSegHandle();
KESTREL_EXPORT void dllDoCommand();
KESTREL_EXPORT void dllTFKeyDown();
KESTREL_EXPORT void dllTFGetNewGlyph();
KESTREL_EXPORT void dllTFGetOutRect();
KESTREL_EXPORT void dllTFMatrixTransformSeg();

// Welds and cuts.
KESTREL_EXPORT uint32_t dllWeld(const SegRecordRef* a, const SegRecordRef* b);
KESTREL_EXPORT uint32_t dllWeldCut(const SegRecordRef* a, const SegRecordRef* b);
KESTREL_EXPORT uint32_t dllWeldAnd(const SegRecordRef* a, const SegRecordRef* b);
KESTREL_EXPORT uint32_t dllWeldXor(const SegRecordRef* a, const SegRecordRef* b);
KESTREL_EXPORT uint32_t dllLineCut(const SegRecordRef* a, float x1, float y1, float x2, float y2);
KESTREL_EXPORT uint32_t dllFigureCut(const SegRecordRef* a, const SegRecordRef* b, int32_t mode);
KESTREL_EXPORT uint32_t dllSelfWeld(const SegRecordRef* a);

// Outline offsets.
KESTREL_EXPORT uint32_t dllExpand(
    uint32_t record, double thickness, double threshold, double angleLimit, double accuracy, int32_t mode);
KESTREL_EXPORT uint32_t dllExpandOutLine(
    uint32_t record, double thickness, double threshold, double angleLimit, double accuracy, int32_t mode);
#endif

// Signatures of the weld, cut and offset entry points for the programs that load them.
extern "C" {
using KestrelBooleanFn = uint32_t (*)(const SegRecordRef* a, const SegRecordRef* b);
using KestrelLineCutFn = uint32_t (*)(const SegRecordRef* a, float x1, float y1, float x2, float y2);
using KestrelFigureCutFn = uint32_t (*)(const SegRecordRef* a, const SegRecordRef* b, int32_t mode);
using KestrelSelfWeldFn = uint32_t (*)(const SegRecordRef* a);
using KestrelExpandFn = uint32_t (*)(
    uint32_t record, double thickness, double threshold, double angleLimit, double accuracy, int32_t mode);
}
