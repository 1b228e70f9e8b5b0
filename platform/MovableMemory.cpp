#include "platform/MovableMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(MovableMemory) == 8, "the bytes follow an 8-byte header");
static_assert(alignof(std::vector<uint8_t>) <= 8, "a vector fits where the bytes start");

MovableMemory* MovableMemory::Make(size_t bytes, bool zeroFill)
{
    const size_t room = sizeof(MovableMemory) + std::max(bytes, sizeof(std::vector<uint8_t>));
    void* block = zeroFill ? std::calloc(1, room) : std::malloc(room);
    if (!block)
        throw std::bad_alloc();
    return ::new (block) MovableMemory;
}

void MovableMemory::operator delete(void* block) noexcept
{
    std::free(block);
}

MovableMemory::~MovableMemory()
{
    if (Spilled())
        Bytes().~vector();
}

std::unique_ptr<MovableMemory> MovableMemory::Allocate(size_t size, bool /*zeroFill*/)
{
    // A size the header cannot state is held in a vector from the start.
    if (size >= kSpilled)
        return Adopt(std::vector<uint8_t>(size, 0));
    std::unique_ptr<MovableMemory> mem(Make(size, true));
    mem->m_size = static_cast<uint32_t>(size);
    return mem;
}

std::unique_ptr<MovableMemory> MovableMemory::Adopt(std::vector<uint8_t>&& bytes)
{
    std::unique_ptr<MovableMemory> mem(Make(0, false));
    ::new (mem->Inline()) std::vector<uint8_t>(std::move(bytes));
    mem->m_size = kSpilled;
    return mem;
}

bool MovableMemory::Reallocate(size_t size)
{
    if (Spilled()) {
        Bytes().resize(size, 0);
        return true;
    }
    // Shrinking keeps the allocation; the bytes past the new size are never read again, as
    // growing moves the contents out (the block does not know how much room it had).
    if (size <= m_size) {
        m_size = static_cast<uint32_t>(size);
        return true;
    }
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), Inline(), m_size);
    ::new (Inline()) std::vector<uint8_t>(std::move(bytes));
    m_size = kSpilled;
    return true;
}

std::unique_ptr<MovableMemory> MovableMemory::Duplicate() const
{
    const size_t size = Size();
    std::unique_ptr<MovableMemory> copy = Allocate(size, false);
    if (size > 0)
        std::memcpy(copy->MutableData(), Data(), size);
    return copy;
}
