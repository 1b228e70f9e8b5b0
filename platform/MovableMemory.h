#pragma once
// A movable memory block: owns a byte buffer that can grow and shrink, and counts locks so
// that code holding the contents can be checked to have released them.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "platform/BlockArena.h"

class MovableMemory {
public:
    // A new block of size bytes. New bytes, here and on growth, are always zero: callers that
    // do not ask for it must not count on that, but a defined value is cheaper to reason about.
    static std::unique_ptr<MovableMemory> Allocate(size_t size, bool zeroFill = true);
    // A block that takes over the bytes as they are, without copying them.
    static std::unique_ptr<MovableMemory> Adopt(std::vector<uint8_t>&& bytes);
    // A new block of size bytes, zero, that lies with its bytes in one piece of the arena (the
    // blocks of a large drawing being read); on the heap when the arena has no memory. Its bytes
    // move to the heap when the block is first resized.
    static std::unique_ptr<MovableMemory> AllocateIn(BlockArena& arena, size_t size);

    // Blocks may lie in an arena.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { BlockArena::ReleaseOrFree(p); }

    size_t Size() const { return m_inline ? m_inlineSize : m_bytes.size(); }
    // Grows or shrinks the block, keeping the contents that still fit.
    bool Reallocate(size_t size);
    // Room to grow to size bytes later without moving the contents again. Only a hint: when
    // the memory is not to be had, nothing changes and false is returned.
    bool Reserve(size_t size) noexcept
    {
        try {
            MoveToHeap();
            m_bytes.reserve(size);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    uint8_t* Lock()
    {
        ++m_locks;
        return MutableData();
    }
    void Unlock()
    {
        if (m_locks > 0)
            --m_locks;
    }
    int LockCount() const { return m_locks; }

    // Read-only access without locking, for code that only inspects the contents.
    const uint8_t* Data() const { return m_inline ? m_inline : m_bytes.data(); }
    uint8_t* MutableData() { return m_inline ? m_inline : m_bytes.data(); }

    std::unique_ptr<MovableMemory> Duplicate() const;

private:
    // Bytes that lie in an arena right after the block go to m_bytes.
    void MoveToHeap();

    std::vector<uint8_t> m_bytes;
    // The bytes in an arena, until the block is first resized; null otherwise.
    uint8_t* m_inline = nullptr;
    uint32_t m_inlineSize = 0;
    int m_locks = 0;
};

using MemoryHandle = std::unique_ptr<MovableMemory>;

// Locks a block for the lifetime of the guard.
class MemoryLock {
public:
    explicit MemoryLock(MovableMemory* mem) : m_mem(mem), m_data(mem ? mem->Lock() : nullptr) {}
    ~MemoryLock()
    {
        if (m_mem)
            m_mem->Unlock();
    }
    MemoryLock(const MemoryLock&) = delete;
    MemoryLock& operator=(const MemoryLock&) = delete;
    uint8_t* Data() const { return m_data; }

private:
    MovableMemory* m_mem;
    uint8_t* m_data;
};
