/*
 * Keeps movable memory blocks and lent device contexts reachable through 32-bit numbers, and
 * offers the memory part as C functions. The Qvx functions look a handle up in the one table from
 * GlobalMemoryHandles and then act on the block; an unknown handle gives null or 0, except in
 * QvxGlobalFree, which hands it back.
 */
#include "platform/HandleTable.h"

uint32_t MemoryHandleTable::Add(MemoryHandle block)
{
    // block keeps ownership until the table has accepted the pointer. A null block gets handle 0,
    // and nothing is released.
    uint32_t handle = m_blocks.Add(block.get());
    if (handle)
        block.release(); // the table owns it now
    return handle;
}

MovableMemory* MemoryHandleTable::Get(uint32_t handle) const
{
    return m_blocks.Get(handle);
}

MemoryHandle MemoryHandleTable::Take(uint32_t handle)
{
    return MemoryHandle(m_blocks.Remove(handle));
}

bool MemoryHandleTable::Free(uint32_t handle)
{
    MemoryHandle block = Take(handle);
    return block != nullptr;
}

MemoryHandleTable& GlobalMemoryHandles()
{
    static MemoryHandleTable table;
    return table;
}

HandleTable<DeviceContext>& DeviceContextHandles()
{
    static HandleTable<DeviceContext> table;
    return table;
}

uint32_t QvxGlobalAlloc(uint32_t size)
{
    if (size == 0)
        return 0;
    return GlobalMemoryHandles().Add(MovableMemory::Allocate(size, true));
}

void* QvxGlobalLock(uint32_t handle)
{
    MovableMemory* block = GlobalMemoryHandles().Get(handle);
    return block ? block->Lock() : nullptr;
}

int QvxGlobalUnlock(uint32_t handle)
{
    MovableMemory* block = GlobalMemoryHandles().Get(handle);
    if (!block)
        return 0;
    block->Unlock();
    return block->LockCount() > 0;
}

uint32_t QvxGlobalSize(uint32_t handle)
{
    MovableMemory* block = GlobalMemoryHandles().Get(handle);
    return block ? static_cast<uint32_t>(block->Size()) : 0;
}

uint32_t QvxGlobalFree(uint32_t handle)
{
    return GlobalMemoryHandles().Free(handle) ? 0 : handle;
}
