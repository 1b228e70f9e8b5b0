/*
 * Holds one program-wide handler for the font check: setting a new one hands back the previous, so
 * a caller can restore it later.
 */
#include "app/FontChangeCheck.h"

namespace {

FontChangeHandler& FontChangeHandlerSlot()
{
    static FontChangeHandler handler;
    return handler;
}

} // namespace

FontChangeHandler SetFontChangeHandler(FontChangeHandler handler)
{
    FontChangeHandler previous = std::move(FontChangeHandlerSlot());
    FontChangeHandlerSlot() = std::move(handler);
    return previous;
}

void RunFontChangeCheck(const MovableMemory& fontTable, CSegArray& segs)
{
    // Calling an empty std::function throws, so without a handler the check is skipped.
    if (FontChangeHandlerSlot())
        FontChangeHandlerSlot()(fontTable, segs);
}
