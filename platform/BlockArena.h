#pragma once
// Memory for the many small objects one read of a large drawing makes (blocks and their point
// buffers). A first open in a fresh process pays mostly for touching fresh memory page by page
// and for a heap allocation per object: the arena takes large chunks of address space, fills
// them a megabyte at a time in one call, and hands out pieces by moving a pointer.
//
// The objects are still freed one by one, in any order and by any owner (a block may be
// deleted, undone, or moved to another document): Release counts them down, and a chunk goes
// back to the system when its last object is gone and its arena has ended. A class whose
// objects may lie in an arena gives its operator delete to ReleaseOrFree.

#include <cstddef>

class BlockArena {
public:
    // expectedBytes sizes the first chunk; more are taken as needed.
    explicit BlockArena(size_t expectedBytes);
    // Ends the arena: nothing more is allocated from it; chunks without objects are freed and
    // the unused rest of the others is handed back.
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // bytes (rounded up to 16) from the arena, or null when no memory is to be had.
    void* Allocate(size_t bytes);

    // Counts down the object at p when it lies in an arena; false when it does not.
    static bool Release(void* p);
    // Release, or the global operator delete for an object from the heap.
    static void ReleaseOrFree(void* p);
    // Chunks taken from the system and not yet given back.
    static size_t LiveChunks();

    // The arena of the read in progress on this thread (see Scope), or null.
    static BlockArena* Current();
    class Scope {
    public:
        explicit Scope(BlockArena& arena);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        BlockArena* m_previous;
    };

    // One piece of address space; the arenas' registry knows it by its start.
    struct Chunk;

private:
    Chunk* NewChunk(size_t atLeast);

    size_t m_chunkBytes;
    Chunk* m_chunk = nullptr;
};
