#pragma once
// What the two cut benchmarks share: the round contours their outlines are made of, the plain
// write of the job's bytes that shows what the disk alone allows, and the timing helpers.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchStats.h"

#include "model/OutlinePoint.h"

namespace cutbench {

enum class ContourPoint { Start, Control, OnCurve, Close };

// A closed round contour of radius r about (cx, cy): a start point and eight cubic arcs of 45
// degrees, handed to add(x, y, kind) point by point.
template <class Add> void RoundContour(double cx, double cy, double r, Add&& add)
{
    constexpr int kArcs = 8;
    const double step = 2 * 3.14159265358979 / kArcs;
    const double handle = 4.0 / 3 * std::tan(step / 4);
    auto at = [&](double a, double turn, ContourPoint kind) {
        add(static_cast<float>(cx + r * std::cos(a) - turn * r * std::sin(a)),
            static_cast<float>(cy + r * std::sin(a) + turn * r * std::cos(a)), kind);
    };
    at(0, 0, ContourPoint::Start);
    for (int i = 0; i < kArcs; ++i) {
        at(i * step, handle, ContourPoint::Control);
        at((i + 1) * step, -handle, ContourPoint::Control);
        at((i + 1) * step, 0, i + 1 == kArcs ? ContourPoint::Close : ContourPoint::OnCurve);
    }
}
// The points RoundContour gives.
constexpr int kRoundContourPoints = 1 + 3 * 8;

// The outline record flag of a contour point.
inline uint8_t RecordFlag(ContourPoint kind)
{
    static constexpr uint8_t kFlags[] = { OF_MOVE, OF_CONTROL, OF_ONCURVE, OF_CLOSE_POINT };
    return kFlags[static_cast<int>(kind)];
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes written to a new file, as the port creates it, in one go.
inline bool WriteBytes(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

inline double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A moment on both clocks.
struct Lap {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = ThreadSeconds();
};

// One side's times, one of each clock an iteration.
struct Times {
    std::vector<double> wall, cpu;
    void Add(const Lap& from, const Lap& to)
    {
        wall.push_back(Seconds(from.wall, to.wall));
        cpu.push_back(to.cpu - from.cpu);
    }
    double WallMedian() const { return Median(wall); }
    double CpuMedian() const { return Median(cpu); }
    // The medians in milliseconds, as the counters name_ms and name_cpu_ms.
    void Report(benchmark::State& state, const std::string& name) const
    {
        state.counters[name + "_ms"] = WallMedian() * 1e3;
        state.counters[name + "_cpu_ms"] = CpuMedian() * 1e3;
    }
};

inline double Ratio(double a, double b)
{
    return b > 0 ? a / b : 0;
}

} // namespace cutbench
