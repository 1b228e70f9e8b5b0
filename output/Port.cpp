/*
 * Carries one job's output from the selected port name to a device or file, and turns the results
 * of the device layer into three flags: failed, cancelled and finishing. SelectPort comes first,
 * then Open, any number of writes, and Close; each open resets the flags. The caller's cancel flag
 * is shared in both directions: the progress window can set it to stop the job, and the port sets
 * it itself when something fails. FinishStoppedJob lifts the cancel check so that the closing
 * commands can still go out.
 */
#include "output/Port.h"

#include <QApplication>
#include <QFileDialog>
#include <algorithm>

namespace {

constexpr const char* Section = "PortInfo";

// One asker serves all ports in the program. While it is empty, OpenFile falls back to the Qt
// dialog.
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

} // namespace

CPort::CPort()
    : m_Ini("Port.INI")
{
}

// Closing may wait for the device and writes to the caller's cancel flag, so that flag must
// outlive the port unless Close was called earlier.
CPort::~CPort()
{
    Close();
}

CPort::SaveFileAsker CPort::SetSaveFileAsker(SaveFileAsker asker)
{
    // The old asker is handed back so that a caller can put it in place again later.
    SaveFileAsker previous = std::move(SaveAsker());
    SaveAsker() = std::move(asker);
    return previous;
}

// Reading the settings replaces the public fields, so values set by hand must be assigned after
// this call and before Open.
void CPort::SelectPort(std::string_view name)
{
    m_name = std::string(name);
    ReadSettings();
}

int CPort::GetPortNumber(std::string_view name)
{
    return PortNumberOfName(name);
}

void CPort::ReadSettings()
{
    // The file is looked for once, not for every key: every job reads these.
    const CIniFile ini(m_Ini.GetPath());
    FilePath = ReadOutputFolder(ini);
    const SerialSettings s = ReadSerialSettings(ini);
    OECheck = s.parity;
    TranSpeed = s.speed;
    StopBits = s.stopBits;
    DataWidth = s.dataBits;
    RTSCTS = s.rtscts;
    DTRDSR = s.dtrdsr;
    XONXOFF = s.xonxoff;
    WriteTimeout = s.writeTimeout;
}

// WriteTimeout is not written, so a value changed in memory lasts only until the next
// ReadSettings.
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
    // The leading :: is needed: without it the name would find this member and the function would
    // call itself.
    return ::FindSerialDevices(deviceFolder, classFolder);
}

std::vector<std::string> CPort::FindParallelDevices(const std::string& deviceFolder)
{
    return ::FindParallelDevices(deviceFolder);
}

std::string CPort::MapPortName(std::string_view name) const
{
    return MapPortToDevice(m_Ini, name);
}

void CPort::SetError(std::string text)
{
    // The first error is kept, because later ones are often only its consequences.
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
    // The flag is cleared before opening, not after, since a failed or cancelled open sets it to 1
    // and the caller must still see that.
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
    // These resets must follow CloseHandle, which reads the old flags to decide how the previous
    // job's queued output is drained.
    m_failed = false;
    m_cancelled = false;
    m_finishing = false;
    m_error.clear();
    m_portNumber = GetPortNumber(m_name);
    // Both "File" (0) and unknown names (-1) go to OpenFile, which tells them apart. "LPT2" gives
    // 15 + 2 = 17 and goes on to the device.
    if (m_portNumber <= 0)
        return OpenFile();

    SerialSettings settings;
    settings.speed = TranSpeed;
    settings.parity = OECheck;
    settings.dataBits = DataWidth;
    settings.stopBits = StopBits;
    settings.rtscts = RTSCTS;
    settings.dtrdsr = DTRDSR;
    settings.xonxoff = XONXOFF;
    settings.writeTimeout = WriteTimeout;
    std::string error;
    if (!m_device.OpenDevice(m_name, MapPortName(m_name), settings, error)) {
        SetError(std::move(error));
        return -1;
    }
    return m_device.Handle();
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
        // A file dialog needs a QApplication; a plain QCoreApplication, or none at all, fails the
        // cast and ends here with a message.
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
        // The slash stays in the folder: "/jobs/a.PLT" gives "/jobs/". A path without a slash
        // gives an empty folder.
        size_t slash = path.rfind('/');
        FilePath = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        WriteSettings();
    }
    std::string error;
    if (!m_device.CreateFile(path, error)) {
        SetError(std::move(error));
        return -1;
    }
    return m_device.Handle();
}

bool CPort::Write(std::string_view text, const DevicePort::CommandEnds* ends)
{
    return WriteWin32(text, ends);
}

void CPort::ProcessEvents()
{
    if (m_pProgress && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool CPort::PumpAndCheckCancel()
{
    // Events run first so that a click on Cancel handled in this pass is seen by the check right
    // after it.
    ProcessEvents();
    return CancelRequested();
}

bool CPort::FinishStoppedJob()
{
    if (!m_device.IsOpen() || m_failed)
        return false;
    // Stays set until the handle is closed or opened again, so several closing writes can follow
    // one call.
    m_finishing = true;
    return true;
}

bool CPort::WriteWin32(std::string_view text, const DevicePort::CommandEnds* ends)
{
    // A set cancel flag blocks writes only while the job is not finishing; a failure blocks them
    // in both cases.
    if (!m_device.IsOpen() || m_failed || (CancelRequested() && !m_finishing))
        return false;
    std::string error;
    DevicePort::WriteResult result;
    // The callback here returns false every time, so the flag that is already set cannot stop the
    // closing commands. The shorter of the two time-outs applies.
    if (m_finishing) {
        // The window stays alive; the flag is already set and stops nothing more.
        result = m_device.Write(
            text,
            [this] {
                ProcessEvents();
                return false;
            },
            std::min(WriteTimeout, DevicePort::kFinishTimeout), error, ends);
    } else {
        result = m_device.Write(text, [this] { return PumpAndCheckCancel(); }, WriteTimeout, error, ends);
    }
    switch (result) {
    case DevicePort::WriteResult::Written: return true;
    case DevicePort::WriteResult::Cancelled: m_cancelled = true; return false;
    case DevicePort::WriteResult::Failed: SetError(std::move(error)); return false;
    }
    return false;
}

void CPort::CloseHandle()
{
    if (m_device.IsOpen() && !m_failed) {
        std::string error;
        // Starting as Cancelled sends a job that was already stopped straight to the second drain.
        // A normal job tries the full time-out first, and reaches the second drain only if it is
        // cancelled while waiting.
        DevicePort::WriteResult result = DevicePort::WriteResult::Cancelled;
        if (!m_cancelled && !m_finishing && !CancelRequested())
            result = m_device.Drain([this] { return PumpAndCheckCancel(); }, WriteTimeout, error);
        if (result == DevicePort::WriteResult::Cancelled) {
            // After a cancel the device still gets what the system holds, so that it ends on a
            // whole command; dropping it could cut one in two.
            m_cancelled = true;
            result = m_device.Drain(
                [this] {
                    ProcessEvents();
                    return false;
                },
                std::min(WriteTimeout, DevicePort::kFinishTimeout), error);
        }
        if (result == DevicePort::WriteResult::Failed)
            SetError(std::move(error));
    }
    // m_failed is read after draining, so a failure during the drain also reaches the device's
    // Close.
    m_device.Close(m_failed);
    m_finishing = false;
}

void CPort::Close()
{
    // This must come before the pointers are dropped, because draining still uses the window and
    // the flag. The flag ends as 1 even after a normal job, so Failed and WasCancelled, which keep
    // their values until the next open, tell how it ended.
    CloseHandle();
    if (m_pCancel)
        *m_pCancel = 1;
    m_pCancel = nullptr;
    m_pProgress = nullptr;
}
