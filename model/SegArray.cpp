#include "model/SegArray.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "model/GlyphClip.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/ReadFailures.h"
#include "model/Seg.h"
#include "platform/BlockArena.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/FileStream.h"

namespace {

// A buffer at least this long makes its blocks in an arena of their own.
constexpr size_t kArenaBuffer = size_t { 1 } << 20;

// Room the memory form keeps after the end byte.
constexpr size_t kMemorySlack = 10;

bool OffPage(const CSeg* seg)
{
    return seg->m_box.right < 0 || seg->m_box.bottom < 0;
}

// Records are written to a file, and read from one, in pieces of about this size: big enough
// that the calls cost nothing next to the bytes, small enough to stay in the cache.
constexpr size_t kFilePiece = size_t { 1 } << 20;

std::vector<uint8_t> StartBuffer()
{
    return std::vector<uint8_t> { kSegBufferTag, 0, 0, 0, 0 };
}

// Ends a buffer: the end byte, then the total length at offset 1.
void FinishBuffer(std::vector<uint8_t>& buffer)
{
    buffer.push_back(kSegBufferEnd);
    StoreU32(buffer.data() + 1, static_cast<uint32_t>(buffer.size()));
}

// Where a buffer's bytes come from: all of it in memory, or a file read in pieces as the walk
// needs them. Bytes returns the count bytes at the buffer's offset pos (valid until the next
// call), or null when the source does not hold them; a walk that asks past what the buffer
// holds is damage like a wrong byte.
class SegByteSource {
public:
    virtual ~SegByteSource() = default;
    virtual const uint8_t* Bytes(size_t pos, size_t count) = 0;
    // The one byte at pos, read without moving the window of Bytes.
    virtual bool ByteAt(size_t pos, uint8_t& value) = 0;
};

class MemoryBytes final : public SegByteSource {
public:
    MemoryBytes(const uint8_t* buffer, size_t size)
        : m_buffer(buffer)
        , m_size(size)
    {
    }
    const uint8_t* Bytes(size_t pos, size_t count) override
    {
        return pos <= m_size && count <= m_size - pos ? m_buffer + pos : nullptr;
    }
    bool ByteAt(size_t pos, uint8_t& value) override
    {
        const uint8_t* at = Bytes(pos, 1);
        if (at)
            value = *at;
        return at != nullptr;
    }

private:
    const uint8_t* m_buffer;
    size_t m_size;
};

// The buffer at the file's position, size bytes long. The window holds the bytes from offset
// m_windowStart on; a request past its end moves the window up to the request and fills it
// with as much as a piece allows, so records are read in large reads and copied once.
class StreamBytes final : public SegByteSource {
public:
    StreamBytes(FileStream& file, size_t size)
        : m_file(file)
        , m_start(file.Position())
        , m_size(size)
    {
    }
    const uint8_t* Bytes(size_t pos, size_t count) override
    {
        if (pos > m_size || count > m_size - pos || pos < m_windowStart)
            return nullptr;
        if (pos + count > m_windowStart + m_windowBytes && !Refill(pos, count))
            return nullptr;
        return m_window.data() + (pos - m_windowStart);
    }
    bool ByteAt(size_t pos, uint8_t& value) override
    {
        return pos < m_size && m_file.Seek(m_start + pos) && m_file.Read(&value, 1) == 1;
    }
    // Leaves the file after the buffer, or at its end when it is shorter.
    void SeekPastBuffer()
    {
        const uint64_t length = m_file.Length();
        m_file.Seek(m_start + std::min<uint64_t>(m_size, length - std::min(length, m_start)));
    }

private:
    bool Refill(size_t pos, size_t count)
    {
        // The bytes from pos already in the window move to its front; the rest comes from the file.
        const size_t keep = pos < m_windowStart + m_windowBytes ? m_windowStart + m_windowBytes - pos : 0;
        if (keep > 0)
            std::memmove(m_window.data(), m_window.data() + (pos - m_windowStart), keep);
        const size_t want = std::min(std::max(count, kFilePiece), m_size - pos);
        if (m_window.size() < want)
            m_window.resize(want);
        m_windowStart = pos;
        m_windowBytes = keep;
        if (!m_file.Seek(m_start + pos + keep))
            return false;
        m_windowBytes += m_file.Read(m_window.data() + keep, want - keep);
        return m_windowBytes >= count;
    }

    FileStream& m_file;
    uint64_t m_start;
    size_t m_size;
    std::vector<uint8_t> m_window;
    size_t m_windowStart = 0;
    size_t m_windowBytes = 0;
};

// The one walk over a buffer, whatever its source: a new list of its blocks, or none for a
// first byte other than the tag or when no block came before the damage.
std::unique_ptr<CSegArray> ReadBuffer(SegByteSource& source, size_t size, bool quiet, SegBufferStatus& result)
{
    result = SegBufferStatus {};
    const uint8_t* tag = source.Bytes(0, 1);
    if (!tag || *tag != kSegBufferTag)
        return nullptr;

    auto list = std::make_unique<CSegArray>();
    bool damaged = false;
    // The blocks of a large buffer are made in one arena: a large drawing is mostly small
    // blocks, and their memory comes to a little under twice the buffer's bytes. A buffer read
    // inside another (a group's members) uses the outer one's.
    std::optional<BlockArena> arena;
    std::optional<BlockArena::Scope> inArena;
    if (size >= kArenaBuffer && !BlockArena::Current()) {
        arena.emplace(size + size / 2 + size / 4);
        inArena.emplace(*arena);
    }
    const uint8_t* head = size < kSegBufferEmptyLength ? nullptr : source.Bytes(0, 5);
    const uint32_t total = head ? LoadU32(head + 1) : 0;
    uint8_t last = 0;
    // The walk stays inside the stated length and the data at hand; the end byte must stand
    // where the length puts it, and every record must end before it.
    if (!head || total < kSegBufferEmptyLength || total > size || !source.ByteAt(total - 1, last)
        || last != kSegBufferEnd) {
        damaged = true;
    } else {
        const size_t recordsEnd = total - 1;
        size_t pos = 5;
        while (pos < recordsEnd) {
            // A record shorter than its header or longer than the bytes up to the end byte is
            // refused before more than its header is read.
            const size_t remaining = recordsEnd - pos;
            const uint8_t* header
                = remaining >= kSegRecordHeader ? source.Bytes(pos, kSegRecordHeader) : nullptr;
            const uint32_t length = header ? LoadU32(header + 1) : 0;
            const uint8_t* record
                = length >= kSegRecordHeader && length <= remaining ? source.Bytes(pos, length) : nullptr;
            std::unique_ptr<CSeg> seg = record ? CSeg::CreateFromRecord(record, length) : nullptr;
            if (!seg) {
                damaged = true;
                break;
            }
            list->Add(seg.release());
            pos += length;
        }
    }
    result.blocksRead = static_cast<size_t>(list->GetSize());
    result.complete = !damaged;
    if (damaged && !quiet)
        NoteReadFailure(kSegBufferDamagedCaption, kSegBufferDamagedText);
    if (list->IsEmpty())
        return nullptr;
    return list;
}

} // namespace

CSegArray::CSegArray() = default;

CSegArray::~CSegArray()
{
    DeleteAll();
}

CSeg* CSegArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_segs[static_cast<size_t>(index)];
}

void CSegArray::SetAt(int index, CSeg* seg)
{
    if (index >= 0 && index < GetSize())
        m_segs[static_cast<size_t>(index)] = seg;
}

int CSegArray::Add(CSeg* seg)
{
    m_segs.push_back(seg);
    return GetSize() - 1;
}

void CSegArray::InsertAt(int index, CSeg* seg)
{
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), m_segs.size());
    m_segs.insert(m_segs.begin() + static_cast<std::ptrdiff_t>(at), seg);
}

void CSegArray::RemoveAt(int index, int count)
{
    if (index < 0 || count <= 0 || index >= GetSize())
        return;
    const int last = std::min(GetSize(), index + count);
    m_segs.erase(m_segs.begin() + index, m_segs.begin() + last);
}

void CSegArray::RemoveAll()
{
    m_segs.clear();
}

int CSegArray::Find(const CSeg* seg) const
{
    const auto it = std::find(m_segs.begin(), m_segs.end(), seg);
    return it == m_segs.end() ? -1 : static_cast<int>(it - m_segs.begin());
}

int CSegArray::Append(const CSegArray& other)
{
    const int oldSize = GetSize();
    if (&other == this)
        return oldSize;
    m_segs.insert(m_segs.end(), other.m_segs.begin(), other.m_segs.end());
    return oldSize;
}

int CSegArray::TakeAll(CSegArray& other)
{
    const int oldSize = GetSize();
    if (&other == this)
        return oldSize;
    if (m_segs.empty())
        m_segs.swap(other.m_segs);
    else
        m_segs.insert(m_segs.end(), other.m_segs.begin(), other.m_segs.end());
    other.m_segs.clear();
    return oldSize;
}

void CSegArray::DeleteAll()
{
    // The list is emptied first: a block's destructor must not find itself still listed.
    std::vector<CSeg*> segs;
    segs.swap(m_segs);
    for (CSeg* seg : segs)
        delete seg;
}

uint32_t CSegArray::WriteToMemory(MemoryHandle& out) const
{
    std::vector<uint8_t> buffer;
    const uint32_t total = AppendToBuffer(buffer);
    if (total == 0)
        return 0;
    // The buffer becomes the memory block as it stands: no second copy of it is made.
    buffer.resize(total + kMemorySlack, 0);
    buffer[total] = 0xFF;
    out = MovableMemory::Adopt(std::move(buffer));
    return total;
}

uint32_t CSegArray::AppendToBuffer(std::vector<uint8_t>& out) const
{
    if (m_segs.empty())
        return 0;
    const size_t start = out.size();
    out.insert(out.end(), { kSegBufferTag, 0, 0, 0, 0 });
    for (CSeg* seg : m_segs)
        if (seg)
            seg->AppendRecord(out);
    out.push_back(kSegBufferEnd);
    const auto total = static_cast<uint32_t>(out.size() - start);
    StoreU32(out.data() + start + 1, total);
    return total;
}

uint32_t CSegArray::StreamToFile(FileStream& file, uint32_t minimum) const
{
    if (m_segs.empty())
        return 0;
    const uint64_t start = file.Position();
    std::vector<uint8_t> piece = StartBuffer();
    piece.reserve(kFilePiece + kFilePiece / 4);
    uint64_t written = 0;
    for (CSeg* seg : m_segs) {
        if (!seg || !seg->AppendRecord(piece) || piece.size() < kFilePiece)
            continue;
        file.Write(piece);
        written += piece.size();
        piece.clear();
    }
    piece.push_back(kSegBufferEnd);
    const auto total = static_cast<uint32_t>(written + piece.size());
    if (written == 0) {
        // All of it is still in hand: a buffer too short for the caller is not written at all.
        if (total <= minimum)
            return 0;
        StoreU32(piece.data() + 1, total);
        file.Write(piece);
        return total;
    }
    file.Write(piece);
    // The length heads the buffer; it is known only now.
    const uint64_t end = file.Position();
    uint8_t length[4];
    StoreU32(length, total);
    file.Seek(start + 1);
    file.Write(length, sizeof length);
    file.Seek(end);
    return total;
}

std::unique_ptr<CSegArray> CSegArray::ReadFromMemory(
    const uint8_t* buffer, size_t size, SegBufferStatus* status, bool quiet)
{
    SegBufferStatus local;
    MemoryBytes source(buffer, buffer ? size : 0);
    return ReadBuffer(source, size, quiet, status ? *status : local);
}

int CSegArray::WriteToFile(FileStream& file) const
{
    if (m_segs.empty())
        return 0;
    StreamToFile(file);
    return file.Failed() ? -1 : 1;
}

std::unique_ptr<CSegArray> CSegArray::ReadFromStream(
    FileStream& file, size_t size, SegBufferStatus* status, bool quiet)
{
    SegBufferStatus local;
    StreamBytes source(file, size);
    std::unique_ptr<CSegArray> list = ReadBuffer(source, size, quiet, status ? *status : local);
    source.SeekPastBuffer();
    return list;
}

int CSegArray::ReadFromFile(FileStream& file, SegBufferStatus* status)
{
    SegBufferStatus local;
    SegBufferStatus& result = status ? *status : local;
    result = SegBufferStatus {};
    const uint64_t start = file.Position();
    uint8_t head[5] = {};
    const size_t got = file.Read(head, sizeof head);
    file.Seek(start);
    if (got < sizeof head || LoadU32(head + 1) < kSegBufferEmptyLength + 1)
        return 0;
    const uint32_t total = LoadU32(head + 1);
    // The stated length is outside input: it must fit the file before anything is read.
    const uint64_t length = file.Length();
    if (start > length || total > length - start) {
        NoteReadFailure(kSegBufferDamagedCaption, kSegBufferDamagedText);
        return 0;
    }
    std::unique_ptr<CSegArray> list = ReadFromStream(file, total, &result);
    // A damaged buffer is refused whole: a document must not open with blocks silently missing.
    if (!list || !result.complete)
        return 0;
    TakeAll(*list);
    return 1;
}

int CSegArray::CopySelectedToClipboard() const
{
    std::vector<uint8_t> buffer = StartBuffer();
    std::string text;
    bool anyRecord = false;
    for (CSeg* seg : m_segs) {
        if (!seg || seg->m_selected == 0)
            continue;
        switch (seg->m_kind) {
        case SEG_LINE:
        case SEG_RECTANGLE:
        case SEG_CIRCLE:
        case SEG_RIGHTPOLYGON:
        case SEG_GLYPH:
        case SEG_GRAPHLIB:
        case SEG_IMAGE: break;
        case SEG_TRANSFORM:
        case SEG_GROUP:
        case SEG_TEXT: seg->GetText(text); break;
        default: continue;
        }
        anyRecord = seg->AppendRecord(buffer) || anyRecord;
    }
    std::vector<std::pair<ClipboardFormat, std::vector<uint8_t>>> items;
    // Texts are zero-terminated multi-byte strings; a zero inside one ends it.
    const size_t textLength = std::min(text.find('\0'), text.size());
    if (textLength > 0) {
        std::vector<uint8_t> bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(textLength));
        bytes.push_back(0);
        items.emplace_back(CF_TEXT, std::move(bytes));
    }
    if (anyRecord) {
        FinishBuffer(buffer);
        items.emplace_back(g_ClipboardFormats.segMulti, std::move(buffer));
    }
    // Block texts carry no character set of their own here, so they go out in the western page.
    return SetClipboardData(items, CP_ACP) ? 1 : 0;
}

bool CSegArray::GetBoundingBox(CFloatRect* out, bool skipOffPage)
{
    if (m_segs.empty() || !out)
        return false;
    CFloatRect box;
    bool any = false;
    for (CSeg* seg : m_segs) {
        if (!seg || (skipOffPage && OffPage(seg)))
            continue;
        const CFloatRect& b = seg->m_box;
        if (!any) {
            box = b;
            any = true;
            continue;
        }
        box.left = std::min(box.left, b.left);
        box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right);
        box.bottom = std::max(box.bottom, b.bottom);
    }
    // A zero box is no answer when every block was left out: callers would cut or print an
    // empty rectangle at the origin.
    *out = box;
    m_box = box;
    return any;
}

bool CSegArray::ApplyMatrix(const CMatrix& matrix, bool skipOffPage)
{
    if (m_segs.empty())
        return false;
    for (CSeg* seg : m_segs)
        if (seg && !(skipOffPage && OffPage(seg)))
            seg->ApplyMatrix(matrix);
    return true;
}

std::unique_ptr<CGroupSeg> CSegArray::ClipToRect(const CFloatRect& rect, const CrossingCut& crossing) const
{
    auto group = std::make_unique<CGroupSeg>();
    for (CSeg* seg : m_segs) {
        if (!seg)
            continue;
        const CFloatRect box = seg->m_box;
        if (box.left > rect.right || box.right < rect.left || box.top > rect.bottom || box.bottom < rect.top)
            continue;
        if (seg->m_kind == SEG_GLYPH) {
            auto* glyph = static_cast<CGlyphSeg*>(seg);
            glyph->CommitMatrix();
            const bool inside = box.left >= rect.left && box.right <= rect.right && box.top >= rect.top
                && box.bottom <= rect.bottom;
            std::unique_ptr<CSeg> piece;
            if (inside)
                piece = glyph->Clone();
            else if (crossing)
                piece = crossing(*glyph, rect);
            else
                piece = ClipGlyphToRect(glyph, rect.left, rect.top, rect.right, rect.bottom);
            if (piece)
                group->AddChild(std::move(piece));
        } else if (seg->m_kind == SEG_GROUP) {
            auto* inner = static_cast<CGroupSeg*>(seg);
            // The children lie in the group's own coordinates; the rectangle is on the page.
            if (!inner->m_matrix.IsIdentity())
                inner->ApplyMatrix(CMatrix());
            std::unique_ptr<CGroupSeg> clipped = inner->m_children.ClipToRect(rect, crossing);
            if (clipped && clipped->GetChildCount() > 0)
                group->AddChild(std::move(clipped));
        }
    }
    if (group->GetChildCount() == 0)
        return nullptr;
    return group;
}

void CSegArray::RegisterColors(std::vector<std::string>& colors) const
{
    for (CSeg* seg : m_segs)
        if (seg)
            seg->RegisterColor(colors);
}

void CSegArray::GetTextLines(std::string& text) const
{
    for (CSeg* seg : m_segs)
        if (seg)
            seg->GetTextLines(text);
}

void CSegArray::ReplaceFont(uint16_t oldCode, uint16_t oldIndex, uint16_t newCode, uint16_t newIndex) const
{
    for (CSeg* seg : m_segs)
        if (seg)
            seg->ReplaceFont(oldCode, oldIndex, newCode, newIndex);
}
