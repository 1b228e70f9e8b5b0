#pragma once
// The Image block: a BMP or TIF picture stretched into its box on the page. The document keeps
// only the file's path; the picture is read from the file at the first paint and kept for later
// ones. Images are not cut and have no outline, colour or matrix of their own.
//
// The '(' record, 85 counted bytes: '(', u32 85, u8 kind, u16 flags, box (4 f32), the file's
// path in 60 bytes (NUL-terminated, zero-filled), 0xF1; the writer's memory holds a 0xFF after
// the counted bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Seg.h"

class Bitmap;
class CGlyphSeg;

// A picture's pixel rows as its file stores them, top row first, each stride bytes.
struct ImagePixelRows {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t stride = 0;
    unsigned bits = 0;
    std::vector<uint8_t> rows;
};

constexpr uint32_t kImageRecordLength = 85;
// The record's path field: at most this many bytes of path and the terminator.
constexpr size_t kImagePathField = 60;
constexpr size_t kImagePathMax = kImagePathField - 1;

// Reads picture files for the drawing model, which does not know the file formats; the
// library of readers installs one at start-up. Without one, Image blocks draw nothing.
class CImageFileService {
public:
    virtual ~CImageFileService() = default;
    // The file's picture in the bitmap; false (bitmap untouched) when it cannot be shown.
    virtual bool ReadPicture(const std::string& path, Bitmap& picture) = 0;
    // The file's pixel rows; false when the file cannot be read. The rows hold at least
    // stride x height bytes.
    virtual bool ReadPixelRows(const std::string& path, ImagePixelRows& pixels) = 0;
};
// Installs the service (none removes it) and returns the previous one.
CImageFileService* SetImageFileService(CImageFileService* service);
CImageFileService* GetImageFileService();

class CImageSeg : public CSeg {
public:
    CImageSeg();
    // The block of the file; the path is kept as given, byte for byte.
    explicit CImageSeg(std::string path);
    ~CImageSeg() override;

    // The '(' record reader: none for another character or length, a kind byte other than the
    // Image block's, or a box that is not finite. The file is not opened.
    static std::unique_ptr<CSeg> CreateFromRecord(const uint8_t* record, size_t size);

    const std::string& FileName() const { return m_fileName; }
    // True once a paint has read the picture.
    bool HasBitmap() const { return m_bitmap != nullptr; }

    // Reads the picture again, keeping it; false (and no picture kept) when it cannot be read.
    bool LoadBitmap();
    // A new picture from the file, not kept; none when it cannot be read.
    std::unique_ptr<Bitmap> CreateBitmap() const;

    // Engraving bars: a new Glyph block of horizontal bars down the box, each a closed contour
    // whose lower edge follows the grey level of the picture's rows beside it (the settings of
    // the "IMAGE" section size them). None for a picture that is not 8 bits per pixel or cannot
    // be read, or a box too low for one bar.
    std::unique_ptr<CGlyphSeg> MakeEngravingBars();

    void Print(DeviceContext& dc, const CMatrix* matrix, const SegPrintSettings* settings) override;
    bool CanNodeEdit() override;
    // The record holds at most kImagePathMax bytes of the path; a longer path is cut there (Get
    // Image refuses such paths, so only a block made in code can have one).
    uint32_t WriteRecord(MemoryHandle& out) override;
    void DrawOutline(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;
    void DrawFilled(DeviceContext& dc, const CMatrix* matrix, const CFloatRect* clip) override;

private:
    void DrawPicture(DeviceContext& dc, const CMatrix* matrix);

    std::string m_fileName;
    std::unique_ptr<Bitmap> m_bitmap;
};

// Adds the grey levels of the source rows from srcY over n rows into the row buffer (cleared
// first over the stride), each weighted by its share of the span; levels stop at 255. Rows past
// the picture's last are never read.
void AverageImageRows(const ImagePixelRows& pixels, float srcY, float n, std::vector<uint8_t>& row);
