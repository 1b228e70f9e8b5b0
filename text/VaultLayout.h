#pragma once
// The arch layout: the characters along the arc of the circle through two base points and an
// apex; edited by its width and height. The guide circle is not stored: it is computed from
// the three points whenever it is needed. Cell placement, boxes, caret and page handling are
// the arc layout's.
//
// Record '6', little-endian, 40 bytes:
//    0 u8 '6'   1 u32 40   5 u8 code (17)   6 f32 first base x   10 f32 first base y
//   14 f32 second base x   18 f32 second base y   22 f32 apex x   26 f32 apex y
//   30 u16 flag word   32 4 bytes 0   36 f32 largest height

#include "text/ArcLayout.h"

constexpr uint32_t kVaultLayoutRecordSize = 40;

class CVaultLayout : public CArcLayout {
public:
    // Code 17, flags 0, all points 0 (the record reader's).
    CVaultLayout();
    // The arch over the box (AutoFill on; ThrowBack when the box grows downward).
    CVaultLayout(float x0, float y0, float x1, float y1, CMatrix* matrix, CBoxArray* boxes);

    static std::unique_ptr<CVaultLayout> CreateFromRecord(const uint8_t* record, size_t size);

    void PlaceBox(CCharBox* item) override;
    uint32_t WriteRecord(MemoryHandle& out) const override;
    std::unique_ptr<CMatrix> GetBoxMatrix(const CCharBox* item) const override;
    std::unique_ptr<CMatrix> GetBoxMatrixAt(int index) const override;
    void DrawGuides(DeviceContext& dc, const CMatrix* matrix) const override;
    void GetCaretLine(int index, int side, FloatPoint& p1, FloatPoint& p2) const override;
    int GetCaretAt(int index, float x, float y, FloatPoint& p1, FloatPoint& p2) const override;
    void GetLineStart(FloatPoint& p1, FloatPoint& p2, float sizeX, float sizeY) const override;
    int GetSideAt(int index, float x, float y) const override;
    bool HitTestHandle(CViewServices* view, float x, float y, int32_t& handle) const override;
    void Reflow(int from) override;
    bool DragHandle(uint32_t flags, int32_t handle, float x, float y, float dx, float dy) override;
    void Offset(float dx, float dy) override;
    bool CreatePropertyPage(CPropertyHost* window) override;
    void ShowProperties(CPropertyHost* window) override;
    bool ReadProperties(CPropertyHost* page) override;
    void SetPropertyTitle(CPropertyHost* window) override;
    int GetPropertyPageId() const override;

    void PlaceForward();
    void PlaceBackward();

    FloatPoint m_Base1 { 0, 0 };
    FloatPoint m_Base2 { 0, 0 };
    FloatPoint m_Apex { 0, 0 };
};
