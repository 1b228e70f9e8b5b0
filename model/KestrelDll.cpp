/*
 * Hands blocks to the library as records in the program's memory table and turns the handles it
 * answers with back into blocks. The weld and cut calls follow one path: test the entry point,
 * write the operands through CSegRecordRef, call, and pass the answer to TakeLibraryResult.
 * SelfWeld stops before that last step and returns the raw handle. Expand passes a plain record
 * handle instead of a SegRecordRef and accepts nothing but a group record. Load has to come before
 * the operations, since the entry points are null until then.
 */
#include "model/KestrelDll.h"

#include "model/Seg.h"
#include "platform/HandleTable.h"

namespace {

template <class Fn> void Fetch(const CDllLoader& loader, Fn& entry, const char* name)
{
    entry = reinterpret_cast<Fn>(loader.GetProc(name));
}

} // namespace

CSegRecordRef::CSegRecordRef(CSeg& seg)
{
    MemoryHandle record;
    const uint32_t length = seg.WriteRecord(record);
    // A failed write, or a length larger than the memory behind it, leaves m_ref all zero, so
    // Valid() answers false and the destructor has nothing to free.
    if (length == 0 || !record || length > record->Size())
        return;
    m_ref.length = length;
    m_ref.left = m_ref.left2 = seg.m_box.left;
    m_ref.top = m_ref.top2 = seg.m_box.top;
    m_ref.right = m_ref.right2 = seg.m_box.right;
    m_ref.bottom = m_ref.bottom2 = seg.m_box.bottom;
    m_ref.record = GlobalMemoryHandles().Add(std::move(record));
}

CSegRecordRef::~CSegRecordRef()
{
    if (m_ref.record)
        GlobalMemoryHandles().Free(m_ref.record);
}

std::unique_ptr<CSeg> TakeLibraryResult(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    MemoryHandle block = GlobalMemoryHandles().Take(handle);
    if (!block)
        return nullptr;
    // The lock is declared after the block, so it is released before the block's memory goes.
    MemoryLock lock(block.get());
    // Outside input: the factory reads no further than the block holds.
    return CSeg::CreateFromRecord(lock.Data(), block->Size());
}

CWeldDll::CWeldDll()
    : CDllLoader("Kestrel.dll")
{
}

CWeldDll::~CWeldDll()
{
    // Released here because, once this destructor has finished, a virtual call from the base
    // destructor would no longer reach this class's OnRelease.
    Release();
}

void CWeldDll::OnRelease()
{
    dllWeld = dllWeldCut = dllWeldAnd = dllWeldXor = nullptr;
    dllLineCut = nullptr;
    dllFigureCut = nullptr;
    dllSelfWeld = nullptr;
}

void* CWeldDll::Load(const char* fileName)
{
    if (IsLoaded())
        return Module();
    if (!CDllLoader::Load(fileName))
        return nullptr;
    Fetch(*this, dllWeld, "dllWeld");
    Fetch(*this, dllWeldCut, "dllWeldCut");
    Fetch(*this, dllWeldAnd, "dllWeldAnd");
    Fetch(*this, dllWeldXor, "dllWeldXor");
    Fetch(*this, dllLineCut, "dllLineCut");
    Fetch(*this, dllFigureCut, "dllFigureCut");
    Fetch(*this, dllSelfWeld, "dllSelfWeld");
    return Module();
}

std::unique_ptr<CSeg> CWeldDll::Boolean(KestrelBooleanFn fn, CSeg& a, CSeg& b)
{
    if (!fn)
        return nullptr;
    // Both references live to the end of the function, so the operands' records stay in the table
    // during the call and while the result is read.
    const CSegRecordRef ra(a), rb(b);
    if (!ra.Valid() || !rb.Valid())
        return nullptr;
    return TakeLibraryResult(fn(ra.Get(), rb.Get()));
}

std::unique_ptr<CSeg> CWeldDll::LineCut(CSeg& a, float x1, float y1, float x2, float y2)
{
    if (!dllLineCut)
        return nullptr;
    const CSegRecordRef ra(a);
    if (!ra.Valid())
        return nullptr;
    return TakeLibraryResult(dllLineCut(ra.Get(), x1, y1, x2, y2));
}

std::unique_ptr<CSeg> CWeldDll::FigureCut(CSeg& a, CSeg& b, int32_t mode)
{
    if (!dllFigureCut)
        return nullptr;
    const CSegRecordRef ra(a), rb(b);
    if (!ra.Valid() || !rb.Valid())
        return nullptr;
    return TakeLibraryResult(dllFigureCut(ra.Get(), rb.Get(), mode));
}

// Nothing here takes the result out of the memory table, so that falls to the caller. An answer of
// 0 also covers a block that wrote no record.
uint32_t CWeldDll::SelfWeld(CSeg& a)
{
    if (!dllSelfWeld)
        return 0;
    const CSegRecordRef ra(a);
    if (!ra.Valid())
        return 0;
    return dllSelfWeld(ra.Get());
}

CExpandDll::CExpandDll()
    : CDllLoader("Kestrel.dll")
{
}

CExpandDll::~CExpandDll()
{
    Release();
}

void CExpandDll::OnRelease()
{
    dllExpand = dllExpandOutLine = nullptr;
}

void* CExpandDll::Load(const char* fileName)
{
    if (IsLoaded())
        return Module();
    if (!CDllLoader::Load(fileName))
        return nullptr;
    Fetch(*this, dllExpand, "dllExpand");
    Fetch(*this, dllExpandOutLine, "dllExpandOutLine");
    return Module();
}

std::unique_ptr<CSeg> CExpandDll::Expand(CSeg& group, bool outline, double thickness, double threshold,
    double angleLimit, double accuracy, int32_t mode)
{
    const KestrelExpandFn fn = outline ? dllExpandOutLine : dllExpand;
    if (!fn)
        return nullptr;
    MemoryHandle record;
    const uint32_t length = group.WriteRecord(record);
    if (length == 0 || !record)
        return nullptr;
    MemoryHandleTable& table = GlobalMemoryHandles();
    const uint32_t handle = table.Add(std::move(record));
    const uint32_t resultHandle = fn(handle, thickness, threshold, angleLimit, accuracy, mode);
    // The operand's record is freed before the answer is looked at, so none of the returns below
    // can leave it in the table.
    table.Free(handle);
    if (resultHandle == 0)
        return nullptr;
    MemoryHandle result = table.Take(resultHandle);
    if (!result)
        return nullptr;
    // Only a group record is an offset outline; anything else is no result. The group reader
    // hands back a lone child for a group of one, which is the offset outline all the same.
    MemoryLock lock(result.get());
    if (result->Size() < 1 || lock.Data()[0] != ')')
        return nullptr;
    return CSeg::CreateFromRecord(lock.Data(), result->Size());
}
