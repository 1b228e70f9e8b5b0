/*
 * Reads graph libraries of the old 5.x format and of version 6.0, and changes those of version
 * 6.0. Loading takes the file into memory, checks its structure and lists its kinds; a symbol is
 * then found by going from kind to symbol table to offset to glyph record within those bytes. An
 * edit to a kind or symbol reads the file afresh, alters that copy and replaces the file as a
 * whole, so new data goes at the end and existing offsets stay valid. A write counter shared by
 * the library objects tells them when their bytes may be out of date. A library has to be opened
 * before its kinds or symbols can be used.
 */
#include "library/GraphLib.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "model/Geometry.h"
#include "model/OutlinePath.h"
#include "platform/ByteIO.h"
#include "platform/FileStream.h"
#include "platform/IniFile.h"
#include "platform/MovableMemory.h"
#include "text/GlyphCodec.h"
#include "text/Language.h"

namespace {

// The terminating zero is part of the comparison in IsOldSignature, so 15 bytes have to match.
constexpr char kOldSignature[] = "DurvenLib V5.x";
// The library name starts at this offset. It takes 48 bytes, up to 64, and three 16-bit values
// then fill the header up to 70.
constexpr size_t kOldSignatureSize = 16;
constexpr size_t kOldHeaderEnd = 70; // the first kind block starts here
// A kind block holds a 16-bit entry count, the 32-bit offset of its entries and the 32-bit offset
// of the next block: 2 + 4 + 4 bytes.
constexpr size_t kOldBlockSize = 10;
constexpr size_t kReadSlots = CGraphLib::kMaxSymbols;
// A new table is written with its full 256 slots, 1024 bytes, although 255 of them are used.
constexpr size_t kTableBytes = CGraphLib::kTableSlots * 4;
// Kind and symbol numbers are 16-bit: an index longer than that is damage.
constexpr size_t kMaxKinds = 65535;
// Offsets are u32: a library must stay below 4 GiB.
constexpr uint64_t kMaxFileSize = std::numeric_limits<uint32_t>::max();

// Text of N bytes or more is cut to N and leaves no terminating zero in the field, so the field
// has to be read through NameOf and not as a C string. Shorter text is padded with zeros, which
// keeps remains of an earlier name out of the file.
template <size_t N> void CopyName(std::array<char, N>& field, const std::string& text)
{
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), N));
}

// Stops at the first zero or at the limit, whichever comes first, so a field filled to its last
// byte is read without running past it.
template <size_t N> std::string NameOf(const std::array<char, N>& field, size_t maxLength = N)
{
    const size_t limit = std::min(maxLength, N);
    const auto* end = std::find(field.begin(), field.begin() + limit, '\0');
    return std::string(field.begin(), end);
}

template <size_t N> void LoadBytes(std::array<char, N>& field, const uint8_t* p)
{
    std::memcpy(field.data(), p, N);
}

// A library file opened for reading; each read is checked against the file's length.
class LibFile {
public:
    // The length is taken once here, and the later range checks rest on it.
    bool Open(const std::string& path)
    {
        if (!m_file.Open(path, DiskFile::ReadOnly))
            return false;
        m_length = m_file.Length();
        return true;
    }
    uint64_t Length() const { return m_length; }
    bool Contains(uint64_t offset, uint64_t size) const
    {
        // The size is compared with what remains after the offset, because offset + size could
        // wrap around. With a length of 100, offset 90 and size 20 fail since 20 is more than the
        // remaining 10.
        return offset <= m_length && size <= m_length - offset;
    }
    bool ReadAt(uint64_t offset, void* data, size_t size)
    {
        return Contains(offset, size) && m_file.Seek(offset) && m_file.ReadExact(data, size);
    }

private:
    DiskFile m_file;
    uint64_t m_length = 0;
};

// The same test as LibFile::Contains for a library held in memory. A size of zero at the very end
// counts as contained.
bool ContainsBytes(const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t size)
{
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

bool IsOldSignature(const uint8_t* bytes, size_t size)
{
    return size >= sizeof kOldSignature && std::memcmp(bytes, kOldSignature, sizeof kOldSignature) == 0;
}

bool IsQlib(const uint8_t* bytes, size_t size)
{
    return size >= 4 && std::memcmp(bytes, "QLIB", 4) == 0;
}

// A kind's table is as long as its readable slots: the 256th slot is never read nor written.
constexpr uint64_t kTableRoom = kReadSlots * 4;

// Whether a kind's table keeps clear of the header and of its own record, the two places a write
// into a slot would otherwise damage whatever the file holds.
bool TableKeepsClear(uint32_t kindOffset, uint32_t table)
{
    const uint64_t begin = table;
    const uint64_t end = begin + kTableRoom;
    const bool overRecord = begin < uint64_t { kindOffset } + GraphKindRecord::kSize && kindOffset < end;
    return begin >= GraphLibHeader::kSize && !overRecord;
}

// Spans of a library that are written in place (header, kind records, tables) may overlap
// nothing; symbols are only read, so they may share their bytes with one another.
struct LibSpan {
    // The range runs from begin up to, but not including, end.
    uint64_t begin = 0;
    uint64_t end = 0;
    bool written = false;
};

// Sorts the caller's spans by start and sweeps over them once, so their order is changed on
// return.
bool SpansOverlap(std::vector<LibSpan>& spans)
{
    std::sort(
        spans.begin(), spans.end(), [](const LibSpan& a, const LibSpan& b) { return a.begin < b.begin; });
    // Two ends are kept because the rule differs: a read span may not start before the end of a
    // written one, while a written span may not start before the end of any earlier span. Read
    // spans 300 to 400 and 350 to 450 pass together, but a written span starting at 420 then fails
    // because 420 is below 450.
    uint64_t endOfAll = 0;
    uint64_t endOfWritten = 0;
    for (const LibSpan& span : spans) {
        if (span.begin < endOfWritten || (span.written && span.begin < endOfAll))
            return true;
        endOfAll = std::max(endOfAll, span.end);
        if (span.written)
            endOfWritten = std::max(endOfWritten, span.end);
    }
    return false;
}

std::string OpenError(const std::string& path)
{
    return "The graph library " + path + " cannot be opened.";
}

// The version of the library whose first bytes these are: -1 for no library, 5.4 for an old one.
float VersionOf(const uint8_t* bytes, size_t size)
{
    // The value of a 6.0-style header is returned as it stands in the file and may be any float,
    // even NaN. Callers therefore test !(version > 0), which refuses NaN as well as -1.
    if (IsOldSignature(bytes, size))
        return CGraphLib::kOldVersion;
    // A header cut short is no library: its fields would be left unset.
    if (IsQlib(bytes, size) && size >= GraphLibHeader::kSize)
        return LoadF32(bytes + 4);
    return -1.0f;
}

// The output header is assigned only on success. The magic is not compared here; ReadHeader,
// SetName and Load check it beforehand through VersionOf.
bool Header60Of(const uint8_t* bytes, size_t size, GraphLibHeader& header)
{
    if (size < GraphLibHeader::kSize)
        return false;
    GraphLibHeader read;
    read.FromBytes(bytes);
    if (read.Version != CGraphLib::kCurrentVersion || read.HeaderSize != GraphLibHeader::kSize)
        return false;
    header = read;
    return true;
}

// Builds a header in the 6.0 form from the old one, so later code deals with one type. The old
// format has a single name, which goes into all three name fields. The kind count is not in these
// 70 bytes; Load5x sets it after counting the kinds.
bool Header5xOf(const uint8_t* bytes, size_t size, GraphLibHeader& header)
{
    if (size < kOldHeaderEnd)
        return false;
    GraphLibHeader made;
    std::memcpy(made.Magic.data(), "QLIB", 4);
    made.Version = CGraphLib::kOldVersion;
    made.HeaderSize = GraphLibHeader::kSize;
    std::memcpy(made.CName.data(), bytes + kOldSignatureSize, GraphLibHeader::kNameSize);
    made.EName = made.CName;
    made.OName = made.CName;
    made.Resolution = LoadU16(bytes + 64);
    made.Value1 = LoadU16(bytes + 66);
    made.Value2 = LoadU16(bytes + 68);
    header = made;
    return true;
}

// The library files this program has written. A library object reads its file again before
// its next symbol when that very file has been written since it read it: another object (the
// library manager's target, say) may have changed the library it shows. Files are known by
// their canonical path, since one library may be named by several.
std::string CanonicalLibraryPath(const std::string& path)
{
    // weakly_canonical also accepts a path whose last parts do not exist. If it fails, the path as
    // given serves as the key.
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

class LibraryWrites {
public:
    // Every write counts; lookups are needed only when the count has moved.
    uint64_t Count() const { return m_count; }
    // Call this after the file was written. The count is raised and the path recorded under one
    // lock, so a reader that has seen the new count and then calls LastWriteOf waits until the
    // entry is in the map. The number returned lets the writer mark its own bytes as up to date.
    uint64_t Note(const std::string& path)
    {
        const std::string key = CanonicalLibraryPath(path);
        const std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t count = ++m_count;
        m_lastWrite[key] = count;
        return count;
    }
    // Expects a path from CanonicalLibraryPath. Counts start at 1, so the 0 for a file not written
    // by this program is never newer than what an object has read.
    uint64_t LastWriteOf(const std::string& canonicalPath) const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_lastWrite.find(canonicalPath);
        return it == m_lastWrite.end() ? 0 : it->second;
    }

private:
    mutable std::mutex m_mutex;
    // Atomic so that Count can be read without the lock, which keeps the usual check before a
    // symbol cheap.
    std::atomic<uint64_t> m_count { 0 };
    std::map<std::string, uint64_t> m_lastWrite;
};

LibraryWrites& Writes()
{
    // Created on first use and shared by the whole program, which is what lets one library object
    // notice the writes of another.
    static LibraryWrites writes;
    return writes;
}

} // namespace

// The Chinese name also fills OName. Kind count and first kind keep their defaults, as AddKind
// fills them in with the first kind.
GraphLibHeader GraphLibHeader::MakeNew(const std::string& chineseName, const std::string& englishName)
{
    GraphLibHeader header;
    std::memcpy(header.Magic.data(), "QLIB", 4);
    header.Version = CGraphLib::kCurrentVersion;
    header.HeaderSize = kSize;
    header.Resolution = CGraphLib::kNewResolution;
    CopyName(header.CName, chineseName);
    CopyName(header.EName, englishName);
    CopyName(header.OName, chineseName);
    return header;
}

// The order of these calls is the file format: the names start at 22, 70 and 118, FirstKind at 166
// and the reserved bytes at 170. FromBytes and the offsets in WriteHeaderFields have to change
// together with it.
std::vector<uint8_t> GraphLibHeader::ToBytes() const
{
    ByteWriter out;
    out.Append(Magic.data(), Magic.size());
    out.F32(Version);
    out.U32(HeaderSize);
    out.U32(KindCount);
    out.U16(Resolution);
    out.U16(Value1);
    out.U16(Value2);
    out.Append(CName.data(), CName.size());
    out.Append(EName.data(), EName.size());
    out.Append(OName.data(), OName.size());
    out.U32(FirstKind);
    out.Append(Reserved.data(), Reserved.size());
    return out.Take();
}

// The caller has to provide at least kSize bytes; nothing is checked here.
void GraphLibHeader::FromBytes(const uint8_t* p)
{
    std::memcpy(Magic.data(), p, 4);
    Version = LoadF32(p + 4);
    HeaderSize = LoadU32(p + 8);
    KindCount = LoadU32(p + 12);
    Resolution = LoadU16(p + 16);
    Value1 = LoadU16(p + 18);
    Value2 = LoadU16(p + 20);
    LoadBytes(CName, p + 22);
    LoadBytes(EName, p + 70);
    LoadBytes(OName, p + 118);
    FirstKind = LoadU32(p + 166);
    std::memcpy(Reserved.data(), p + 170, Reserved.size());
}

// Next lands at offset 4 and Count at offset 12. AddKind, AppendGlyph and DeleteGlyph patch these
// two directly in the file's bytes, so moving a field here means changing them too.
std::vector<uint8_t> GraphKindRecord::ToBytes() const
{
    ByteWriter out;
    out.U32(Size);
    out.U32(Next);
    out.U32(Table);
    out.U16(Count);
    out.Append(Reserved.data(), Reserved.size());
    out.Append(CName.data(), CName.size());
    out.Append(EName.data(), EName.size());
    return out.Take();
}

// Reads kSize bytes unchecked; callers first make sure that the record lies within the file.
void GraphKindRecord::FromBytes(const uint8_t* p)
{
    Size = LoadU32(p);
    Next = LoadU32(p + 4);
    Table = LoadU32(p + 8);
    Count = LoadU16(p + 12);
    std::memcpy(Reserved.data(), p + 14, Reserved.size());
    LoadBytes(CName, p + 36);
    LoadBytes(EName, p + 68);
}

CGraphLib::CGraphLib()
{
    m_Header.Resolution = kNewResolution;
}

CGraphLib::~CGraphLib() = default;

// Returns false in every case, so a method can store the message and leave in one statement.
bool CGraphLib::Fail(std::string text)
{
    m_Error = std::move(text);
    return false;
}

float CGraphLib::ReadVersion(const std::string& path)
{
    LibFile file;
    if (!file.Open(path))
        return -1.0f;
    uint8_t bytes[GraphLibHeader::kSize] = {};
    // A file shorter than a 6.0 header is read as far as it goes, since the old signature needs
    // just its first 15 bytes to be recognised.
    const size_t size = static_cast<size_t>(std::min<uint64_t>(file.Length(), sizeof bytes));
    if (!file.ReadAt(0, bytes, size))
        return -1.0f;
    return VersionOf(bytes, size);
}

bool CGraphLib::ReadHeader(const std::string& path, GraphLibHeader& header)
{
    const float version = ReadVersion(path);
    // Written this way round so that a NaN from a damaged header is refused too.
    if (!(version > 0))
        return false;
    if (version == kCurrentVersion)
        return ReadHeader60(path, header);
    return ReadHeader5x(path, header);
}

bool CGraphLib::ReadHeader60(const std::string& path, GraphLibHeader& header)
{
    LibFile file;
    uint8_t bytes[GraphLibHeader::kSize];
    return file.Open(path) && file.ReadAt(0, bytes, sizeof bytes) && Header60Of(bytes, sizeof bytes, header);
}

bool CGraphLib::ReadHeader5x(const std::string& path, GraphLibHeader& header)
{
    LibFile file;
    uint8_t bytes[kOldHeaderEnd];
    return file.Open(path) && file.ReadAt(0, bytes, sizeof bytes) && Header5xOf(bytes, sizeof bytes, header);
}

bool CGraphLib::ReadLibName(const std::string& path, std::string& name)
{
    GraphLibHeader header;
    if (!ReadHeader(path, header))
        return false;
    // For an old library this is its only name, which Header5xOf copies into EName.
    name = NameOf(header.EName);
    return true;
}

// The file afterwards consists of the header alone. This suits a new library; in an existing one,
// kinds and symbols would be lost, and WriteHeaderFields is the method that keeps them.
bool CGraphLib::WriteHeader(const std::string& path, const GraphLibHeader& header)
{
    if (header.Version != kCurrentVersion || header.HeaderSize != GraphLibHeader::kSize)
        return false;
    const std::vector<uint8_t> bytes = header.ToBytes();
    const bool written = WriteWholeFileAtomically(path, bytes.data(), bytes.size());
    // Noted even when the write failed. The worst that follows is that an object showing this
    // library reads it once more.
    Writes().Note(path);
    return written;
}

// Takes over just the fields chosen by the mask and keeps the rest of the file, kinds and symbols
// included. The reserved bytes have no mask bit and stay as they are in the file.
bool CGraphLib::WriteHeaderFields(const std::string& path, const GraphLibHeader& header, uint32_t mask)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() < GraphLibHeader::kSize)
        return false;
    const std::vector<uint8_t> fields = header.ToBytes();
    struct Field {
        uint32_t bit;
        size_t offset;
        size_t size;
    };
    // Offsets and sizes have to agree with GraphLibHeader::ToBytes, because the same offset is
    // used in the source and in the target bytes.
    static constexpr Field kFields[] = { { GLF_MAGIC, 0, 4 }, { GLF_VERSION, 4, 4 }, { GLF_HEADERSIZE, 8, 4 },
        { GLF_KINDCOUNT, 12, 4 }, { GLF_RESOLUTION, 16, 2 }, { GLF_VALUE1, 18, 2 }, { GLF_VALUE2, 20, 2 },
        { GLF_CNAME, 22, 48 }, { GLF_ENAME, 70, 48 }, { GLF_ONAME, 118, 48 }, { GLF_FIRSTKIND, 166, 4 } };
    for (const Field& field : kFields) {
        if (mask & field.bit)
            std::memcpy(bytes.data() + field.offset, fields.data() + field.offset, field.size);
    }
    const bool written = WriteWholeFileAtomically(path, bytes.data(), bytes.size());
    Writes().Note(path);
    return written;
}

bool CGraphLib::SetName(const std::string& path, const std::string& name)
{
    GraphLibHeader header;
    // The version is asked first because ReadHeader60 does not look at the magic.
    if (ReadVersion(path) != kCurrentVersion || !ReadHeader60(path, header))
        return false;
    CopyName(header.EName, name);
    return WriteHeaderFields(path, header, GLF_ENAME);
}

std::string CGraphLib::GetMountLibPath()
{
    std::string folder = g_ProgramIni.ReadString("PATH", "MOUNTLIB", "C:\\DURVEN\\MOUNTLIB\\");
    // An entry that comes back empty gets the same folder as a missing one.
    if (folder.empty())
        folder = "C:\\DURVEN\\MOUNTLIB\\";
    return MapSettingsFolder(folder);
}

bool CGraphLib::Open(const std::string& name)
{
    if (name.empty())
        return Fail("No graph library was named.");
    // A name with a separator is taken as a path and used unchanged, extension included. Other
    // names are looked up in the mount library folder.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return Load(name);
    std::string base = name;
    const size_t dot = base.rfind('.');
    // Only the last extension is replaced: "Signs.old.dat" becomes "Signs.old.LIB". A dot in first
    // place is part of the name, so ".abc" becomes ".abc.LIB".
    if (dot != std::string::npos && dot > 0)
        base.erase(dot);
    const std::string folder = GetMountLibPath();
    const std::string wanted = base + ".LIB";
    std::string path = folder + wanted;
    // Library files come from systems whose file names ignore case.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        auto fold = [](std::string text) {
            // The character goes through unsigned char because toupper is undefined for negative
            // values, which bytes above 127 have where char is signed.
            std::transform(text.begin(), text.end(), text.begin(),
                [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            return text;
        };
        const std::string key = fold(wanted);
        // If the folder cannot be opened, the error code makes the loop empty. The path then keeps
        // the wanted name and Load reports that it cannot be opened.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string fileName = entry.path().filename().string();
            if (fold(fileName) == key) {
                path = folder + fileName;
                break;
            }
        }
    }
    return Load(path);
}

// Drops the previous library before anything can fail, so after a failed load the object lists no
// kinds and holds no bytes. The path stays set.
bool CGraphLib::Load(const std::string& path)
{
    m_Kinds.clear();
    m_Bytes.clear();
    m_Path = path;
    m_Header = GraphLibHeader();
    m_Error.clear();
    // Taken before the file is read: a write noted while reading gets a higher number and leads to
    // another read later. Taken afterwards, it could hide that write.
    const uint64_t writes = Writes().Count();
    LibFile file;
    if (!file.Open(path))
        return Fail(OpenError(path));
    // One read serves the header, the kinds and later the symbols; of a file too large to be a
    // library only the header is read, to say which of the two it is.
    const bool tooLarge = file.Length() > kMaxFileSize;
    std::vector<uint8_t> bytes(static_cast<size_t>(tooLarge ? GraphLibHeader::kSize : file.Length()));
    if (!file.ReadAt(0, bytes.data(), bytes.size()))
        return Fail(OpenError(path));
    const float version = VersionOf(bytes.data(), bytes.size());
    if (!(version > 0))
        return Fail("The file " + path + " is no graph library, or its header is cut short.");
    if (tooLarge)
        return Fail("The graph library " + path + " is too large.");
    // Both loaders fill m_Header and m_Kinds as they go, so a failure halfway leaves partial
    // lists, which are cleared below. The error text they set is kept.
    const bool loaded = (version >= 5.0f && version < kCurrentVersion) ? Load5x(bytes) : Load60(bytes);
    if (!loaded) {
        m_Kinds.clear();
        m_Header = GraphLibHeader();
        return false;
    }
    // Moved only now because the loaders work on the local vector.
    m_Bytes = std::move(bytes);
    m_BytesWrites = writes;
    m_CanonicalPath = CanonicalLibraryPath(path);
    return true;
}

// Called before a symbol table is used. If the bytes were read at count 7 and the count is now 9,
// a last write of this file at 5 means that other libraries were written, and 9 is remembered to
// save the next lookup; a last write at 8 means reading again. Only m_Bytes is replaced, while
// header and kind list stay as they were.
bool CGraphLib::ReadAgainIfWritten()
{
    const uint64_t writes = Writes().Count();
    if (writes == m_BytesWrites)
        return true;
    if (Writes().LastWriteOf(m_CanonicalPath) <= m_BytesWrites) {
        m_BytesWrites = writes;
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(m_Path, bytes) || bytes.size() > kMaxFileSize) {
        // m_BytesWrites keeps its old value, so the next call tries to read the file again.
        m_Bytes.clear();
        return Fail(OpenError(m_Path));
    }
    m_Bytes = std::move(bytes);
    m_BytesWrites = writes;
    return true;
}

// Follows the chain of kind records from FirstKind and collects the ranges they occupy, then tests
// these for overlaps in one go.
bool CGraphLib::Load60(const std::vector<uint8_t>& bytes)
{
    if (!Header60Of(bytes.data(), bytes.size(), m_Header))
        return Fail("The graph library " + m_Path + " has a version or header this program does not read.");
    const uint32_t count = m_Header.KindCount;
    // With no kinds counted, FirstKind is not looked at.
    if (count == 0)
        return true;
    std::set<uint32_t> seen;
    std::vector<LibSpan> spans { { 0, GraphLibHeader::kSize, true } };
    uint32_t offset = m_Header.FirstKind;
    // The chain ends at a zero offset or when the counted number of kinds is reached. If it ends
    // early, KindCount is lowered below to the number found, so it agrees with m_Kinds.
    while (offset > 0 && m_Kinds.size() < count) {
        if (!ContainsBytes(bytes, offset, GraphKindRecord::kSize) || offset < GraphLibHeader::kSize)
            return Fail("A kind of the graph library " + m_Path + " lies past the end of the file.");
        if (!seen.insert(offset).second)
            return Fail("The kinds of the graph library " + m_Path + " run in a circle.");
        GraphKindRecord record;
        record.FromBytes(bytes.data() + offset);
        if (record.Count > kMaxSymbols)
            return Fail("A kind of the graph library " + m_Path + " counts more than 255 symbols.");
        spans.push_back({ offset, uint64_t { offset } + GraphKindRecord::kSize, true });
        // A new symbol's offset goes into the table: a table that is not wholly its own would
        // take it over the header, a kind record or another table. A table past the end is
        // neither read nor written, so its kind is merely empty.
        if (ContainsBytes(bytes, record.Table, kTableRoom)) {
            spans.push_back({ record.Table, record.Table + kTableRoom, true });
            // Only the slots counted by the record are looked at. Empty slots and offsets outside
            // the file are passed over here, and GetGlyph returns no symbol for them.
            for (size_t slot = 0; slot < record.Count; ++slot) {
                const uint32_t symbol = LoadU32(bytes.data() + record.Table + 4 * slot);
                if (symbol == 0 || !ContainsBytes(bytes, symbol, GlyphRecord::kSizeBytes))
                    continue;
                // A size that reaches past the end makes the symbol unreadable: only its word counts.
                uint64_t size = LoadU32(bytes.data() + symbol);
                if (size <= GlyphRecord::kSizeBytes || !ContainsBytes(bytes, symbol, size))
                    size = GlyphRecord::kSizeBytes;
                spans.push_back({ symbol, symbol + size, false });
            }
        }
        // The kind's number is its place in this list, so the order of the chain matters to
        // callers.
        m_Kinds.push_back(GraphKindEntry { NameOf(record.EName, GraphKindEntry::kNameLength), offset });
        offset = record.Next;
    }
    if (SpansOverlap(spans))
        return Fail("A symbol table of the graph library " + m_Path
            + " overlaps the header, a kind or a symbol: the library is damaged.");
    m_Header.KindCount = static_cast<uint32_t>(m_Kinds.size());
    return true;
}

// Follows the kind blocks from offset 70, each pointing to an array of entries elsewhere in the
// file. The first block has its entry count at 70, the array's offset at 72 and the next block at
// 76.
bool CGraphLib::Load5x(const std::vector<uint8_t>& bytes)
{
    if (!Header5xOf(bytes.data(), bytes.size(), m_Header))
        return Fail("The old graph library " + m_Path + " has a header cut short.");
    std::set<uint32_t> seen;
    uint64_t block = kOldHeaderEnd;
    bool ended = false;
    while (!ended) {
        if (!ContainsBytes(bytes, block, kOldBlockSize))
            return Fail(
                "A kind block of the old graph library " + m_Path + " lies past the end of the file.");
        // A block visited before means that the chain would never end.
        if (!seen.insert(static_cast<uint32_t>(block)).second)
            return Fail("The kind blocks of the old graph library " + m_Path + " run in a circle.");
        const uint8_t* p = bytes.data() + block;
        const uint16_t entries = LoadU16(p);
        const uint32_t entriesOffset = LoadU32(p + 2);
        const int32_t next = static_cast<int32_t>(LoadU32(p + 6));
        // Multiplied in 64 bits and checked for the whole array at once, so the loop below can
        // read entries without further tests.
        if (!ContainsBytes(bytes, entriesOffset, uint64_t { entries } * GraphKindEntry::kSize))
            return Fail("The kinds of the old graph library " + m_Path + " reach past the end of the file.");
        for (uint16_t i = 0; i < entries && !ended; ++i) {
            const uint8_t* entry = bytes.data() + entriesOffset + size_t { i } * GraphKindEntry::kSize;
            const auto* nameEnd = std::find(entry, entry + GraphKindEntry::kNameLength, uint8_t { 0 });
            // The kinds are the leading entries up to the first without a name.
            if (nameEnd == entry) {
                ended = true;
                break;
            }
            if (m_Kinds.size() >= kMaxKinds)
                return Fail("The old graph library " + m_Path + " lists more kinds than a library can hold.");
            // The offset at byte 28 leads straight to the symbol table, as the old format has no
            // kind record. SymbolTableOf relies on this difference.
            m_Kinds.push_back(GraphKindEntry { std::string(entry, nameEnd), LoadU32(entry + 28) });
        }
        // The next offset is read as signed, so both zero and a negative value end the chain.
        if (next <= 0)
            break;
        block = static_cast<uint32_t>(next);
    }
    m_Header.KindCount = static_cast<uint32_t>(m_Kinds.size());
    return true;
}

// Returns 0 for a kind that does not exist. Zero is free for this because the header stands at the
// start of the file.
uint32_t CGraphLib::GetKindOffset(uint16_t kind) const
{
    if (kind >= m_Kinds.size() || kind >= m_Header.KindCount)
        return 0;
    return m_Kinds[kind].Offset;
}

bool CGraphLib::ReadKindRecord(uint16_t kind, GraphKindRecord& record)
{
    // Reset first, so the caller gets an empty record and not old values when the read fails.
    record = GraphKindRecord();
    const uint32_t offset = GetKindOffset(kind);
    if (!IsCurrent() || offset == 0)
        return false;
    LibFile file;
    uint8_t bytes[GraphKindRecord::kSize];
    if (!file.Open(m_Path))
        return Fail(OpenError(m_Path));
    if (!file.ReadAt(offset, bytes, sizeof bytes))
        return Fail("A kind of the graph library " + m_Path + " lies past the end of the file.");
    record.FromBytes(bytes);
    return true;
}

// Edits start from the file as it is now, not from m_Bytes, so that changes made through another
// object are kept. The header is checked again because the file may have been replaced since it
// was loaded.
bool CGraphLib::ReadForChange(std::vector<uint8_t>& bytes)
{
    if (!IsCurrent())
        return Fail("Only graph libraries of version 6.0 can be changed.");
    std::string error;
    if (!ReadWholeFile(m_Path, bytes, &error))
        return Fail(OpenError(m_Path));
    GraphLibHeader onDisk;
    if (bytes.size() < GraphLibHeader::kSize || bytes.size() > kMaxFileSize)
        return Fail("The graph library " + m_Path + " is damaged.");
    onDisk.FromBytes(bytes.data());
    if (!IsQlib(bytes.data(), bytes.size()) || onDisk.Version != kCurrentVersion
        || onDisk.HeaderSize != GraphLibHeader::kSize)
        return Fail("The graph library " + m_Path + " is no longer a library of version 6.0.");
    return true;
}

// The offset comes from the kind list made at loading, so it is checked against the file's present
// length.
bool CGraphLib::ReadKindForChange(uint32_t offset, std::vector<uint8_t>& bytes, GraphKindRecord& record)
{
    if (!ReadForChange(bytes))
        return false;
    if (!ContainsBytes(bytes, offset, GraphKindRecord::kSize))
        return Fail("A kind of the graph library " + m_Path + " lies past the end of the file.");
    record.FromBytes(bytes.data() + offset);
    return true;
}

// Has to pass before a slot is written: the 255 usable slots must lie within the file and clear of
// the header and of the kind's own record.
bool CGraphLib::CheckTableForChange(
    const std::vector<uint8_t>& bytes, uint32_t offset, const GraphKindRecord& record)
{
    if (!ContainsBytes(bytes, record.Table, kTableRoom))
        return Fail("The symbol table of the kind lies past the end of the file.");
    if (!TableKeepsClear(offset, record.Table))
        return Fail("The symbol table of the kind overlaps the header or the kind: the library is damaged.");
    return true;
}

// Takes the complete new contents of the file. When writing fails, m_Bytes and its count stay as
// they were; callers update their kind list or header only after success.
bool CGraphLib::Commit(std::vector<uint8_t>&& bytes)
{
    std::string error;
    if (!WriteWholeFileAtomically(m_Path, bytes.data(), bytes.size(), &error))
        return Fail("The graph library " + m_Path + " cannot be written: " + error);
    // What was written is what the file now holds: no need to read it back.
    m_Bytes = std::move(bytes);
    m_BytesWrites = Writes().Note(m_Path);
    m_Error.clear();
    return true;
}

bool CGraphLib::RenameKind(uint16_t kind, const std::string& name)
{
    const uint32_t offset = GetKindOffset(kind);
    if (!(m_Header.Version >= kCurrentVersion) || offset == 0)
        return false;
    std::vector<uint8_t> bytes;
    GraphKindRecord record;
    if (!ReadKindForChange(offset, bytes, record))
        return false;
    // An empty name is stored as "?". In an old library an empty name ends the kind list, but here
    // it would merely leave the kind without a label.
    CopyName(record.EName, name.empty() ? std::string("?") : name);
    const std::vector<uint8_t> out = record.ToBytes();
    // The record keeps its size, so it is overwritten in place and no offset changes.
    std::copy(out.begin(), out.end(), bytes.begin() + offset);
    if (!Commit(std::move(bytes)))
        return false;
    m_Kinds[kind].Name = NameOf(record.EName, GraphKindEntry::kNameLength);
    return true;
}

// Appends a kind record followed by its empty table. In a file of 5000 bytes the record goes to
// 5000 and the table to 5000 + GraphKindRecord::kSize.
bool CGraphLib::AddKind(const GraphKindRecord& given)
{
    std::vector<uint8_t> bytes;
    if (!ReadForChange(bytes))
        return false;
    const uint64_t offset = bytes.size();
    if (offset + GraphKindRecord::kSize + kTableBytes > kMaxFileSize)
        return Fail("The graph library " + m_Path + " cannot grow any further.");
    if (m_Kinds.size() >= kMaxKinds)
        return Fail("The graph library " + m_Path + " holds as many kinds as it can.");
    GraphLibHeader header;
    header.FromBytes(bytes.data());
    // The first kind is reached from the header, a later one from the Next field of the last kind,
    // which lies at byte 4 of that record.
    if (m_Header.KindCount == 0) {
        header.FirstKind = static_cast<uint32_t>(offset);
    } else {
        if (m_Kinds.empty())
            return Fail("The kinds of the graph library " + m_Path + " were not read.");
        const uint32_t last = m_Kinds.back().Offset;
        if (!ContainsBytes(bytes, last, GraphKindRecord::kSize))
            return Fail("A kind of the graph library " + m_Path + " lies past the end of the file.");
        StoreU32(bytes.data() + last + 4, static_cast<uint32_t>(offset));
    }
    // Names and reserved bytes come from the caller. Size, links and count are set here, since
    // they depend on where the record lands.
    GraphKindRecord record = given;
    record.Size = GraphKindRecord::kSize;
    record.Next = 0;
    record.Table = static_cast<uint32_t>(offset + GraphKindRecord::kSize);
    record.Count = 0;
    const std::vector<uint8_t> out = record.ToBytes();
    bytes.insert(bytes.end(), out.begin(), out.end());
    bytes.insert(bytes.end(), kTableBytes, 0);
    header.KindCount = static_cast<uint32_t>(m_Kinds.size() + 1);
    const std::vector<uint8_t> headerBytes = header.ToBytes();
    std::copy(headerBytes.begin(), headerBytes.end(), bytes.begin());
    if (!Commit(std::move(bytes)))
        return false;
    // The object's own header and kind list follow only after the file was written, so a failure
    // leaves them matching the old file.
    m_Header.FirstKind = header.FirstKind;
    m_Header.KindCount = header.KindCount;
    m_Kinds.push_back(
        GraphKindEntry { NameOf(record.EName, GraphKindEntry::kNameLength), static_cast<uint32_t>(offset) });
    return true;
}

// In an old library the kind's offset is the table itself; in 6.0 it is a record that holds the
// table's offset. The bytes are refreshed first, so the table found belongs to the m_Bytes that
// the caller goes on to read.
bool CGraphLib::SymbolTableOf(uint16_t kind, uint32_t& table)
{
    const uint32_t offset = GetKindOffset(kind);
    if (offset == 0 || !ReadAgainIfWritten())
        return false;
    table = offset;
    if (IsCurrent()) {
        if (!ContainsBytes(m_Bytes, offset, GraphKindRecord::kSize))
            return Fail("A kind of the graph library " + m_Path + " lies past the end of the file.");
        GraphKindRecord record;
        record.FromBytes(m_Bytes.data() + offset);
        table = record.Table;
    }
    if (!ContainsBytes(m_Bytes, table, kTableRoom))
        return Fail("A symbol table of the graph library " + m_Path + " lies past the end of the file.");
    return true;
}

// Gives 255 offsets with 0 for empty slots, or an empty list when the table cannot be reached.
std::vector<uint32_t> CGraphLib::ReadSymbolTable(uint16_t kind)
{
    uint32_t table = 0;
    if (!SymbolTableOf(kind, table))
        return {};
    std::vector<uint32_t> offsets(kReadSlots);
    for (size_t i = 0; i < kReadSlots; ++i)
        offsets[i] = LoadU32(m_Bytes.data() + table + 4 * i);
    return offsets;
}

// Returns 0 for an empty slot as well as for a failure.
uint32_t CGraphLib::GetSymbolOffset(uint16_t kind, uint16_t index)
{
    uint32_t table = 0;
    if (index >= kMaxSymbols || !SymbolTableOf(kind, table))
        return 0;
    return LoadU32(m_Bytes.data() + table + 4 * size_t { index });
}

std::unique_ptr<COutlinePath> CGraphLib::GetGlyph(uint16_t kind, uint16_t index, const CMatrix* matrix)
{
    // This call may replace m_Bytes, so pointers into it must be taken afterwards. An empty slot
    // gives no symbol and sets no error.
    const uint32_t offset = GetSymbolOffset(kind, index);
    if (offset == 0)
        return nullptr;
    if (!ContainsBytes(m_Bytes, offset, GlyphRecord::kSizeBytes)) {
        Fail("A symbol of the graph library " + m_Path + " lies past the end of the file.");
        return nullptr;
    }
    // The size counts its own word.
    const uint32_t size = LoadU32(m_Bytes.data() + offset);
    // The size must be larger than its own word, otherwise the subtraction below would leave no
    // data or wrap around.
    if (size <= GlyphRecord::kSizeBytes || !ContainsBytes(m_Bytes, offset, size)) {
        Fail("A symbol of the graph library " + m_Path + " is damaged or reaches past the end of the file.");
        return nullptr;
    }
    CGlyphCodec codec;
    std::unique_ptr<COutlinePath> path = codec.DecodeRecord(m_Bytes.data() + offset + GlyphRecord::kSizeBytes,
        size - GlyphRecord::kSizeBytes, matrix, m_Header.Version);
    if (!path)
        Fail("A symbol of the graph library " + m_Path + " is damaged.");
    return path;
}

// Gives the file offset of the slot after the last counted symbol: a table at 2000 with 3 symbols
// gives 2012. The result is signed and uses -1 for failure, hence the limit to the int32 range.
// Nothing is reserved by the call.
int32_t CGraphLib::GetFreeSlotOffset(uint16_t kind)
{
    const uint32_t offset = GetKindOffset(kind);
    if (!IsCurrent() || offset == 0 || offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return -1;
    GraphKindRecord record;
    if (!ReadKindRecord(kind, record))
        return -1;
    const uint64_t slot = uint64_t { record.Table } + 4 * uint64_t { record.Count };
    if (record.Count >= kMaxSymbols || slot > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
        || !TableKeepsClear(offset, record.Table))
        return -1;
    return static_cast<int32_t>(slot);
}

bool CGraphLib::AppendGlyph(uint16_t kind, const COutlinePath& outline)
{
    const uint32_t offset = GetKindOffset(kind);
    if (!IsCurrent() || offset == 0)
        return Fail("Symbols can only be added to a kind of a graph library of version 6.0.");
    std::vector<uint8_t> bytes;
    GraphKindRecord record;
    if (!ReadKindForChange(offset, bytes, record))
        return false;
    // The table has 256 slots but only 255 are read: a full kind takes no more.
    if (record.Count >= kMaxSymbols)
        return Fail("This kind already holds 255 symbols.");
    const uint64_t slot = uint64_t { record.Table } + 4 * uint64_t { record.Count };
    if (!CheckTableForChange(bytes, offset, record))
        return false;

    // Works on a copy, since the caller's outline must not change. Its matrix is applied to the
    // points, so the symbol is stored in its final shape.
    std::unique_ptr<COutlinePath> flat = outline.Clone(nullptr);
    if (!flat)
        return Fail("The outline has no points.");
    if (!flat->Matrix().IsIdentity())
        flat->ApplyMatrix();
    MemoryHandle packed;
    CGlyphCodec codec;
    const uint32_t size = codec.EncodeOutline(*flat, packed);
    // The block may be larger than the encoded data; just the first size bytes are stored.
    if (size == 0 || !packed || packed->Size() < size)
        return Fail("The outline cannot be stored as a symbol.");
    // The symbol goes to the old end of the file, and this becomes its offset in the table. The
    // stored bytes have to begin with the size word, because GetGlyph reads it there.
    const uint64_t at = bytes.size();
    if (at + size > kMaxFileSize)
        return Fail("The graph library " + m_Path + " cannot grow any further.");
    {
        MemoryLock lock(packed.get());
        bytes.insert(bytes.end(), lock.Data(), lock.Data() + size);
    }
    // The pointer is taken after the insert, which may have moved the bytes. Slot and count change
    // together in this one copy, so the file does not end up with just one of them.
    StoreU32(bytes.data() + slot, static_cast<uint32_t>(at));
    StoreU16(bytes.data() + offset + 12, static_cast<uint16_t>(record.Count + 1));
    return Commit(std::move(bytes));
}

// Closes the gap in the table, so later symbols move down by one number. The glyph's own bytes
// stay in the file, which does not shrink.
bool CGraphLib::DeleteGlyph(uint16_t kind, uint16_t index)
{
    const uint32_t offset = GetKindOffset(kind);
    if (!IsCurrent() || offset == 0 || index >= kMaxSymbols)
        return false;
    std::vector<uint8_t> bytes;
    GraphKindRecord record;
    if (!ReadKindForChange(offset, bytes, record) || !CheckTableForChange(bytes, offset, record))
        return false;
    uint8_t* table = bytes.data() + record.Table;
    if (LoadU32(table + 4 * size_t { index }) == 0 || record.Count == 0)
        return false;
    // For index 2 this moves 252 slots, 3 to 254, down by one. For the last index, 254, nothing is
    // moved and clearing the last slot is enough.
    std::memmove(
        table + 4 * size_t { index }, table + 4 * (size_t { index } + 1), 4 * (kReadSlots - 1 - index));
    StoreU32(table + 4 * (kReadSlots - 1), 0);
    StoreU16(bytes.data() + offset + 12, static_cast<uint16_t>(record.Count - 1));
    return Commit(std::move(bytes));
}

// Library manager: the shuffled order of a kind.
bool CGraphLib::WriteSymbolTable(uint16_t kind, const std::vector<uint32_t>& offsets)
{
    const uint32_t offset = GetKindOffset(kind);
    if (!IsCurrent() || offset == 0)
        return Fail("Only kinds of a graph library of version 6.0 can be changed.");
    std::vector<uint8_t> bytes;
    GraphKindRecord record;
    if (!ReadKindForChange(offset, bytes, record) || !CheckTableForChange(bytes, offset, record))
        return false;
    // Slots beyond the given list are cleared, and offsets beyond 255 are ignored. The record's
    // count is not changed, so the list should hold as many symbols as before.
    for (size_t i = 0; i < kReadSlots; ++i)
        StoreU32(bytes.data() + record.Table + 4 * i, i < offsets.size() ? offsets[i] : 0);
    return Commit(std::move(bytes));
}
