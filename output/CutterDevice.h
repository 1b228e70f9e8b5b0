#pragma once
// The cutter driver: turns outline geometry into the command text of one cutting plotter.
// It adds what a plotter lacks: drag-knife offset compensation with a blade swivel at sharp
// corners, an overcut along closed contours and the flattening of cubic curves into lines.
//
// Coordinates are device steps (page millimetres divided by RS) in 32-bit floats, x to the
// right, y down the page; commands receive them as integers truncated toward zero, y first.
// Every command is written to the output port as one piece of text.
//
// A plotter's profile is a section of "Cutters.INI" named under [CutterDevices]; command values
// keep their whole text (up to the 200 characters the settings reader gives) after their escapes
// are resolved.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/OutlinePlotter.h"
#include "output/Port.h"

class CCutInfo;
class QWidget;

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

// A command format taken apart once, for the commands sent for every point: it gives the text
// CCutterDevice::FormatCommand gives for the same format and values, without reading the format
// again. Use takes the format apart only when it differs from the one held, so that a profile
// changed under the driver is still followed.
class CommandTemplate {
public:
    void Use(const std::string& format)
    {
        // Asked before every point: the short formats are compared here, without a call.
        if (!m_ready || !SameText(format, m_format))
            Compile(format);
    }
    // Room the command's text needs while it is written: its most characters and a little more.
    size_t MaxLength() const { return m_maxLength; }
    // Writes the command's text for the values (a missing value counts as 0) to out, which has
    // room for MaxLength() characters; returns its length.
    size_t FormatTo(char* out, const int* values, int count) const
    {
        if (m_twoDecimals)
            return FormatTwoDecimals(
                out, count > 0 && values ? values[0] : 0, count > 1 && values ? values[1] : 0);
        return FormatPieces(out, values, count);
    }
    // The command has the shape of nearly every point command: FormatTwoDecimals serves it.
    bool IsTwoDecimals() const { return m_twoDecimals; }
    // Text of a few characters, copied in one move of its whole array.
    struct ShortText {
        char bytes[16] = {};
        uint8_t size = 0;
    };
    // The texts before, between and after the two values of that shape.
    using PointTexts = std::array<ShortText, 3>;
    const PointTexts& Texts() const { return m_texts; }
    // FormatTo for two values, when IsTwoDecimals. Here, to be inlined in the loops that send
    // every point (with the texts in a copy of their own, which the text written cannot change).
    static size_t FormatTwoDecimals(const PointTexts& texts, char* out, int first, int second)
    {
        char* const begin = out;
        std::memcpy(out, texts[0].bytes, sizeof(ShortText::bytes));
        out += texts[0].size;
        out = WriteDecimal(out, first);
        std::memcpy(out, texts[1].bytes, sizeof(ShortText::bytes));
        out += texts[1].size;
        out = WriteDecimal(out, second);
        std::memcpy(out, texts[2].bytes, sizeof(ShortText::bytes));
        out += texts[2].size;
        return static_cast<size_t>(out - begin);
    }
    size_t FormatTwoDecimals(char* out, int first, int second) const
    {
        return FormatTwoDecimals(m_texts, out, first, second);
    }
    // Appends the command's text for the values.
    void AppendTo(std::string& out, const int* values, int count) const;

    // One run of text or one conversion of a format.
    struct Piece {
        enum class Kind : uint8_t { Text, Decimal, Formatted, FormattedUnsigned };
        Kind kind = Kind::Text;
        // The text, or the conversion handed to the C formatter.
        std::string text;
    };

private:
    static bool SameText(const std::string& a, const std::string& b)
    {
        if (a.size() != b.size())
            return false;
        const char* x = a.data();
        const char* y = b.data();
        size_t i = 0;
        const size_t n = a.size();
        // Eight characters at a time.
        for (; i + 8 <= n; i += 8) {
            uint64_t u, v;
            std::memcpy(&u, x + i, 8);
            std::memcpy(&v, y + i, 8);
            if (u != v)
                return false;
        }
        for (; i < n; ++i)
            if (x[i] != y[i])
                return false;
        return true;
    }
    void Compile(const std::string& format);
    // The decimal text of the value, as std::to_chars writes it (at most 11 characters); where
    // it ends. The coordinates of every point go through here.
    static char* WriteDecimal(char* out, int value)
    {
        uint32_t u = static_cast<uint32_t>(value);
        if (value < 0) {
            *out++ = '-';
            u = 0u - u;
        }
        const int digits = u < 10 ? 1
            : u < 100             ? 2
            : u < 1000            ? 3
            : u < 10000           ? 4
            : u < 100000          ? 5
            : u < 1000000         ? 6
            : u < 10000000        ? 7
            : u < 100000000       ? 8
            : u < 1000000000      ? 9
                                  : 10;
        char* p = out + digits;
        while (u >= 100) {
            const uint32_t pair = u % 100;
            u /= 100;
            p -= 2;
            std::memcpy(p, kDigitPairs + 2 * pair, 2);
        }
        if (u >= 10)
            std::memcpy(p - 2, kDigitPairs + 2 * u, 2);
        else
            p[-1] = static_cast<char>('0' + u);
        return out + digits;
    }
    // Two digits of a decimal at a time.
    static constexpr char kDigitPairs[]
        = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
          "8081828384858687888990919293949596979899";
    // FormatTo for any other shape.
    size_t FormatPieces(char* out, const int* values, int count) const;

    std::string m_format;
    bool m_ready = false;
    std::vector<Piece> m_pieces;
    size_t m_maxLength = 0;
    // The shape of nearly every point command, "PD%d,%d;": short text, a plain decimal, short
    // text, a plain decimal, short text (any of the texts may be empty).
    bool m_twoDecimals = false;
    PointTexts m_texts;
};

class CCutterDevice : public OutlinePlotter {
public:
    // With a device name the profile is loaded; without one the commands stay empty.
    explicit CCutterDevice(const char* deviceName = nullptr);
    // Closes the port.
    ~CCutterDevice() override;
    CCutterDevice(const CCutterDevice&) = delete;
    CCutterDevice& operator=(const CCutterDevice&) = delete;

    // The port the commands go to: the driver's own port unless another writer is set (none:
    // they are dropped).
    void SetPortWriter(CutterPortWriter* writer) { m_writer = writer; }
    CPort& Port() { return m_Port; }

    // The plotter profile. Load takes a new device name when one is given and reads its section
    // (a name missing from [CutterDevices] gives every key its default). A value out of range
    // refuses the profile: Load returns false, ProfileError names the key, and Start sends
    // nothing until a good profile is loaded. Save writes the values the cut bar changes; false
    // when there is no device, the profile was refused or the file cannot be written.
    bool Load(const char* deviceName = nullptr);
    const std::string& ProfileError() const { return m_profileError; }
    bool Save();
    // The keys of [CutterDevices] in file order: the plotters the cut bar lists.
    static std::vector<std::string> GetDeviceNames();

    // A job: Start opens the port, sends the begin string, aligns the knife and lifts the tool
    // to home; EndJob moves the paper on (or home) and sends the end; End closes the port.
    // Start returns 0 when the profile was refused or the port cannot be opened (ErrorText says
    // why; empty when the user cancelled the file choice): the job then sends nothing. A job the
    // user stopped ends on a whole command; EndJob then lifts the pen and sends the end as long as
    // the port takes it.
    int Start(QWidget* progressWindow, const CCutInfo& options);
    int EndJob(const CCutInfo& options, int extent);
    void End();
    const std::string& ErrorText() const
    {
        return m_profileError.empty() ? m_Port.ErrorText() : m_profileError;
    }

    void SendInitCommands(const CCutInfo& options);
    int PenUpHome();
    // Cuts a short line along +y at the origin so that the blade points along +y.
    void AlignKnife();
    // FirstLineTo for the knife alignment: the swivel uses LineToEx, the heading is not kept.
    void FirstLineToEx(float x, float y);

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
    // Lines the curve being flattened may still become.
    int32_t m_flattenBudget = 0;
    FloatPoint m_offsetVector { 0, 0 };
    FloatPoint m_currentPoint { 0, 0 };
    float m_heading = 0;

    // Profile values used by the path operations.
    int32_t m_HardOffset = 1;
    int32_t m_PenMode = 0;
    float m_Offset = 0.3f;
    int32_t m_OVERCUT = 0;

    // The rest of the profile.
    std::string m_deviceName; // the key under [CutterDevices]
    std::string m_sectionName; // the profile section, that key's value
    int32_t m_SetSpeed = 1;
    int32_t m_SetForce = 0;
    uint16_t m_DefaultSpeed = 40;
    uint16_t m_speedMaximum = 0;
    uint16_t m_DefaultForce = 80;
    uint16_t m_forceMaximum = 0;
    float m_RatioX = 1.0f;
    float m_RatioY = 1.0f;
    uint16_t m_OutMethod = 1;
    int32_t m_mmPAGEGAP = 0;

private:
    // Why the loaded profile was refused; empty when it was not.
    std::string m_profileError;

    // Commands reach the port in pieces of some kilobytes: one system call per command would
    // cost more than the command. The port still takes each piece in chunks it can cancel.
    class PortWriter : public CutterPortWriter {
    public:
        explicit PortWriter(CPort& port)
            : m_port(port)
        {
        }
        bool Write(std::string_view text) override;
        // Room for n characters after the pending text, and taking the first used of them:
        // commands are formatted in place.
        char* Room(size_t n) { return m_size + n <= m_capacity ? m_buffer.get() + m_size : Grow(n); }
        bool Commit(size_t used)
        {
            Mark(used);
            return FlushWhenFull();
        }
        // Commit in two halves: the command's end is marked (by MarkEach for several formatted
        // one after the other in the room taken for all of them), then the piece goes out once
        // it is full.
        void Mark(size_t used)
        {
            m_size += used;
            // Where the command ends: a stopped job stops there.
            m_ends.push_back(static_cast<uint32_t>(m_size));
        }
        // Mark for count commands at once: their ends counted from the room's start.
        void MarkEach(const uint32_t* ends, size_t count)
        {
            const size_t held = m_ends.size();
            m_ends.resize(held + count);
            for (size_t i = 0; i < count; ++i)
                m_ends[held + i] = static_cast<uint32_t>(m_size + ends[i]);
            if (count > 0)
                m_size += ends[count - 1];
        }
        bool FlushWhenFull() { return m_size < m_flushAt || Flush(); }
        bool Flush();
        void Drop()
        {
            m_size = 0;
            m_ends.clear();
        }
        // How much is gathered before it goes to the port (at most kPieceSize).
        void SetPieceSize(size_t size) { m_flushAt = std::min(std::max<size_t>(size, 1), kPieceSize); }

        // Commands gathered before they go to the port together, and room beyond for the
        // command that fills the piece.
        static constexpr size_t kPieceSize = 64 * 1024;
        static constexpr size_t kPieceRoom = 4 * 1024;

    private:
        char* Grow(size_t n);

        CPort& m_port;
        std::unique_ptr<char[]> m_buffer;
        size_t m_size = 0;
        size_t m_capacity = 0;
        size_t m_flushAt = kPieceSize;
        DevicePort::CommandEnds m_ends;
    };

    // Splits a cubic until its pieces are straight within the tolerance and cuts them: with
    // LineTo, or with the overcut's lines while remaining is given and not used up. A reset
    // starts a new curve and its allowance of lines.
    void FlattenCurve(const FloatPoint p[4], float* remaining, int reset);
    // FlattenCurve for a new curve without an overcut.
    void FlattenNewCurve(const FloatPoint p[4], int32_t& budget);
    // One piece of it at the depth, with the curve's lines still allowed.
    template <bool kOverCut>
    void FlattenPiece(const FloatPoint p[4], float* remaining, int32_t depth, int32_t& budget);
    // Writes the two-integer command for the point (y first).
    enum class PointCommand { MoveTo, LineTo, LineToEx };
    void SendPoint(PointCommand command, float x, float y);
    // The rarer halves, apart so that the frequent ones stay small: a point's text for another
    // writer than the port, and a line after the first with the knife compensated.
    [[gnu::noinline]] void SendPointText(const CommandTemplate& compiled, const int values[2]);
    [[gnu::noinline]] void KnifeLineTo(float x, float y);
    // KnifeLineTo with the heading from the current point and its offset vector.
    void KnifeLineTo(float x, float y, float heading, FloatPoint offset);
    // LineTo through the ends (at most eight) when the driver turns the knife.
    void KnifeLines(const FloatPoint* ends, int count);
    // LineTo through the ends (at most eight) when it does not: formatted in one go where the
    // port's next piece gathers.
    void StraightLines(const FloatPoint* ends, int count);
    // The turn from the stored heading to a, folded into 0..pi.
    float TurnTo(float heading) const;

    // The point commands taken apart, and room for the text of one.
    CommandTemplate m_pointTemplates[3];
    CPort m_Port;
    PortWriter m_portWriter { m_Port };
    CutterPortWriter* m_writer = &m_portWriter;
};

extern CCutterDevice g_CutterDevice;
