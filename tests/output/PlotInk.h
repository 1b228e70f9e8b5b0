#pragma once
// The ink of an HP-GL file as hp2xx draws it at 100 dpi from the origin, in plotter units
// (0.025 mm): an outside judge of where a job really puts the knife.

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Hp2xx.h"

struct PlotInk {
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    // Every inked pixel (X, Y), when asked for.
    bool keepPixels = false;
    std::vector<std::pair<double, double>> pixels;
};

inline bool HaveHp2xx()
{
    return std::system("command -v hp2xx >/dev/null 2>&1") == 0;
}

// Draws plt into pbm over a square of `units` plotter units; hp2xx's messages go to report.
// False when hp2xx made no picture.
inline bool RenderPlotInk(const std::string& plt, const std::string& pbm, int units, PlotInk& ink, std::string& report)
{
    constexpr double kUnitsPerPixel = 25.4 / 100 / 0.025;
    const std::string size = std::to_string(units);
    report += RunHp2xx("-t -m pbm -d 100 -x 0 -X " + size + " -y 0 -Y " + size, plt, pbm);
    std::ifstream in(pbm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    in.get();
    if (magic != "P4" || w <= 0 || h <= 0)
        return false;
    const int rowBytes = (w + 7) / 8;
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
    for (int y = 0; y < h && in.read(reinterpret_cast<char*>(row.data()), rowBytes); ++y)
        for (int x = 0; x < w; ++x)
            if (row[static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) {
                // hp2xx puts Y up: the last row is Y = 0.
                const double ux = x * kUnitsPerPixel, uy = (h - 1 - y) * kUnitsPerPixel;
                ink.left = std::min(ink.left, ux);
                ink.right = std::max(ink.right, ux);
                ink.bottom = std::min(ink.bottom, uy);
                ink.top = std::max(ink.top, uy);
                if (ink.keepPixels)
                    ink.pixels.emplace_back(ux, uy);
            }
    return true;
}
