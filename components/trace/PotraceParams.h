#ifndef QVX_POTRACE_PARAMS_H
#define QVX_POTRACE_PARAMS_H
// The tracing libraries' fitting parameters in potrace's terms; shared with the benchmark that
// measures the libraries against potrace called with the same parameters.

#include <potracelib.h>

#include <cmath>

#include "plugin/TraceApi.h"

namespace tracelib {

inline float Finite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The fitting parameters in potrace's terms. The built-in values of the program's settings
// give potrace's own defaults, so a trace with them matches potrace's command:
// - speckles of at most FilterIterationCount - 1 pixels are dropped (3 gives potrace's 2; the
//   smoothing presets 1 to 4 keep 0 to 3 pixels as noise);
// - CornerThreshold is the angle in degrees under which a turn stays a corner; potrace's corner
//   threshold alphamax is it over 100 (100 gives potrace's 1), at most potrace's 4/3, where
//   nothing is a corner any more;
// - ErrorThreshold is the fitting error in pixels that joining curves may add; potrace's
//   tolerance is 0.4 times it (0.5 gives potrace's 0.2).
// The other fields belong to the program's settings and presets and have no potrace match.
inline void MapParams(const ImageVectorParams& in, potrace_param_t& out)
{
    const int32_t speckle = in.FilterIterationCount - 1;
    out.turdsize = speckle < 0 ? 0 : (speckle > 1000000 ? 1000000 : speckle);
    const float corner = Finite(in.CornerThreshold, 100.0f);
    out.alphamax = corner <= 0 ? 0.0 : std::fmin(corner / 100.0, 4.0 / 3.0);
    const float error = Finite(in.ErrorThreshold, 0.5f);
    out.opttolerance = error <= 0 ? 0.0 : std::fmin(error * 0.4, 10.0);
    out.opticurve = 1;
    out.turnpolicy = POTRACE_TURNPOLICY_MINORITY;
}

} // namespace tracelib

#endif
