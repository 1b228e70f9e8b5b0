#pragma once
// The font-change check that opening runs after reading the font table: it is given the table
// and the document's block list, finds the fonts the blocks use that the program lacks and lets
// the user pick replacements. The font-change dialog registers itself here; without it nothing
// happens.

#include <functional>

class CSegArray;
class MovableMemory;

using FontChangeHandler = std::function<void(const MovableMemory& fontTable, CSegArray& segs)>;
FontChangeHandler SetFontChangeHandler(FontChangeHandler handler);
void RunFontChangeCheck(const MovableMemory& fontTable, CSegArray& segs);
