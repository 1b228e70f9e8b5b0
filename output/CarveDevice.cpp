#include "output/CarveDevice.h"

#include <QImage>

#include <cstdlib>

#include "output/CutterDevice.h"
#include "output/Port.h"
#include "platform/Bitmap.h"

namespace {

constexpr const char* DeviceListSection = "CarveDevices";
constexpr float kDefaultPixelSize = 0.1f;
constexpr float kDefaultStepSize = 0.0254f;
// Commands of a row go out together; a row with very many runs goes out in pieces of this size.
constexpr size_t kPendingLimit = 16 * 1024;

// The number after the comma of "low,high"; 0 without one.
uint16_t RangeMaximum(const std::string& text)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return 0;
    return static_cast<uint16_t>(std::atoi(text.c_str() + comma + 1));
}

} // namespace

CCarveDevice::CCarveDevice(const char* deviceName)
{
    if (deviceName)
        Load(deviceName);
}

std::vector<std::string> CCarveDevice::GetDeviceNames() const
{
    return m_Ini.GetKeyNames(DeviceListSection);
}

void CCarveDevice::Load(const char* deviceName)
{
    if (deviceName)
        m_deviceName = deviceName;
    const CIniFile& ini = m_Ini;
    m_sectionName = m_deviceName.empty() ? std::string() : ini.ReadString(DeviceListSection, m_deviceName);
    const std::string& section = m_sectionName;
    // Without a section every key takes its default.
    auto command = [&](const char* key) {
        return section.empty() ? std::string() : ini.GetCommandString(section, key);
    };
    auto integer = [&](const char* key, int value) {
        return section.empty() ? value : ini.GetInt(section, key, value);
    };
    auto number = [&](const char* key, float value) {
        return section.empty() ? value : ini.GetFloat(section, key, value);
    };
    auto text
        = [&](const char* key) { return section.empty() ? std::string() : ini.GetString(section, key); };

    CarveCommands& c = m_commands;
    c.RSCMD = command("RSCMD");
    m_MachineRes = number("MachineRes", kDefaultPixelSize);
    m_SoftWareResRes = number("SoftWareResRes", kDefaultStepSize);
    m_SWAPXY = static_cast<uint32_t>(integer("SWAPXY", 0));
    m_Origin = static_cast<uint32_t>(integer("Origin", 0));
    c.InitCmd = command("InitCmd");
    c.RelativeCmd = command("RelativeCmd");
    c.AbsCmd = command("AbsCmd");
    c.SubJoin = command("SubJoin");
    c.HomeCmd = command("HomeCmd");
    c.MoveTo = command("MoveTo");
    c.LineTo = command("LineTo");
    c.LineToEx = command("LineToEx");
    c.RMoveTo = command("RMoveTo");
    c.RLineTo = command("RLineTo");
    c.RLineToEx = command("RLineToEx");
    c.PenUp = command("PenUp");
    c.PenDown = command("PenDown");
    c.SpeedCmd = command("SpeedCmd");
    c.ForceCmd = command("ForceCmd");
    c.PlotCmd = command("PlotCmd");
    c.CutCmd = command("CutCmd");
    c.FeedCmd = command("FeedCmd");
    c.NewFrame = command("NewFrame");
    c.OffsetCmd = command("OffsetCmd");
    c.FinishCmd = command("FinishCmd");

    m_SetSpeed = static_cast<uint32_t>(integer("SetSpeed", 1));
    m_DefaultSpeed = static_cast<uint16_t>(integer("DefaultSpeed", 40));
    m_speedMaximum = RangeMaximum(text("SpeedRanger"));
    m_SetForce = static_cast<uint32_t>(integer("SetForce", 0));
    m_DefaultForce = static_cast<uint16_t>(integer("DefaultForce", 80));
    m_forceMaximum = RangeMaximum(text("ForceRanger"));
}

float CCarveDevice::PixelSize() const
{
    return m_MachineRes > 0 ? m_MachineRes : kDefaultPixelSize;
}

float CCarveDevice::StepSize() const
{
    return m_SoftWareResRes > 0 ? m_SoftWareResRes : kDefaultStepSize;
}

bool CCarveDevice::Open(const char* deviceName, CPort* port, QWidget* owner, int* stopFlag)
{
    Load(deviceName);
    m_pPort = port;
    m_pOwner = owner;
    m_pStop = stopFlag;
    m_pending.clear();
    // The owner's events go on during every write, and its stop reaches the port's write loop.
    // A port that cannot be opened sets the flag: the job then sends nothing.
    if (m_pPort)
        m_pPort->Open(1, owner, stopFlag);
    return Begin();
}

bool CCarveDevice::Begin()
{
    const CarveCommands& c = m_commands;
    if (!c.InitCmd.empty())
        Send(c.InitCmd + c.AbsCmd + c.RSCMD + c.PenUp + c.HomeCmd + c.SubJoin);
    if (!c.SpeedCmd.empty()) {
        const int speed = m_DefaultSpeed;
        Send(CCutterDevice::FormatCommand(c.SpeedCmd, &speed, 1));
    }
    Flush();
    return true;
}

void CCarveDevice::SendPoint(const std::string& format, int x, int y)
{
    if (format.empty())
        return;
    const int values[2] = { m_SWAPXY ? y : x, m_SWAPXY ? x : y };
    Send(CCutterDevice::FormatCommand(format, values, 2));
}

void CCarveDevice::MoveTo(int x, int y)
{
    SendPoint(m_commands.MoveTo, x, y);
}

void CCarveDevice::LineTo(int x, int y)
{
    SendPoint(m_commands.LineTo, x, y);
}

void CCarveDevice::Send(std::string_view text)
{
    if (!m_pPort || IsStopped() || text.empty())
        return;
    m_pending.append(text);
    if (m_pending.size() >= kPendingLimit)
        Flush();
}

void CCarveDevice::Flush()
{
    if (m_pPort && !IsStopped() && !m_pending.empty())
        m_pPort->Write(m_pending);
    m_pending.clear();
}

void CCarveDevice::ResumeForFinish()
{
    // A stop noticed inside a write makes the port drop what a serial line still holds when it
    // closes, and that would take the finish command with it: the line is opened again for it.
    if (m_pPort->WasCancelled() && CPort::GetPortNumber(m_pPort->GetName()) > 0) {
        m_pPort->Close();
        m_pPort->Open(1, m_pOwner, m_pStop);
    } else if (m_pStop) {
        *m_pStop = 0;
    }
}

void CCarveDevice::Finish()
{
    if (!m_pPort)
        return;
    if (IsStopped())
        m_pending.clear();
    else
        Flush();
    // A stopped job still ends with the finish command: the engraver must not stay as the
    // last run left it. A port that failed takes nothing more.
    if (!m_commands.FinishCmd.empty() && m_pPort->IsOpen() && !m_pPort->Failed()) {
        if (IsStopped())
            ResumeForFinish();
        Send(m_commands.FinishCmd);
        Flush();
    }
    m_pPort->Close();
    m_pPort = nullptr;
    m_pOwner = nullptr;
    m_pStop = nullptr;
}

BitmapRaster::BitmapRaster(const Bitmap& bitmap)
    : m_bitmap(bitmap)
    , m_width(bitmap.Width())
    , m_height(bitmap.Height())
{
    m_bitmap.EndPainting();
}

bool BitmapRaster::IsDark(int x, int y) const
{
    const QImage& image = m_bitmap.Image();
    const QRgb pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    return (pixel & 0xFFFFFFu) != 0xFFFFFFu;
}

CMatrix CarveOutputMatrix(const CCarveDevice& device, int width, int height)
{
    const float k = device.PixelSize() / device.StepSize();
    CMatrix m(k, 0, 0, k, 0, 0);
    if (device.m_Origin == 0) {
        m.m31 = -k / 2 * static_cast<float>(width);
        m.m32 = -k / 2 * static_cast<float>(height);
    }
    return m;
}

int CarveRows(const CarveRaster& raster, const CMatrix& toDevice, CCarveDevice& device,
    const std::function<bool(int row)>& onRow)
{
    const int width = raster.Width();
    const int height = raster.Height();
    for (int y = 0; y < height; ++y) {
        if (device.IsStopped() || (onRow && !onRow(y)) || device.IsStopped())
            return y;
        int x = 0;
        while (x < width) {
            if (!raster.IsDark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && raster.IsDark(x, y))
                ++x;
            FloatPoint from { static_cast<float>(start), static_cast<float>(y) };
            FloatPoint to { static_cast<float>(x), static_cast<float>(y) };
            DevicePoint a, b;
            toDevice.TransformToIntPoint(from, &a);
            toDevice.TransformToIntPoint(to, &b);
            device.MoveTo(a.x, a.y);
            device.LineTo(b.x, b.y);
        }
        device.Flush();
    }
    return height;
}
