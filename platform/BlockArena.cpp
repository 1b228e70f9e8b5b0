#include "platform/BlockArena.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

struct BlockArena::Chunk {
    uint8_t* base = nullptr;
    size_t reserved = 0;
    size_t used = 0;
    size_t filled = 0;
    size_t live = 0;
    bool open = true;
};

namespace {

constexpr size_t kAlignment = 16;
// Fresh memory is filled this much at a time: one call instead of a fault per page.
constexpr size_t kFillStep = size_t { 1 } << 20;
constexpr size_t kSmallestChunk = kFillStep;
constexpr size_t kLargestChunk = size_t { 1 } << 30;

size_t PageSize()
{
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

size_t RoundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

// The chunks of every arena by their start; never destroyed, so that objects freed during the
// program's exit still find them.
struct Registry {
    std::mutex mutex;
    std::map<uintptr_t, BlockArena::Chunk*> chunks;
    // How many chunks there are, read without the lock: most objects freed while none exists
    // come from the heap, and their free must not wait on the lock.
    std::atomic<size_t> count { 0 };
};

Registry& Chunks()
{
    static Registry* registry = new Registry;
    return *registry;
}

// Called with the registry locked.
void FreeChunk(Registry& registry, BlockArena::Chunk* chunk)
{
    registry.chunks.erase(reinterpret_cast<uintptr_t>(chunk->base));
    registry.count = registry.chunks.size();
    munmap(chunk->base, chunk->reserved);
    delete chunk;
}

thread_local BlockArena* t_current = nullptr;

} // namespace

BlockArena::BlockArena(size_t expectedBytes)
    : m_chunkBytes(RoundUp(std::clamp(expectedBytes, kSmallestChunk, kLargestChunk), kFillStep))
{
}

BlockArena::~BlockArena()
{
    if (!m_chunk)
        return;
    Registry& registry = Chunks();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The chunks filled before this one were closed when it was taken.
    m_chunk->open = false;
    if (m_chunk->live == 0) {
        FreeChunk(registry, m_chunk);
    } else {
        // The address space past what was filled is given back; the objects stay.
        const size_t keep = RoundUp(m_chunk->filled, PageSize());
        if (keep < m_chunk->reserved && munmap(m_chunk->base + keep, m_chunk->reserved - keep) == 0)
            m_chunk->reserved = keep;
    }
    m_chunk = nullptr;
}

BlockArena::Chunk* BlockArena::NewChunk(size_t atLeast)
{
    const size_t size = std::max(m_chunkBytes, RoundUp(atLeast, kFillStep));
    void* base
        = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    // Large pages, where the system has them, cut the first touches of a chunk by 512.
    madvise(base, size, MADV_HUGEPAGE);
    auto* chunk = new (std::nothrow) Chunk;
    if (!chunk) {
        munmap(base, size);
        return nullptr;
    }
    chunk->base = static_cast<uint8_t*>(base);
    chunk->reserved = size;
    Registry& registry = Chunks();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The chunk the arena filled before is closed: its objects alone keep it.
    if (m_chunk) {
        m_chunk->open = false;
        if (m_chunk->live == 0)
            FreeChunk(registry, m_chunk);
    }
    registry.chunks.emplace(reinterpret_cast<uintptr_t>(chunk->base), chunk);
    registry.count = registry.chunks.size();
    return chunk;
}

void* BlockArena::Allocate(size_t bytes)
{
    bytes = RoundUp(std::max<size_t>(bytes, 1), kAlignment);
    if (!m_chunk || bytes > m_chunk->reserved - m_chunk->used) {
        Chunk* chunk = NewChunk(bytes);
        if (!chunk)
            return nullptr;
        m_chunk = chunk;
    }
    Chunk& chunk = *m_chunk;
    if (chunk.used + bytes > chunk.filled) {
        const size_t end = std::min(chunk.reserved, RoundUp(chunk.used + bytes, kFillStep));
        // Only a way to save the page faults: where the system cannot, the pages fault in as
        // they are touched.
        madvise(chunk.base + chunk.filled, end - chunk.filled, MADV_POPULATE_WRITE);
        chunk.filled = end;
    }
    void* p = chunk.base + chunk.used;
    chunk.used += bytes;
    {
        std::lock_guard<std::mutex> lock(Chunks().mutex);
        ++chunk.live;
    }
    return p;
}

bool BlockArena::Release(void* p)
{
    if (!p)
        return false;
    Registry& registry = Chunks();
    if (registry.count.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto address = reinterpret_cast<uintptr_t>(p);
    auto it = registry.chunks.upper_bound(address);
    if (it == registry.chunks.begin())
        return false;
    Chunk* chunk = (--it)->second;
    if (address >= it->first + chunk->reserved)
        return false;
    if (--chunk->live == 0 && !chunk->open)
        FreeChunk(registry, chunk);
    return true;
}

void BlockArena::ReleaseOrFree(void* p)
{
    if (!Release(p))
        ::operator delete(p);
}

size_t BlockArena::LiveChunks()
{
    return Chunks().count.load();
}

BlockArena* BlockArena::Current()
{
    return t_current;
}

BlockArena::Scope::Scope(BlockArena& arena)
    : m_previous(t_current)
{
    t_current = &arena;
}

BlockArena::Scope::~Scope()
{
    t_current = m_previous;
}
