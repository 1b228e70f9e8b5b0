#pragma once
// The cutter driver: turns outline geometry into the command text of one cutting plotter.
// It adds what a plotter lacks: drag-knife offset compensation with a blade swivel at sharp
// corners, an overcut along closed contours and the flattening of cubic curves into lines.
//
// Coordinates are device steps (page millimetres divided by RS) in 32-bit floats, x to the
// right, y down the page; commands receive them as integers truncated toward zero, y first.
// Every command is written to the output port as one piece of text.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/OutlinePlotter.h"

// Where the driver's commands go: the output port, or a recorder in tests.
class CutterPortWriter {
public:
    virtual ~CutterPortWriter() = default;
    // Sends the text; false when not all of it went out.
    virtual bool Write(std::string_view text) = 0;
};

// The printf-style command formats of a plotter profile, escapes already resolved.
struct CutterCommands {
    std::string RSCMD, InitCmd, RelativeCmd, AbsCmd, SubJoin, HomeCmd, MoveTo, LineTo, LineToEx, RMoveTo,
        RLineTo, RLineToEx, PenUp, PenDown, SpeedCmd, ForceCmd, PlotCmd, CutCmd, FeedCmd, NewFrame, OffsetCmd;
};

class CCutterDevice : public OutlinePlotter {
public:
    CCutterDevice() = default;
    CCutterDevice(const CCutterDevice&) = delete;
    CCutterDevice& operator=(const CCutterDevice&) = delete;

    // The port the commands go to (none: they are dropped).
    void SetPortWriter(CutterPortWriter* writer) { m_writer = writer; }

    // Path operations of the outline walk.
    void MoveTo(float x, float y) override;
    void LineTo(float x, float y) override;
    void CurveTo(FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3, int reset) override;
    void OverCut(const OutlinePoint* points, int32_t count, int32_t start) override;
    void EndPath() override;

    // The two halves of LineTo: the first segment of a path and the segments after it. They
    // leave the in-path flag alone.
    void FirstLineTo(float x, float y);
    void OffsetLineTo(float x, float y);
    // The overcut's pieces: lines shortened to the remaining length, which they use up.
    void OverCutLineTo(float x, float y, float& remaining);
    void OverCutOffsetLineTo(float x, float y, float& remaining);
    void OverCutCurveTo(
        FloatPoint p0, FloatPoint p1, FloatPoint p2, FloatPoint p3, float& remaining, int reset);

    // The knife offset vector of a heading (radians), in whole steps.
    FloatPoint OffsetPoint(float heading) const;
    // The driver moves the knife by its offset itself: an offset, a knife, and a plotter that
    // does not compensate.
    bool IsCompensating() const { return m_Offset != 0 && m_PenMode == 0 && m_HardOffset == 0; }

    // Formats a command: %d, %i, %u, %x, %X, %o and %c (with flags, width and precision) take
    // the values in order, a missing value counts as 0, %% gives one percent sign; anything
    // else is copied as it stands, so that a profile's format can never read what was not given.
    static std::string FormatCommand(const std::string& format, const int* values, int count);
    void SendCommand(const std::string& format, const int* values = nullptr, int count = 0);

    // State of the job.
    int32_t m_cancel = 0;
    int32_t m_inPath = 0;
    float m_RS = 0.025f;
    float m_curveTolerance = 2.0f;
    CutterCommands m_commands;
    int32_t m_flattenDepth = 0;
    FloatPoint m_offsetVector { 0, 0 };
    FloatPoint m_currentPoint { 0, 0 };
    float m_heading = 0;

    // Profile values used by the path operations.
    int32_t m_HardOffset = 1;
    int32_t m_PenMode = 0;
    float m_Offset = 0.3f;
    int32_t m_OVERCUT = 0;

private:
    // Writes the two-integer command for the point (y first).
    void SendPoint(const std::string& format, float x, float y);
    // The turn from the stored heading to a, folded into 0..pi.
    float TurnTo(float heading) const;

    CutterPortWriter* m_writer = nullptr;
};
