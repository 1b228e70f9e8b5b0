#pragma once
// A movable memory block: owns a byte buffer that can grow and shrink, and counts locks so
// that code holding the contents can be checked to have released them.
//
// A large document holds a block for every outline, so a block is one heap allocation: an
// 8-byte header followed by its bytes. A block that grows past them, or that adopts a vector,
// keeps its bytes in a vector placed where they were (the allocation has room for one), so the
// block itself never moves and pointers to it stay valid.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class MovableMemory {
public:
    // A new block of size bytes. New bytes, here and on growth, are always zero: callers that
    // do not ask for it must not count on that, but a defined value is cheaper to reason about.
    static std::unique_ptr<MovableMemory> Allocate(size_t size, bool zeroFill = true);
    // A block that takes over the bytes as they are, without copying them.
    static std::unique_ptr<MovableMemory> Adopt(std::vector<uint8_t>&& bytes);

    ~MovableMemory();
    MovableMemory(const MovableMemory&) = delete;
    MovableMemory& operator=(const MovableMemory&) = delete;
    // Blocks are made by the functions above only; deleting one frees its single allocation.
    static void* operator new(size_t) = delete;
    static void operator delete(void* block) noexcept;

    size_t Size() const { return Spilled() ? Bytes().size() : m_size; }
    // Grows or shrinks the block, keeping the contents that still fit.
    bool Reallocate(size_t size);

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
    const uint8_t* Data() const { return Spilled() ? Bytes().data() : Inline(); }
    uint8_t* MutableData() { return Spilled() ? Bytes().data() : Inline(); }

    std::unique_ptr<MovableMemory> Duplicate() const;

private:
    // m_size of a block whose bytes are in the vector.
    static constexpr uint32_t kSpilled = UINT32_MAX;

    MovableMemory() = default;
    // A block with room for max(bytes, a vector) after the header; null when there is no memory.
    static MovableMemory* Make(size_t bytes, bool zeroFill);

    bool Spilled() const { return m_size == kSpilled; }
    const uint8_t* Inline() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* Inline() { return reinterpret_cast<uint8_t*>(this + 1); }
    const std::vector<uint8_t>& Bytes() const
    {
        return *std::launder(reinterpret_cast<const std::vector<uint8_t>*>(this + 1));
    }
    std::vector<uint8_t>& Bytes() { return *std::launder(reinterpret_cast<std::vector<uint8_t>*>(this + 1)); }

    // Bytes held after the header, or kSpilled.
    uint32_t m_size = 0;
    int m_locks = 0;
};

using MemoryHandle = std::unique_ptr<MovableMemory>;

// Locks a block for the lifetime of the guard.
class MemoryLock {
public:
    explicit MemoryLock(MovableMemory* mem)
        : m_mem(mem)
        , m_data(mem ? mem->Lock() : nullptr)
    {
    }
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
