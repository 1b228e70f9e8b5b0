/*
 * Creates, resizes and copies byte blocks whose contents lie either in the m_bytes vector or in an
 * arena piece right behind the object. A non-null m_inline marks the arena form, and MoveToHeap
 * switches a block to the vector for good.
 */
#include "platform/MovableMemory.h"

#include <new>

std::unique_ptr<MovableMemory> MovableMemory::Allocate(size_t size, bool /*zeroFill*/)
{
    auto mem = std::make_unique<MovableMemory>();
    mem->m_bytes.assign(size, 0);
    return mem;
}

std::unique_ptr<MovableMemory> MovableMemory::Adopt(std::vector<uint8_t>&& bytes)
{
    auto mem = std::make_unique<MovableMemory>();
    mem->m_bytes = std::move(bytes);
    return mem;
}

std::unique_ptr<MovableMemory> MovableMemory::AllocateIn(BlockArena& arena, size_t size)
{
    // The limit keeps the size within the 32 bits of m_inlineSize.
    void* piece = size <= UINT32_MAX ? arena.Allocate(sizeof(MovableMemory) + size) : nullptr;
    if (!piece)
        return Allocate(size);
    // Arena memory is fresh from the system, so the bytes are already zero.
    std::unique_ptr<MovableMemory> mem(::new (piece) MovableMemory);
    mem->m_inline = static_cast<uint8_t*>(piece) + sizeof(MovableMemory);
    mem->m_inlineSize = static_cast<uint32_t>(size);
    return mem;
}

void MovableMemory::MoveToHeap()
{
    if (!m_inline)
        return;
    // Copy before clearing m_inline; pointers obtained earlier still refer to the arena bytes, not
    // to the vector.
    m_bytes.assign(m_inline, m_inline + m_inlineSize);
    m_inline = nullptr;
    m_inlineSize = 0;
}

bool MovableMemory::Reallocate(size_t size)
{
    MoveToHeap();
    m_bytes.resize(size, 0);
    return true;
}

std::unique_ptr<MovableMemory> MovableMemory::Duplicate() const
{
    auto mem = std::make_unique<MovableMemory>();
    mem->m_bytes.assign(Data(), Data() + Size());
    return mem;
}
