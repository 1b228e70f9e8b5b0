#include "app/DocumentFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/AuxObjArray.h"
#include "model/SegArray.h"
#include "platform/ByteIO.h"
#include "platform/Commands.h"
#include "platform/FileStream.h"
#include "resources/CommandTable.h"
#include "resources/Resource.h"
#include "text/Language.h"
#include "text/TextSection.h"

namespace {

using Directory = std::array<uint32_t, kDocumentDirectoryEntries>;

void WriteDirectory(FileStream& file, const Directory& directory)
{
    ByteWriter out;
    for (uint32_t entry : directory)
        out.U32(entry);
    file.Seek(kDocumentDirectoryOffset);
    file.Write(out.Bytes());
}

// The file's offsets and the block section's length are u32: a document past 4 GiB cannot be
// written in this format, and a cut offset would make a file that opens wrong.
constexpr uint64_t kLargestOffset = UINT32_MAX;

uint32_t FilePosition(const FileStream& file, bool& tooLarge)
{
    const uint64_t position = file.Position();
    tooLarge = tooLarge || position > kLargestOffset;
    return static_cast<uint32_t>(position);
}

// Reads count bytes at the offset, when they lie within the file.
bool ReadAt(FileStream& file, uint64_t offset, void* data, size_t count)
{
    const uint64_t length = file.Length();
    if (offset > length || count > length - offset)
        return false;
    return file.Seek(offset) && file.ReadExact(data, count);
}

// Reads the u8 tag and u32 length that open a block-list buffer or an auxiliary-object blob,
// and the whole of it when its length lies within the file and is at least minimum bytes.
enum class BlobRead { Ok, TooShort, Damaged };
BlobRead ReadLengthPrefixed(FileStream& file, uint64_t offset, uint32_t minimum, std::vector<uint8_t>& bytes)
{
    uint8_t head[5];
    if (!ReadAt(file, offset, head, sizeof head))
        return BlobRead::Damaged;
    const uint32_t total = LoadU32(head + 1);
    if (total < minimum)
        return BlobRead::TooShort;
    // A damaged length may name gigabytes: check it against the file before taking memory.
    const uint64_t length = file.Length();
    if (offset > length || total > length - offset)
        return BlobRead::Damaged;
    bytes.resize(total);
    return ReadAt(file, offset, bytes.data(), bytes.size()) ? BlobRead::Ok : BlobRead::Damaged;
}

DocumentReadReport Failure(DocumentReadResult result, int section)
{
    DocumentReadReport report;
    report.result = result;
    report.section = section;
    return report;
}

} // namespace

const char* DocumentStatusText(int id)
{
    // The texts stand in the program's string table.
    for (const StringEntry& entry : StringTable()) {
        if (entry.id == id)
            return entry.text;
    }
    return "";
}

void SendDocumentStatus(int id)
{
    SendCommandToMainWindow(ID_STATUS_STRING_ID, reinterpret_cast<const void*>(static_cast<intptr_t>(id)));
}

bool WriteDocumentFile(FileStream& file, const DocumentParts& parts, std::string* error)
{
    if (!file.Seek(0)) {
        if (error)
            *error = file.ErrorText();
        return false;
    }
    bool tooLarge = false;
    ByteWriter header;
    header.FixedString(kDocumentMagic, kDocumentVersionOffset);
    header.F32(kDocumentVersion);
    file.Write(header.Bytes());

    Directory directory {};
    directory[0] = kDocumentDirectorySize;
    WriteDirectory(file, directory);

    directory[DOC_SECTION_PAGE_INFO] = FilePosition(file, tooLarge);
    ByteWriter pageInfo;
    if (parts.pageInfo)
        parts.pageInfo->WriteRecord(pageInfo);
    else
        CPageInfo().WriteRecord(pageInfo);
    file.Write(pageInfo.Bytes());

    directory[DOC_SECTION_FONTS] = FilePosition(file, tooLarge);
    if (parts.fonts) {
        parts.fonts->WriteToFile(file);
    } else {
        // No font table is written as the empty one: its size 0 alone.
        ByteWriter noFonts;
        noFonts.U32(0);
        file.Write(noFonts.Bytes());
    }

    // The text section's four zero bytes stand even when the directory does not name them.
    directory[DOC_SECTION_TEXT] = FilePosition(file, tooLarge);
    if (!WriteTextSection(file, parts.text ? *parts.text : std::string()))
        directory[DOC_SECTION_TEXT] = 0;

    // The document writes its own guide lines: no view needs to exist for a save.
    directory[DOC_SECTION_GUIDES] = FilePosition(file, tooLarge);
    if (!parts.guides || !parts.guides->WriteToFile(file))
        directory[DOC_SECTION_GUIDES] = 0;

    directory[DOC_SECTION_SEGS] = 0;
    const uint32_t segsOffset = FilePosition(file, tooLarge);
    // A buffer without records would be refused by the reader: no blocks, no section.
    if (parts.segs && parts.segs->StreamToFile(file, kSegBufferEmptyLength) != 0)
        directory[DOC_SECTION_SEGS] = segsOffset;

    const uint64_t end = file.Position();
    if (directory[DOC_SECTION_SEGS] != 0 && end - segsOffset > kLargestOffset)
        tooLarge = true;
    WriteDirectory(file, directory);
    file.Seek(end);
    if (tooLarge) {
        if (error)
            *error = kDocumentTooLarge;
        return false;
    }
    if (file.Failed() && error)
        *error = file.ErrorText();
    return !file.Failed();
}

std::string DocumentSaveMessage(const std::string& path, const std::string& reason)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string text = kDocumentCreateFailed;
    text += "\nFile: " + path + "\nFolder: " + folder;
    if (!reason.empty())
        text += "\nReason: " + reason;
    return text;
}

DocumentReadReport ReadDocumentFile(FileStream& file, const DocumentParts& parts)
{
    const uint64_t length = file.Length();

    SendDocumentStatus(IDS_OPEN_HEADER);
    uint8_t header[kDocumentHeaderSize];
    if (!ReadAt(file, 0, header, sizeof header)
        || std::memcmp(header, kDocumentMagic, sizeof kDocumentMagic) != 0)
        return Failure(DocumentReadResult::NotDocument, 0);

    SendDocumentStatus(IDS_OPEN_VERSION);
    if (!DocumentVersionOpens(LoadF32(header + kDocumentVersionOffset)))
        return Failure(DocumentReadResult::WrongVersion, 0);

    SendDocumentStatus(IDS_OPEN_DIRECTORY);
    uint8_t directoryBytes[kDocumentDirectorySize];
    if (!ReadAt(file, kDocumentDirectoryOffset, directoryBytes, sizeof directoryBytes))
        return Failure(DocumentReadResult::Damaged, 0);
    Directory directory {};
    for (size_t i = 0; i < directory.size(); ++i)
        directory[i] = LoadU32(directoryBytes + 4 * i);
    bool guidesDamaged = false;
    for (int section = DOC_SECTION_PAGE_INFO; section <= DOC_SECTION_SEGS; ++section) {
        if (directory[section] < length)
            continue;
        if (section != DOC_SECTION_GUIDES)
            return Failure(DocumentReadResult::Damaged, section);
        guidesDamaged = true;
        directory[section] = 0;
    }

    SendDocumentStatus(IDS_OPEN_NULL_DOCUMENT);
    if (directory[DOC_SECTION_PAGE_INFO] == 0)
        return Failure(DocumentReadResult::NoPageInfo, DOC_SECTION_PAGE_INFO);
    SendDocumentStatus(IDS_OPEN_NULL_FONTS);
    if (directory[DOC_SECTION_FONTS] == 0)
        return Failure(DocumentReadResult::NoFontInfo, DOC_SECTION_FONTS);

    // Everything is read into these first; the document changes only once all of it is sound.
    SendDocumentStatus(IDS_OPEN_PAGE_INFO);
    CPageInfo pageInfo = parts.pageInfo ? *parts.pageInfo : CPageInfo();
    {
        const uint64_t offset = directory[DOC_SECTION_PAGE_INFO];
        uint8_t fields[kPageInfoFieldsSize];
        if (!ReadAt(file, offset, fields, sizeof fields) || LoadU32(fields) > length - offset)
            return Failure(DocumentReadResult::Damaged, DOC_SECTION_PAGE_INFO);
        ByteReader in(fields, sizeof fields);
        if (!pageInfo.ReadRecord(in))
            return Failure(DocumentReadResult::Damaged, DOC_SECTION_PAGE_INFO);
    }

    SendDocumentStatus(IDS_OPEN_NULL_TEXT);
    bool hasText = false;
    std::string sectionText;
    if (directory[DOC_SECTION_TEXT] != 0) {
        SendDocumentStatus(IDS_OPEN_TEXT);
        // A trial read into a pane of its own checks the section; the real pane reads it again
        // once the whole file has passed.
        CTextEditorDlg trial;
        trial.SetHasWindow(true);
        if (!file.Seek(directory[DOC_SECTION_TEXT]))
            return Failure(DocumentReadResult::Damaged, DOC_SECTION_TEXT);
        hasText = trial.ReadFromFile(file, nullptr) == 1;
        if (!hasText && !trial.ErrorText().empty())
            return Failure(DocumentReadResult::Damaged, DOC_SECTION_TEXT);
        sectionText = trial.GetText(nullptr);
    }

    SendDocumentStatus(IDS_OPEN_NULL_SEGS);
    std::unique_ptr<CSegArray> segs;
    bool segsDamaged = false;
    size_t blocksBeforeDamage = 0;
    if (directory[DOC_SECTION_SEGS] != 0) {
        SendDocumentStatus(IDS_OPEN_SEGS);
        // The section is read in pieces as its records are taken: a large drawing must not be
        // held twice, once as bytes and once as blocks.
        const uint64_t offset = directory[DOC_SECTION_SEGS];
        uint8_t head[5];
        if (!ReadAt(file, offset, head, sizeof head))
            return Failure(DocumentReadResult::Damaged, DOC_SECTION_SEGS);
        const uint32_t total = LoadU32(head + 1);
        if (total < kSegBufferEmptyLength + 1 || offset > length || total > length - offset
            || !file.Seek(offset))
            return Failure(DocumentReadResult::Damaged, DOC_SECTION_SEGS);
        SegBufferStatus status;
        segs = CSegArray::ReadFromStream(file, total, &status, true);
        if (!segs) {
            DocumentReadReport report = Failure(DocumentReadResult::SegsDamaged, DOC_SECTION_SEGS);
            report.blocksBeforeDamage = status.blocksRead;
            return report;
        }
        // The blocks before a damaged record are kept: the user can rescue that much of the
        // drawing.
        segsDamaged = !status.complete;
        blocksBeforeDamage = status.blocksRead;
    }

    SendDocumentStatus(IDS_OPEN_NULL_GUIDES);
    std::unique_ptr<CAuxObjArray> guides;
    if (directory[DOC_SECTION_GUIDES] != 0) {
        SendDocumentStatus(IDS_OPEN_GUIDES);
        std::vector<uint8_t> bytes;
        // A blob too short to hold a record yields no guide lines and the open goes on.
        switch (ReadLengthPrefixed(file, directory[DOC_SECTION_GUIDES], kAuxBlobEmptyLength + 1, bytes)) {
        case BlobRead::TooShort: break;
        case BlobRead::Damaged: guidesDamaged = true; break;
        case BlobRead::Ok:
            guides = CAuxObjArray::ReadFromMemory(bytes.data(), bytes.size());
            guidesDamaged = !guides;
            break;
        }
    }

    SendDocumentStatus(IDS_OPEN_FONTS);
    MemoryHandle fontTable;
    {
        const uint64_t offset = directory[DOC_SECTION_FONTS];
        uint8_t size[4];
        if (!ReadAt(file, offset, size, sizeof size) || !file.Seek(offset))
            return Failure(DocumentReadResult::Damaged, DOC_SECTION_FONTS);
        // An empty table (no font was installed) is sound; any other that does not read is not.
        if (LoadU32(size) != 0) {
            fontTable = CLanguage::ReadFromFile(file);
            if (!fontTable)
                return Failure(DocumentReadResult::Damaged, DOC_SECTION_FONTS);
        }
    }

    // The whole file is sound: now the document takes it.
    if (parts.pageInfo)
        *parts.pageInfo = pageInfo;
    if (hasText && parts.textEditor && file.Seek(directory[DOC_SECTION_TEXT]))
        parts.textEditor->ReadFromFile(file, parts.textKey);
    else if (hasText && !parts.textEditor && parts.text)
        CTextEditorDlg::AppendSection(*parts.text, sectionText);
    if (segs && parts.segs)
        parts.segs->TakeAll(*segs);
    if (guides && parts.guides)
        parts.guides->Append(*guides);

    DocumentReadReport report;
    report.fontTable = std::move(fontTable);
    report.guidesDamaged = guidesDamaged;
    report.segsDamaged = segsDamaged;
    report.blocksBeforeDamage = blocksBeforeDamage;
    return report;
}

std::string DocumentReadMessage(const DocumentReadReport& report)
{
    switch (report.result) {
    case DocumentReadResult::Ok: return {};
    // The file format opens such a file without a word; the user is told what is missing.
    case DocumentReadResult::NoPageInfo:
    case DocumentReadResult::NoFontInfo: {
        char text[200];
        std::snprintf(text, sizeof text, "%s\nThe file holds no %s information.", kDocumentNotDurvenFile,
            report.result == DocumentReadResult::NoPageInfo ? "page" : "font");
        return text;
    }
    case DocumentReadResult::NotDocument:
    case DocumentReadResult::Damaged: return kDocumentNotDurvenFile;
    case DocumentReadResult::WrongVersion: return kDocumentWrongVersion;
    case DocumentReadResult::SegsDamaged: {
        char text[200];
        std::snprintf(text, sizeof text,
            "%s\nBlocks read before the damage: %zu. The rest of the drawing is lost, so the file was "
            "not opened.",
            kDocumentSegsDamaged, report.blocksBeforeDamage);
        return text;
    }
    }
    return {};
}

std::string DocumentRescueMessage(const DocumentReadReport& report)
{
    char text[400];
    std::snprintf(text, sizeof text,
        "%s\nThe %zu blocks before the damage were opened; the rest of the drawing could not be read. "
        "Save the document under a new name: the damaged file is kept as it is.",
        kSegBufferDamagedText, report.blocksBeforeDamage);
    return text;
}
