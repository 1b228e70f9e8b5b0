#pragma once
// Scanning: a session with a scanner library, kept as a small state machine so that the Scan
// dialog and the tests can drive it one step at a time. The library (SANE on this system, or a
// test double) sits behind CScanBackend; the session turns what it sends into a packed
// bottom-up DIB (see library/Dib.h).
//
// States: 1 nothing loaded, 2 library started, 3 device list read, 4 device open, 5 device ready
// for a scan, 6 transfer pending, 7 transfer in progress. Every move goes through SetState.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ScanDevice {
    std::string name;
    std::string vendor;
    std::string model;
    std::string type;
};

// The kinds of frame a scanner sends (the values are SANE's).
enum ScanFrameFormat {
    SCAN_FRAME_GRAY = 0,
    SCAN_FRAME_RGB = 1,
    SCAN_FRAME_RED = 2,
    SCAN_FRAME_GREEN = 3,
    SCAN_FRAME_BLUE = 4
};

struct ScanFrame {
    int format = SCAN_FRAME_GRAY;
    bool lastFrame = true;
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    // -1 when the scanner does not know beforehand (a hand scanner).
    int lines = 0;
    int depth = 0;
};

enum class ScanStatus { Good, Eof, Cancelled, Error };

// One option of an open device as it reports it: what the options dialog offers.
struct ScanOption {
    enum Type { Bool, Int, Fixed, String, Other };
    enum Unit { None, Pixel, Bit, Millimetre, Dpi, Percent, Microsecond };
    std::string name;
    std::string title;
    Type type = Other;
    Unit unit = None;
    bool active = true;
    bool settable = true;
    // The value now (numbers as numbers, a string as text).
    double value = 0;
    std::string text;
    // The constraint: a range (with its step, 0 for any) or a list of numbers or of strings.
    bool hasRange = false;
    double min = 0, max = 0, quant = 0;
    std::vector<double> numbers;
    std::vector<std::string> strings;
};

// Told during a transfer how many bytes of the frame came of how many (0: not known); false
// asks the transfer to stop.
using ScanProgress = std::function<bool(uint64_t received, uint64_t expected)>;

// The scanner library as the session uses it. Errors come back with a text for the user.
class CScanBackend {
public:
    virtual ~CScanBackend() = default;
    virtual bool Init(std::string& error) = 0;
    virtual void Exit() = 0;
    virtual bool ListDevices(std::vector<ScanDevice>& devices, std::string& error) = 0;
    virtual bool Open(const std::string& device, std::string& error) = 0;
    virtual void Close() = 0;
    // Sets the open device's option by name; the value is given as text ("yes"/"no" for a
    // switch, a number for a number, millimetres and dots per inch as the device counts them).
    virtual bool SetOption(const std::string& name, const std::string& value, std::string& error) = 0;
    // Starts the next frame and gives its parameters.
    virtual ScanStatus Start(ScanFrame& frame, std::string& error) = 0;
    // Reads up to max bytes of the frame; Eof when it is complete.
    virtual ScanStatus Read(uint8_t* buffer, size_t max, size_t& got, std::string& error) = 0;
    // Ends the current image (complete or not).
    virtual void Cancel() = 0;
    // The open device's options; false (no error: the device is simply scanned as it is set)
    // when it cannot tell them.
    virtual bool GetOptions(std::vector<ScanOption>& options, std::string& error)
    {
        (void)options;
        (void)error;
        return false;
    }
};

// The system's SANE library. It allows one started instance per process.
std::unique_ptr<CScanBackend> CreateSaneBackend();

// The packed DIB of a scanned image from its frames' bytes: 1-bit gray scans keep one bit (0
// black, 1 white), other gray scans 8 bits, colour scans 24 bits; 16-bit samples keep their
// high byte. Empty with a reason when the frames do not fit together.
std::vector<uint8_t> MakeScanDib(
    const std::vector<std::pair<ScanFrame, std::vector<uint8_t>>>& frames, std::string& error);

class CScanSession {
public:
    // Steps OnError names.
    enum Step { StepManager = 0, StepSource = 1, StepEnable = 2, StepTransfer = 3, StepCancelled = 4 };
    // A scan larger than this is refused rather than read into memory without end.
    static constexpr size_t kMaxImageBytes = size_t(1) << 30;

    explicit CScanSession(std::unique_ptr<CScanBackend> backend);
    virtual ~CScanSession();
    CScanSession(const CScanSession&) = delete;
    CScanSession& operator=(const CScanSession&) = delete;

    int GetState() const { return m_state; }
    // True when the scanner library starts (state 2 or more afterwards).
    bool IsAvailable();

    // The steps, each only from the state it leaves; each is true when the state moved.
    bool LoadSourceManager();
    bool OpenSourceManager();
    bool OpenSource();
    bool EnableSource();
    bool DisableSource();
    bool CloseSource();
    bool CloseSourceManager();
    bool UnloadSourceManager();
    bool EndTransfer();
    bool ResetTransfers();
    // Runs the steps that leave each state above the target; false at the first that fails.
    bool DropToState(int target);

    // The device list read when the library was opened (state 3 or more).
    const std::vector<ScanDevice>& Devices() const { return m_devices; }
    // The device OpenSource opens; empty: the first of the list.
    void SelectDevice(const std::string& name) { m_device = name; }
    const std::string& SelectedDevice() const { return m_device; }
    // Options set on the device when it is made ready (in the order given); on a device already
    // open the option is set at once as well, false (LastError says why) when it refuses it.
    bool SetOption(const std::string& name, const std::string& value);
    // The open device's options (state 4 or more); false with LastError when it cannot say.
    bool GetOptions(std::vector<ScanOption>& options);

    // Opens what is not open yet up to state 5; on a failure reports the step through OnError
    // and goes back to the state it began in.
    bool Acquire();
    // The device has an image ready (state 5 or more): state 6 and TransferImages.
    bool TransferReady();
    // The device asks to be closed (state 5 or more): state 5 and OnCloseRequest.
    bool CloseRequest();

    const std::string& LastError() const { return m_error; }

    // A transfer in two halves, so that the reading can run away from the window's thread:
    // BeginTransfer (state 5 to 6), then ReadImage on any one thread (it touches only the
    // scanner, and stops when progress says so), then FinishTransfer back on the session's
    // thread with what ReadImage gave, which moves the states and calls the hooks.
    bool BeginTransfer();
    ScanStatus ReadImage(std::vector<uint8_t>& dib, const ScanProgress& progress);
    void FinishTransfer(ScanStatus status, std::vector<uint8_t> dib);

protected:
    void SetState(int state);
    // Reads images while a transfer is pending; each arrives through OnImage, a cancel or an
    // error through OnError.
    virtual void TransferImages();
    virtual void OnCloseRequest() { CloseSource(); }
    virtual void OnImage(std::vector<uint8_t> dib) { (void)dib; }
    virtual void OnStateChange(int state) { (void)state; }
    virtual void OnError(int step) { (void)step; }

private:
    ScanStatus ReadFrame(const ScanFrame& frame, std::vector<uint8_t>& bytes, const ScanProgress& progress);

    std::unique_ptr<CScanBackend> m_backend;
    int m_state = 0;
    std::vector<ScanDevice> m_devices;
    std::string m_device;
    std::vector<std::pair<std::string, std::string>> m_options;
    std::string m_error;
};
