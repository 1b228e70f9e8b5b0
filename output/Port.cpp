#include "output/Port.h"

// The kernel's own termios2 carries any baud rate (BOTHER); the C library's termios.h cannot be
// included beside it, so the serial state is handled with the kernel's ioctls throughout.
#include <asm/termbits.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

namespace {

constexpr const char* Section = "PortInfo";
constexpr const char* MapSection = "PortMap";
constexpr int DefaultWriteTimeout = 30000;
// Bytes per write call, so that events are processed and cancel is seen often.
constexpr size_t ChunkSize = 4096;
// How long one wait for the device lasts before events are processed again.
constexpr int PollSlice = 20;

CPort::SaveFileAsker& SaveAsker()
{
    static CPort::SaveFileAsker asker;
    return asker;
}

bool AskWithDialog(const std::string& folder, std::string& path)
{
    QFileDialog dialog(
        QApplication::activeWindow(), QString(), QString::fromStdString(folder), QStringLiteral("*.PLT"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("PLT"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    return !path.empty();
}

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

} // namespace

CPort::CPort()
    : m_Ini("Port.INI")
{
}

CPort::~CPort()
{
    Close();
}

CPort::SaveFileAsker CPort::SetSaveFileAsker(SaveFileAsker asker)
{
    SaveFileAsker previous = std::move(SaveAsker());
    SaveAsker() = std::move(asker);
    return previous;
}

void CPort::SelectPort(std::string_view name)
{
    m_name = std::string(name);
    ReadSettings();
}

int CPort::GetPortNumber(std::string_view name)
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

void CPort::ReadSettings()
{
    FilePath = m_Ini.ReadString(Section, "FilePath", "");
    OECheck = static_cast<uint16_t>(m_Ini.GetInt(Section, "OECheck", 0));
    TranSpeed = static_cast<uint32_t>(m_Ini.GetInt(Section, "TranSpeed", 9600));
    StopBits = static_cast<uint16_t>(m_Ini.GetInt(Section, "StopBits", 0));
    DataWidth = static_cast<uint16_t>(m_Ini.GetInt(Section, "DataWidth", 8));
    RTSCTS = m_Ini.GetInt(Section, "RTSCTS", 1);
    DTRDSR = m_Ini.GetInt(Section, "DTRDSR", 0);
    XONXOFF = m_Ini.GetInt(Section, "XONXOFF", 0);
    WriteTimeout = m_Ini.GetInt(Section, "WriteTimeout", DefaultWriteTimeout);
    if (WriteTimeout <= 0)
        WriteTimeout = DefaultWriteTimeout;
}

bool CPort::WriteSettings()
{
    m_Ini.BeginBatch();
    m_Ini.WriteString(Section, "FilePath", FilePath);
    m_Ini.WriteInt(Section, "OECheck", OECheck);
    m_Ini.WriteInt(Section, "TranSpeed", static_cast<int>(TranSpeed));
    m_Ini.WriteInt(Section, "StopBits", StopBits);
    m_Ini.WriteInt(Section, "DataWidth", DataWidth);
    m_Ini.WriteInt(Section, "RTSCTS", RTSCTS);
    m_Ini.WriteInt(Section, "DTRDSR", DTRDSR);
    m_Ini.WriteInt(Section, "XONXOFF", XONXOFF);
    return m_Ini.EndBatch();
}

std::vector<std::string> CPort::FindSerialDevices(
    const std::string& deviceFolder, const std::string& classFolder)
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

std::vector<std::string> CPort::FindParallelDevices(const std::string& deviceFolder)
{
    std::string dev = WithSlash(deviceFolder);
    std::vector<std::string> devices;
    for (const std::string& name : NumberedEntries(dev + "usb/", "lp"))
        devices.push_back(dev + "usb/" + name);
    for (const std::string& name : NumberedEntries(dev, "lp"))
        devices.push_back(dev + name);
    return devices;
}

std::string CPort::MapPortName(std::string_view name) const
{
    int number = GetPortNumber(name);
    if (number <= 0)
        return {};
    if (m_Ini.HasKey(MapSection, name))
        return m_Ini.ReadString(MapSection, name);
    std::vector<std::string> devices = number < 16 ? FindSerialDevices() : FindParallelDevices();
    size_t index = static_cast<size_t>(number < 16 ? number - 1 : number - 16);
    return index < devices.size() ? devices[index] : std::string();
}

void CPort::SetError(std::string text)
{
    if (!m_failed)
        m_error = std::move(text);
    m_failed = true;
    // The job stops at its next check of the flag.
    if (m_pCancel)
        *m_pCancel = 1;
}

int CPort::Open(int route, QWidget* progressWindow, int* cancelFlag)
{
    m_pProgress = progressWindow;
    m_pCancel = cancelFlag;
    m_portNumber = GetPortNumber(m_name);
    if (m_pCancel)
        *m_pCancel = 0;
    // Route 0 drove the PC firmware's serial service; here every route uses the device files.
    m_route = 1;
    (void)route;
    return OpenWin32() >= 0 ? 1 : 0;
}

int CPort::OpenWin32()
{
    // A handle still open is closed first; the job's window and cancel flag stay.
    CloseHandle();
    m_failed = false;
    m_cancelled = false;
    m_error.clear();
    m_isTerminal = false;
    m_requestedCflag = 0;
    m_requestedIflag = 0;
    m_portNumber = GetPortNumber(m_name);
    if (m_portNumber <= 0)
        return OpenFile();

    m_devicePath = MapPortName(m_name);
    if (m_devicePath.empty()) {
        SetError("There is no device for the port " + m_name
            + ". Connect the cutter, or name its device under [PortMap] in Port.INI.");
        return -1;
    }
    // An existing device only: a port name must never create a file.
    int fd = ::open(m_devicePath.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetError("The port " + m_name + " (" + m_devicePath + ") cannot be opened: " + Describe(errno) + ".");
        return -1;
    }
    m_handle = fd;
    // A device without serial state (a parallel printer port) is used as it is.
    m_isTerminal = ApplySerialState(fd);
    return m_handle;
}

bool CPort::ApplySerialState(int fd)
{
    termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return false;

    // Raw bytes both ways: the command text must reach the device unchanged.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON
        | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;

    if (TranSpeed > 0) {
        tcflag_t code = StandardSpeedCode(TranSpeed);
        tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
        tio.c_cflag |= code ? code : BOTHER;
        tio.c_ispeed = TranSpeed;
        tio.c_ospeed = TranSpeed;
    }
    // Byte sizes outside 5..8 and unknown stop-bit values leave the device's own.
    static const tcflag_t sizes[] = { CS5, CS6, CS7, CS8 };
    if (DataWidth >= 5 && DataWidth <= 8) {
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
        tio.c_cflag |= sizes[DataWidth - 5];
    }
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
    switch (OECheck) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break; // mark
    case 4: tio.c_cflag |= PARENB | CMSPAR; break; // space
    default: break;
    }
    if (tio.c_cflag & PARENB)
        tio.c_iflag |= INPCK;
    // One and a half stop bits is what a UART sends for "two" with five data bits.
    if (StopBits == 0)
        tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    else if (StopBits == 1 || StopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (RTSCTS)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    if (XONXOFF)
        tio.c_iflag |= IXON | IXOFF;

    m_requestedCflag = tio.c_cflag;
    m_requestedIflag = tio.c_iflag;
    // A refused state leaves the device as it was, as the cutter drivers always accepted.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (::ioctl(fd, TCSETS2, &tio) == 0)
            break;
    }
    return true;
}

int CPort::OpenFile()
{
    std::string path;
    if (m_portNumber != 0) {
        // A full path handed over by the cut bar (a temporary job file). Anything else is a
        // port name this system does not know, never a file in the current folder.
        if (m_name.empty() || m_name.front() != '/') {
            SetError("The port \"" + m_name + "\" is not known: choose COM1 to COM8, LPT1 to LPT8 or File.");
            return -1;
        }
        path = m_name;
    } else {
        const SaveFileAsker& asker = SaveAsker();
        if (!asker && !qobject_cast<QApplication*>(QCoreApplication::instance())) {
            SetError("No output file can be chosen without the program's windows.");
            return -1;
        }
        bool chosen = asker ? asker(FilePath, path) : AskWithDialog(FilePath, path);
        if (!chosen || path.empty()) {
            m_cancelled = true;
            if (m_pCancel)
                *m_pCancel = 1;
            return -1;
        }
        size_t slash = path.rfind('/');
        FilePath = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        WriteSettings();
    }
    m_devicePath = path;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetError("The file " + path + " cannot be created: " + Describe(errno) + ".");
        return -1;
    }
    m_handle = fd;
    return m_handle;
}

bool CPort::Write(std::string_view text)
{
    return WriteWin32(text);
}

void CPort::ProcessEvents()
{
    if (m_pProgress && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool CPort::WriteWin32(std::string_view text)
{
    if (m_handle < 0 || m_failed || CancelRequested())
        return false;
    size_t pos = 0;
    long long lastProgress = NowMs();
    while (pos < text.size()) {
        ProcessEvents();
        if (CancelRequested()) {
            m_cancelled = true;
            return false;
        }
        pollfd p { m_handle, POLLOUT, 0 };
        int ready = ::poll(&p, 1, PollSlice);
        if (ready < 0 && errno != EINTR) {
            SetError("Writing to " + m_name + " failed: " + Describe(errno) + ".");
            return false;
        }
        if (ready > 0) {
            ssize_t n = ::write(m_handle, text.data() + pos, std::min(text.size() - pos, ChunkSize));
            if (n > 0) {
                pos += static_cast<size_t>(n);
                lastProgress = NowMs();
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                SetError("Writing to " + m_name + " (" + m_devicePath + ") failed: " + Describe(errno) + ".");
                return false;
            }
        }
        if (NowMs() - lastProgress >= WriteTimeout) {
            SetError("The port " + m_name + " (" + m_devicePath + ") accepted nothing for "
                + Seconds(WriteTimeout)
                + " seconds; the job was stopped. Check that the cutter is on, online and connected.");
            return false;
        }
    }
    return true;
}

bool CPort::WaitForDrain()
{
    long long lastProgress = NowMs();
    int lastQueued = -1;
    for (;;) {
        int queued = 0;
        if (::ioctl(m_handle, TIOCOUTQ, &queued) != 0 || queued <= 0)
            return true;
        if (queued != lastQueued) {
            lastQueued = queued;
            lastProgress = NowMs();
        }
        ProcessEvents();
        if (CancelRequested()) {
            m_cancelled = true;
            return false;
        }
        if (NowMs() - lastProgress >= WriteTimeout) {
            SetError("The port " + m_name + " (" + m_devicePath + ") did not take the end of the job.");
            return false;
        }
        ::poll(nullptr, 0, PollSlice);
    }
}

void CPort::CloseHandle()
{
    if (m_handle >= 0) {
        if (m_isTerminal) {
            if (!m_failed && !m_cancelled)
                WaitForDrain();
            // What the device will not take is dropped, so that closing never waits on it.
            if (m_failed || m_cancelled)
                ::ioctl(m_handle, TCFLSH, TCOFLUSH);
        }
        ::close(m_handle);
        m_handle = -1;
    }
    m_isTerminal = false;
}

void CPort::Close()
{
    CloseHandle();
    if (m_pCancel)
        *m_pCancel = 1;
    m_pCancel = nullptr;
    m_pProgress = nullptr;
}
