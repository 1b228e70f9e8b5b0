#include "output/CarveDevice.h"

#include <QImage>

#include <cstdlib>

#include "output/CutterDevice.h"
#include "output/DeviceProfile.h"
#include "output/Port.h"
#include "platform/Bitmap.h"

namespace {

constexpr const char* DeviceListSection = "CarveDevices";
constexpr float kDefaultPixelSize = 0.1f;
constexpr float kDefaultStepSize = 0.0254f;
// The pixel and step sizes (millimetres) a profile may give.
constexpr float kSmallestPixel = 0.01f;
constexpr float kSmallestStep = 0.001f;
constexpr float kLargestSize = 100.0f;
// Commands of a row go out together; a row with very many runs goes out in pieces of this size.
constexpr size_t kPendingLimit = 16 * 1024;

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

bool CCarveDevice::Load(const char* deviceName)
{
    if (deviceName)
        m_deviceName = deviceName;
    DeviceProfileReader profile(m_Ini, DeviceListSection, m_deviceName);
    m_sectionName = profile.Section();

    CarveCommands& c = m_commands;
    ReadCommonCommands(profile, c);
    // The page is rasterised at the pixel size and sent in steps of the step size: sizes so
    // small would ask for a raster or coordinates no machine holds. A pixel size of 0 asks for
    // the usual one.
    m_MachineRes = profile.Number("MachineRes", kDefaultPixelSize, kSmallestPixel, kLargestSize, true);
    m_SoftWareResRes = profile.Number("SoftWareResRes", kDefaultStepSize, kSmallestStep, kLargestSize);
    m_SWAPXY = static_cast<uint32_t>(profile.Integer("SWAPXY", 0));
    m_Origin = static_cast<uint32_t>(profile.Integer("Origin", 0));
    c.FinishCmd = profile.Command("FinishCmd");

    m_SetSpeed = static_cast<uint32_t>(profile.Integer("SetSpeed", 1));
    m_DefaultSpeed = profile.Unsigned16("DefaultSpeed", 40);
    m_speedMaximum = profile.RangeMaximum("SpeedRanger");
    m_SetForce = static_cast<uint32_t>(profile.Integer("SetForce", 0));
    m_DefaultForce = profile.Unsigned16("DefaultForce", 80);
    m_forceMaximum = profile.RangeMaximum("ForceRanger");
    m_profileError = profile.Error();
    return profile.Ok();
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
    m_pending.clear();
    // A refused profile sends nothing: without a port every command is dropped.
    if (!Load(deviceName)) {
        m_pPort = nullptr;
        return false;
    }
    m_pPort = port;
    m_pOwner = owner;
    m_pStop = stopFlag;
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
