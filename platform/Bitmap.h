#pragma once
// A 32-bit RGB pixel image: the surface device contexts draw on, back buffers of windows,
// and the pixels that image blocks and tests look at. No Qt in this header.

#include <cstdint>
#include <memory>
#include <string>

class QImage;
class QPainter;

// Colours are 0x00RRGGBB throughout the program.
using ColorValue = uint32_t;
constexpr ColorValue RGBColor(uint8_t r, uint8_t g, uint8_t b)
{
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}
constexpr uint8_t RedOf(ColorValue c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t GreenOf(ColorValue c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(ColorValue c) { return static_cast<uint8_t>(c); }

class Bitmap {
public:
    Bitmap();
    Bitmap(int width, int height, ColorValue fill = 0xFFFFFF);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap();

    bool IsNull() const;
    int Width() const;
    int Height() const;
    void Resize(int width, int height, ColorValue fill = 0xFFFFFF);
    void Fill(ColorValue color);
    ColorValue Pixel(int x, int y) const;
    void SetPixel(int x, int y, ColorValue color);
    // Number of pixels whose colour differs from the given one.
    long CountPixelsNot(ColorValue color) const;
    bool SamePixels(const Bitmap& other) const;
    bool SavePng(const std::string& path) const;
    bool Load(const std::string& path);

    // The image; any painter left open on it by Painter() is ended first.
    QImage& Image();
    const QImage& Image() const;
    // A painter open on the image, kept open across calls: device contexts stroke and fill
    // many shapes in a row, and opening a painter for each costs more than drawing a small one.
    // Callers set every state they rely on each time (other contexts share it). Every other
    // use of the bitmap, and the end of the context that drew, ends it.
    QPainter& Painter();
    void EndPainting() const;

private:
    std::unique_ptr<QImage> m_image;
    mutable std::unique_ptr<QPainter> m_painter;
};
