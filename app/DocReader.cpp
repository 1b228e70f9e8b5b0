/*
 * Reads documents of two formats into memory. CQvxReader finds its text and block sections through
 * a directory and loads them as they are, while CQvwReader loads the 5.x data and has
 * CQvwConverter rewrite it record by record into today's block buffer. Both go through Open, which
 * checks the header before the version, and both report a result code. Offsets, lengths and counts
 * from a file are held against the data present before they are used, and a failed read hands out
 * no partial result.
 */
#include "app/DocReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/DocumentFile.h"
#include "model/GroupSeg.h"
#include "model/SegArray.h"
#include "platform/ByteIO.h"
#include "platform/MessageBox.h"

namespace {

// 5.x record tags.
constexpr uint8_t kTagGroup = 0x81;
// The tags from kTagGroup to kTagImage follow one another without a gap. Run and ConvertGroup test
// for that range, and ConvertRecord has a case for each of them.
constexpr uint8_t kTagText = 0x82;
constexpr uint8_t kTagSymbol = 0x83;
constexpr uint8_t kTagOutline = 0x84;
constexpr uint8_t kTagImage = 0x85;
// Stepped over between top-level records, but an error inside a group.
constexpr uint8_t kTagSkipped = 0x86;
constexpr uint8_t kTagOther = 0x87;
constexpr uint8_t kTagItemsEnd = 0xFC;
constexpr uint8_t kTagRecordEnd = 0xFD;
constexpr uint8_t kTagGroupEnd = 0xFE;
constexpr uint8_t kTagDataEnd = 0xFF;

// Sizes within 5.x records.
constexpr size_t kBoxSize = 16;
constexpr size_t kMatrixSize = 36;
// The old sizes count the tag byte: here 1 + 16 for the box + 36 for the matrix. A text head has a
// layout byte and a second box as well, which makes 70.
constexpr size_t kOldGroupHead = 53;
constexpr size_t kOldTextHead = 70;
constexpr size_t kOldSymbolSize = 62;
constexpr size_t kOldOutlineHead = 55;
constexpr size_t kOldImageSize = 78;
constexpr size_t kOldImageName = 61;
constexpr size_t kPathEntrySize = 8;
// Found in the second four bytes of a path entry, it makes the entry an operator whose letter is
// the first byte. Other entries are coordinate pairs.
constexpr uint32_t kOperatorMark = 0x48888888;
constexpr size_t kOldCharItemSize = 67;
constexpr size_t kOldCtrlItemSize = 15;

// Today's records.
constexpr uint8_t kRecordEnd = 0xF1;
// Lengths of today's records run from the character to the end byte. A symbol has 8 bytes from
// BeginRecord, 52 of box and matrix, 6 copied, 4 for the widened number and 1 end byte, 71 in all.
constexpr uint32_t kGraphlibLength = 71;
constexpr uint32_t kImageLength = 85;
constexpr size_t kImageNameField = 60;
constexpr size_t kGlyphHead = 68;
constexpr size_t kGroupHead = 60;
constexpr size_t kTextHead = 76;
// Counts its own first byte and length field: 1 + 4 + 1 + 16.
constexpr uint32_t kStraightLayoutLength = 22;
constexpr uint8_t kBoxListStart = 3;
constexpr uint8_t kBoxListEnd = 0xFE;
constexpr uint8_t kCharRecordType = 18;
constexpr uint32_t kCharRecordLength = 75;
constexpr uint8_t kCtrlRecordType = 17;
constexpr uint32_t kCtrlRecordLength = 21;

// Outline point flags.
constexpr uint8_t kPointStart = 0x11;
constexpr uint8_t kPointOn = 0x01;
constexpr uint8_t kPointControl = 0x00;
constexpr uint8_t kPointClose = 0x41;
// Added to the flag of a point already stored, unlike the values above, which are set whole.
constexpr uint8_t kPointEndMark = 0x20;
constexpr uint8_t kPointListEnd = 0xFF;

// Starts a record of today: its character, a length patched at the end, the kind, flags 0.
size_t BeginRecord(ByteWriter& out, uint8_t character, uint8_t kind)
{
    // The offset, not a pointer, is handed to EndRecord, since the writer's memory may move as it
    // grows.
    const size_t at = out.Size();
    out.U8(character);
    out.U32(0);
    out.U8(kind);
    out.U16(0);
    return at;
}

// Ends the record with its end byte and writes its length; false when it would not fit a u32.
bool EndRecord(ByteWriter& out, size_t at)
{
    out.U8(kRecordEnd);
    // The end byte is written first because the length includes it.
    const size_t length = out.Size() - at;
    if (length > UINT32_MAX)
        return false;
    out.PatchU32(at + 1, static_cast<uint32_t>(length));
    return true;
}

// Walks 5.x record data. Every read is checked against the data: running out of it, a tag no
// rule takes, or a path operator without its points is damage and stops the conversion.
class CQvwConverter {
public:
    // The data is only pointed to, so it must stay alive and unchanged until Run is done.
    CQvwConverter(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    int Run(MemoryHandle& out)
    {
        ByteWriter buffer;
        buffer.U8(kSegBufferTag);
        buffer.U32(0);
        for (;;) {
            // Every pass must move m_pos forward or leave the loop; the converters do so by adding
            // the size of what they took when they succeed.
            if (m_pos >= m_size)
                return kDocReadBadData; // ended without its end byte: cut short
            const uint8_t tag = m_data[m_pos];
            if (tag == kTagDataEnd)
                break;
            if (tag == kTagSkipped) {
                if (!SkipRecord())
                    return kDocReadBadData;
                continue;
            }
            if (tag == kTagItemsEnd || tag == kTagRecordEnd || tag == kTagGroupEnd) {
                // End bytes left between top-level records carry nothing and are stepped over.
                ++m_pos;
                continue;
            }
            if (tag < kTagGroup || tag > kTagImage)
                return kDocReadBadData;
            if (!ConvertRecord(buffer, 0))
                return kDocReadBadData;
        }
        buffer.U8(kSegBufferEnd);
        if (buffer.Size() > UINT32_MAX)
            return kDocReadBadData;
        // The length covers tag, length field, records and end byte, so data without records gives
        // 6. The kTagDataEnd after it is not counted.
        buffer.PatchU32(1, static_cast<uint32_t>(buffer.Size()));
        buffer.U8(kTagDataEnd);
        out = MovableMemory::Adopt(buffer.Take());
        return out ? kDocReadOk : kDocReadBadData;
    }

    bool GroupError() const { return m_groupError; }

private:
    // The count is compared with what is left, not added to m_pos, so a huge count cannot wrap
    // around and pass.
    bool Have(size_t count) const { return m_pos <= m_size && count <= m_size - m_pos; }
    // Does no check of its own; a call to Have must have covered the bytes read through it.
    const uint8_t* At(size_t offset) const { return m_data + m_pos + offset; }

    bool SkipRecord()
    {
        if (!Have(5))
            return false;
        // n + 1 further bytes after the tag and n: counted in 64 bits, bound by the data.
        const uint64_t length = uint64_t { 5 } + LoadU32(At(1)) + 1;
        if (length > m_size - m_pos)
            return false;
        // With n = 10 this steps over 5 + 10 + 1 = 16 bytes.
        m_pos += static_cast<size_t>(length);
        return true;
    }

    bool ConvertRecord(ByteWriter& out, int depth)
    {
        // The caller has made sure that the tag byte is there; each converter checks for the rest
        // of its record. Only groups nest, so only they take the depth.
        switch (m_data[m_pos]) {
        case kTagGroup: return ConvertGroup(out, depth);
        case kTagText: return ConvertText(out);
        case kTagSymbol: return ConvertSymbol(out);
        case kTagOutline: return ConvertOutline(out);
        case kTagImage: return ConvertImage(out);
        default: return false;
        }
    }

    bool ConvertSymbol(ByteWriter& out)
    {
        if (!Have(kOldSymbolSize))
            return false;
        const size_t at = BeginRecord(out, '"', 131);
        out.Append(At(1), kBoxSize + kMatrixSize);
        out.Append(At(53), 6); // source, code, index
        // The number grows from 16 to 32 bits. The old record's last byte, at 61, is not carried
        // over.
        out.U32(LoadU16(At(59)));
        if (!EndRecord(out, at) || out.Size() - at != kGraphlibLength)
            return false;
        // Moved only after the record is complete, so a failure leaves the position at the
        // record's tag.
        m_pos += kOldSymbolSize;
        return true;
    }

    bool ConvertImage(ByteWriter& out)
    {
        if (!Have(kOldImageSize))
            return false;
        const size_t at = BeginRecord(out, '(', 133);
        out.Append(At(1), kBoxSize);
        const char* name = reinterpret_cast<const char*>(At(17));
        // The old name may fill all 61 bytes without a zero, so the search is bounded. At most 59
        // characters are kept, which leaves room for at least one zero in the field of 60; a name
        // of 9 is followed by 51.
        const size_t length = std::min(strnlen(name, kOldImageName), kImageNameField - 1);
        out.Append(name, length);
        out.Zeros(kImageNameField - length);
        if (!EndRecord(out, at) || out.Size() - at != kImageLength)
            return false;
        m_pos += kOldImageSize;
        return true;
    }

    struct Point {
        uint32_t x = 0, y = 0; // the f32 bits as the file holds them
        uint8_t flag = 0;
    };

    // Reads the path entries behind the head, gathering coordinate pairs until an operator uses
    // them, and turns them into a list of flagged points. The points are collected first because
    // their number stands in front of them in today's record.
    bool ConvertOutline(ByteWriter& out)
    {
        if (!Have(kOldOutlineHead))
            return false;
        const uint8_t* head = At(0);
        size_t entry = kOldOutlineHead;
        std::vector<Point> points;
        std::vector<Point> pairs; // coordinate pairs since the last operator
        Point start;
        bool haveStart = false;
        for (;;) {
            if (!Have(entry + kPathEntrySize))
                return false;
            const uint8_t* e = At(entry);
            entry += kPathEntrySize;
            if (LoadU32(e + 4) != kOperatorMark) {
                pairs.push_back(Point { LoadU32(e), LoadU32(e + 4), 0 });
                continue;
            }
            const uint8_t op = e[0];
            // Ends the path. Pairs still waiting at this point are dropped.
            if (op == 'f')
                break;
            // Each operator takes the pairs right before it; one that lacks them is damage.
            switch (op) {
            case 'm':
                if (pairs.empty())
                    return false;
                // Kept because closing the figure repeats this point.
                start = pairs.back();
                start.flag = kPointStart;
                points.push_back(start);
                haveStart = true;
                break;
            case 'l':
                if (pairs.empty())
                    return false;
                points.push_back(pairs.back());
                points.back().flag = kPointOn;
                break;
            case 'c':
                if (pairs.size() < 3)
                    return false;
                // The last three pairs become two control points and the end point on the curve,
                // with flags 0x00, 0x00 and 0x01. Pairs before them are ignored.
                for (size_t k = pairs.size() - 3; k < pairs.size(); ++k) {
                    points.push_back(pairs[k]);
                    points.back().flag = k + 1 < pairs.size() ? kPointControl : kPointOn;
                }
                break;
            case 0x40:
                if (!haveStart)
                    return false;
                // Closing takes no pairs: it adds the start point once more with the close flag.
                points.push_back(start);
                points.back().flag = kPointClose;
                break;
            case 'e':
                if (!points.empty())
                    points.back().flag |= kPointEndMark;
                break;
            default: break;
            }
            // Also reached by operators that are not handled, so their pairs do not pass to the
            // next one.
            pairs.clear();
        }
        // The end byte is optional. It has to be taken here because ConvertGroup treats one it
        // meets between members as an error.
        if (Have(entry + 1) && *At(entry) == kTagRecordEnd)
            ++entry;

        // Nine bytes for each point and for the closing entry: four points give 68 + 45 + 1 = 114.
        // Checked before writing, this also proves that the point count fits its 32-bit field.
        const uint64_t length = kGlyphHead + 9 * (uint64_t { points.size() } + 1) + 1;
        if (length > UINT32_MAX)
            return false;
        const size_t at = BeginRecord(out, '#', 128);
        out.Append(head + 1, kBoxSize + kMatrixSize);
        out.U32(LoadU16(head + 53));
        // The count includes the closing entry written after the loop.
        out.U32(static_cast<uint32_t>(points.size() + 1));
        for (const Point& p : points) {
            out.U32(p.x);
            out.U32(p.y);
            out.U8(p.flag);
        }
        out.U32(0);
        out.U32(0);
        out.U8(kPointListEnd);
        if (!EndRecord(out, at))
            return false;
        m_pos += entry;
        return true;
    }

    void ConvertCharItem(ByteWriter& out, const uint8_t* item)
    {
        // The caller has checked that all 67 bytes of the item are there.
        const uint16_t code = LoadU16(item + 21);
        uint8_t charset = 0, font = 0;
        if (item[0] == 2) {
            font = 0x40;
            // Codes from 0xA0A1 to 0xB09F get 133 and the rest 134. Items of type 1 keep 0 for
            // both values.
            charset = code > 0xA0A0 && code < 0xB0A0 ? 133 : 134;
        }
        out.U8(kCharRecordType);
        out.U32(kCharRecordLength);
        out.U8(charset);
        out.U8(font);
        out.Append(item + 1, 16);
        // Four zero bytes stand here; bytes 17 to 20 of the old item are not carried over.
        out.U32(0);
        out.U16(code);
        out.Append(item + 23, 12);
        out.Append(item + 35, 16);
        out.U32(LoadU32(item + 51));
        out.U32(LoadU32(item + 55));
        out.U32(LoadU16(item + 59));
        out.U16(LoadU16(item + 61));
        out.U16(LoadU16(item + 63));
        out.U16(LoadU16(item + 65));
    }

    bool ConvertText(ByteWriter& out)
    {
        if (!Have(kOldTextHead))
            return false;
        const uint8_t* head = At(0);
        const size_t at = BeginRecord(out, '!', 130);
        out.Append(head + 2, kBoxSize * 2 + kMatrixSize); // box A, box B, matrix
        const uint8_t layout = head[1];
        const bool known = layout >= 1 && layout <= 3;
        // Layouts 1 to 3 become the characters '2' to '4', followed further on by the number
        // itself: layout 2 writes '3' and then 2. Other values fall back to '1' and 0.
        out.U8(static_cast<uint8_t>(known ? '1' + layout : '1'));
        out.U32(kStraightLayoutLength);
        out.U8(known ? layout : 0);
        // Offset 18 is box B, after the tag, the layout byte and box A. It is written a second
        // time as part of the layout.
        out.Append(head + 18, kBoxSize);

        // The list's length is counted from here, its first byte included, so a text without items
        // has a list of 6 bytes.
        const size_t list = out.Size();
        out.U8(kBoxListStart);
        out.U32(0);
        size_t pos = kOldTextHead;
        for (bool more = true; more;) {
            // A text that runs off the data is cut short: damage, not an end.
            if (!Have(pos + 1))
                return false;
            const uint8_t* item = At(pos);
            switch (item[0]) {
            case 1:
            case 2:
                if (!Have(pos + kOldCharItemSize))
                    return false;
                ConvertCharItem(out, item);
                pos += kOldCharItemSize;
                break;
            case 16:
                if (!Have(pos + kOldCtrlItemSize))
                    return false;
                out.U8(kCtrlRecordType);
                out.U32(kCtrlRecordLength);
                out.U16(0x8000);
                out.U16(LoadU16(item + 1));
                out.Append(item + 3, 12);
                pos += kOldCtrlItemSize;
                break;
            case kTagItemsEnd:
                ++pos;
                // As with outlines, a record end left behind would count as an error inside a
                // group.
                if (Have(pos + 1) && *At(pos) == kTagRecordEnd)
                    ++pos;
                more = false;
                break;
            case kTagRecordEnd:
                ++pos;
                more = false;
                break;
            // The byte is not consumed: pos stays on it, and the loop that called for this text
            // judges it.
            default: more = false; break; // left for the next record
            }
        }
        out.U8(kBoxListEnd);
        const size_t listLength = out.Size() - list;
        if (listLength > UINT32_MAX)
            return false;
        out.PatchU32(list + 1, static_cast<uint32_t>(listLength));
        if (!EndRecord(out, at))
            return false;
        m_pos += pos;
        return true;
    }

    bool ConvertGroup(ByteWriter& out, int depth)
    {
        // The limit on nesting bounds the recursion through ConvertRecord, whatever the data
        // holds.
        if (!Have(kOldGroupHead) || depth >= kMaxGroupNesting)
            return false;
        const uint8_t* head = At(0);
        // Built apart from out, so that a group without members can be dropped without a trace and
        // offsets count from the group's own start.
        ByteWriter record;
        const size_t at = BeginRecord(record, ')', 129);
        record.Append(head + 1, kBoxSize + kMatrixSize);
        record.U8(kSegBufferTag);
        record.U32(0);
        const size_t members = record.Size();
        // Moved past the head before the members, since their converters read at m_pos.
        m_pos += kOldGroupHead;
        for (;;) {
            if (m_pos >= m_size)
                return false;
            const uint8_t tag = m_data[m_pos];
            if (tag == kTagGroupEnd) {
                // The group's own end byte: taken here, so that a nested group does not end
                // the group around it.
                ++m_pos;
                break;
            }
            // The user is told right here; m_groupError lets the reader record that a message has
            // been shown.
            if (tag == kTagSkipped || tag == kTagOther || tag == kTagRecordEnd) {
                ShowMessageBox(kDocReadGroupErrorCaption, kDocReadGroupErrorText, MB_ICON_STOP);
                m_groupError = true;
                return false;
            }
            // Items-end and data-end bytes lie outside the tag range too, so a group that meets
            // one before its own end is damaged.
            if (tag < kTagGroup || tag > kTagImage || !ConvertRecord(record, depth + 1))
                return false;
        }
        // A group without members would read back as damage: it is left out.
        if (record.Size() == members)
            return true;
        record.U8(kSegBufferEnd);
        // The members' buffer starts right behind the head, at 60. With one symbol it is 5 + 71 +
        // 1 = 77 long and the whole record 60 + 77 + 1 = 138.
        const size_t bufferLength = record.Size() - kGroupHead;
        if (bufferLength > UINT32_MAX)
            return false;
        record.PatchU32(kGroupHead + 1, static_cast<uint32_t>(bufferLength));
        if (!EndRecord(record, at))
            return false;
        out.Append(record.Bytes());
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    // Stays within m_size; Have relies on that for its subtraction.
    size_t m_pos = 0;
    bool m_groupError = false;
};

} // namespace

// ---- CDocReader ----

int CDocReader::Open()
{
    m_messageShown = false;
    if (!m_file.Open(m_path, DiskFile::ReadOnly))
        return kDocReadFileNotFound;
    // The header must come first, because CQvxReader's version check reads the bytes it loaded.
    // Both header checks close the file themselves on failure, so the Read methods return Open's
    // code as it is.
    if (const int code = CheckHeader(); code > 0)
        return code;
    if (const int code = CheckVersion(); code > 0)
        return code;
    return kDocReadOk;
}

std::string CDocReader::ResultText(int code)
{
    return code == kDocReadOk ? std::string() : std::string(DocumentStatusText(code));
}

int CDocReader::Convert(const MovableMemory*, MemoryHandle&)
{
    // The base has nothing to convert; a reader with convertible data overrides this, as
    // CQvwReader does.
    m_file.Close();
    return kDocReadNoData;
}

bool CDocReader::ReadAt(uint64_t offset, void* data, size_t count)
{
    const uint64_t length = m_file.Length();
    // The offset is tested first, so the subtraction cannot go below zero. In a file of 100 bytes,
    // 10 bytes at 90 can be read and 11 cannot.
    if (offset > length || count > length - offset)
        return false;
    return m_file.Seek(offset) && m_file.ReadExact(data, count);
}

// ---- CQvxReader ----

int CQvxReader::CheckHeader()
{
    uint8_t directory[kDocumentDirectoryEntries * 4];
    if (!ReadAt(0, m_header, sizeof m_header) || std::memcmp(m_header, kDocumentMagic, 5) != 0
        || !ReadAt(kDocumentDirectoryOffset, directory, sizeof directory)) {
        m_file.Close();
        return kDocReadBadFormat;
    }
    for (uint32_t i = 0; i < kDocumentDirectoryEntries; ++i)
        m_directory[i] = LoadU32(directory + 4 * i);
    return kDocReadOk;
}

int CQvxReader::CheckVersion()
{
    if (DocumentVersionImports(LoadF32(m_header + kDocumentVersionOffset)))
        return kDocReadOk;
    m_file.Close();
    return kDocReadNotV6;
}

int CQvxReader::Read(const std::string& path)
{
    m_path = path;
    // Results of an earlier Read go before the file is opened, so a failure cannot leave them
    // behind as the new document's.
    m_blocks.reset();
    m_text.reset();
    int code = Open();
    if (code != kDocReadOk)
        return code;
    code = ReadSections();
    m_file.Close();
    if (code != kDocReadOk) {
        m_blocks.reset();
        m_text.reset();
    }
    return code;
}

int CQvxReader::ReadSections()
{
    // An offset of 0 means the document has no such section. That is no error: the handle stays
    // null and the result is still kDocReadOk.
    if (const uint32_t offset = m_directory[DOC_SECTION_TEXT]; offset != 0) {
        uint8_t size[4];
        if (!ReadAt(offset, size, sizeof size))
            return kDocReadBadData;
        if (const uint32_t n = LoadU32(size); n != 0) {
            // The length is checked against the file before memory is taken for it; one more
            // zero byte keeps the text terminated whatever the file holds.
            if (n > m_file.Length() - offset - 4)
                return kDocReadBadData;
            m_text = MovableMemory::Allocate(size_t { n } + 1);
            if (!m_text || !ReadAt(uint64_t { offset } + 4, m_text->MutableData(), n))
                return kDocReadBadData;
        }
    }
    if (const uint32_t offset = m_directory[DOC_SECTION_SEGS]; offset != 0) {
        uint8_t head[5];
        if (!ReadAt(offset, head, sizeof head))
            return kDocReadBadData;
        // A length of 0 leaves m_blocks null without a look at the tag.
        if (const uint32_t length = LoadU32(head + 1); length != 0) {
            if (head[0] != kSegBufferTag || length < kSegBufferEmptyLength
                || length > m_file.Length() - offset)
                return kDocReadBadData;
            m_blocks = MovableMemory::Allocate(length);
            // Read again from offset, because the stored length includes the tag and the length
            // field and the buffer is kept with both. Its last byte must then be the end byte.
            if (!m_blocks || !ReadAt(offset, m_blocks->MutableData(), length)
                || m_blocks->Data()[length - 1] != kSegBufferEnd)
                return kDocReadBadData;
        }
    }
    return kDocReadOk;
}

// ---- CQvwReader ----

int CQvwReader::CheckHeader()
{
    if (!ReadAt(0, m_header, sizeof m_header)
        || std::memcmp(m_header, kQvwSignature, sizeof kQvwSignature - 1) != 0) {
        m_file.Close();
        return kDocReadBadFormat;
    }
    return kDocReadOk;
}

MemoryHandle CQvwReader::ReadData()
{
    const uint64_t offset = LoadU32(m_header + kQvwDataOffsetAt);
    const uint64_t length = m_file.Length();
    // The data lies after the header and within the file.
    if (offset < kQvwHeaderSize || offset >= length)
        return nullptr;
    // Takes everything from the offset to the end of the file. An offset equal to the length was
    // refused above, so there is at least one byte.
    MemoryHandle data = MovableMemory::Allocate(static_cast<size_t>(length - offset), false);
    if (!data || !ReadAt(offset, data->MutableData(), data->Size()))
        return nullptr;
    return data;
}

int CQvwReader::Convert(const MovableMemory* data, MemoryHandle& out)
{
    // ReadData answers a failure with null, which becomes a result code here.
    if (!data)
        return kDocReadBadData;
    bool groupError = false;
    const int code = ConvertData(data->Data(), data->Size(), out, &groupError);
    m_messageShown = groupError;
    return code;
}

int CQvwReader::ConvertData(const uint8_t* data, size_t size, MemoryHandle& out, bool* groupError)
{
    // Emptied before the run and again on failure, so the caller finds a buffer in out only
    // together with kDocReadOk.
    out.reset();
    CQvwConverter converter(data, size);
    const int code = converter.Run(out);
    if (groupError)
        *groupError = converter.GroupError();
    if (code != kDocReadOk)
        out.reset();
    return code;
}

int CQvwReader::Read(MemoryHandle& out, const std::string& path)
{
    out.reset();
    m_path = path;
    int code = Open();
    if (code != kDocReadOk)
        return code;
    MemoryHandle data = ReadData();
    // The conversion works on memory alone, so the file is closed first and is not held open while
    // a message box waits for the user.
    m_file.Close();
    return Convert(data.get(), out);
}
