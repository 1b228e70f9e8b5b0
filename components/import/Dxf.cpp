// DXF drawings through dxflib: lines, polylines (with bulges), arcs and circles of the model
// space, in drawing units taken as millimetres, y upward. Entities inside block definitions
// are drawn only where a block is inserted, which this reader does not do.

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "components/import/Outline.h"

namespace import {

namespace {

// Turns dxflib's callbacks into sink calls while the file is being parsed. Lines, arcs and circles
// are drawn at once; a polyline's vertices come one by one after addPolyline, so they are gathered
// and drawn only when the next entity, a block boundary or the end shows that it is complete.
// Hence every entity callback calls FinishPolyline first.
class Collector : public DL_CreationAdapter {
public:
    explicit Collector(OutlineSink& sink)
        : m_sink(sink)
    {
    }

    void addBlock(const DL_BlockData&) override
    {
        // Before the flag changes: a pending polyline must be judged by the side of the block
        // boundary it was read on.
        FinishPolyline();
        m_inBlock = true;
    }
    void endBlock() override
    {
        FinishPolyline();
        m_inBlock = false;
    }

    void addLine(const DL_LineData& d) override
    {
        FinishPolyline();
        if (m_inBlock)
            return;
        m_sink.MoveTo(d.x1, d.y1);
        m_sink.LineTo(d.x2, d.y2);
        m_sink.EndOpen();
        ++m_entities;
    }

    void addArc(const DL_ArcData& d) override
    {
        FinishPolyline();
        if (m_inBlock || !(d.radius > 0))
            return;
        // From 350 to 10 degrees fmod gives -340, made 20; equal angles give 0, made a full turn
        // of 360.
        double sweep = std::fmod(d.angle2 - d.angle1, 360.0);
        if (sweep <= 0)
            sweep += 360.0;
        // With a subpath still open, ArcTo would draw a line from its end to the arc's start.
        m_sink.EndOpen();
        m_sink.ArcTo(d.cx, d.cy, d.radius, d.angle1 * M_PI / 180, sweep * M_PI / 180);
        m_sink.EndOpen();
        ++m_entities;
    }

    void addCircle(const DL_CircleData& d) override
    {
        FinishPolyline();
        if (m_inBlock || !(d.radius > 0))
            return;
        m_sink.EndOpen();
        m_sink.ArcTo(d.cx, d.cy, d.radius, 0, 2 * M_PI);
        m_sink.Close();
        ++m_entities;
    }

    void addPolyline(const DL_PolylineData& d) override
    {
        FinishPolyline();
        m_polyline = true;
        m_closed = (d.flags & 1) != 0;
        m_vertices.clear();
    }

    void addVertex(const DL_VertexData& d) override
    {
        if (m_polyline)
            m_vertices.push_back(d);
    }

    void endSequence() override { FinishPolyline(); }
    void endEntity() override { FinishPolyline(); }

    void FinishPolyline()
    {
        if (!m_polyline)
            return;
        // Cleared before any return, so that a second call for the same polyline draws nothing.
        m_polyline = false;
        if (m_inBlock || m_vertices.size() < 2)
            return;
        m_sink.EndOpen();
        m_sink.MoveTo(m_vertices[0].x, m_vertices[0].y);
        const size_t n = m_vertices.size();
        // Four vertices make 4 pieces when closed, the last leading back to vertex 0 through the
        // modulo, and 3 when open.
        const size_t pieces = m_closed ? n : n - 1;
        for (size_t i = 0; i < pieces; ++i) {
            const DL_VertexData& a = m_vertices[i];
            const DL_VertexData& b = m_vertices[(i + 1) % n];
            // A vertex's bulge shapes the piece that leaves it, so the last vertex's bulge counts
            // only in a closed polyline.
            Piece(a.x, a.y, b.x, b.y, a.bulge);
        }
        if (m_closed)
            m_sink.Close();
        else
            m_sink.EndOpen();
        ++m_entities;
    }

    int Entities() const { return m_entities; }

private:
    // A straight piece, or for a bulge b an arc of 4 atan b (counterclockwise when positive).
    void Piece(double x1, double y1, double x2, double y2, double bulge)
    {
        // A zero bulge would divide by zero below, and ends that coincide give no chord to place a
        // centre by.
        if (bulge == 0 || !std::isfinite(bulge) || (x1 == x2 && y1 == y2)) {
            m_sink.LineTo(x2, y2);
            return;
        }
        const double dx = x2 - x1, dy = y2 - y1;
        // The centre lies f chord lengths off the chord's middle, at right angles to it. From
        // (0,0) to (2,0) a bulge of 1 gives f = 0, centre (1,0), radius 1 and a sweep of pi; a
        // bulge of 0.5 gives f = 0.375 and centre (1,0.75).
        const double f = (1 - bulge * bulge) / (4 * bulge);
        const double cx = (x1 + x2) / 2 - f * dy, cy = (y1 + y2) / 2 + f * dx;
        const double r = std::hypot(x1 - cx, y1 - cy);
        m_sink.ArcTo(cx, cy, r, std::atan2(y1 - cy, x1 - cx), 4 * std::atan(bulge));
    }

    OutlineSink& m_sink;
    bool m_inBlock = false;
    bool m_polyline = false;
    bool m_closed = false;
    std::vector<DL_VertexData> m_vertices;
    int m_entities = 0;
};

} // namespace

bool ReadDxf(const std::string& path, OutlineSink& sink, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "Cannot open " + path;
        return false;
    }
    Collector collector(sink);
    DL_Dxf dxf;
    bool read = false;
    try {
        read = dxf.in(path, &collector);
    } catch (...) {
        read = false;
    }
    // The last polyline may still be pending when the parser returns or throws.
    collector.FinishPolyline();
    sink.EndOpen();
    if (!read) {
        error = "Cannot read " + path + " as a DXF drawing";
        return false;
    }
    if (collector.Entities() == 0 || sink.Empty()) {
        error = path + " holds no lines, polylines, arcs or circles";
        return false;
    }
    return true;
}

} // namespace import
