#pragma once
// The binding of the outside transform library "Kestrel.dll" (libkestrel.so), which owns the
// envelope transforms. Every entry point stays null while the library is not loaded; callers
// test the one they call.
//
// Interface rules shared with the library (C calling convention):
// - a transform handle is an opaque u32, 0 = none;
// - a device context is a u32 handle of DeviceContextHandles(), lent for the one call;
// - movable memory is a u32 handle of GlobalMemoryHandles() (the host table on the library's
//   side); who receives a block frees it;
// - a matrix is a CMatrix, laid out as the library's KestrelMatrix: nine f32, m11 m12 m13 m21
//   m22 m23 m31 m32 m33;
// - coordinates are page units as f32.

#include <cstdint>

#include "platform/DllLoader.h"
#include "plugin/KestrelApi.h"

class CMatrix;

extern "C" {
// Index 0 with null pointers: the number of transform types. Index 1..n: the type's name
// (zero-terminated, cut to nameSize) and a new picture: a memory handle holding 60 x 60 pixels of
// 0x00RRGGBB, row by row from the top, pure red transparent; the caller frees it.
using TransformGetInfoFn = uint16_t (*)(uint16_t index, char* name, uint32_t nameSize, uint32_t* picture);
// A new transform of the type (1-based) over the child's box.
using TransformInitSegFn = uint32_t (*)(uint16_t type, float left, float top, float right, float bottom);
// Draws the envelope and its handles with R2_NOTXORPEN; matrix = block x view.
using TransformDrawFn = void (*)(uint32_t deviceContext, uint32_t transform, const CMatrix* matrix);
// The active view's window handle, page-to-pixel matrix, scale and current tool.
using TransformSetGlobalVarPointerFn
    = void (*)(uint32_t* window, CMatrix* matrix, double* scale, uint32_t* tool);
// Mouse messages 512..517 with their key-state flags.
using TransformMouseFn = int32_t (*)(uint32_t transform, uint32_t message, uint32_t flags, float x, float y);
// The block's matrix; the address stays valid until dllDeleteTransform.
using TransformSegDataFn = void (*)(uint32_t transform, CMatrix* matrix);
using TransformCharFn = int32_t (*)(uint32_t transform, uint32_t character, uint32_t flags);
// The transform's data in a new memory block (*memory); the result is its length, 0 for none.
using TransformCreateDataFn = uint32_t (*)(uint32_t transform, uint32_t* memory);
// A new transform from data written by dllTFCreateData; the length bounds the library's reading.
using TransformFromDataFn = uint32_t (*)(const uint8_t* data, uint32_t length);
// A memory handle of one block record (a Group record), or 0; the caller frees it.
using TransformDoFn = uint32_t (*)(uint32_t transform, const TransformRequest* request);
using TransformDeleteFn = void (*)(uint32_t transform);
// Fills the identity matrix given with the transform's matrix.
using TransformGetMatrixFn = void (*)(uint32_t transform, CMatrix* matrix);
// Entry points that are fetched but have no caller, and so no fixed arguments.
using TransformEntryFn = void (*)();
}

class CTransformDll : public CDllLoader {
public:
    CTransformDll();
    ~CTransformDll() override;

    // Returns the module at once when it is loaded already; otherwise loads the library and
    // fetches every entry point (null where the library lacks one).
    void* Load(const char* fileName = nullptr) override;

    TransformGetInfoFn dllGetTransformInfo = nullptr;
    TransformInitSegFn dllInitTransformSeg = nullptr;
    TransformDrawFn dllDrawTransform = nullptr;
    TransformSetGlobalVarPointerFn dllSetGlobalVarPointer = nullptr;
    TransformMouseFn dllDoMouseCmd = nullptr;
    TransformEntryFn dllMoveSegHandle = nullptr;
    TransformEntryFn dllIsPointInSegHandle = nullptr;
    TransformSegDataFn dllTFTransSegData = nullptr;
    TransformEntryFn dllDoCommand = nullptr;
    TransformEntryFn dllTFKeyDown = nullptr;
    TransformCharFn dllTFOnChar = nullptr;
    TransformEntryFn dllTFGetNewGlyph = nullptr;
    TransformDoFn dllDoTransform = nullptr;
    TransformEntryFn dllTFGetOutRect = nullptr;
    TransformDeleteFn dllDeleteTransform = nullptr;
    TransformCreateDataFn dllTFCreateData = nullptr;
    TransformFromDataFn dllTFCreateTransformFromData = nullptr;
    TransformEntryFn dllTFMatrixTransformSeg = nullptr;
    TransformGetMatrixFn dllTFGetTransformMatrix = nullptr;

    // The active design view lends the library its fields (window handle, page-to-pixel
    // matrix, scale, current tool); nothing without the library or the entry point. The view
    // withdraws them when it goes, so the library is never left holding a dead view's
    // addresses: the library is then handed null pointers. Withdrawing for another view than
    // the one that lent last changes nothing.
    void LendViewFields(const void* view, uint32_t* window, CMatrix* matrix, double* scale, uint32_t* tool);
    void WithdrawViewFields(const void* view);
    // The view whose fields the library holds, or null.
    const void* LendingView() const { return m_lendingView; }

protected:
    void OnRelease() override;

private:
    void ClearEntryPoints();

    const void* m_lendingView = nullptr;
};

// The one binding of the run: made by CreateTransformDll before the application starts (not
// loaded; the application's initialisation calls Load once) and freed by DestroyTransformDll at
// exit.
extern CTransformDll* g_TransformDll;
void CreateTransformDll();
void DestroyTransformDll();
