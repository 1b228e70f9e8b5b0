#pragma once
// The device side of an output port, shared by the program and the programs it starts: opening
// a serial device with its line settings (termios), a parallel printer device or an output
// file, writing in chunks with a time-out and a cancel check, and the port names "COMn" and
// "LPTn" mapped to device files through "Port.INI". No windows: whoever keeps a user interface
// alive during a write does so in the check it passes to Write.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CIniFile;

// The serial line settings of [PortInfo] in "Port.INI".
struct SerialSettings {
    uint32_t speed = 9600; // baud
    uint16_t parity = 0; // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint16_t dataBits = 8; // 5 to 8; other values keep the device's own
    uint16_t stopBits = 0; // 0 one, 1 one and a half, 2 two; other values keep the device's own
    int rtscts = 1; // RTS/CTS hardware flow control
    int dtrdsr = 0; // DSR flow control: Linux has no such line discipline; kept, not applied
    int xonxoff = 0; // XON/XOFF flow control both ways
    // Milliseconds a device may accept nothing before a write fails.
    int writeTimeout = 30000;
};

constexpr int kDefaultWriteTimeout = 30000;

// Reads [PortInfo] (with "WriteTimeout") with the defaults for what is absent.
SerialSettings ReadSerialSettings(const CIniFile& ini);
// FilePath is kept in the same section: the folder of the last output file.
std::string ReadOutputFolder(const CIniFile& ini);

// 0 for "File" in any letter case, n for "COMn" and 15 + n for "LPTn" (n from 1 to 8, capital
// prefixes), -1 for anything else.
int PortNumberOfName(std::string_view name);
// The device file a port name stands for: [PortMap] of the INI file when it has the name (an
// empty value: no device), else the default devices of this machine; empty when none.
std::string MapPortToDevice(const CIniFile& ini, std::string_view name);
// Serial devices of this machine in the order COM1, COM2, ... take them by default: ttyUSB*,
// then ttyACM*, then ttyS* with a real UART behind them, each in number order.
std::vector<std::string> FindSerialDevices(
    const std::string& deviceFolder = "/dev", const std::string& classFolder = "/sys/class/tty");
// Parallel printer devices in the order LPT1, LPT2, ... take them: usb/lp*, then lp*.
std::vector<std::string> FindParallelDevices(const std::string& deviceFolder = "/dev");

// Gives a terminal its line state (the kernel's termios2); 0, or the errno value of the
// refusal. Tests put one in place that plays a device refusing its settings.
using SerialStateSetter = int (*)(int fd, const void* state);
// Puts the setter in place (nullptr: the kernel's own) and returns the one it replaces.
SerialStateSetter SetSerialStateSetter(SerialStateSetter setter);

// One open device or file. Messages name the port by the label given at opening.
class DevicePort {
public:
    DevicePort() = default;
    ~DevicePort();
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;

    // Opens an existing device for writing (never creates a file). A terminal gets the line
    // settings, and one that refuses them is not opened; any other device (a parallel printer
    // port) is used as it is.
    bool OpenDevice(const std::string& label, const std::string& devicePath, const SerialSettings& settings,
        std::string& error);
    // Creates (or empties) an output file.
    bool CreateFile(const std::string& path, std::string& error);
    // Opens the port a name stands for through the INI file's [PortMap] and [PortInfo]: COMn and
    // LPTn as devices, a full path as a file created anew. "File" cannot be opened here (it
    // asks the user) and is refused like every unknown name.
    bool OpenByName(const CIniFile& ini, const std::string& name, std::string& error);

    enum class WriteResult { Written, Cancelled, Failed };
    // Called before every chunk and while waiting for the device; true stops the write.
    using CancelCheck = std::function<bool()>;
    // The offsets in a text just after each of its commands, ascending: where a write may stop.
    using CommandEnds = std::vector<uint32_t>;
    // Sends the text byte for byte in chunks. Fails when the device accepts nothing for
    // timeoutMs or reports an error. With the command ends, a cancelled write still sends the
    // rest of the command under way (the device accepting nothing for at most
    // kFinishTimeout), so that the device never holds half a command; without them it stops
    // at once. A terminal is kept only a little ahead of the device, so that a cancel is heard
    // while most of a short job is still here rather than queued in the system.
    WriteResult Write(std::string_view text, const CancelCheck& cancelled, int timeoutMs, std::string& error,
        const CommandEnds* ends = nullptr);
    // After a failed write or close: the device may hold the beginning of a command without its
    // end (the write stopped inside one, or what the system still held was dropped).
    bool StoppedInsideCommand() const { return m_insideCommand; }
    // How long a stopped job's last command and end may wait for a device that accepts nothing.
    static constexpr int kFinishTimeout = 5000;
    // Bytes a terminal may hold unsent before the next chunk is written.
    static constexpr int kQueueAhead = 1024;
    // Waits until a terminal has sent what it still holds; the same rules as Write.
    WriteResult Drain(const CancelCheck& cancelled, int timeoutMs, std::string& error);
    // Closes; with discard, what a terminal still holds is dropped first (a failed or
    // cancelled job).
    void Close(bool discard = false);

    bool IsOpen() const { return m_fd >= 0; }
    bool IsTerminal() const { return m_isTerminal; }
    bool IsFile() const { return m_isFile; }
    int Handle() const { return m_fd; }
    const std::string& DevicePath() const { return m_path; }
    const std::string& Label() const { return m_label; }
    // The control and input mode flags asked of the serial line (termios c_cflag, c_iflag);
    // a pseudo-terminal keeps only some of them.
    uint32_t RequestedControlFlags() const { return m_requestedCflag; }
    uint32_t RequestedInputFlags() const { return m_requestedIflag; }

private:
    enum class SerialState { NotATerminal, Applied, Refused };
    SerialState ApplySerialState(const SerialSettings& settings, std::string& error);

    int m_fd = -1;
    bool m_isTerminal = false;
    bool m_isFile = false;
    bool m_insideCommand = false;
    std::string m_path;
    std::string m_label;
    uint32_t m_requestedCflag = 0;
    uint32_t m_requestedIflag = 0;
};
