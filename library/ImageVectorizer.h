#pragma once
// Tracing: turns a picture of at most two colours into an outline block. The program prepares
// the picture itself (its rows in its own depth, bottom row first as a DIB keeps them, a count
// of its colours, a 0/1 mask per colour) and hands each mask to an outside tracing library,
// which returns one '#' outline record in the mask's pixel coordinates. Two libraries share
// one entry point, ImageVector: "Vector.dll" (settings section "VECTOR") and "Trace.dll"
// (section "TRACE").

#include <cstdint>
#include <memory>
#include <vector>

#include "library/Dib.h"
#include "platform/DllLoader.h"
#include "plugin/TraceApi.h"

class CSeg;
class QImage;
class QWidget;

// A picture's rows in its own depth (1, 4, 8, 16 or 24 bits; 32-bit pictures keep 32), bottom
// row first, each padded to a multiple of 4 bytes, with the colour table (0x00RRGGBB) of
// pictures of 8 bits or fewer.
struct DibRows {
    BitmapInfoHeader header {};
    std::vector<uint32_t> colors;
    std::vector<uint8_t> bits;

    size_t RowBytes() const;
    const uint8_t* Row(int storedRow) const;
};

// The picture's rows; false for a null picture.
bool GetDibRows(const QImage& picture, DibRows& rows);
// The pixel value at x of a stored row for the given depth; 0 for a depth it does not know.
uint32_t GetDibPixel(const uint8_t* row, int bitsPerPixel, int x);
// The distinct pixel values into the list, at most capacity of them; the result is their
// number, or capacity + 1 as soon as a further value turns up. The list's first value is the
// background (see the source for how it is chosen).
unsigned CountImageColors(const DibRows& rows, std::vector<uint32_t>& list, unsigned capacity = 2);
// width x height bytes, 1 where the pixel of the stored row equals the value.
std::vector<uint8_t> MakeColorMask(const DibRows& rows, uint32_t value);
// The same into a buffer kept between traces (resized, every byte written).
void MakeColorMask(const DibRows& rows, uint32_t value, std::vector<uint8_t>& mask);

// What both tracing libraries share: the entry point ImageVector, looked up by name.
// ImageVector gives the record bytes the library returned, empty for none (library not loaded,
// no mask, width or height below 3, or nothing traced).
class CImageVectorDll : public CDllLoader {
public:
    void* Load(const char* fileName = nullptr) override;
    std::vector<uint8_t> ImageVector(const std::vector<uint8_t>& mask, int width, int height, void* window);

protected:
    explicit CImageVectorDll(const char* fileName);
    // The parameters from the library's own settings section, read before every call.
    virtual void ReadLibraryParams(ImageVectorParams& params) const = 0;
    void OnRelease() override;

private:
    void* m_entry = nullptr;
};

class CVectorDll : public CImageVectorDll {
public:
    CVectorDll();
    // The parameters from the settings section "VECTOR" (presets by "Delta").
    static void ReadParams(ImageVectorParams& params);

protected:
    void ReadLibraryParams(ImageVectorParams& params) const override { ReadParams(params); }
};

class CTraceDll : public CImageVectorDll {
public:
    CTraceDll();
    // The parameters from the settings section "TRACE".
    static void ReadParams(ImageVectorParams& params);

protected:
    void ReadLibraryParams(ImageVectorParams& params) const override { ReadParams(params); }
};

class CImageVectorizer {
public:
    CImageVectorizer();
    ~CImageVectorizer();
    CImageVectorizer(const CImageVectorizer&) = delete;
    CImageVectorizer& operator=(const CImageVectorizer&) = delete;

    // The traced block (a Glyph block in the picture's pixel coordinates), or none: more than
    // two colours (with a message), one colour, or nothing traced. useVector picks Vector.dll,
    // otherwise Trace.dll.
    std::unique_ptr<CSeg> Vectorize(const QImage& picture, bool useVector, QWidget* window);

    CVectorDll& VectorDll() { return m_vector; }
    CTraceDll& TraceDll() { return m_trace; }

private:
    CVectorDll m_vector;
    CTraceDll m_trace;
    // The mask of the last trace, kept so that the next one does not fault a fresh buffer in.
    std::vector<uint8_t> m_mask;
};

// Installs the library's tracer for the text layer (font creation traces glyph pictures), see
// text/BitmapTracer.h. Called once at start.
void RegisterBitmapTracer();
