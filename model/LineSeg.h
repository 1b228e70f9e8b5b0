#pragma once
// The Line block: a straight segment between two end points, which the Select tool drags as
// handles 0 and 1. It draws, prints and converts through its outline path.
//
// The '$' record, 49 bytes: '$', u32 49, u8 1, u16 flags, f32 start x, y, end x, y, box (4 f32),
// u32 colour, u32 reserved, u8 0; the writer's memory holds a 0xF1 after the counted bytes.
// The record has no room for the block matrix: the end points are written as the matrix puts
// them on the page, so a line read back (document, clipboard, clone) stands where it stood,
// with the identity matrix.

#include <cstdint>
#include <memory>

#include "model/Seg.h"

// The counted bytes of the '$' record.
constexpr uint32_t kLineRecordLength = 49;

class CLineSeg : public CSeg {
public:
    CLineSeg();
    ~CLineSeg() override;

    // The '$' record reader: none for another character, a record that is not 49 bytes, or
    // end points or a box that are not finite numbers.
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    // The end points mapped by the block matrix.
    FloatPoint MappedStart() const;
    FloatPoint MappedEnd() const;
    // The box becomes the rectangle spanned by the mapped end points.
    void RecalcBox();

    // Virtual operations of the block.
    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    void DrawSelectionMarks(DeviceContext& dc, const CMatrix* matrix) override;
    // Draws the marks and the line exclusive-or on the view as they stand: a call before and
    // one after MoveHandle move the picture.
    void DrawHandleDrag(CViewServices* view, int32_t handle, float x, float y) override;
    void MoveHandle(uint32_t flags, int32_t handle, float x, float y) override;
    bool HitTest(CViewServices* view, float x, float y) override;
    bool HitHandle(CViewServices* view, float x, float y, int32_t& handle) override;
    void Offset(float dx, float dy) override;
    void ScaleToRect(float left, float top, float right, float bottom, int flag) override;
    void ApplyMatrix(const CMatrix& matrix) override;
    std::unique_ptr<COutlinePath> GetOutline(const CMatrix* matrix, CFloatRect* extra) override;
    uint32_t WriteRecord(MemoryHandle& out) override;
    std::unique_ptr<CSeg> ConvertToGlyph(int32_t colorFilter) override;
    void SetColor(CDesignViewServices* view, uint32_t color, bool redraw) override;
    void RegisterColor(std::vector<std::string>& colors) override;
    void DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;

    FloatPoint m_start { 0, 0 };
    FloatPoint m_end { 0, 0 };
    uint32_t m_reserved = 0;
    uint32_t m_color = 0;
};
