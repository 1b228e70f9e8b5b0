#include "platform/DevicePort.h"

// The kernel's own termios2 carries any baud rate (BOTHER); the C library's termios.h cannot be
// included beside it, so the serial state is handled with the kernel's ioctls throughout.
#include <asm/termbits.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/IniDocument.h"
#include "platform/IniFile.h"

namespace {

constexpr const char* Section = "PortInfo";
constexpr const char* MapSection = "PortMap";
// Bytes per write call, so that the cancel check runs often.
constexpr size_t ChunkSize = 4096;
// A regular file takes its bytes at memory speed and is always ready: larger pieces without a
// readiness poll, still small enough for the cancel check to run every fraction of a millisecond.
constexpr size_t FileChunkSize = 256 * 1024;

bool IsRegularFile(int fd)
{
    struct stat status { };
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}
// How long one wait for the device lasts before the cancel check runs again.
constexpr int PollSlice = 20;

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Milliseconds as seconds with at most one decimal, whatever the locale.
std::string Seconds(int ms)
{
    std::string text = std::to_string(ms / 1000);
    if (int tenths = (ms % 1000) / 100; tenths != 0)
        text += "." + std::to_string(tenths);
    return text;
}

std::string Describe(int error)
{
    return std::strerror(error);
}

// What a user refused a device can do: serial devices belong to a group (dialout on most
// systems) whose members may use them.
std::string PermissionAdvice(const std::string& devicePath)
{
    std::string owner = "dialout";
    struct stat status { };
    if (::stat(devicePath.c_str(), &status) == 0) {
        if (const struct group* entry = ::getgrgid(status.st_gid); entry && entry->gr_name && *entry->gr_name)
            owner = entry->gr_name;
    }
    return "This user may not use the device: join the group \"" + owner + "\" that owns it (sudo usermod -aG "
        + owner + " $USER), then log out and in again.";
}

tcflag_t StandardSpeedCode(uint32_t speed)
{
    struct Rate {
        uint32_t speed;
        tcflag_t code;
    };
    static const Rate rates[] = { { 50, B50 }, { 75, B75 }, { 110, B110 }, { 134, B134 }, { 150, B150 },
        { 200, B200 }, { 300, B300 }, { 600, B600 }, { 1200, B1200 }, { 1800, B1800 }, { 2400, B2400 },
        { 4800, B4800 }, { 9600, B9600 }, { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 },
        { 115200, B115200 }, { 230400, B230400 }, { 460800, B460800 }, { 921600, B921600 } };
    for (const Rate& r : rates) {
        if (r.speed == speed)
            return r.code;
    }
    return 0;
}

// Names such as "ttyUSB12": the prefix and a number.
std::vector<std::string> NumberedEntries(const std::string& folder, const std::string& prefix)
{
    std::vector<std::pair<long, std::string>> found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string digits = name.substr(prefix.size());
            if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
                continue;
            found.emplace_back(std::stol(digits), name);
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& f : found)
        names.push_back(std::move(f.second));
    return names;
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

int SetStateWithIoctl(int fd, const void* state)
{
    return ::ioctl(fd, TCSETS2, state) == 0 ? 0 : errno;
}

SerialStateSetter& StateSetter()
{
    static SerialStateSetter setter = SetStateWithIoctl;
    return setter;
}

// The settings as the port setup shows them, for messages.
std::string DescribeSettings(const SerialSettings& s)
{
    static const char* const parities[]
        = { "no parity", "odd parity", "even parity", "mark parity", "space parity" };
    static const char* const stopBits[] = { "1 stop bit", "1.5 stop bits", "2 stop bits" };
    std::string text = std::to_string(s.speed) + " baud";
    if (s.dataBits >= 5 && s.dataBits <= 8)
        text += ", " + std::to_string(s.dataBits) + " data bits";
    text += std::string(", ") + (s.parity <= 4 ? parities[s.parity] : parities[0]);
    if (s.stopBits <= 2)
        text += std::string(", ") + stopBits[s.stopBits];
    if (s.rtscts)
        text += ", RTS/CTS";
    if (s.xonxoff)
        text += ", XON/XOFF";
    if (!s.rtscts && !s.xonxoff)
        text += ", no flow control";
    return text;
}

} // namespace

SerialStateSetter SetSerialStateSetter(SerialStateSetter setter)
{
    SerialStateSetter previous = StateSetter();
    StateSetter() = setter ? setter : SetStateWithIoctl;
    return previous;
}

SerialSettings ReadSerialSettings(const CIniFile& ini)
{
    // The section is read once: every cut job reads these, and each key looked up in the file
    // would look at the file again. The values are taken as GetInt takes them.
    const std::vector<std::pair<std::string, std::string>> entries = ini.GetSection(Section);
    auto integer = [&entries](std::string_view key, int defaultValue) {
        for (const auto& [name, value] : entries)
            if (IniDocument::NamesEqual(name, key))
                return value.empty() ? defaultValue : ParseProfileInt(value);
        return defaultValue;
    };
    SerialSettings s;
    s.parity = static_cast<uint16_t>(integer("OECheck", 0));
    s.speed = static_cast<uint32_t>(integer("TranSpeed", 9600));
    s.stopBits = static_cast<uint16_t>(integer("StopBits", 0));
    s.dataBits = static_cast<uint16_t>(integer("DataWidth", 8));
    s.rtscts = integer("RTSCTS", 1);
    s.dtrdsr = integer("DTRDSR", 0);
    s.xonxoff = integer("XONXOFF", 0);
    s.writeTimeout = integer("WriteTimeout", kDefaultWriteTimeout);
    if (s.writeTimeout <= 0)
        s.writeTimeout = kDefaultWriteTimeout;
    return s;
}

std::string ReadOutputFolder(const CIniFile& ini)
{
    return ini.ReadString(Section, "FilePath", "");
}

int PortNumberOfName(std::string_view name)
{
    if (name.size() == 4) {
        std::string lower(name);
        std::transform(
            lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower == "file")
            return 0;
        char last = name[3];
        if (last >= '1' && last <= '8') {
            int n = last - '0';
            if (name.substr(0, 3) == "COM")
                return n;
            if (name.substr(0, 3) == "LPT")
                return 15 + n;
        }
    }
    return -1;
}

std::vector<std::string> FindSerialDevices(const std::string& deviceFolder, const std::string& classFolder)
{
    std::string dev = WithSlash(deviceFolder);
    std::vector<std::string> devices;
    for (const char* prefix : { "ttyUSB", "ttyACM" }) {
        for (const std::string& name : NumberedEntries(dev, prefix))
            devices.push_back(dev + name);
    }
    // The kernel makes ttyS nodes for every possible UART; a "type" of 0 means none is there.
    for (const std::string& name : NumberedEntries(dev, "ttyS")) {
        std::ifstream type(WithSlash(classFolder) + name + "/type");
        int value = -1;
        if (type && (type >> value) && value == 0)
            continue;
        devices.push_back(dev + name);
    }
    return devices;
}

std::vector<std::string> FindParallelDevices(const std::string& deviceFolder)
{
    std::string dev = WithSlash(deviceFolder);
    std::vector<std::string> devices;
    for (const std::string& name : NumberedEntries(dev + "usb/", "lp"))
        devices.push_back(dev + "usb/" + name);
    for (const std::string& name : NumberedEntries(dev, "lp"))
        devices.push_back(dev + name);
    return devices;
}

std::string MapPortToDevice(const CIniFile& ini, std::string_view name)
{
    int number = PortNumberOfName(name);
    if (number <= 0)
        return {};
    if (ini.HasKey(MapSection, name))
        return ini.ReadString(MapSection, name);
    std::vector<std::string> devices = number < 16 ? FindSerialDevices() : FindParallelDevices();
    size_t index = static_cast<size_t>(number < 16 ? number - 1 : number - 16);
    return index < devices.size() ? devices[index] : std::string();
}

DevicePort::~DevicePort()
{
    Close(true);
}

bool DevicePort::OpenDevice(const std::string& label, const std::string& devicePath,
    const SerialSettings& settings, std::string& error)
{
    Close(true);
    m_insideCommand = false;
    m_label = label;
    m_path = devicePath;
    m_requestedCflag = 0;
    m_requestedIflag = 0;
    if (devicePath.empty()) {
        error = "There is no device for the port " + label
            + ". Connect the cutter, or name its device under [PortMap] in Port.INI.";
        return false;
    }
    // An existing device only: a port name must never create a file.
    int fd = ::open(devicePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        error = "The port " + label + " (" + devicePath + ") cannot be opened: " + Describe(why) + ".";
        if (why == EACCES || why == EPERM)
            error += " " + PermissionAdvice(devicePath);
        return false;
    }
    m_fd = fd;
    m_isFile = IsRegularFile(fd);
    // A device without serial state (a parallel printer port) is used as it is.
    switch (ApplySerialState(settings, error)) {
    case SerialState::NotATerminal: m_isTerminal = false; return true;
    case SerialState::Applied: m_isTerminal = true; return true;
    case SerialState::Refused: break;
    }
    // Sending at settings the cutter does not expect gives garbage on the plate.
    ::close(m_fd);
    m_fd = -1;
    return false;
}

bool DevicePort::CreateFile(const std::string& path, std::string& error)
{
    Close(true);
    m_insideCommand = false;
    m_label = path;
    m_path = path;
    m_requestedCflag = 0;
    m_requestedIflag = 0;
    // Without blocking: a FIFO nothing reads would hold open() for ever. Once open, a FIFO is
    // written like a device, through the readiness poll and the write time-out.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENXIO) {
        error = "The file " + path
            + " is a pipe that nothing reads from: start the program that takes the job first.";
        return false;
    }
    if (fd < 0) {
        error = "The file " + path + " cannot be created: " + Describe(errno) + ".";
        return false;
    }
    m_fd = fd;
    m_isFile = IsRegularFile(fd);
    return true;
}

bool DevicePort::OpenByName(const CIniFile& ini, const std::string& name, std::string& error)
{
    int number = PortNumberOfName(name);
    if (number > 0)
        return OpenDevice(name, MapPortToDevice(ini, name), ReadSerialSettings(ini), error);
    if (number < 0 && !name.empty() && name.front() == '/')
        return CreateFile(name, error);
    Close(true);
    error = "The port \"" + name + "\" is not known: choose COM1 to COM8, LPT1 to LPT8 or File.";
    return false;
}

DevicePort::SerialState DevicePort::ApplySerialState(const SerialSettings& settings, std::string& error)
{
    termios2 tio {};
    if (::ioctl(m_fd, TCGETS2, &tio) != 0)
        return SerialState::NotATerminal;

    // Raw bytes both ways: the command text must reach the device unchanged.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON
        | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;

    if (settings.speed > 0) {
        tcflag_t code = StandardSpeedCode(settings.speed);
        tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
        tio.c_cflag |= code ? code : BOTHER;
        tio.c_ispeed = settings.speed;
        tio.c_ospeed = settings.speed;
    }
    // Byte sizes outside 5..8 and unknown stop-bit values leave the device's own.
    static const tcflag_t sizes[] = { CS5, CS6, CS7, CS8 };
    if (settings.dataBits >= 5 && settings.dataBits <= 8) {
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
        tio.c_cflag |= sizes[settings.dataBits - 5];
    }
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
    switch (settings.parity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break; // mark
    case 4: tio.c_cflag |= PARENB | CMSPAR; break; // space
    default: break;
    }
    if (tio.c_cflag & PARENB)
        tio.c_iflag |= INPCK;
    // One and a half stop bits is what a UART sends for "two" with five data bits.
    if (settings.stopBits == 0)
        tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    else if (settings.stopBits == 1 || settings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (settings.rtscts)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    if (settings.xonxoff)
        tio.c_iflag |= IXON | IXOFF;

    m_requestedCflag = tio.c_cflag;
    m_requestedIflag = tio.c_iflag;
    int refusal = 0;
    do
        refusal = StateSetter()(m_fd, &tio);
    while (refusal == EINTR);
    if (refusal != 0) {
        error = "The port " + m_label + " (" + m_path + ") refused the line settings "
            + DescribeSettings(settings) + ": " + Describe(refusal)
            + ". Nothing was sent; check the port settings.";
        return SerialState::Refused;
    }
    return SerialState::Applied;
}

DevicePort::WriteResult DevicePort::Write(std::string_view text, const CancelCheck& cancelled, int timeoutMs,
    std::string& error, const CommandEnds* ends)
{
    m_insideCommand = false;
    if (m_fd < 0)
        return WriteResult::Failed;
    if (timeoutMs <= 0)
        timeoutMs = kDefaultWriteTimeout;
    // A terminal gets small pieces, so that little is queued ahead of the device.
    const size_t chunkSize = m_isFile ? FileChunkSize : m_isTerminal ? size_t { kQueueAhead } : ChunkSize;
    // Once cancelled: where the write stops, the end of the command under way.
    size_t stopAt = text.size();
    bool stopping = false;
    size_t pos = 0;
    long long lastProgress = NowMs();
    int lastQueued = -1;
    // A stop between two commands leaves the device with whole ones.
    auto atCommandEnd = [&] {
        return pos == 0 || pos == text.size() || (ends && std::binary_search(ends->begin(), ends->end(), pos));
    };
    auto fail = [&](std::string message) {
        error = std::move(message);
        m_insideCommand = !atCommandEnd();
        return WriteResult::Failed;
    };
    while (pos < text.size()) {
        // Asked while stopping too: whoever asks keeps the user interface alive meanwhile.
        const bool cancelNow = cancelled && cancelled();
        if (!stopping && cancelNow) {
            stopping = true;
            stopAt = pos;
            if (ends && !atCommandEnd()) {
                auto next = std::lower_bound(ends->begin(), ends->end(), pos);
                stopAt = next == ends->end() ? text.size() : *next;
            }
            timeoutMs = std::min(timeoutMs, kFinishTimeout);
            lastProgress = NowMs();
        }
        if (stopping && pos >= stopAt)
            return WriteResult::Cancelled;
        int ready = 1;
        if (m_isTerminal) {
            // What the system holds unsent can only be dropped whole, never stopped at a command.
            int queued = 0;
            if (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > kQueueAhead) {
                if (queued != lastQueued) {
                    lastQueued = queued;
                    lastProgress = NowMs();
                }
                ready = 0;
                ::poll(nullptr, 0, PollSlice);
            }
        }
        if (ready && !m_isFile) {
            pollfd p { m_fd, POLLOUT, 0 };
            ready = ::poll(&p, 1, PollSlice);
        }
        if (ready < 0 && errno != EINTR)
            return fail("Writing to " + m_label + " failed: " + Describe(errno) + ".");
        if (ready > 0) {
            const size_t limit = stopping ? stopAt : text.size();
            ssize_t n = ::write(m_fd, text.data() + pos, std::min(limit - pos, chunkSize));
            if (n > 0) {
                pos += static_cast<size_t>(n);
                lastProgress = NowMs();
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return fail("Writing to " + m_label + " (" + m_path + ") failed: " + Describe(errno) + ".");
            // Ready yet nothing taken: a parallel printer port has no readiness poll and always
            // claims room. Wait a slice rather than spin until the time-out.
            ::poll(nullptr, 0, PollSlice);
        }
        if (NowMs() - lastProgress >= timeoutMs)
            return fail("The port " + m_label + " (" + m_path + ") accepted nothing for " + Seconds(timeoutMs)
                + " seconds; the job was stopped. Check that the cutter is on, online and connected.");
    }
    return stopping ? WriteResult::Cancelled : WriteResult::Written;
}

DevicePort::WriteResult DevicePort::Drain(const CancelCheck& cancelled, int timeoutMs, std::string& error)
{
    if (m_fd < 0 || !m_isTerminal)
        return WriteResult::Written;
    if (timeoutMs <= 0)
        timeoutMs = kDefaultWriteTimeout;
    long long lastProgress = NowMs();
    int lastQueued = -1;
    for (;;) {
        int queued = 0;
        if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return WriteResult::Written;
        if (queued != lastQueued) {
            lastQueued = queued;
            lastProgress = NowMs();
        }
        if (cancelled && cancelled())
            return WriteResult::Cancelled;
        if (NowMs() - lastProgress >= timeoutMs) {
            error = "The port " + m_label + " (" + m_path + ") did not take the end of the job.";
            return WriteResult::Failed;
        }
        ::poll(nullptr, 0, PollSlice);
    }
}

void DevicePort::Close(bool discard)
{
    if (m_fd >= 0) {
        // What the device will not take is dropped, so that closing never waits on it; it may
        // end inside a command.
        int queued = 0;
        if (m_isTerminal && discard && ::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
            m_insideCommand = true;
            ::ioctl(m_fd, TCFLSH, TCOFLUSH);
        }
        ::close(m_fd);
        m_fd = -1;
    }
    m_isTerminal = false;
    m_isFile = false;
}
