#pragma once
// The line to the cutting plotter or engraver: a serial port (COMn), a parallel port (LPTn) or
// a file. COMn and LPTn stand for device files through the [PortMap] section of "Port.INI"
// (by default the n-th serial device found under /dev, USB adapters first, and the n-th
// parallel printer device); the serial line settings live in its [PortInfo] section.
//
// Every failure leaves a message in ErrorText and makes Open or Write return false: a port
// that maps to nothing or cannot be opened, a serial device that refuses its line settings, a
// device that accepts nothing within the write time-out. A cancelled save-file dialog fails
// without a message (WasCancelled).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DevicePort.h"
#include "platform/IniFile.h"

class QWidget;

class CPort {
public:
    CPort();
    ~CPort();
    CPort(const CPort&) = delete;
    CPort& operator=(const CPort&) = delete;

    // Takes the port name ("COM1".."COM8", "LPT1".."LPT8", "File", or the full path of an
    // output file) and reads the settings again.
    void SelectPort(std::string_view name);
    const std::string& GetName() const { return m_name; }
    // 0 for "File" in any letter case, n for "COMn" and 15 + n for "LPTn" (n from 1 to 8,
    // capital prefixes), -1 for anything else.
    static int GetPortNumber(std::string_view name);

    // Opens the selected port for one job. The progress window's events are processed between
    // writes so that its Cancel can set the caller's cancel flag, which Open clears. Route 0
    // (the old firmware route) goes through the device files as route 1 does.
    int Open(int route, QWidget* progressWindow, int* cancelFlag);
    // Opens the device (or the file for "File" and full paths); the handle or -1.
    int OpenWin32();
    int OpenFile();
    // Sends the text byte for byte. False when not all of it went out: the port is not open,
    // the job was cancelled, the device failed or accepted nothing for the write time-out.
    // After a failure, later writes send nothing and the caller's cancel flag is set.
    // With the command ends of the text, a cancel stops the text only after a whole command.
    bool Write(std::string_view text, const DevicePort::CommandEnds* ends = nullptr);
    bool WriteWin32(std::string_view text, const DevicePort::CommandEnds* ends = nullptr);
    // After the user stopped a job: lets its end (pen up, the profile's end commands) go out
    // although the cancel flag is set, each write waiting at most DevicePort::kFinishTimeout for
    // a device that accepts nothing. False when the port cannot take it: not open, or failed.
    bool FinishStoppedJob();
    // After a failure: the device may hold the beginning of a command without its end.
    bool MayHoldPartialCommand() const { return m_device.StoppedInsideCommand(); }
    // How much text is best gathered before a write: one chunk for a device, so that a cancel
    // is heard early; more for a file, which takes it at once.
    size_t PieceSize() const { return m_device.IsFile() ? 64 * 1024 : 4 * 1024; }
    // Waits (up to the write time-out, or DevicePort::kFinishTimeout after a cancel) for the
    // device to take what is still queued: dropping it could cut a command in two. Then closes
    // the handle, sets the caller's cancel flag and forgets it and the progress window.
    void Close();
    bool IsOpen() const { return m_device.IsOpen(); }

    void ReadSettings();
    bool WriteSettings();

    bool Failed() const { return m_failed; }
    bool WasCancelled() const { return m_cancelled; }
    const std::string& ErrorText() const { return m_error; }

    // The device file a port name stands for: [PortMap] of "Port.INI" when it has the name (an
    // empty value: no device), else the default devices of this machine; empty when none.
    std::string MapPortName(std::string_view name) const;
    // Serial devices of this machine in the order COM1, COM2, ... take them by default:
    // ttyUSB*, then ttyACM*, then ttyS* with a real UART behind them, each in number order.
    static std::vector<std::string> FindSerialDevices(
        const std::string& deviceFolder = "/dev", const std::string& classFolder = "/sys/class/tty");
    // Parallel printer devices in the order LPT1, LPT2, ... take them: usb/lp*, then lp*.
    static std::vector<std::string> FindParallelDevices(const std::string& deviceFolder = "/dev");

    // Asks for the output file of "File" (a save-file dialog by default); false on cancel.
    using SaveFileAsker = std::function<bool(const std::string& folder, std::string& path)>;
    static SaveFileAsker SetSaveFileAsker(SaveFileAsker asker);

    CIniFile& Settings() { return m_Ini; }
    // The control and input mode flags asked of the serial line at the last open (termios
    // c_cflag and c_iflag); a pseudo-terminal keeps only some of them, so tests read these.
    uint32_t RequestedControlFlags() const { return m_device.RequestedControlFlags(); }
    uint32_t RequestedInputFlags() const { return m_device.RequestedInputFlags(); }

    // [PortInfo] of "Port.INI".
    uint32_t TranSpeed = 9600; // baud rate
    uint16_t OECheck = 0; // parity: 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint16_t DataWidth = 8; // data bits
    uint16_t StopBits = 0; // 0 one, 1 one and a half, 2 two
    int RTSCTS = 1; // RTS/CTS hardware flow control
    int DTRDSR = 0; // DSR flow control (no such line discipline here: kept, not applied)
    int XONXOFF = 0; // XON/XOFF flow control both ways
    std::string FilePath; // folder of the last output file
    // Milliseconds a device may accept nothing before a write fails ("WriteTimeout").
    int WriteTimeout = 30000;

private:
    void SetError(std::string text);
    void CloseHandle();
    void ProcessEvents();
    bool CancelRequested() const { return m_pCancel && *m_pCancel; }
    // Between chunks: lets the progress window's events through, then looks at the flag.
    bool PumpAndCheckCancel();

    std::string m_name;
    QWidget* m_pProgress = nullptr;
    int* m_pCancel = nullptr;
    CIniFile m_Ini;
    int m_route = 1;
    int m_portNumber = -1;
    DevicePort m_device;
    bool m_failed = false;
    bool m_cancelled = false;
    // The end of a stopped job is being sent.
    bool m_finishing = false;
    std::string m_error;
};
