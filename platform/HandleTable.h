#pragma once
// 32-bit handles for objects handed across an outside library's interface. Those interfaces
// hold u32 values, which cannot carry a pointer on this system, so a handle is a key into a
// table the program keeps. 0 is no handle; a released handle is not given out again soon, so a
// stale one finds nothing instead of another object.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/MovableMemory.h"

class DeviceContext;

// Handles for objects the table does not own (device contexts lent for one call).
template <class T> class HandleTable {
public:
    uint32_t Add(T* object)
    {
        if (!object)
            return 0;
        uint32_t handle = NextFree();
        m_objects.emplace(handle, object);
        return handle;
    }
    T* Get(uint32_t handle) const
    {
        auto it = m_objects.find(handle);
        return it == m_objects.end() ? nullptr : it->second;
    }
    // Forgets the handle; returns what it stood for, or null.
    T* Remove(uint32_t handle)
    {
        auto it = m_objects.find(handle);
        if (it == m_objects.end())
            return nullptr;
        T* object = it->second;
        m_objects.erase(it);
        return object;
    }
    size_t Count() const { return m_objects.size(); }

private:
    uint32_t NextFree()
    {
        do {
            if (++m_last == 0)
                m_last = 1;
        } while (m_objects.count(m_last));
        return m_last;
    }

    std::unordered_map<uint32_t, T*> m_objects;
    uint32_t m_last = 0;
};

// A handle that lives for one scope: lends an object to a library call and withdraws it after.
template <class T> class ScopedHandle {
public:
    ScopedHandle(HandleTable<T>& table, T* object)
        : m_table(table)
        , m_handle(table.Add(object))
    {
    }
    ~ScopedHandle() { m_table.Remove(m_handle); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    uint32_t Value() const { return m_handle; }

private:
    HandleTable<T>& m_table;
    uint32_t m_handle;
};

// Movable memory blocks owned by handle: what one side allocates the other side may free.
class MemoryHandleTable {
public:
    uint32_t Add(MemoryHandle block);
    MovableMemory* Get(uint32_t handle) const;
    // Takes the block out of the table; the caller owns it from then on.
    MemoryHandle Take(uint32_t handle);
    // False when the handle stands for nothing.
    bool Free(uint32_t handle);
    size_t Count() const { return m_blocks.Count(); }

private:
    HandleTable<MovableMemory> m_blocks;
};

// The program's tables. The memory table lives for the whole run (outside libraries may hold
// blocks); device contexts are lent for the length of one call with ScopedHandle.
MemoryHandleTable& GlobalMemoryHandles();
HandleTable<DeviceContext>& DeviceContextHandles();

// The memory table for outside libraries, which reach it by these names in the program (the
// program is linked to export them). Handles are those of GlobalMemoryHandles().
extern "C" {
// A new zero-filled block; 0 when size is 0.
uint32_t QvxGlobalAlloc(uint32_t size);
// The block's bytes (locked until QvxGlobalUnlock), or null for no block.
void* QvxGlobalLock(uint32_t handle);
// Non-zero while the block is still locked.
int QvxGlobalUnlock(uint32_t handle);
uint32_t QvxGlobalSize(uint32_t handle);
// 0 when the block was freed; the handle itself when it stood for nothing.
uint32_t QvxGlobalFree(uint32_t handle);
}
