/*
 * Keeps one process-wide tracer pointer; installing another does not delete the old.
 */
#include "text/BitmapTracer.h"

namespace {
CBitmapTracer* g_tracer = nullptr;
}

CBitmapTracer* SetBitmapTracer(CBitmapTracer* tracer)
{
    CBitmapTracer* previous = g_tracer;
    g_tracer = tracer;
    return previous;
}

CBitmapTracer* GetBitmapTracer() { return g_tracer; }
