#include "model/SegArray.h"

#include <algorithm>

#include "model/GlyphClip.h"
#include "model/GlyphSeg.h"
#include "model/GroupSeg.h"
#include "model/ReadFailures.h"
#include "model/Seg.h"
#include "platform/ByteIO.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/FileStream.h"

namespace {

// Room the memory form keeps after the end byte.
constexpr size_t kMemorySlack = 10;

bool OffPage(const CSeg* seg)
{
    return seg->m_box.right < 0 || seg->m_box.bottom < 0;
}

// Records are written to a file, and read from one, in pieces of about this size: big enough
// that the calls cost nothing next to the bytes, small enough to stay in the cache.
constexpr size_t kFilePiece = size_t { 1 } << 20;

// Moves the window of a buffer being read from the file (starting at start) to begin at pos and
// hold at least need bytes, reading as many more as a piece allows; false when the file holds
// fewer.
bool RefillWindow(FileStream& file, uint64_t start, std::vector<uint8_t>& window, size_t& windowStart,
    size_t& windowBytes, size_t pos, size_t need)
{
    const size_t keep = windowStart + windowBytes - pos;
    std::copy(window.begin() + static_cast<std::ptrdiff_t>(pos - windowStart),
        window.begin() + static_cast<std::ptrdiff_t>(windowBytes), window.begin());
    if (window.size() < need)
        window.resize(need);
    windowStart = pos;
    windowBytes = keep;
    if (!file.Seek(start + pos + keep))
        return false;
    windowBytes += file.Read(window.data() + keep, window.size() - keep);
    return windowBytes >= need;
}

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

// Both buffer readers end alike: how far they got, the message for damage, and no list for
// no blocks.
std::unique_ptr<CSegArray> FinishRead(
    std::unique_ptr<CSegArray> list, bool damaged, bool quiet, SegBufferStatus& result)
{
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
    SegBufferStatus& result = status ? *status : local;
    result = SegBufferStatus {};
    if (!buffer || size == 0 || buffer[0] != kSegBufferTag)
        return nullptr;

    auto list = std::make_unique<CSegArray>();
    bool damaged = false;
    if (size < kSegBufferEmptyLength) {
        damaged = true;
    } else {
        const uint32_t total = LoadU32(buffer + 1);
        // The walk stays inside the stated length and the data at hand; the end byte must stand
        // where the length puts it, and every record must end before it.
        if (total < kSegBufferEmptyLength || total > size || buffer[total - 1] != kSegBufferEnd) {
            damaged = true;
        } else {
            const size_t recordsEnd = total - 1;
            size_t pos = 5;
            while (pos < recordsEnd) {
                std::unique_ptr<CSeg> seg = CSeg::CreateFromRecord(buffer + pos, recordsEnd - pos);
                if (!seg) {
                    damaged = true;
                    break;
                }
                // The factory took the record only when its length fits what it was given.
                const uint32_t length = LoadU32(buffer + pos + 1);
                list->Add(seg.release());
                pos += length;
            }
        }
    }
    return FinishRead(std::move(list), damaged, quiet, result);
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
    SegBufferStatus& result = status ? *status : local;
    result = SegBufferStatus {};
    const uint64_t start = file.Position();
    // The window holds the bytes of the buffer from offset windowStart on.
    std::vector<uint8_t> window(std::min(size, kFilePiece));
    size_t windowStart = 0;
    size_t windowBytes = file.Read(window.data(), window.size());
    if (windowBytes == 0 || window[0] != kSegBufferTag)
        return nullptr;

    auto list = std::make_unique<CSegArray>();
    bool damaged = false;
    uint8_t last = 0;
    // The same checks as ReadFromMemory, in the same order, over bytes read as the walk needs
    // them; a read that falls short is damage like a wrong byte.
    const uint32_t total = windowBytes >= 5 ? LoadU32(window.data() + 1) : 0;
    if (size < kSegBufferEmptyLength || windowBytes < 5 || total < kSegBufferEmptyLength || total > size
        || !file.Seek(start + total - 1) || file.Read(&last, 1) != 1 || last != kSegBufferEnd) {
        damaged = true;
    } else {
        const size_t recordsEnd = total - 1;
        size_t pos = 5;
        while (pos < recordsEnd) {
            // The factory refuses a record shorter than its header or longer than the bytes up
            // to the end byte before it reads more than the length: such damage needs no more.
            const size_t remaining = recordsEnd - pos;
            size_t length = 0;
            if (remaining >= kSegRecordHeader) {
                if (pos + 5 > windowStart + windowBytes) {
                    damaged = !RefillWindow(file, start, window, windowStart, windowBytes, pos, 5);
                    if (damaged)
                        break;
                }
                length = LoadU32(window.data() + (pos - windowStart) + 1);
            }
            if (length < kSegRecordHeader || length > remaining) {
                damaged = true;
                break;
            }
            if (pos + length > windowStart + windowBytes
                && !RefillWindow(file, start, window, windowStart, windowBytes, pos, length)) {
                damaged = true;
                break;
            }
            std::unique_ptr<CSeg> seg = CSeg::CreateFromRecord(window.data() + (pos - windowStart), length);
            if (!seg) {
                damaged = true;
                break;
            }
            list->Add(seg.release());
            pos += length;
        }
    }
    file.Seek(start + std::min<uint64_t>(size, file.Length() - std::min(file.Length(), start)));
    return FinishRead(std::move(list), damaged, quiet, result);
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
    // The stated length is outside input: it must fit the file before anything is allocated.
    const uint64_t length = file.Length();
    if (start > length || total > length - start) {
        NoteReadFailure(kSegBufferDamagedCaption, kSegBufferDamagedText);
        return 0;
    }
    std::vector<uint8_t> bytes(total);
    if (!file.ReadExact(bytes.data(), bytes.size())) {
        file.Seek(start);
        NoteReadFailure(kSegBufferDamagedCaption, kSegBufferDamagedText);
        return 0;
    }
    std::unique_ptr<CSegArray> list = ReadFromMemory(bytes.data(), bytes.size(), &result);
    // A damaged buffer is refused whole: a document must not open with blocks silently missing.
    if (!list || !result.complete)
        return 0;
    Append(*list);
    list->RemoveAll();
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
