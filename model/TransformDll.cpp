/*
 * Keeps the single binding to Kestrel.dll and the function pointers that other code calls through.
 * Load opens the library through the CDllLoader base and then looks up each entry point by name;
 * OnRelease sets them back to null, so one null test covers both an unloaded library and a missing
 * export. The binding also remembers which view last lent its fields, and only that view can
 * withdraw them. CreateTransformDll has to run before anything can call Load on g_TransformDll.
 */
#include "model/TransformDll.h"

#include <cstddef>
#include <type_traits>

#include "model/Geometry.h"

// The library reads the program's matrices as its own KestrelMatrix.
static_assert(std::is_standard_layout_v<CMatrix> && sizeof(CMatrix) == sizeof(KestrelMatrix));
// Equal size alone would not notice two swapped fields, so a few offsets across the matrix are
// compared as well.
static_assert(offsetof(CMatrix, m11) == offsetof(KestrelMatrix, m11)
    && offsetof(CMatrix, m22) == offsetof(KestrelMatrix, m22)
    && offsetof(CMatrix, m31) == offsetof(KestrelMatrix, m31)
    && offsetof(CMatrix, m33) == offsetof(KestrelMatrix, m33));

namespace {

// The cast takes its type from the member passed in, and the compiler cannot check it against the
// library: a wrong signature in the header shows only when the call is made.
template <class Fn> void Fetch(const CDllLoader& loader, Fn& entry, const char* name)
{
    entry = reinterpret_cast<Fn>(loader.GetProc(name));
}

} // namespace

CTransformDll* g_TransformDll = nullptr;

void CreateTransformDll()
{
    if (!g_TransformDll)
        g_TransformDll = new CTransformDll;
}

void DestroyTransformDll()
{
    // Blocks and views test this pointer before each use, so it must not keep the freed address.
    delete g_TransformDll;
    g_TransformDll = nullptr;
}

CTransformDll::CTransformDll()
    : CDllLoader("Kestrel.dll")
{
}

CTransformDll::~CTransformDll()
{
    // Called here, while the object is still a CTransformDll: a virtual call made from the base
    // destructor would no longer reach this class's OnRelease.
    Release();
}

void CTransformDll::OnRelease()
{
    ClearEntryPoints();
    m_lendingView = nullptr;
}

void CTransformDll::LendViewFields(
    const void* view, uint32_t* window, CMatrix* matrix, double* scale, uint32_t* tool)
{
    if (!IsLoaded() || !dllSetGlobalVarPointer)
        return;
    dllSetGlobalVarPointer(window, matrix, scale, tool);
    m_lendingView = view;
}

void CTransformDll::WithdrawViewFields(const void* view)
{
    // The null test matters because m_lendingView is null when nobody lends, and a null view would
    // then match. If view A lends, then B lends, a late withdrawal by A stops here and B's fields
    // stay in use.
    if (!view || view != m_lendingView)
        return;
    m_lendingView = nullptr;
    if (IsLoaded() && dllSetGlobalVarPointer)
        dllSetGlobalVarPointer(nullptr, nullptr, nullptr, nullptr);
}

// Mirrors the list in Load; an entry point added there needs its line here too, or it would keep
// an address inside an unloaded library.
void CTransformDll::ClearEntryPoints()
{
    dllGetTransformInfo = nullptr;
    dllInitTransformSeg = nullptr;
    dllDrawTransform = nullptr;
    dllSetGlobalVarPointer = nullptr;
    dllDoMouseCmd = nullptr;
    dllMoveSegHandle = nullptr;
    dllIsPointInSegHandle = nullptr;
    dllTFTransSegData = nullptr;
    dllDoCommand = nullptr;
    dllTFKeyDown = nullptr;
    dllTFOnChar = nullptr;
    dllTFGetNewGlyph = nullptr;
    dllDoTransform = nullptr;
    dllTFGetOutRect = nullptr;
    dllDeleteTransform = nullptr;
    dllTFCreateData = nullptr;
    dllTFCreateTransformFromData = nullptr;
    dllTFMatrixTransformSeg = nullptr;
    dllTFGetTransformMatrix = nullptr;
}

void* CTransformDll::Load(const char* fileName)
{
    if (IsLoaded())
        return Module();
    // The qualified name selects the base version; a plain Load would call this override again.
    if (!CDllLoader::Load(fileName))
        return nullptr;
    Fetch(*this, dllGetTransformInfo, "dllGetTransformInfo");
    Fetch(*this, dllInitTransformSeg, "dllInitTransformSeg");
    Fetch(*this, dllDrawTransform, "dllDrawTransform");
    Fetch(*this, dllSetGlobalVarPointer, "dllSetGlobalVarPointer");
    Fetch(*this, dllDoMouseCmd, "dllDoMouseCmd");
    Fetch(*this, dllMoveSegHandle, "dllMoveSegHandle");
    Fetch(*this, dllIsPointInSegHandle, "dllIsPointInSegHandle");
    Fetch(*this, dllTFTransSegData, "dllTFTransSegData");
    Fetch(*this, dllDoCommand, "dllDoCommand");
    Fetch(*this, dllTFKeyDown, "dllTFKeyDown");
    Fetch(*this, dllTFOnChar, "dllTFOnChar");
    Fetch(*this, dllTFGetNewGlyph, "dllTFGetNewGlyph");
    Fetch(*this, dllDoTransform, "dllDoTransform");
    Fetch(*this, dllTFGetOutRect, "dllTFGetOutRect");
    Fetch(*this, dllDeleteTransform, "dllDeleteTransform");
    Fetch(*this, dllTFCreateData, "dllTFCreateData");
    Fetch(*this, dllTFCreateTransformFromData, "dllTFCreateTransformFromData");
    Fetch(*this, dllTFMatrixTransformSeg, "dllTFMatrixTransformSeg");
    Fetch(*this, dllTFGetTransformMatrix, "dllTFGetTransformMatrix");
    return Module();
}
