/*
 * Turns outline records held as bytes into lists of glyphs and back. Reading walks group records
 * recursively and combines each record's matrix with those around it, so the points come out with
 * every matrix applied. Writing therefore uses identity matrices: glyph records are built first,
 * wrapped in a group, then copied into a memory block. GlyphRecordWriter fills the block in place
 * instead, and needs Open, then one Add for each announced point, then Finish.
 */
#include "components/kestrel/Records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "components/HostLink.h"

namespace kestrel {

namespace {

constexpr uint8_t kGlyphTag = '#';
constexpr uint8_t kGroupTag = ')';
constexpr uint8_t kGlyphKind = 128;
constexpr uint8_t kGroupKind = 129;
// Tag 1, length 4, kind 1, state flags 2, box 16, matrix 36, colour 4 and point count 4 bytes make
// 68; the points follow.
constexpr size_t kGlyphHead = 68;
// The same head up to the matrix, 8 + 16 + 36 bytes; a group has neither colour nor point count.
constexpr size_t kGroupHead = 60;
constexpr size_t kPointBytes = 9;
// Groups inside groups: the program never nests them this deep; damage might.
constexpr int kMaxDepth = 64;

// Built byte by byte because points 9 bytes apart leave the numbers unaligned. Each byte is
// widened before its shift, so a high top byte does not run into a sign bit.
uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LoadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
float LoadF32(const uint8_t* p)
{
    const uint32_t bits = LoadU32(p);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutF32(std::vector<uint8_t>& b, double v)
{
    const float f = static_cast<float>(v);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(b, bits);
}
void StoreU32(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Nine f32 at p, row by row; false when one is not finite. The third column is not used.
bool LoadMatrix(const uint8_t* p, Affine& m)
{
    float v[9];
    for (int k = 0; k < 9; ++k) {
        v[k] = LoadF32(p + 4 * k);
        if (!std::isfinite(v[k]))
            return false;
    }
    // Entries 6 and 7 are the translation. Entries 2, 5 and 8 are dropped, yet they had to be
    // finite to get here.
    m = { v[0], v[1], v[3], v[4], v[6], v[7] };
    return true;
}

void PutIdentityMatrix(std::vector<uint8_t>& b)
{
    for (float v : { 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f })
        PutF32(b, v);
}

// Checks the frame of the record first, then walks the points as a small state machine. The glyph
// is appended only at the very end, so a refused record adds nothing to out. size may exceed the
// stated length, as when two more bytes follow the record in its block.
bool ReadGlyph(const uint8_t* record, size_t size, const Affine& outer, std::vector<Glyph>& out)
{
    if (size < kGlyphHead + 1)
        return false;
    const uint32_t length = LoadU32(record + 1);
    const uint32_t n = LoadU32(record + 64);
    // The sum is done in 64 bits: in 32 bits a count of 477218589 would wrap to 5 point bytes and
    // pass for a record of 74. Three entries give 68 + 1 + 27 = 96. The length is tested against
    // size before the end byte is read through it.
    if (n == 0 || length > size || length != kGlyphHead + 1 + uint64_t(n) * kPointBytes
        || record[length - 1] != 0xF1)
        return false;
    Affine own;
    if (!LoadMatrix(record + 24, own))
        return false;
    const Affine m = own.Then(outer);
    Glyph glyph;
    glyph.stateFlags = LoadU16(record + 6);
    glyph.color = LoadU32(record + 60);
    // The count has been tied to the bytes at hand, so a damaged one cannot ask for a huge
    // reserve.
    glyph.nodes.reserve(n);
    bool inSubpath = false;
    bool ended = false;
    // Control points since the last on-curve point: 0 makes a line, 2 a cubic, and 1 is refused.
    int controls = 0;
    for (uint32_t i = 0; i < n && !ended; ++i) {
        const uint8_t* p = record + kGlyphHead + kPointBytes * i;
        Node node;
        node.flag = p[8];
        const float x = LoadF32(p), y = LoadF32(p + 4);
        // The first end record stops the walk, even when the count promises more entries.
        if (node.flag == kEnd) {
            ended = true;
            break;
        }
        if (!IsGeometry(node.flag)) {
            // A pen colour stands between subpaths; its coordinates hold bytes, kept as they are.
            if (controls != 0)
                return false;
            // Entries with other flags from 0x80 up are dropped without a check of their
            // coordinates.
            if (node.flag == kPenColor) {
                node.x = x;
                node.y = y;
                glyph.nodes.push_back(node);
            }
            continue;
        }
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        const Pt q = m.Map(x, y);
        // Finite input can still overflow here: nine nested factors near the single precision
        // limit of 3.4e38 go beyond a double.
        if (!std::isfinite(q.x) || !std::isfinite(q.y))
            return false;
        node.x = q.x;
        node.y = q.y;
        if (node.flag & kOnCurve) {
            if (node.flag & kStart) {
                if (controls != 0)
                    return false;
                inSubpath = true;
            } else if (!inSubpath) {
                // A point after an ended subpath begins the next one.
                if (controls != 0)
                    return false;
                // The flag is added so that later code can rely on it: flags 0x11, 0x41, 0x01 come
                // out as 0x11, 0x41, 0x11.
                node.flag |= kStart;
                inSubpath = true;
            } else if (controls == 1) {
                return false;
            }
            controls = 0;
            if (node.flag & (kOpenEnd | kClose))
                inSubpath = false;
        } else {
            // A third control in a row, or a control with no on-curve point before it in the
            // subpath, has no curve to belong to.
            if (!inSubpath || controls == 2)
                return false;
            ++controls;
        }
        glyph.nodes.push_back(node);
    }
    if (!ended || controls != 0)
        return false;
    out.push_back(std::move(glyph));
    return true;
}

// Tells a glyph from a group by tag and kind, and calls itself for a group's children. When a
// later child is damaged, out keeps the glyphs of the earlier ones, so a caller must discard it on
// false.
bool ReadRecord(const uint8_t* record, size_t size, const Affine& outer, int depth, std::vector<Glyph>& out,
    uint16_t* groupFlags)
{
    if (!record || size < 6)
        return false;
    if (record[0] == kGlyphTag && record[5] == kGlyphKind) {
        if (groupFlags && size >= 8)
            *groupFlags = LoadU16(record + 6);
        return ReadGlyph(record, size, outer, out);
    }
    if (record[0] != kGroupTag || record[5] != kGroupKind || depth >= kMaxDepth)
        return false;
    // The smallest group is 67 bytes: the head, 0x02, the four bytes of T, 0xFE and 0xF1.
    if (size < kGroupHead + 7)
        return false;
    const uint32_t length = LoadU32(record + 1);
    if (length < kGroupHead + 7 || length > size || record[length - 1] != 0xF1)
        return false;
    if (groupFlags)
        *groupFlags = LoadU16(record + 6);
    Affine own;
    if (!LoadMatrix(record + 24, own))
        return false;
    const Affine m = own.Then(outer);
    // The children's buffer: 2, u32 T, the records, 0xFE, filling the record to its end byte.
    const uint8_t* buffer = record + kGroupHead;
    // T counts from the 0x02 through the 0xFE, leaving out the head and the end byte. The length
    // check above keeps it at 6 or more, so buffer[t - 1] exists. At exactly 6 the loop below does
    // not run and the group reads as empty, which is no failure.
    const uint32_t t = length - static_cast<uint32_t>(kGroupHead) - 1;
    if (buffer[0] != 0x02 || LoadU32(buffer + 1) != t || buffer[t - 1] != 0xFE)
        return false;
    size_t at = 5;
    while (at < t - 1) {
        if (t - 1 - at < 6)
            return false;
        const uint32_t childLength = LoadU32(buffer + at + 1);
        // The lower limit keeps the loop moving, as a length of 0 would never advance it; the
        // upper one keeps a child from reaching over the 0xFE.
        if (childLength < 6 || childLength > t - 1 - at)
            return false;
        // Children get no flags pointer, so the outer record's flags are not overwritten.
        if (!ReadRecord(buffer + at, childLength, m, depth + 1, out, nullptr))
            return false;
        at += childLength;
    }
    return at == t - 1;
}

// Extremes of one coordinate of a cubic between its ends.
void AddCubicExtremes(double a, double b, double c, double d, std::vector<double>& ts)
{
    // Derivative / 3: (b - a)(1-t)^2 + 2(c - b)(1-t)t + (d - c)t^2 = p t^2 + q t + r.
    const double r = b - a, s = c - b, u = d - c;
    const double p = r - 2 * s + u, q = 2 * (s - r);
    // Without a square term the quadratic formula would divide by about zero, so the linear
    // equation is solved. For values 0, 1, 1, 0: r = 1, p = 0, q = -2, and the extreme lies at t =
    // 0.5. When q vanishes too, there is no turning point to add.
    if (std::fabs(p) < 1e-12) {
        if (std::fabs(q) > 1e-12)
            ts.push_back(-r / q);
        return;
    }
    const double disc = q * q - 4 * p * r;
    if (disc < 0)
        return;
    const double root = std::sqrt(disc);
    // Roots outside 0 to 1 are added as well; OutlineBounds drops them.
    ts.push_back((-q + root) / (2 * p));
    ts.push_back((-q - root) / (2 * p));
}

} // namespace

// The translation of this map goes through b's linear part before b's own is added, so order
// matters: doubling and then moving by 10 takes 3 to 16, the other order takes it to 26.
Affine Affine::Then(const Affine& b) const
{
    Affine r;
    r.m11 = m11 * b.m11 + m12 * b.m21;
    r.m12 = m11 * b.m12 + m12 * b.m22;
    r.m21 = m21 * b.m11 + m22 * b.m21;
    r.m22 = m21 * b.m12 + m22 * b.m22;
    r.m31 = m31 * b.m11 + m32 * b.m21 + b.m31;
    r.m32 = m31 * b.m12 + m32 * b.m22 + b.m32;
    return r;
}

// Inverts the 2 x 2 part through its determinant, then takes the old translation back through that
// inverse: x' = 2x + 10 gives 0.5 and -5. out is untouched on false, and must be another object
// than this one, whose entries are still read while out is filled.
bool Affine::Invert(Affine& out) const
{
    const double det = m11 * m22 - m12 * m21;
    if (det == 0 || !std::isfinite(det))
        return false;
    out.m11 = m22 / det;
    out.m12 = -m12 / det;
    out.m21 = -m21 / det;
    out.m22 = m11 / det;
    out.m31 = -(m31 * out.m11 + m32 * out.m21);
    out.m32 = -(m31 * out.m12 + m32 * out.m22);
    return true;
}

void Bounds::Add(double x, double y)
{
    // The first point replaces the zeros; otherwise the origin would count as part of each box.
    if (!any) {
        left = right = x;
        top = bottom = y;
        any = true;
        return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

// Takes in the on-curve points and, for each curve, the places where x or y turns. Control points
// are not added themselves: y values 0, 4, 4, 0 reach only 3, at t = 0.5. Without on-curve points
// the result has any false.
Bounds OutlineBounds(const std::vector<Node>& nodes)
{
    Bounds b;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (!IsOnCurve(n.flag))
            continue;
        b.Add(n.x, n.y);
        if (i >= 3 && !(n.flag & kStart) && IsGeometry(nodes[i - 1].flag)
            && !(nodes[i - 1].flag & kOnCurve)) {
            // Only the node just before was tested; that the three nodes before form a start and
            // two controls rests on the rule ReadGlyph enforces.
            const Node &p0 = nodes[i - 3], &p1 = nodes[i - 2], &p2 = nodes[i - 1];
            std::vector<double> ts;
            AddCubicExtremes(p0.x, p1.x, p2.x, n.x, ts);
            AddCubicExtremes(p0.y, p1.y, p2.y, n.y, ts);
            for (double t : ts) {
                // Put as a negation so that a NaN root is dropped too.
                if (!(t > 0 && t < 1))
                    continue;
                const double s = 1 - t;
                const double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
                b.Add(w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * n.x,
                    w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * n.y);
            }
        }
    }
    return b;
}

bool ReadGlyphs(const uint8_t* record, size_t size, std::vector<Glyph>& out, uint16_t* groupFlags)
{
    return ReadRecord(record, size, Affine(), 0, out, groupFlags);
}

bool ReadGlyphsFromHandle(uint32_t handle, uint32_t length, std::vector<Glyph>& out, uint16_t* groupFlags)
{
    const uint32_t size = host::GlobalSize(handle);
    // The stated length is held against the real size of the block, as ReadGlyphs can check only
    // against the length it is given.
    if (handle == 0 || length == 0 || length > size)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(host::GlobalLock(handle));
    if (!bytes)
        return false;
    const bool ok = ReadGlyphs(bytes, length, out, groupFlags);
    host::GlobalUnlock(handle);
    return ok;
}

std::vector<uint8_t> GlyphRecord(const Glyph& glyph)
{
    size_t geometry = 0;
    for (const Node& n : glyph.nodes) {
        if (!IsGeometry(n.flag))
            continue;
        // A point that single precision cannot hold makes no record the program could read.
        if (!std::isfinite(static_cast<float>(n.x)) || !std::isfinite(static_cast<float>(n.y)))
            return {};
        ++geometry;
    }
    // Control points count here, pen colours do not, though both take an entry in the record.
    if (geometry < 2)
        return {};
    // One more than the nodes, for the end record. Four nodes make 5 entries and 68 + 1 + 45 = 114
    // bytes.
    const uint64_t n = glyph.nodes.size() + 1;
    const uint64_t length = kGlyphHead + 1 + n * kPointBytes;
    if (length > UINT32_MAX)
        return {};
    std::vector<uint8_t> b;
    b.reserve(length);
    b.push_back(kGlyphTag);
    PutU32(b, static_cast<uint32_t>(length));
    b.push_back(kGlyphKind);
    PutU16(b, glyph.stateFlags);
    const Bounds box = OutlineBounds(glyph.nodes);
    for (double v : { box.left, box.top, box.right, box.bottom })
        PutF32(b, v);
    PutIdentityMatrix(b);
    PutU32(b, glyph.color);
    PutU32(b, static_cast<uint32_t>(n));
    for (const Node& node : glyph.nodes) {
        PutF32(b, node.x);
        PutF32(b, node.y);
        b.push_back(node.flag);
    }
    for (int k = 0; k < 8; ++k)
        b.push_back(0);
    b.push_back(kEnd);
    b.push_back(0xF1);
    return b;
}

// Children are appended behind a blank head, because the total length and the common box are known
// only after the last one.
std::vector<uint8_t> GroupRecord(const std::vector<Glyph>& glyphs, uint16_t stateFlags)
{
    std::vector<uint8_t> b(kGroupHead, 0);
    b.push_back(0x02);
    PutU32(b, 0);
    Bounds box;
    size_t children = 0;
    for (const Glyph& glyph : glyphs) {
        const std::vector<uint8_t> child = GlyphRecord(glyph);
        if (child.empty()) {
            // A glyph of points the record cannot hold spoils the whole result.
            for (const Node& n : glyph.nodes)
                if (IsGeometry(n.flag)
                    && (!std::isfinite(static_cast<float>(n.x)) || !std::isfinite(static_cast<float>(n.y))))
                    return {};
            // What is left here, such as a glyph with fewer than two points, is skipped without
            // harm to the others.
            continue;
        }
        if (b.size() + child.size() + 2 > UINT32_MAX)
            return {};
        b.insert(b.end(), child.begin(), child.end());
        const Bounds own = OutlineBounds(glyph.nodes);
        // Two opposite corners are enough to merge the child's box into the group's.
        box.Add(own.left, own.top);
        box.Add(own.right, own.bottom);
        ++children;
    }
    if (children == 0)
        return {};
    b.push_back(0xFE);
    // T is stored before the end byte is added, since it does not count it. One child of 114 bytes
    // gives T = 1 + 4 + 114 + 1 = 120 and a record of 181, from which ReadRecord works out 120
    // again.
    StoreU32(b.data() + kGroupHead + 1, static_cast<uint32_t>(b.size() - kGroupHead));
    b.push_back(0xF1);
    std::vector<uint8_t> head;
    head.push_back(kGroupTag);
    PutU32(head, static_cast<uint32_t>(b.size()));
    head.push_back(kGroupKind);
    PutU16(head, stateFlags);
    for (double v : { box.left, box.top, box.right, box.bottom })
        PutF32(head, v);
    PutIdentityMatrix(head);
    std::copy(head.begin(), head.end(), b.begin());
    return b;
}

// The caller owns the returned block. The size limit leaves room for the two bytes after the
// record.
uint32_t RecordToHandle(const std::vector<uint8_t>& record)
{
    if (record.empty() || record.size() > UINT32_MAX - 2)
        return 0;
    const uint32_t handle = host::GlobalAlloc(static_cast<uint32_t>(record.size() + 2));
    auto* bytes = static_cast<uint8_t*>(host::GlobalLock(handle));
    if (!bytes) {
        if (handle)
            host::GlobalFree(handle);
        return 0;
    }
    std::memcpy(bytes, record.data(), record.size());
    bytes[record.size()] = 0xFF;
    bytes[record.size() + 1] = 0;
    host::GlobalUnlock(handle);
    return handle;
}

// A handle is still set only when Finish was not called after a successful Open; the unfinished
// block is then released.
GlyphRecordWriter::~GlyphRecordWriter()
{
    if (m_handle) {
        host::GlobalUnlock(m_handle);
        host::GlobalFree(m_handle);
    }
}

// Writes the head and the tail at once and leaves the gap for Add. The box is taken as given,
// since the points are not known yet. A second Open before Finish is refused.
bool GlyphRecordWriter::Open(size_t points, const Bounds& box, uint32_t color, uint16_t stateFlags)
{
    if (m_handle || points < 2)
        return false;
    // The points, the end record, the end byte; then 0xFF and a zero byte after the record.
    const uint64_t n = uint64_t(points) + 1;
    const uint64_t length = kGlyphHead + 1 + n * kPointBytes;
    if (length > UINT32_MAX - 2)
        return false;
    m_handle = host::GlobalAlloc(static_cast<uint32_t>(length + 2));
    auto* bytes = static_cast<uint8_t*>(host::GlobalLock(m_handle));
    if (!bytes) {
        if (m_handle)
            host::GlobalFree(m_handle);
        m_handle = 0;
        return false;
    }
    std::vector<uint8_t> head;
    head.reserve(kGlyphHead);
    head.push_back(kGlyphTag);
    PutU32(head, static_cast<uint32_t>(length));
    head.push_back(kGlyphKind);
    PutU16(head, stateFlags);
    for (double v : { box.left, box.top, box.right, box.bottom })
        PutF32(head, v);
    PutIdentityMatrix(head);
    PutU32(head, color);
    PutU32(head, static_cast<uint32_t>(n));
    std::memcpy(bytes, head.data(), head.size());
    // This points into the locked block, so the lock is held until Finish or the destructor.
    m_at = bytes + head.size();
    m_left = points;
    // The end record (eight zero bytes and its flag), the end byte, then 0xFF and a zero byte.
    uint8_t* end = bytes + length - 1 - kPointBytes;
    // The offsets run on from the end record: its flag at 8, the end byte at 9, and the two bytes
    // after the record at 10 and 11.
    std::memset(end, 0, 8);
    end[8] = kEnd;
    end[9] = 0xF1;
    end[10] = 0xFF;
    end[11] = 0;
    return true;
}

void GlyphRecordWriter::Add(double x, double y, uint8_t flag)
{
    // A point too many would overwrite the end record, so it is not written and Finish will give
    // no block.
    if (m_left == 0) {
        m_sound = false;
        return;
    }
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (!std::isfinite(fx) || !std::isfinite(fy))
        m_sound = false;
    uint32_t bits;
    std::memcpy(&bits, &fx, 4);
    StoreU32(m_at, bits);
    std::memcpy(&bits, &fy, 4);
    StoreU32(m_at + 4, bits);
    m_at[8] = flag;
    m_at += kPointBytes;
    --m_left;
}

// Passes the block to the caller, or frees it when the points did not work out. The handle is
// cleared first so that the destructor does not release it again.
uint32_t GlyphRecordWriter::Finish()
{
    if (!m_handle)
        return 0;
    host::GlobalUnlock(m_handle);
    const uint32_t handle = m_handle;
    m_handle = 0;
    if (m_left != 0 || !m_sound) {
        host::GlobalFree(handle);
        return 0;
    }
    return handle;
}

} // namespace kestrel
