/*
 * Holds an RGB32 QImage and a painter that is opened on first use and stays open between drawing
 * calls. Pixel access goes through Image() or calls EndPainting() itself, so no painter is active
 * while pixels are read, copied or replaced. The painter is mutable because const reads must be
 * able to end it too.
 */
#include "platform/Bitmap.h"

#include <QImage>
#include <QPainter>

Bitmap::Bitmap() : m_image(std::make_unique<QImage>()) {}

Bitmap::Bitmap(int width, int height, ColorValue fill)
    : m_image(std::make_unique<QImage>(width, height, QImage::Format_RGB32))
{
    Fill(fill);
}

// Reading other.Image() ends the source's open painter; the copy starts without one.
Bitmap::Bitmap(const Bitmap& other) : m_image(std::make_unique<QImage>(other.Image())) {}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other)
        Image() = other.Image();
    return *this;
}

Bitmap::~Bitmap()
{
    EndPainting();
}

bool Bitmap::IsNull() const { return m_image->isNull(); }
int Bitmap::Width() const { return m_image->width(); }
int Bitmap::Height() const { return m_image->height(); }

void Bitmap::Resize(int width, int height, ColorValue fill)
{
    // The old picture is not carried over; the new one is filled whole.
    Image() = QImage(width, height, QImage::Format_RGB32);
    Fill(fill);
}

void Bitmap::Fill(ColorValue color)
{
    if (!IsNull())
        Image().fill(QColor::fromRgb(0xFF000000u | color));
}

ColorValue Bitmap::Pixel(int x, int y) const
{
    // A point outside reads as 0, which is also black.
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    return Image().pixel(x, y) & 0xFFFFFFu;
}

void Bitmap::SetPixel(int x, int y, ColorValue color)
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    // Bitmap colours have a zero top byte, while RGB32 expects 0xFF there: 0x123456 is stored as
    // 0xFF123456, and Pixel() masks it off again.
    Image().setPixel(x, y, 0xFF000000u | color);
}

long Bitmap::CountPixelsNot(ColorValue color) const
{
    // Ended once here, so the loop can read the rows straight from m_image.
    EndPainting();
    long n = 0;
    for (int y = 0; y < Height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(m_image->constScanLine(y));
        for (int x = 0; x < Width(); ++x)
            if ((row[x] & 0xFFFFFFu) != color)
                ++n;
    }
    return n;
}

bool Bitmap::SamePixels(const Bitmap& other) const
{
    if (Width() != other.Width() || Height() != other.Height())
        return false;
    EndPainting();
    other.EndPainting();
    for (int y = 0; y < Height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(m_image->constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(other.m_image->constScanLine(y));
        for (int x = 0; x < Width(); ++x)
            if ((a[x] & 0xFFFFFFu) != (b[x] & 0xFFFFFFu))
                return false;
    }
    return true;
}

bool Bitmap::SavePng(const std::string& path) const
{
    return Image().save(QString::fromStdString(path), "PNG");
}

bool Bitmap::Load(const std::string& path)
{
    // Loading into a temporary keeps the current picture when the file cannot be read.
    QImage img;
    if (!img.load(QString::fromStdString(path)))
        return false;
    // The row scans read each pixel as a 32-bit QRgb, so other formats are converted.
    Image() = img.convertToFormat(QImage::Format_RGB32);
    return true;
}

QImage& Bitmap::Image()
{
    EndPainting();
    return *m_image;
}

const QImage& Bitmap::Image() const
{
    EndPainting();
    return *m_image;
}

QPainter& Bitmap::Painter()
{
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(m_image.get());
    return *m_painter;
}

void Bitmap::EndPainting() const
{
    m_painter.reset();
}
