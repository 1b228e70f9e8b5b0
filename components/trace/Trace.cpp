// The tracing libraries on potrace: the mask becomes potrace's bitmap, potrace's curves become
// one Glyph record. libvector.so and libtrace.so are built from this one source; they differ
// only by the settings the program reads for each and hands over in the record.

#include <potracelib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "components/kestrel/Records.h"
#include "components/trace/TraceApi.h"

namespace {

constexpr int kBits = 8 * static_cast<int>(sizeof(potrace_word));
constexpr potrace_word kHighBit = static_cast<potrace_word>(1) << (kBits - 1);

float Finite(float value, float fallback)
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
void MapParams(const ImageVectorParams& in, potrace_param_t& out)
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

// The outline as the program's records keep it: y = 0 at the top row. This is the one place
// where potrace's upward y (its row 0 is the mask's first, the picture's bottom row) turns.
class Sink {
public:
    explicit Sink(double height)
        : m_height(height)
    {
    }
    void Add(double x, double y, uint8_t flag) { m_nodes.push_back({ x, m_height - y, flag }); }
    void Curve(const potrace_curve_t& curve)
    {
        if (curve.n <= 0)
            return;
        const size_t start = m_nodes.size();
        const potrace_dpoint_t& first = curve.c[curve.n - 1][2];
        Add(first.x, first.y, kestrel::kOnCurve | kestrel::kStart);
        for (int i = 0; i < curve.n; ++i) {
            const potrace_dpoint_t* c = curve.c[i];
            if (curve.tag[i] == POTRACE_CORNER) {
                Add(c[1].x, c[1].y, kestrel::kOnCurve);
                Add(c[2].x, c[2].y, kestrel::kOnCurve);
            } else {
                Add(c[0].x, c[0].y, 0);
                Add(c[1].x, c[1].y, 0);
                Add(c[2].x, c[2].y, kestrel::kOnCurve);
            }
        }
        // The last piece comes back to the start; a closed subpath returns there by itself, so
        // a last straight piece onto the start point is left out.
        if (m_nodes.size() - start > 2 && curve.tag[curve.n - 1] == POTRACE_CORNER)
            m_nodes.pop_back();
        m_nodes.back().flag |= kestrel::kClose;
    }
    std::vector<kestrel::Node>& Nodes() { return m_nodes; }

private:
    double m_height;
    std::vector<kestrel::Node> m_nodes;
};

} // namespace

extern "C" __attribute__((visibility("default"))) uint32_t ImageVector(const ImageVectorParams* params)
{
    if (!params || !params->mask)
        return 0;
    const int32_t width = params->width;
    const int32_t height = params->height;
    if (width < 3 || height < 3 || width > QVX_TRACE_MAX_SIDE || height > QVX_TRACE_MAX_SIDE)
        return 0;

    const int dy = (width + kBits - 1) / kBits;
    std::vector<potrace_word> map(static_cast<size_t>(dy) * static_cast<size_t>(height), 0);
    const uint8_t* row = params->mask;
    for (int32_t y = 0; y < height; ++y, row += width) {
        potrace_word* line = map.data() + static_cast<size_t>(y) * dy;
        for (int32_t x = 0; x < width; ++x)
            if (row[x])
                line[x / kBits] |= kHighBit >> (x % kBits);
    }
    potrace_bitmap_t bitmap { width, height, dy, map.data() };

    potrace_param_t* param = potrace_param_default();
    if (!param)
        return 0;
    MapParams(*params, *param);
    potrace_state_t* state = potrace_trace(param, &bitmap);
    potrace_param_free(param);
    if (!state)
        return 0;
    Sink sink(height);
    if (state->status == POTRACE_STATUS_OK)
        for (const potrace_path_t* path = state->plist; path; path = path->next)
            sink.Curve(path->curve);
    potrace_state_free(state);

    kestrel::Glyph glyph;
    glyph.nodes = std::move(sink.Nodes());
    return kestrel::RecordToHandle(kestrel::GlyphRecord(glyph));
}
