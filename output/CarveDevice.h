#pragma once
// The engraver driver: the page as a raster, every horizontal run of dark pixels of every row
// sent as one move and one line in the engraver's own command language.
//
// An engraver's profile is a section of "Carves.INI" named under [CarveDevices], read as the
// cutter profiles of "Cutters.INI" are: command values keep their whole text (up to the 200
// characters the settings reader gives) after their escapes are resolved.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Geometry.h"
#include "platform/IniFile.h"

class Bitmap;
class CPort;
class QWidget;

// The printf-style command formats of an engraver profile, escapes already resolved.
struct CarveCommands {
    std::string RSCMD, InitCmd, RelativeCmd, AbsCmd, SubJoin, HomeCmd, MoveTo, LineTo, LineToEx, RMoveTo,
        RLineTo, RLineToEx, PenUp, PenDown, SpeedCmd, ForceCmd, PlotCmd, CutCmd, FeedCmd, NewFrame, OffsetCmd,
        FinishCmd;
};

class CCarveDevice {
public:
    // With a device name the profile is loaded; without one the commands stay empty.
    explicit CCarveDevice(const char* deviceName = nullptr);

    // The keys of [CarveDevices] in file order: the engravers the dialog lists.
    std::vector<std::string> GetDeviceNames() const;
    // Takes a new device name when one is given and reads its section (a name missing from
    // [CarveDevices] gives every key its default). A value out of range refuses the profile:
    // false, and ProfileError names the key.
    bool Load(const char* deviceName = nullptr);
    const std::string& ProfileError() const { return m_profileError; }

    // A job: Open loads the device, opens the port with the owner's events and the stop flag
    // (a port that cannot be opened sets the flag, so the job sends nothing) and sends the
    // begin string. A refused profile opens nothing and sends nothing: false. Finish sends the finish
    // command, also after a stop, and closes the port.
    bool Open(const char* deviceName, CPort* port, QWidget* owner, int* stopFlag);
    bool Begin();
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Queues the text for the port; dropped when there is no port or the job was stopped.
    void Send(std::string_view text);
    // Writes what is queued: the scan calls it once a row.
    void Flush();
    void Finish();
    bool IsStopped() const { return m_pStop && *m_pStop != 0; }

    // The size of one raster pixel and of one device step in page millimetres, as the job uses
    // them (a value that is not positive takes the default).
    float PixelSize() const;
    float StepSize() const;

    CIniFile m_Ini { "Carves.INI" };
    std::string m_deviceName; // the key under [CarveDevices]
    std::string m_sectionName; // the profile section, that key's value
    float m_MachineRes = 0.1f;
    float m_SoftWareResRes = 0.0254f;
    uint32_t m_Origin = 0; // 0: the page centre is the device origin; else the top-left corner
    uint32_t m_SWAPXY = 0; // coordinates go out as (y, x)
    CarveCommands m_commands;
    uint32_t m_SetSpeed = 1;
    uint32_t m_SetForce = 0;
    uint16_t m_DefaultSpeed = 40;
    uint16_t m_speedMaximum = 0;
    uint16_t m_DefaultForce = 80;
    uint16_t m_forceMaximum = 0;

private:
    void SendPoint(const std::string& format, int x, int y);
    // After a stop: makes the port take the finish command.
    void ResumeForFinish();

    std::string m_profileError;
    CPort* m_pPort = nullptr;
    QWidget* m_pOwner = nullptr;
    int* m_pStop = nullptr;
    std::string m_pending;
};

// A raster as the scan reads it: dark pixels are carved.
class CarveRaster {
public:
    virtual ~CarveRaster() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Asked only for 0 <= x < Width() and 0 <= y < Height().
    virtual bool IsDark(int x, int y) const = 0;
};

// A bitmap as a raster: every colour but white is dark.
class BitmapRaster : public CarveRaster {
public:
    explicit BitmapRaster(const Bitmap& bitmap);
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    bool IsDark(int x, int y) const override;

private:
    const Bitmap& m_bitmap;
    int m_width = 0;
    int m_height = 0;
};

// Raster pixels to device steps: scaled by pixel size / step size, and with the page centre
// at the device origin when the profile's origin is 0.
CMatrix CarveOutputMatrix(const CCarveDevice& device, int width, int height);

// Sends one move to the start and one line to the end (the first light pixel, or the width)
// of every dark run of every row, top row first. onRow sees each row before it is scanned
// and stops the scan by returning false; a stopped device stops it too. The rows scanned.
int CarveRows(const CarveRaster& raster, const CMatrix& toDevice, CCarveDevice& device,
    const std::function<bool(int row)>& onRow = {});
