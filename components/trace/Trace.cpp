// The tracing libraries on potrace: the mask becomes potrace's bitmap, potrace's curves become
// one Glyph record. libvector.so and libtrace.so are built from this one source; they differ
// only by the settings the program reads for each and hands over in the record.

#include <potracelib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "components/kestrel/Records.h"
#include "components/trace/PotraceParams.h"
#include "plugin/TraceApi.h"

namespace {

constexpr int kBits = 8 * static_cast<int>(sizeof(potrace_word));

// One mask row (a byte a pixel, non-zero for ink) as potrace's words, first pixel in the high
// bit; the bits past the row's end are 0. Eight pixels go at a time: each byte is first made 0
// or 1, then the multiplication gathers the eight low bits into one byte, first pixel highest.
void PackRow(const uint8_t* row, int32_t width, potrace_word* line)
{
    static_assert(kBits % 8 == 0);
    constexpr int kBytes = kBits / 8;
    const int32_t words = (width + kBits - 1) / kBits;
    for (int32_t w = 0; w < words; ++w) {
        potrace_word word = 0;
        const int32_t first = w * kBits;
        for (int c = 0; c < kBytes; ++c) {
            const int32_t x = first + 8 * c;
            if (x >= width)
                break;
            uint64_t eight = 0;
            if (x + 8 <= width) {
                std::memcpy(&eight, row + x, 8);
                eight |= eight >> 4;
                eight |= eight >> 2;
                eight |= eight >> 1;
                eight &= 0x0101010101010101ULL;
                eight = (eight * 0x8040201008040201ULL) >> 56;
            } else {
                for (int32_t k = 0; x + k < width; ++k)
                    if (row[x + k])
                        eight |= 0x80u >> k;
            }
            word |= static_cast<potrace_word>(eight) << (kBits - 8 - 8 * c);
        }
        line[w] = word;
    }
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
    // Kept from one trace to the next: every word is written below, and a large bitmap need not
    // be faulted in afresh each time.
    thread_local std::vector<potrace_word> map;
    map.resize(static_cast<size_t>(dy) * static_cast<size_t>(height));
    const uint8_t* row = params->mask;
    for (int32_t y = 0; y < height; ++y, row += width)
        PackRow(row, width, map.data() + static_cast<size_t>(y) * dy);
    potrace_bitmap_t bitmap { width, height, dy, map.data() };

    potrace_param_t* param = potrace_param_default();
    if (!param)
        return 0;
    tracelib::MapParams(*params, *param);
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
