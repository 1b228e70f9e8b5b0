#pragma once
// Auxiliary objects: what stands on a page without being a block. Guide lines (record 'A',
// model/GuideLine.h) help the user place blocks; output areas (record 'B') choose which parts
// of the page go to the cutter. Neither is ever cut, printed or exported. The base gives every
// operation a "no" answer; each kind overrides what it does.
//
// Drawing operations take the page-to-device matrix and the visible page area (guide lines
// run across it; output areas ignore it; it may be null).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/Geometry.h"
#include "platform/MovableMemory.h"

class DeviceContext;
class CViewServices;
class CPropertyHost;

// Record characters of the kinds.
constexpr uint8_t AUX_GUIDE_LINE = 'A';
constexpr uint8_t AUX_OUT_AREA = 'B';
// Flag: drawn filled.
constexpr uint16_t AUX_FLAG_FILLED = 0x100;
// Every auxiliary-object record ends its fields with this byte.
constexpr uint8_t kAuxRecordEnd = 0xF0;
// Bytes of the output area's 'B' record.
constexpr uint32_t kOutAreaRecordLength = 25;

class CAuxObject {
public:
    CAuxObject() = default;
    virtual ~CAuxObject() = default;
    CAuxObject(const CAuxObject&) = delete;
    CAuxObject& operator=(const CAuxObject&) = delete;

    // Exclusive-or drawing for marks and tracking: drawing it twice restores the pixels.
    virtual void DrawXor(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    virtual bool GetRect(CFloatRect* out);
    virtual bool GetBounds(CFloatRect* out);

    // Property page: the template id, the page's creation inside the window, the caption,
    // filling and reading.
    virtual int PageId() const;
    virtual bool ShowProperties(CPropertyHost* window);
    virtual bool CreatePage(CPropertyHost* window);
    virtual void SetTitle(CPropertyHost* window);
    virtual void FillPage(CPropertyHost* window);
    virtual bool ApplyPage(CPropertyHost* page);

    // The object's record in new zero-filled memory (out) and its length; 0 and no memory for
    // an object without one.
    virtual uint32_t WriteRecord(MemoryHandle& out) const;
    virtual bool CanRotate() const;
    // Selection 2 (mark shown) and 1 (at rest).
    virtual void ShowSelection(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    virtual void HideSelection(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    virtual void Offset(float dx, float dy);
    // Normal drawing: filled or as a frame by the flag.
    virtual void Draw(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    // Page coordinates, tolerance in page units.
    virtual bool HitTest(float x, float y, float tolerance);
    // The corner (0 left-top, 1 right-top, 2 left-bottom, 3 right-bottom) within three screen
    // pixels of the point; -1 and false when none.
    virtual bool HitCorner(CViewServices* view, float x, float y, int* corner);
    virtual bool SetRect(float x1, float y1, float x2, float y2);
    // Repaints the object's screen area on the view.
    virtual bool Invalidate(CViewServices* view, bool erase);
    virtual void DrawFrame(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);
    virtual void DrawFilled(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area);

    // A new object from one record of which `available` bytes are at hand; none for an
    // unknown kind or a record that is short, does not fit the data or lacks its end byte.
    static std::unique_ptr<CAuxObject> CreateFromRecord(const uint8_t* record, size_t available);

    uint8_t m_kind = 0;
    uint16_t m_flags = 0;
    // 0 not selected; 1 selected; 2 selected with its mark shown.
    uint8_t m_selection = 0;
};

// An output area: a rectangle of the page (millimetres, kept as given, not normalised).
class COutArea : public CAuxObject {
public:
    COutArea();
    COutArea(float x1, float y1, float x2, float y2);

    void DrawXor(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area) override;
    bool GetRect(CFloatRect* out) override;
    bool GetBounds(CFloatRect* out) override;
    uint32_t WriteRecord(MemoryHandle& out) const override;
    bool CanRotate() const override;
    void Offset(float dx, float dy) override;
    // Hit on the frame (within the tolerance of an edge), not in the interior.
    bool HitTest(float x, float y, float tolerance) override;
    bool HitCorner(CViewServices* view, float x, float y, int* corner) override;
    bool SetRect(float x1, float y1, float x2, float y2) override;
    bool Invalidate(CViewServices* view, bool erase) override;
    void DrawFrame(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area) override;
    void DrawFilled(DeviceContext& dc, const CMatrix& matrix, const CFloatRect* area) override;

    // A new output area from a 'B' record, or none (see CAuxObject::CreateFromRecord).
    static std::unique_ptr<COutArea> CreateFromRecord(const uint8_t* record, size_t available);

    CFloatRect m_rect;

private:
    DeviceRect DeviceBounds(const CMatrix& matrix) const;
};

// The stored length of an auxiliary-object record at `record`, bounded by the bytes at hand:
// min(available, stored length), or 0 when not even the length field is there.
size_t AuxRecordLimit(const uint8_t* record, size_t available);
