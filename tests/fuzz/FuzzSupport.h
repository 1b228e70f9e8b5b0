#pragma once
// What every harness shares: a process set up like a test program (offscreen Qt application,
// C numeric locale, temporary program and configuration folders, message boxes and status
// messages swallowed), a scratch file for readers that take a path, and the small drawing and
// plotting steps a user's next action would run on what was read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CGlyphSeg;
class COutlinePath;
class CSeg;

namespace fuzz {

// Sets up the process once (safe to call again).
void Init();
// A fresh folder of this process for files the harness writes (on tmpfs where there is one).
const std::string& ScratchFolder();
// Writes the bytes to a file in the scratch folder and returns its path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// The user's next steps on a block that was read: drawn on a small bitmap, its outline taken
// and, as a Glyph block, cut through the cutter driver into memory.
void ExerciseSeg(CSeg& seg);
// The same cut for an outline path (glyphs of fonts and codecs).
void PlotPath(const COutlinePath& path);
void PlotGlyph(CGlyphSeg& glyph);

// False when QVX_FUZZ_NO_DRAW is set: the harnesses then skip drawing on a device context, so
// that a fault of the drawing surface does not hide the readers' own while it is being mended.
bool Drawing();

// A fuzzer-visible failure of a property that must hold.
[[noreturn]] void Fail(const char* what);

} // namespace fuzz
