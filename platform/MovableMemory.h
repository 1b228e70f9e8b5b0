#pragma once
// A movable memory block: owns a byte buffer that can grow and shrink, and counts locks so
// that code holding the contents can be checked to have released them.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

class MovableMemory {
public:
    // A new block of size bytes. New bytes, here and on growth, are always zero: callers that
    // do not ask for it must not count on that, but a defined value is cheaper to reason about.
    static std::unique_ptr<MovableMemory> Allocate(size_t size, bool zeroFill = true);
    // A block that takes over the bytes as they are, without copying them.
    static std::unique_ptr<MovableMemory> Adopt(std::vector<uint8_t>&& bytes);

    size_t Size() const { return m_bytes.size(); }
    // Grows or shrinks the block, keeping the contents that still fit.
    bool Reallocate(size_t size);
    // Room to grow to size bytes later without moving the contents again. Only a hint: when
    // the memory is not to be had, nothing changes and false is returned.
    bool Reserve(size_t size) noexcept
    {
        try {
            m_bytes.reserve(size);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    uint8_t* Lock()
    {
        ++m_locks;
        return m_bytes.data();
    }
    void Unlock()
    {
        if (m_locks > 0)
            --m_locks;
    }
    int LockCount() const { return m_locks; }

    // Read-only access without locking, for code that only inspects the contents.
    const uint8_t* Data() const { return m_bytes.data(); }
    uint8_t* MutableData() { return m_bytes.data(); }

    std::unique_ptr<MovableMemory> Duplicate() const;

private:
    std::vector<uint8_t> m_bytes;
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
