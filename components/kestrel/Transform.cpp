// The envelope transform entry points: a table of transforms behind u32 handles, their data,
// their drawing, the mouse and the keys.

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "components/HostLink.h"
#include "components/kestrel/Envelope.h"
#include "plugin/KestrelApi.h"

using namespace kestrel;

namespace {

// The values are those of the Windows mouse messages.
enum MouseMessage : uint32_t {
    kMouseMove = 512,
    kLeftDown = 513,
    kLeftUp = 514,
    kLeftDoubleClick = 515,
    kRightDown = 516,
    kRightUp = 517,
};

// Half the side of a drawn handle and the reach of a press around it, in pixels.
constexpr int kHandleHalf = 3;
constexpr double kPickPixels = 5;

// What lies behind one handle: the envelope itself, and what the drawing and the mouse leave for
// later calls. Only the envelope goes into the saved data.
struct TransformState {
    Envelope env;
    // The block's matrix. The program hands its address once and keeps it valid until the
    // transform is deleted; it is read, never written, to take page points into the block.
    const KestrelMatrix* blockMatrix = nullptr;
    // Pixels per unit of the block's frame at the last drawing: handles are picked in pixels.
    double pixelsPerUnit = 0;
    // The index of the handle being dragged, -1 for none. It stays valid during a drag because the
    // type fixes the number of handles.
    int active = -1;
    bool moved = false;
    int rightHandle = -1;
};

// The table owns the states. Callers hold only numbers, so a number that is no longer in it is
// found missing instead of being followed.
std::map<uint32_t, std::unique_ptr<TransformState>> g_transforms;
uint32_t g_lastHandle = 0;
// Page units per pixel of the active view, copied when a view becomes active.
double g_viewScale = 0;

uint32_t AddTransform(std::unique_ptr<TransformState> state)
{
    do {
        // 0 is passed over when the counter wraps, as the entry points return it for failure.
        // Numbers still in use are skipped by the loop.
        if (++g_lastHandle == 0)
            g_lastHandle = 1;
    } while (g_transforms.count(g_lastHandle));
    g_transforms.emplace(g_lastHandle, std::move(state));
    return g_lastHandle;
}

TransformState* Find(uint32_t handle)
{
    auto it = g_transforms.find(handle);
    return it == g_transforms.end() ? nullptr : it->second.get();
}

Affine AffineOf(const KestrelMatrix& m)
{
    return { m.m11, m.m12, m.m21, m.m22, m.m31, m.m32 };
}

// The page point in the block's frame.
Pt ToBlock(const TransformState& t, float x, float y)
{
    Affine inverse;
    // The matrix is read afresh on each call, so a change the program makes to it counts at once.
    // Without one, or with a singular one, page points are used as block points.
    if (t.blockMatrix && AffineOf(*t.blockMatrix).Invert(inverse))
        return inverse.Map(x, y);
    return { x, y };
}

// The reach of a press in block units, from the best scale known. At 4 pixels per unit it is 5 / 4
// = 1.25. Before the first drawing the view's scale serves: 0.25 page units per pixel and a block
// scale of 2 give 5 * 0.25 / 2 = 0.625. With neither it is one unit.
double PickDistance(const TransformState& t)
{
    if (t.pixelsPerUnit > 0)
        return kPickPixels / t.pixelsPerUnit;
    if (g_viewScale > 0) {
        double blockScale = 1;
        if (t.blockMatrix) {
            const Affine m = AffineOf(*t.blockMatrix);
            // The root of the determinant is an even scale for an uneven matrix: 4 across and 1
            // down count as 2.
            blockScale = std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21));
        }
        if (blockScale > 0)
            return kPickPixels * g_viewScale / blockScale;
    }
    return 1;
}

int HitHandle(const TransformState& t, Pt p)
{
    const double reach = PickDistance(t);
    int best = -1;
    double bestDistance = reach;
    for (size_t i = 0; i < t.env.handles.size(); ++i) {
        const double d = std::hypot(t.env.handles[i].x - p.x, t.env.handles[i].y - p.y);
        // The nearest handle wins. Of two at the same distance the later one does, so a type's own
        // handle is preferred to a corner lying under it.
        if (d <= bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

// A pixel coordinate as the program truncates one: toward zero, held to the int32 range, NaN
// as 0.
int32_t TruncateToInt(float v)
{
    // A cast from outside the int32 range is undefined, so the limits are tested first. 2147483520
    // is the largest float below 2^31. NaN fails all three comparisons and falls through to 0.
    if (v > -2147483648.0f && v < 2147483520.0f)
        return static_cast<int32_t>(v);
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return 0;
}

QvxDevicePoint Device(const Affine& m, Pt p)
{
    const Pt q = m.Map(p.x, p.y);
    return { TruncateToInt(static_cast<float>(q.x)), TruncateToInt(static_cast<float>(q.y)) };
}

} // namespace

// Index 0 asks for the number of types; from 1 up it asks for one type, and 0 then means there is
// none. Name and picture are each optional.
uint16_t dllGetTransformInfo(uint16_t index, char* name, uint32_t nameSize, uint32_t* picture)
{
    try {
        if (index == 0)
            return kTypeCount;
        const char* typeName = TypeName(index);
        if (!typeName)
            return 0;
        if (name && nameSize > 0) {
            // One byte is kept for the closing zero: a nameSize of 8 takes at most 7 characters.
            const size_t n = std::min<size_t>(std::strlen(typeName), nameSize - 1);
            std::memcpy(name, typeName, n);
            name[n] = '\0';
        }
        if (picture) {
            const std::vector<uint32_t> pixels = TypePicture(index);
            const auto bytes = static_cast<uint32_t>(pixels.size() * 4);
            *picture = host::GlobalAlloc(bytes);
            void* p = host::GlobalLock(*picture);
            if (p) {
                std::memcpy(p, pixels.data(), bytes);
                host::GlobalUnlock(*picture);
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

uint32_t dllInitTransformSeg(uint16_t type, float left, float top, float right, float bottom)
{
    try {
        // An unknown type shows as one without handles. The corners must be finite because all
        // handles are derived from them.
        if (HandleCount(type) == 0 || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right)
            || !std::isfinite(bottom))
            return 0;
        auto state = std::make_unique<TransformState>();
        state->env.type = type;
        state->env.box = { left, top, right, bottom };
        state->env.handles = DefaultHandles(type, state->env.box);
        return AddTransform(std::move(state));
    } catch (...) {
        return 0;
    }
}

void dllTFTransSegData(uint32_t transform, KestrelMatrix* matrix)
{
    // Only the address is stored. Null takes the matrix away again, and ToBlock then leaves points
    // as they are.
    if (TransformState* t = Find(transform))
        t->blockMatrix = matrix;
}

void dllDeleteTransform(uint32_t transform)
{
    g_transforms.erase(transform);
}

void dllSetGlobalVarPointer(uint32_t*, KestrelMatrix*, double* scale, uint32_t*)
{
    // Only the scale is of use, and it is copied: the view's pointers are not kept.
    if (scale && std::isfinite(*scale) && *scale > 0)
        g_viewScale = *scale;
}

void dllDrawTransform(uint32_t deviceContext, uint32_t transform, const KestrelMatrix* matrix)
{
    try {
        TransformState* t = Find(transform);
        if (!t || deviceContext == 0 || !matrix)
            return;
        const Affine m = AffineOf(*matrix);
        // Kept for the mouse: PickDistance turns pixels into block units with it, so a press fits
        // what was last drawn.
        t->pixelsPerUnit = std::sqrt(std::fabs(m.m11 * m.m22 - m.m12 * m.m21));
        // The envelope's edge once around, then a square about each handle.
        constexpr int kSteps = 24;
        std::vector<QvxDevicePoint> edge;
        for (int side = 0; side < 4; ++side) {
            for (int k = 0; k < kSteps; ++k) {
                const double s = static_cast<double>(k) / kSteps;
                // The sides run along the top, down the right, back along the bottom and up the
                // left. Each stops one step short of its end, where the next begins, so no corner
                // comes twice: 4 * 24 = 96 points, and the first one again to close the line.
                const double u = side == 0 ? s : side == 1 ? 1 : side == 2 ? 1 - s : 0;
                const double v = side == 0 ? 0 : side == 1 ? s : side == 2 ? 1 : 1 - s;
                edge.push_back(Device(m, MapPoint(t->env, u, v)));
            }
        }
        edge.push_back(edge.front());
        host::Polyline(deviceContext, edge.data(), static_cast<int32_t>(edge.size()));
        for (const Pt& h : t->env.handles) {
            const QvxDevicePoint c = Device(m, h);
            const QvxDevicePoint square[5] = { { c.x - kHandleHalf, c.y - kHandleHalf },
                { c.x + kHandleHalf, c.y - kHandleHalf }, { c.x + kHandleHalf, c.y + kHandleHalf },
                { c.x - kHandleHalf, c.y + kHandleHalf }, { c.x - kHandleHalf, c.y - kHandleHalf } };
            host::Polyline(deviceContext, square, 5);
        }
    } catch (...) {
    }
}

// Presses and double clicks return the handle's index plus 1, so 0 can mean that none was hit;
// moves and releases return whether something changed. A drag runs from left down through the
// moves to left up.
int32_t dllDoMouseCmd(uint32_t transform, uint32_t message, uint32_t, float x, float y)
{
    TransformState* t = Find(transform);
    if (!t || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    const Pt p = ToBlock(*t, x, y);
    switch (message) {
    case kLeftDown:
        t->active = HitHandle(*t, p);
        t->moved = false;
        return t->active + 1;
    case kMouseMove:
        if (t->active < 0)
            return 0;
        // Rounded to single precision, as the handles are stored, so the envelope in use matches
        // the one read back from its data.
        t->env.handles[t->active] = { static_cast<float>(p.x), static_cast<float>(p.y) };
        t->moved = true;
        return 1;
    case kLeftUp: {
        // A press and release without a move between them changes nothing and returns 0.
        const int changed = t->active >= 0 && t->moved;
        t->active = -1;
        t->moved = false;
        return changed;
    }
    case kLeftDoubleClick: return HitHandle(*t, p) + 1;
    case kRightDown: t->rightHandle = HitHandle(*t, p); return t->rightHandle + 1;
    case kRightUp: {
        // A right click on a handle puts it back where the type starts it.
        const int hit = HitHandle(*t, p);
        const int pressed = t->rightHandle;
        t->rightHandle = -1;
        // The release must land on the handle that was pressed, so sliding off it cancels the
        // reset.
        if (hit < 0 || hit != pressed)
            return 0;
        const Pt home = DefaultHandles(t->env.type, t->env.box)[hit];
        Pt& h = t->env.handles[hit];
        // Exact comparison works because both the starting handles and the moved ones are float
        // values.
        if (h.x == home.x && h.y == home.y)
            return 0;
        h = home;
        return 1;
    }
    default: return 0;
    }
}

int32_t dllTFOnChar(uint32_t transform, uint32_t character, uint32_t)
{
    try {
        TransformState* t = Find(transform);
        if (!t)
            return 0;
        std::vector<Pt> next;
        if (character == 'r' || character == 'R') {
            // Back to the type's starting shape.
            next = DefaultHandles(t->env.type, t->env.box);
        } else if (character == '+' || character == '=' || character == '-' || character == '_') {
            // The effect grows or shrinks: every handle moves away from or toward where it
            // would change nothing.
            const double k = (character == '+' || character == '=') ? 1.25 : 0.8;
            const std::vector<Pt> neutral = NeutralHandles(t->env.type, t->env.box);
            next = t->env.handles;
            for (size_t i = 0; i < next.size(); ++i) {
                next[i] = { static_cast<float>(neutral[i].x + k * (next[i].x - neutral[i].x)),
                    static_cast<float>(neutral[i].y + k * (next[i].y - neutral[i].y)) };
            }
        } else {
            return 0;
        }
        // Compared before the new handles are stored. Handles already at their neutral places do
        // not move, and the key then returns 0.
        bool changed = false;
        for (size_t i = 0; i < next.size(); ++i)
            changed = changed || next[i].x != t->env.handles[i].x || next[i].y != t->env.handles[i].y;
        t->env.handles = next;
        return changed;
    } catch (...) {
        return 0;
    }
}

// Returns the size in bytes and puts the block's handle into memory, which is written only on
// success.
uint32_t dllTFCreateData(uint32_t transform, uint32_t* memory)
{
    try {
        TransformState* t = Find(transform);
        if (!t || !memory)
            return 0;
        const std::vector<uint8_t> data = WriteEnvelopeData(t->env);
        const uint32_t handle = host::GlobalAlloc(static_cast<uint32_t>(data.size()));
        void* p = host::GlobalLock(handle);
        if (!p) {
            if (handle)
                host::GlobalFree(handle);
            return 0;
        }
        std::memcpy(p, data.data(), data.size());
        host::GlobalUnlock(handle);
        *memory = handle;
        return static_cast<uint32_t>(data.size());
    } catch (...) {
        return 0;
    }
}

// The new transform starts without a block matrix or a drawing scale; dllTFTransSegData and
// dllDrawTransform supply them later.
uint32_t dllTFCreateTransformFromData(const uint8_t* data, uint32_t length)
{
    try {
        auto state = std::make_unique<TransformState>();
        if (!ReadEnvelopeData(data, length, state->env))
            return 0;
        return AddTransform(std::move(state));
    } catch (...) {
        return 0;
    }
}

// Reads the outlines, bends them and returns a new block with the result, or 0 when any step
// fails. The request's record is only read.
uint32_t dllDoTransform(uint32_t transform, const TransformRequest* request)
{
    try {
        TransformState* t = Find(transform);
        if (!t || !request)
            return 0;
        std::vector<Glyph> in, out;
        uint16_t flags = 0;
        if (!ReadGlyphsFromHandle(request->record, request->length, in, &flags))
            return 0;
        // The source box comes with the request, not from the box stored in the envelope, which
        // only places the handles.
        const Box source { request->sourceLeft, request->sourceTop, request->sourceRight,
            request->sourceBottom };
        if (!std::isfinite(source.left) || !std::isfinite(source.top) || !std::isfinite(source.right)
            || !std::isfinite(source.bottom))
            return 0;
        if (!MapGlyphs(t->env, source, in, out))
            return 0;
        // The result is a group even when a lone glyph came in, and it carries the state flags of
        // the record that was read. An empty group record becomes 0 here.
        return RecordToHandle(GroupRecord(out, flags));
    } catch (...) {
        return 0;
    }
}

void dllTFGetTransformMatrix(uint32_t transform, KestrelMatrix* matrix)
{
    const TransformState* t = Find(transform);
    // With no block matrix set, the caller's matrix is left as it was.
    if (t && t->blockMatrix && matrix)
        *matrix = *t->blockMatrix;
}

void dllMoveSegHandle() { }
void dllIsPointInSegHandle() { }
void dllDoCommand() { }
void dllTFKeyDown() { }
void dllTFGetNewGlyph() { }
void dllTFGetOutRect() { }
void dllTFMatrixTransformSeg() { }
