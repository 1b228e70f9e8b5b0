#pragma once
// A guide line: a straight line of unlimited length through a point at an angle, that the
// user drags out of the rulers to place blocks by. Its record is 'A':
//   'A', u32 length 20, u16 flags (written 0, not read), f32 angle in degrees, f32 x, f32 y,
//   end byte 0xF0 at offset 19.
// It is drawn only with exclusive-or: the frame drawing in red, the tracking drawing in green.
// Selection 0 shows the frame, 2 the tracking drawing alone, 1 both over each other.

#include <cstdint>
#include <memory>
#include <string>

#include "model/AuxObject.h"

constexpr uint32_t kGuideLineRecordLength = 20;

// The controls of the page the property window shows, as model code fills and reads them. The
// window class that implements CPropertyHost implements this too for the page it holds, so the
// guide line needs no widgets.
class CPageControls {
public:
    virtual ~CPageControls() = default;
    virtual std::string GetItemText(int id) const = 0;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual bool IsButtonChecked(int id) const = 0;
    // Checks one radio button of the group first..last and clears the others.
    virtual void CheckRadioButton(int first, int last, int id) = 0;
};

class CGuideLine : public CAuxObject {
public:
    CGuideLine();
    CGuideLine(float x, float y, double angle);

    void DrawXor(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area) override;
    int PageId() const override;
    void SetTitle(CPropertyHost* window) override;
    // Fills the guide-line page the window shows (nothing for another page).
    void FillPage(CPropertyHost* window) override;
    // Takes the page into the guide line; false for another page or none.
    bool ApplyPage(CPropertyHost* page) override;
    uint32_t WriteRecord(MemoryHandle& out) const override;
    void ShowSelection(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area) override;
    void HideSelection(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area) override;
    void Offset(float dx, float dy) override;
    bool HitTest(float x, float y, float tolerance) override;
    void DrawFrame(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area) override;

    // The page's controls from the guide line: the point, the angle and a second point of the
    // line 150 screen pixels along it (scale: page units per pixel); "PA" checked.
    void FillControls(CPageControls& page, double scale) const;
    // The guide line from the page's controls ("PP": through both points; else point and
    // angle), then the page filled again.
    void ApplyControls(CPageControls& page, double scale);

    // A new guide line from an 'A' record of which `available` bytes are at hand; none for
    // another kind, a record shorter than 20 bytes (by its length or the data) or one without
    // its end byte.
    static std::unique_ptr<CGuideLine> CreateFromRecord(const uint8_t* record, size_t available);

    // Brings the angle into [0, 360); angles already there are kept as they are. Every angle
    // that comes in (page, record) is brought there, so that the exact comparisons with 0,
    // 90, 180 and 270 of snapping and hit testing see it.
    void ReduceAngle();

    float m_x = 0;
    float m_y = 0;
    // Degrees counterclockwise from the x axis with y pointing up; 0, 180 and 360 exactly are
    // horizontal, 90 and 270 exactly vertical.
    double m_angle = 0;

private:
    void DrawLine(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area, const Pen& pen);
};
