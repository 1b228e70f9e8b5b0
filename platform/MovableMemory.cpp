#include "platform/MovableMemory.h"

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

bool MovableMemory::Reallocate(size_t size)
{
    m_bytes.resize(size, 0);
    return true;
}

std::unique_ptr<MovableMemory> MovableMemory::Duplicate() const
{
    auto mem = std::make_unique<MovableMemory>();
    mem->m_bytes = m_bytes;
    return mem;
}
