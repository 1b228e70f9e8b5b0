#pragma once
// Tracing pictures into outlines for the text layer, which sits below the library of tracing
// code: font creation draws glyphs into a picture and has them traced. The library installs
// the tracer at start; without one nothing is traced.

#include <memory>

class CSeg;
class QImage;
class QWidget;

class CBitmapTracer {
public:
    virtual ~CBitmapTracer() = default;
    // The traced outline block of a picture of at most two colours, or none.
    virtual std::unique_ptr<CSeg> Vectorize(const QImage& picture, bool useVector, QWidget* window) = 0;
};

// Installs the tracer (none removes it) and returns the previous one.
CBitmapTracer* SetBitmapTracer(CBitmapTracer* tracer);
CBitmapTracer* GetBitmapTracer();
