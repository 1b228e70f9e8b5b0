#pragma once
// The arc layout: the characters of a Text block one after another along an arc of a circle,
// each turned so that its top points away from the centre. It also holds the operations the
// arch and path layouts share with it: the cell placement with its four positions against the
// guide, the character boxes, the caret and the handling of the position and flag buttons of
// the layout bars.
//
// Angles are radians with the y axis pointing up: the point at angle a is
// (centre x + radius cos a, centre y - radius sin a).
//
// Record '5', little-endian, 36 bytes:
//    0 u8 '5'   1 u32 36   5 u8 code (18)   6 f32 radius   10 f32 centre x   14 f32 centre y
//   18 f32 start angle   22 f32 end angle   26 u16 flag word   28 f32 reserved (0)
//   32 f32 largest height

#include "text/TextLayout.h"

class CPageControls;

constexpr uint32_t kArcLayoutRecordSize = 36;
// Template ids of the layout bars.
constexpr int kArcLayoutPageId = 260;
constexpr int kVaultLayoutPageId = 1159;
constexpr int kPathLayoutPageId = 268;
// Controls the three layout bars share.
constexpr int kLayoutOutsideButton = 1434; // position 0
constexpr int kLayoutInsideButton = 1435; // position 2
constexpr int kLayoutCenterLineButton = 1436; // position 1
constexpr int kLayoutCenterWordButton = 1437; // position 3
constexpr int kLayoutThrowBackCheck = 1438; // LAYOUT_THROW_BACK
constexpr int kLayoutRotate180Check = 1439; // LAYOUT_ROTATE_180
constexpr int kLayoutAutoFillCheck = 1440; // LAYOUT_FILL

class CArcLayout : public CTextLayout {
public:
    // Everything 0, flags 0, no list and no matrix (the record reader's).
    CArcLayout();
    // The arc through the box's lower corners and the middle of its top (AutoFill on).
    CArcLayout(float x0, float y0, float x1, float y1, CMatrix* matrix, CBoxArray* boxes);

    // A new layout from record '5' of which size bytes are at hand; none for another record
    // character or a record too short.
    static std::unique_ptr<CArcLayout> CreateFromRecord(const uint8_t* record, size_t size);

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

    float m_Radius = 0;
    float m_CenterX = 0;
    float m_CenterY = 0;
    float m_StartAngle = 0;
    float m_EndAngle = 0;
    float m_Reserved = 0;
    float m_LargestHeight = 0;

protected:
    // The shared cell placement: the half turn of Rotate180, the scale by the character's size,
    // the cell's corner against the origin by the position bits and largest height, then a turn
    // by phi (radians) about the character's origin.
    static std::unique_ptr<CMatrix> CellMatrix(const CCharBox& item, uint16_t flags, float largestHeight, float phi);
    // A character of the default text size standing at a point, for placements given no
    // character (the caller owns it).
    static std::unique_ptr<CCharBox> DefaultCharAt(float x, float y);
    // The shared part of the bar pages: the position radio button and the three flag boxes
    // from the flag word, and back (ReadPageFlags returns the new flag word).
    static void ShowPageFlags(CPageControls& page, uint16_t flags);
    static uint16_t ReadPageFlags(const CPageControls& page);
    // The bar's controls when the window shows a page of the given template; none otherwise.
    static CPageControls* PageOf(CPropertyHost* window, int templateId);
    // The shared page creation: the layout's bar made in the window from its template, then
    // its title set.
    bool CreateBar(CPropertyHost* window);
};
