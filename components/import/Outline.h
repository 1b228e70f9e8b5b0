#pragma once
// The outlines a reader collects, in the file's own units with y upward, and the block-list
// buffer they become: one Glyph block per file, in millimetres with the page's y downward.

#include <cstdint>
#include <string>
#include <vector>

#include "components/kestrel/Records.h"

namespace import {

class OutlineSink {
public:
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    // Ends the current subpath closed (back to its start) or open.
    void Close();
    void EndOpen();
    // An arc about (cx, cy) of radius r from angle a0 through sweep (radians, counterclockwise,
    // y up), as cubic pieces of at most a quarter turn; continues the subpath from its start
    // point, or starts one when none is open.
    void ArcTo(double cx, double cy, double r, double a0, double sweep);

    bool Empty() const { return m_nodes.empty(); }
    // Takes over finished subpaths collected by another sink (as Nodes() gave them).
    void Adopt(std::vector<kestrel::Node> nodes)
    {
        EndOpen();
        m_nodes = std::move(nodes);
    }
    const std::vector<kestrel::Node>& Nodes() const { return m_nodes; }

    // The block-list buffer: the outline scaled to millimetres and turned the page's way up
    // about the middle of its box (the box keeps its place). Empty when it makes no record.
    std::vector<uint8_t> ToSegBuffer(double millimetresPerUnit);

private:
    void FinishSubpath(uint8_t endFlag);
    std::vector<kestrel::Node> m_nodes;
    size_t m_start = 0;
    bool m_open = false;
    double m_x = 0, m_y = 0;
};

// The readers: true with the outline, or false with a reason.
bool ReadHpgl(const std::string& path, OutlineSink& sink, std::string& error);
bool ReadDxf(const std::string& path, OutlineSink& sink, std::string& error);
bool ReadPostScript(const std::string& path, OutlineSink& sink, std::string& error);

// A picture's size in pixels and its resolution (72 pixels per inch when the file gives none).
struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
    double dpiX = 72.0;
    double dpiY = 72.0;
};
// The size of a BMP or TIF picture; false with a reason for another file or one without pixels.
bool ReadPictureSize(const std::string& path, PictureSize& size, std::string& error);
// A block-list buffer of one Image block naming the file, its box from the origin at the
// picture's size in millimetres; empty (with a reason) when the path does not fit the record.
std::vector<uint8_t> PictureSegBuffer(const std::string& path, const PictureSize& size, std::string& error);

// Units of each reader in millimetres.
constexpr double kHpglMillimetres = 1.0 / 40.0;
constexpr double kPointMillimetres = 25.4 / 72.0;
constexpr double kDxfMillimetres = 1.0;

} // namespace import
