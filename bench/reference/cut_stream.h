#pragma once
// The cut stream's reference: the least a program does to send an outline of lines and cubic
// curves to an HP-GL cutter through a file. It knows nothing of the program: the curves are
// halved until both control points lie within the tolerance of the chord (from the third level
// on, as a plotter driver does so that no curve becomes fewer than eight lines), numbers go
// through std::to_chars, and the text leaves in write() calls of up to 64 KiB.

#include <cstdint>
#include <string>
#include <vector>

namespace cutref {

// One point of the outline: a move starts a contour, an on-curve point after two controls
// ends a cubic and after anything else a line; closes ends the contour.
struct Record {
    enum class Kind : uint8_t { Move, Control, OnCurve };
    float x = 0, y = 0;
    Kind kind = Kind::OnCurve;
    bool closes = false;
};

// The texts around the points: a point command is its head, the truncated y, a comma, the
// truncated x and a semicolon.
struct Commands {
    std::string begin; // before the outline
    std::string moveTo; // "PU"
    std::string lineTo; // "PD"
    std::string pathEnd; // after a closed contour
    std::string end; // after the outline
};

// Writes the job to a new file at path; false when the file cannot be made or written whole.
bool CutToFile(
    const std::vector<Record>& outline, float tolerance, const Commands& commands, const char* path);

} // namespace cutref
