#pragma once
// What the weld and cut commands of the design view share.

#include <memory>

class CSeg;

// The wait cursor for the length of a library operation.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A block's outlines as the library takes them: a Glyph block, or a Group block of Glyph blocks
// without nested groups; null when the block gives none (an empty text block).
std::unique_ptr<CSeg> LibraryOperand(CSeg* seg);
