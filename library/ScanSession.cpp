/*
 * Drives a scanner through SANE and turns what it sends into a device-independent bitmap. The
 * session climbs numbered states: 2 library started, 3 devices listed, 4 device open, 5 options
 * sent, 6 transfer pending, 7 image received. Acquire climbs to 5; TransferReady then reads
 * frames, joins them in MakeScanDib and reports through the OnImage or OnError hook, falling back
 * to 5. Closing goes down the same states, so each resource is released before the one it depends
 * on. The session reaches the hardware only through CScanBackend, and m_error holds the text of
 * the latest failure.
 */
#include "library/ScanSession.h"

#include <sane/sane.h>

#include <algorithm>
#include <cstring>

#include "library/Dib.h"

namespace {

// ---- SANE ----

class CSaneBackend final : public CScanBackend {
public:
    // The handle goes first, since SANE handles do not outlive sane_exit.
    ~CSaneBackend() override
    {
        CloseHandle();
        ExitLibrary();
    }
    // m_started pairs one sane_init with one sane_exit, however often Init and Exit are called.
    bool Init(std::string& error) override
    {
        if (m_started)
            return true;
        SANE_Int version = 0;
        const SANE_Status status = sane_init(&version, nullptr);
        if (status != SANE_STATUS_GOOD) {
            error = sane_strstatus(status);
            return false;
        }
        m_started = true;
        return true;
    }
    void Exit() override { ExitLibrary(); }
    // Does not clear m_handle, so the device has to be closed before. The session keeps that
    // order, leaving state 4 before state 2.
    void ExitLibrary()
    {
        if (m_started)
            sane_exit();
        m_started = false;
    }
    bool ListDevices(std::vector<ScanDevice>& devices, std::string& error) override
    {
        const SANE_Device** list = nullptr;
        // SANE_FALSE asks for devices on the network as well as local ones. SANE owns the list and
        // may replace it at the next call, so the loop copies the strings.
        const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
        if (status != SANE_STATUS_GOOD) {
            error = sane_strstatus(status);
            return false;
        }
        devices.clear();
        for (int i = 0; list && list[i]; ++i) {
            const SANE_Device& d = *list[i];
            devices.push_back({ d.name ? d.name : "", d.vendor ? d.vendor : "", d.model ? d.model : "",
                d.type ? d.type : "" });
        }
        return true;
    }
    bool Open(const std::string& device, std::string& error) override
    {
        // There is one handle only, so an earlier device is closed before it would be overwritten.
        Close();
        const SANE_Status status = sane_open(device.c_str(), &m_handle);
        if (status != SANE_STATUS_GOOD) {
            // A null handle is how the other methods know that no device is open.
            m_handle = nullptr;
            error = sane_strstatus(status);
            return false;
        }
        return true;
    }
    void Close() override { CloseHandle(); }
    void CloseHandle()
    {
        if (m_handle)
            sane_close(m_handle);
        m_handle = nullptr;
    }
    // Looks the name up afresh on each call, because setting one option may change the descriptors
    // of others. The value arrives as text and is converted to the type the descriptor names.
    bool SetOption(const std::string& name, const std::string& value, std::string& error) override
    {
        if (!m_handle)
            return false;
        // Option 0 holds the number of options in SANE, so the search starts at 1 and runs until
        // there is no descriptor.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* option = sane_get_option_descriptor(m_handle, i);
            if (!option)
                break;
            if (!option->name || name != option->name)
                continue;
            // Stays invalid for types without a value to set, such as buttons and groups, so these
            // end in the error below.
            SANE_Status status = SANE_STATUS_INVAL;
            SANE_Int info = 0;
            if (option->type == SANE_TYPE_STRING) {
                // At least the option's full size, since the backend may write the value it really
                // set back into the buffer, and at least the text with its closing zero. "Gray"
                // for an option of size 10 gives four letters and six zeros.
                std::vector<char> text(std::max<size_t>(size_t(option->size), value.size() + 1), '\0');
                std::memcpy(text.data(), value.data(), value.size());
                status = sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, text.data(), &info);
            } else if (option->type == SANE_TYPE_BOOL || option->type == SANE_TYPE_INT
                || option->type == SANE_TYPE_FIXED) {
                // A list option takes the value for each of its elements.
                const size_t n = std::max<size_t>(1, size_t(option->size) / sizeof(SANE_Word));
                SANE_Word word = 0;
                if (option->type == SANE_TYPE_BOOL)
                    word = value == "yes" || value == "1" || value == "true" ? SANE_TRUE : SANE_FALSE;
                else if (option->type == SANE_TYPE_INT)
                    word = SANE_Word(std::strtol(value.c_str(), nullptr, 10));
                else
                    word = SANE_FIX(std::strtod(value.c_str(), nullptr));
                std::vector<SANE_Word> words(n, word);
                status = sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, words.data(), &info);
            }
            if (status != SANE_STATUS_GOOD) {
                error = "Option " + name + ": " + sane_strstatus(status);
                return false;
            }
            return true;
        }
        error = "The scanner has no option " + name + ".";
        return false;
    }
    ScanStatus Start(ScanFrame& frame, std::string& error) override
    {
        if (!m_handle)
            return ScanStatus::Error;
        SANE_Status status = sane_start(m_handle);
        SANE_Parameters p {};
        // Asked for after sane_start because SANE's parameters are only an estimate before it.
        if (status == SANE_STATUS_GOOD)
            status = sane_get_parameters(m_handle, &p);
        if (status != SANE_STATUS_GOOD)
            return Failed(status, error);
        frame.format = p.format;
        frame.lastFrame = p.last_frame != SANE_FALSE;
        frame.bytesPerLine = p.bytes_per_line;
        frame.pixelsPerLine = p.pixels_per_line;
        // SANE gives -1 where the length is not known beforehand, as with a hand-held scanner;
        // ReadFrame handles that case.
        frame.lines = p.lines;
        frame.depth = p.depth;
        return ScanStatus::Good;
    }
    ScanStatus Read(uint8_t* buffer, size_t max, size_t& got, std::string& error) override
    {
        got = 0;
        if (!m_handle)
            return ScanStatus::Error;
        SANE_Int n = 0;
        // The cap keeps a large size_t within SANE_Int. Fewer bytes than asked for, even none, is
        // a normal answer and not the end of the frame.
        const SANE_Status status = sane_read(m_handle, buffer, SANE_Int(std::min<size_t>(max, 1 << 20)), &n);
        if (status == SANE_STATUS_EOF)
            return ScanStatus::Eof;
        if (status != SANE_STATUS_GOOD)
            return Failed(status, error);
        got = size_t(std::max<SANE_Int>(n, 0));
        return ScanStatus::Good;
    }
    void Cancel() override
    {
        if (m_handle)
            sane_cancel(m_handle);
    }
    // Describes the open device's options with their limits and present values. An option whose
    // value cannot be read is still listed, with its value left at the default.
    bool GetOptions(std::vector<ScanOption>& options, std::string& error) override
    {
        options.clear();
        if (!m_handle) {
            error = "No scanner is open.";
            return false;
        }
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
            if (!d)
                break;
            // Groups and buttons hold no value, and an option without a name could not be
            // addressed by SetOption.
            if (!d->name || !*d->name || d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON)
                continue;
            ScanOption option;
            option.name = d->name;
            option.title = d->title ? d->title : d->name;
            option.active = SANE_OPTION_IS_ACTIVE(d->cap);
            option.settable = SANE_OPTION_IS_SETTABLE(d->cap);
            switch (d->type) {
            case SANE_TYPE_BOOL: option.type = ScanOption::Bool; break;
            case SANE_TYPE_INT: option.type = ScanOption::Int; break;
            case SANE_TYPE_FIXED: option.type = ScanOption::Fixed; break;
            case SANE_TYPE_STRING: option.type = ScanOption::String; break;
            default: option.type = ScanOption::Other; break;
            }
            switch (d->unit) {
            case SANE_UNIT_PIXEL: option.unit = ScanOption::Pixel; break;
            case SANE_UNIT_BIT: option.unit = ScanOption::Bit; break;
            case SANE_UNIT_MM: option.unit = ScanOption::Millimetre; break;
            case SANE_UNIT_DPI: option.unit = ScanOption::Dpi; break;
            case SANE_UNIT_PERCENT: option.unit = ScanOption::Percent; break;
            case SANE_UNIT_MICROSECOND: option.unit = ScanOption::Microsecond; break;
            default: option.unit = ScanOption::None; break;
            }
            const bool fixed = d->type == SANE_TYPE_FIXED;
            // Brings fixed-point words back to real numbers, 1671168 to 25.5; the other types are
            // taken as they are. Limits and values both go through it, so they share one scale.
            auto number = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
            if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
                option.hasRange = true;
                option.min = number(d->constraint.range->min);
                option.max = number(d->constraint.range->max);
                option.quant = number(d->constraint.range->quant);
            } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
                // The list's first word is its length.
                const SANE_Word n
                    = std::max<SANE_Word>(0, std::min<SANE_Word>(d->constraint.word_list[0], 4096));
                for (SANE_Word k = 1; k <= n; ++k)
                    option.numbers.push_back(number(d->constraint.word_list[k]));
            } else if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
                // The list ends with a null pointer; the cap stops the loop if that is far off.
                for (int k = 0; k < 4096 && d->constraint.string_list[k]; ++k)
                    option.strings.emplace_back(d->constraint.string_list[k]);
            }
            // Only single values are read; lists (gamma tables) keep no value here.
            if (option.active && d->size > 0 && d->size <= 4096) {
                // Words rather than bytes, so that numbers are aligned. The two extra words make
                // up for the division rounding down: a size of 10 gives 4 words, or 16 bytes.
                std::vector<SANE_Word> buffer(size_t(d->size) / sizeof(SANE_Word) + 2, 0);
                if (sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr)
                    == SANE_STATUS_GOOD) {
                    if (d->type == SANE_TYPE_STRING) {
                        const char* text = reinterpret_cast<const char*>(buffer.data());
                        // Bounded by the option's size, in case the device leaves out the closing
                        // zero.
                        option.text.assign(text, strnlen(text, size_t(d->size)));
                    } else if (d->type != SANE_TYPE_GROUP && d->type != SANE_TYPE_BUTTON) {
                        option.value = number(buffer[0]);
                    }
                }
            }
            options.push_back(std::move(option));
        }
        return true;
    }

private:
    // Keeps a cancelled scan apart from a failed one: it sets no error text, and FinishTransfer
    // treats the two differently.
    static ScanStatus Failed(SANE_Status status, std::string& error)
    {
        if (status == SANE_STATUS_CANCELLED)
            return ScanStatus::Cancelled;
        error = sane_strstatus(status);
        return ScanStatus::Error;
    }

    bool m_started = false;
    SANE_Handle m_handle = nullptr;
};

// Writes byte by byte, low byte first, as a bitmap header needs on any host: 0x1234 becomes 34 12.
void StoreU16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void StoreU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// The sample of channel c of pixel x in a line of the given depth and channel count, as 8 bits.
uint8_t Sample(const uint8_t* line, int depth, int channels, int x, int c)
{
    // Only for depths 8 and 16, where samples fill whole bytes. Channel 1 of pixel 2 in a line of
    // three channels is sample 7, at byte 7 or, with 16 bits, at byte 14.
    const size_t index = size_t(x) * channels + c;
    if (depth == 8)
        return line[index];
    uint16_t v = 0;
    std::memcpy(&v, line + 2 * index, 2); // host order, as SANE sends them
    // Keeps the high byte, so 0xABCD becomes 0xAB.
    return uint8_t(v >> 8);
}

} // namespace

std::unique_ptr<CScanBackend> CreateSaneBackend()
{
    return std::make_unique<CSaneBackend>();
}

// Checks that the frames form one image, then builds an uncompressed bitmap of header, palette and
// rows: 1 bit for line art, 8 for grey, 24 for colour. The first frame sets the measure for the
// others. On failure it returns an empty vector and sets the error.
std::vector<uint8_t> MakeScanDib(
    const std::vector<std::pair<ScanFrame, std::vector<uint8_t>>>& frames, std::string& error)
{
    if (frames.empty()) {
        error = "The scanner sent no image.";
        return {};
    }
    const ScanFrame& first = frames.front().first;
    const int width = first.pixelsPerLine;
    const bool colour = first.format != SCAN_FRAME_GRAY;
    // Three-pass scanners send each colour as its own frame. The test and the plane index below
    // need the red, green and blue codes to be consecutive and above the others.
    const bool separate = first.format >= SCAN_FRAME_RED;
    const int channels = first.format == SCAN_FRAME_RGB ? 3 : 1;
    const int depth = first.depth;
    // Every frame must hold at least one whole line of the width and depth it announces.
    const uint64_t lineBits = uint64_t(std::max(width, 0)) * channels * std::max(depth, 0);
    if (width <= 0 || (depth != 1 && depth != 8 && depth != 16) || (colour && depth == 1)
        || first.bytesPerLine <= 0 || uint64_t(first.bytesPerLine) * 8 < lineBits) {
        error = "The scanner sent an image this program cannot read.";
        return {};
    }
    int height = -1;
    const uint8_t* planes[3] = { nullptr, nullptr, nullptr };
    for (const auto& [frame, bytes] : frames) {
        if (frame.pixelsPerLine != width || frame.depth != depth || frame.bytesPerLine != first.bytesPerLine
            || (separate ? frame.format < SCAN_FRAME_RED || frame.format > SCAN_FRAME_BLUE
                         : frame.format != first.format)) {
            error = "The scanner sent frames that do not fit together.";
            return {};
        }
        // Counts the complete lines that really arrived, not those announced; a partial last line
        // is dropped.
        const int lines = int(std::min<size_t>(bytes.size() / size_t(first.bytesPerLine), size_t(INT32_MAX)));
        // The shortest frame decides, so no plane is read past its end: 1000, 1000 and 998 lines
        // give 998.
        height = height < 0 ? lines : std::min(height, lines);
        // Borrowed pointers into the caller's frames, which must stay unchanged until the rows are
        // written. If a colour comes twice, the later frame is used.
        planes[separate ? frame.format - SCAN_FRAME_RED : 0] = bytes.data();
    }
    if (separate && (!planes[0] || !planes[1] || !planes[2])) {
        error = "The scanner did not send all three colours.";
        return {};
    }
    if (height <= 0) {
        error = "The scanner sent no image lines.";
        return {};
    }

    // Samples of 16 bits are reduced to 8, so grey always has 256 levels and colour three bytes a
    // pixel.
    const int bits = colour ? 24 : depth == 1 ? 1 : 8;
    const uint32_t colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    // Rows of a DIB are padded to a multiple of four bytes: 10 pixels at 24 bits take 30 bytes and
    // are stored in 32.
    const size_t rowBytes = (size_t(width) * bits + 31) / 32 * 4;
    const size_t offset = sizeof(BitmapInfoHeader) + 4 * size_t(colours);
    // The zero fill matters: header fields not written below, such as the compression, stay 0, row
    // padding is 0, and line art starts out all black.
    std::vector<uint8_t> dib(offset + rowBytes * size_t(height), 0);
    StoreU32(dib, 0, sizeof(BitmapInfoHeader));
    StoreU32(dib, 4, uint32_t(width));
    // A positive height declares the rows to be stored from the bottom up, matching the order in
    // which they are written below.
    StoreU32(dib, 8, uint32_t(height));
    StoreU16(dib, 12, 1);
    StoreU16(dib, 14, uint16_t(bits));
    StoreU32(dib, 20, uint32_t(rowBytes * size_t(height)));
    StoreU32(dib, 32, colours);
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t level = uint8_t(bits == 1 ? i * 255 : i);
        // The same level for blue, green and red with the fourth byte 0: level 128 is stored as 80
        // 80 80 00 in hexadecimal.
        StoreU32(dib, sizeof(BitmapInfoHeader) + 4 * i, uint32_t(level) * 0x010101u);
    }
    const size_t bpl = size_t(first.bytesPerLine);
    for (int y = 0; y < height; ++y) {
        // The scanner sends the top line first; a DIB keeps the bottom row first.
        uint8_t* row = dib.data() + offset + rowBytes * size_t(height - 1 - y);
        const size_t at = bpl * size_t(y);
        if (bits == 1) {
            // SANE sets a bit for black; the DIB's colour 0 is black.
            const uint8_t* line = planes[0] + at;
            // Sets a bit for each white pixel, which inverts the line: F0 becomes 0F. Going by
            // pixel rather than by byte leaves the padding bits after the last pixel at 0.
            for (int x = 0; x < width; ++x)
                if (!(line[x / 8] & (0x80 >> (x % 8))))
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
        } else if (bits == 8) {
            for (int x = 0; x < width; ++x)
                row[x] = Sample(planes[0] + at, depth, 1, x, 0);
        } else {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint8_t v = separate ? Sample(planes[c] + at, depth, 1, x, 0)
                                               : Sample(planes[0] + at, depth, 3, x, c);
                    row[3 * size_t(x) + 2 - c] = v; // blue, green, red
                }
        }
    }
    return dib;
}

// Takes over the backend. With a null one LoadSourceManager fails, so the climb stops at state 1.
CScanSession::CScanSession(std::unique_ptr<CScanBackend> backend)
    : m_backend(std::move(backend))
    , m_state(1) // no hook of a derived class could see the first state
{
}

CScanSession::~CScanSession()
{
    // No hooks of a derived class run from here: it is gone already.
    if (!m_backend)
        return;
    // The state tells what is still held, and it is released from the top down: scan, device,
    // library.
    if (m_state >= 7)
        m_backend->Cancel();
    if (m_state >= 4)
        m_backend->Close();
    if (m_state >= 2)
        m_backend->Exit();
}

// The state is stored before the hook runs, so the hook already sees the new one.
void CScanSession::SetState(int state)
{
    m_state = state;
    OnStateChange(state);
}

// Leaves the library started when it succeeds, so asking moves the session from state 1 to 2.
bool CScanSession::IsAvailable()
{
    return LoadSourceManager();
}

bool CScanSession::LoadSourceManager()
{
    if (m_state >= 2)
        return true;
    if (!m_backend || !m_backend->Init(m_error))
        return false;
    SetState(2);
    return true;
}

// An empty list of devices still counts as success here; OpenSource is what reports that no
// scanner was found. From state 3 upwards the list is not fetched again.
bool CScanSession::OpenSourceManager()
{
    if (!LoadSourceManager())
        return false;
    if (m_state == 2) {
        if (!m_backend->ListDevices(m_devices, m_error))
            return false;
        SetState(3);
    }
    return m_state >= 3;
}

bool CScanSession::OpenSource()
{
    if (m_state != 3)
        return false;
    std::string device = m_device;
    // The chosen device is used only if it is in the present list; otherwise, and when none was
    // chosen, the first one listed is taken.
    if (device.empty() || std::none_of(m_devices.begin(), m_devices.end(), [&](const ScanDevice& d) {
            return d.name == device;
        })) {
        if (m_devices.empty()) {
            m_error = "No scanner was found.";
            return false;
        }
        device = m_devices.front().name;
    }
    if (!m_backend->Open(device, m_error))
        return false;
    SetState(4);
    return true;
}

bool CScanSession::EnableSource()
{
    if (m_state != 4)
        return false;
    // Sent in the order in which the names were first set, which matters as one option can change
    // what others allow. The first refusal stops the loop and the state stays 4, with the earlier
    // options already set on the device.
    for (const auto& [name, value] : m_options)
        if (!m_backend->SetOption(name, value, m_error))
            return false;
    SetState(5);
    return true;
}

// Makes no call to the backend: state 5 only means that the options were sent. Like the other
// steps down, it also returns true when the session was already lower.
bool CScanSession::DisableSource()
{
    if (m_state == 5)
        SetState(4);
    return m_state < 5;
}

// In states 6 and 7 it does nothing and returns false; the transfer has to be ended first.
bool CScanSession::CloseSource()
{
    if (m_state == 5)
        DisableSource();
    if (m_state == 4) {
        m_backend->Close();
        SetState(3);
    }
    return m_state < 4;
}

bool CScanSession::CloseSourceManager()
{
    CloseSource();
    if (m_state == 3) {
        m_devices.clear();
        SetState(2);
    }
    return m_state < 3;
}

bool CScanSession::UnloadSourceManager()
{
    if (m_state == 2) {
        m_backend->Exit();
        SetState(1);
    }
    return m_state == 1;
}

bool CScanSession::EndTransfer()
{
    if (m_state == 7) {
        // One image per start: nothing stays pending.
        m_backend->Cancel();
        // Goes from 7 straight to 5, as no further image is waiting in state 6. SANE wants a
        // cancel after a completed scan too.
        SetState(5);
    }
    return m_state < 7;
}

bool CScanSession::ResetTransfers()
{
    EndTransfer();
    if (m_state == 6) {
        m_backend->Cancel();
        SetState(5);
    }
    return m_state < 6;
}

// Takes one closing step at a time until the state is at or below the target: from 5 to 2 it
// disables, closes the device and then forgets the list. A step may pass the target, as 7 leads to
// 5. A step that reports no success ends the loop, which could otherwise run forever.
bool CScanSession::DropToState(int target)
{
    while (m_state > target) {
        bool moved = false;
        switch (m_state) {
        case 7: moved = EndTransfer(); break;
        case 6: moved = ResetTransfers(); break;
        case 5: moved = DisableSource(); break;
        case 4: moved = CloseSource(); break;
        case 3: moved = CloseSourceManager(); break;
        case 2: moved = UnloadSourceManager(); break;
        default: return false;
        }
        if (!moved)
            return false;
    }
    return true;
}

bool CScanSession::SetOption(const std::string& name, const std::string& value)
{
    bool kept = false;
    // A name set before keeps its place in the order and only gets the new value.
    for (auto& option : m_options)
        if (option.first == name) {
            option.second = value;
            kept = true;
        }
    if (!kept)
        m_options.emplace_back(name, value);
    // An open and idle device gets the value at once. In lower states it waits for EnableSource,
    // and during a transfer it is only kept. A refused value stays in the list as well.
    if (m_state >= 4 && m_state < 6)
        return m_backend->SetOption(name, value, m_error);
    return true;
}

bool CScanSession::GetOptions(std::vector<ScanOption>& options)
{
    options.clear();
    if (m_state < 4 || !m_backend) {
        m_error = "No scanner is open.";
        return false;
    }
    return m_backend->GetOptions(options, m_error);
}

bool CScanSession::Acquire()
{
    const int saved = m_state;
    int failed = -1;
    // Each condition performs its step and lets the chain go on when the step succeeds, so from
    // state 1 all three run in turn. The first that fails names itself in failed.
    if (m_state < 3 && !OpenSourceManager())
        failed = StepManager;
    else if (m_state < 4 && !OpenSource())
        failed = StepSource;
    else if (m_state < 5 && !EnableSource())
        failed = StepEnable;
    if (failed < 0)
        return true;
    // The hook runs before the drop, so it sees the state in which the step failed. The drop then
    // returns to where the caller began, not always to state 1.
    OnError(failed);
    DropToState(saved);
    return false;
}

// Reads the image within this call. True means only that a transfer was run; its outcome comes
// through OnImage or OnError.
bool CScanSession::TransferReady()
{
    if (m_state < 5)
        return false;
    SetState(6);
    TransferImages();
    return true;
}

bool CScanSession::CloseRequest()
{
    if (m_state < 5)
        return false;
    SetState(5);
    OnCloseRequest();
    return true;
}

// Enters state 6 without reading anything, unlike TransferReady. FinishTransfer accepts a result
// only in that state.
bool CScanSession::BeginTransfer()
{
    if (m_state != 5)
        return false;
    SetState(6);
    return true;
}

void CScanSession::FinishTransfer(ScanStatus status, std::vector<uint8_t> dib)
{
    if (m_state != 6)
        return;
    if (status == ScanStatus::Error) {
        // The transfer failed and nothing moved: give up the pending transfers.
        OnError(StepTransfer);
        ResetTransfers();
        return;
    }
    // Passes through 7 and back to 5 before the result is reported, so OnImage and the cancel
    // notice run with the scan already ended on the device. A failure above is reported while
    // still in state 6.
    SetState(7);
    EndTransfer();
    if (status == ScanStatus::Cancelled)
        OnError(StepCancelled);
    else
        OnImage(std::move(dib));
}

void CScanSession::TransferImages()
{
    // FinishTransfer leaves state 6 on each path, so this normally runs once; a hook that enters
    // state 6 again makes it read another image.
    while (m_state == 6) {
        std::vector<uint8_t> dib;
        const ScanStatus status = ReadImage(dib, {});
        FinishTransfer(status, std::move(dib));
    }
}

// Needs an open device. Each frame takes its own Start, and the frame marked as last ends the
// loop: one for grey or RGB, three for separate colours. The dib is written only when all frames
// were read.
ScanStatus CScanSession::ReadImage(std::vector<uint8_t>& dib, const ScanProgress& progress)
{
    std::vector<std::pair<ScanFrame, std::vector<uint8_t>>> frames;
    // A colour image comes as one frame or as three (red, green and blue).
    for (int i = 0; i < 3; ++i) {
        ScanFrame frame;
        ScanStatus status = m_backend->Start(frame, m_error);
        if (status != ScanStatus::Good)
            return status;
        std::vector<uint8_t> bytes;
        status = ReadFrame(frame, bytes, progress);
        if (status != ScanStatus::Good)
            return status;
        frames.emplace_back(frame, std::move(bytes));
        if (frame.lastFrame)
            break;
    }
    // The list cannot be empty here, since any failure in the first round has already returned.
    if (!frames.back().first.lastFrame) {
        m_error = "The scanner sent more frames than an image has.";
        return ScanStatus::Error;
    }
    dib = MakeScanDib(frames, m_error);
    return dib.empty() ? ScanStatus::Error : ScanStatus::Good;
}

// Collects one frame's bytes until the backend reports its end. A frame shorter than announced is
// accepted here; MakeScanDib then uses the lines that arrived.
ScanStatus CScanSession::ReadFrame(
    const ScanFrame& frame, std::vector<uint8_t>& bytes, const ScanProgress& progress)
{
    if (frame.bytesPerLine <= 0 || frame.lines < -1) {
        m_error = "The scanner sent an image this program cannot read.";
        return ScanStatus::Error;
    }
    const bool known = frame.lines >= 0;
    const uint64_t announced = known ? uint64_t(frame.bytesPerLine) * uint64_t(frame.lines) : 0;
    // Checked before the reserve below, so a wrong announcement cannot ask for a huge block of
    // memory.
    if (announced > kMaxImageBytes) {
        m_error = "The scanned image is too large.";
        return ScanStatus::Error;
    }
    bytes.clear();
    bytes.reserve(size_t(announced));
    std::vector<uint8_t> chunk(64 * 1024);
    // A scanner that never ends its frame, or keeps answering with nothing, is given up on.
    uint64_t received = 0;
    int emptyReads = 0;
    for (;;) {
        size_t got = 0;
        const ScanStatus status = m_backend->Read(chunk.data(), chunk.size(), got, m_error);
        if (status == ScanStatus::Eof)
            break;
        if (status != ScanStatus::Good)
            return status;
        // Keeps the copy below within the chunk, whatever count the backend reports.
        got = std::min(got, chunk.size());
        received += got;
        // Counts empty reads in a row; any data starts the count again, so a slow scanner is not
        // given up on.
        emptyReads = got ? 0 : emptyReads + 1;
        if (received > announced + kMaxImageBytes || emptyReads > 100000) {
            m_error = "The scanner does not end the image.";
            return ScanStatus::Error;
        }
        // Bytes past what was announced are not kept, nor more than the limit of an image.
        const size_t room = known ? size_t(announced) - bytes.size() : kMaxImageBytes - bytes.size();
        if (!known && got > room) {
            m_error = "The scanned image is too large.";
            return ScanStatus::Error;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(std::min(got, room)));
        // The callback may be empty, as TransferImages passes none. It gets 0 as the total when
        // the length is unknown, and received also counts bytes that were not kept, so it can
        // exceed the total.
        if (progress && !progress(received, announced)) {
            // The scanner stops here; the image so far is dropped.
            m_backend->Cancel();
            return ScanStatus::Cancelled;
        }
    }
    return ScanStatus::Good;
}
