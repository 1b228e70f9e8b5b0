#pragma once
// The document file (extension qvx), little-endian throughout:
//   offset 0, 16 bytes: "QVDOC", zero bytes up to offset 12, f32 version 6.0 at offset 12;
//   offset 16, 32 bytes: directory of eight u32: [0] = 32, [1] to [5] the file offsets of
//     sections 1 to 5 (0 for an absent section), [6] = [7] = 0;
//   offset 48: the sections, each written at the end of the file as it stands, in order:
//     1 page information (CPageInfo's 32-byte record), always present;
//     2 font table (CLanguage::WriteToFile), always present;
//     3 text editor text (u32 n, n bytes with the NUL); absent when there is no text, though
//       its u32 0 is still written;
//     4 guide lines (the auxiliary-object blob); absent without guide lines;
//     5 blocks (the block-list buffer, exactly its length); absent without blocks.
//
// Opening takes exactly version 6.0; importing (app/DocReader.h) takes versions 6.0 to 6.5.
// Every offset and length is checked against the file, and the whole file is read and checked
// before anything of the document changes: a damaged file is refused and the document stays as
// it was. Damaged guide lines alone do not refuse it: the blocks are what the user needs back,
// so it opens without guide lines and says so. Nor does a damaged block record after sound
// ones: the blocks before it are taken and the damage told.

#include <cstdint>
#include <memory>
#include <string>

#include "app/PageInfo.h"
#include "platform/MovableMemory.h"
#include "text/TextEditorDlg.h"

class CAuxObjArray;
class CLanguage;
class CSegArray;
class FileStream;

constexpr char kDocumentMagic[] = "QVDOC";
constexpr float kDocumentVersion = 6.0f;
constexpr uint32_t kDocumentHeaderSize = 16;
constexpr uint32_t kDocumentVersionOffset = 12;
constexpr uint32_t kDocumentDirectoryOffset = 16;
constexpr uint32_t kDocumentDirectorySize = 32;
constexpr uint32_t kDocumentSectionsOffset = kDocumentDirectoryOffset + kDocumentDirectorySize;
constexpr uint32_t kDocumentDirectoryEntries = kDocumentDirectorySize / 4;
constexpr float kDocumentNewestImportVersion = 6.5f;

// The version field's rules: what File Open takes, and what Import takes.
constexpr bool DocumentVersionOpens(float version)
{
    return version == kDocumentVersion;
}
constexpr bool DocumentVersionImports(float version)
{
    return version >= kDocumentVersion && version <= kDocumentNewestImportVersion;
}

// The document template (resources 189): file dialogs' filter, default extension, and the file
// type the desktop registers.
constexpr const char* kDocumentFilter = "Durven files (*.qvx)";
constexpr const char* kDocumentExtension = ".qvx";
constexpr const char* kDocumentFileType = "QUORVINX.Document";
constexpr const char* kDocumentFileTypeName = "DURVEN Document";

// Directory entries of the sections (the file readers of open and of import both use these).
enum DocumentSection : int {
    DOC_SECTION_PAGE_INFO = 1,
    DOC_SECTION_FONTS = 2,
    DOC_SECTION_TEXT = 3,
    DOC_SECTION_GUIDES = 4,
    DOC_SECTION_SEGS = 5,
};

// Messages of saving and opening (caption "Error").
constexpr const char* kDocumentErrorCaption = "Error";
constexpr const char* kDocumentCreateFailed = " File Create Failed!";
constexpr const char* kDocumentOpenFailed = " File Open Failed!";
constexpr const char* kDocumentNotDurvenFile = "Not a Durven File or  File has Error!";
constexpr const char* kDocumentWrongVersion = " not a V6.x Durven File!";
// The reason given when a save would need offsets past 4 GiB.
constexpr const char* kDocumentTooLarge
    = "the document needs more than 4 GiB, more than a document file can hold";
// Shown, with the number of blocks that could be read, when the block section is damaged.
constexpr const char* kDocumentSegsDamaged = "Invalidate CSegArray Data Structure!";
// Shown (caption "Warning") when a document opened without its damaged guide lines.
constexpr const char* kDocumentWarningCaption = "Warning";
constexpr const char* kDocumentGuidesDamaged
    = "The guide lines of this document could not be read. The document was opened without them.";

// The text of a status string id of opening (IDS_OPEN_*), empty for another id.
const char* DocumentStatusText(int id);
// Sends the status string id to the main window (command ID_STATUS_STRING_ID).
void SendDocumentStatus(int id);

// What a document file holds, as saving and opening reach it. Saving writes the document's own
// parts: its font table (none writes the empty table) and its text. Opening reads the text
// through the text editor pane when there is one (the pane tells its window), else into the
// document's own text.
struct DocumentParts {
    CPageInfo* pageInfo = nullptr;
    CAuxObjArray* guides = nullptr;
    CSegArray* segs = nullptr;
    const CLanguage* fonts = nullptr;
    CTextEditorDlg* textEditor = nullptr;
    CTextEditorDlg::DocumentKey textKey = nullptr;
    std::string* text = nullptr;
};

// Writes the whole file at the stream's start; false when a write failed or the document is
// larger than the format's 32-bit offsets reach (the error says why).
bool WriteDocumentFile(FileStream& file, const DocumentParts& parts, std::string* error = nullptr);

// The message of a failed save: the file format's words first, then the file, its folder and
// the system's reason.
std::string DocumentSaveMessage(const std::string& path, const std::string& reason);

enum class DocumentReadResult {
    Ok,
    // Shorter than its header or without the magic text.
    NotDocument,
    // A version File Open does not take (DocumentVersionOpens).
    WrongVersion,
    // Directory entry 1 or 2 is 0 (no message, as the file format has it).
    NoPageInfo,
    NoFontInfo,
    // An offset or a length reaches past the file, or a section cannot be read.
    Damaged,
    // The block section holds a record that cannot be read; blocksBeforeDamage tells how many
    // came before it.
    SegsDamaged,
};

struct DocumentReadReport {
    DocumentReadResult result = DocumentReadResult::Ok;
    // The section that failed, 0 for the header and directory.
    int section = 0;
    size_t blocksBeforeDamage = 0;
    // The guide-line section could not be read: the file was taken without guide lines.
    bool guidesDamaged = false;
    // A block record was damaged after blocksBeforeDamage sound ones: those were taken, the
    // rest of the block section was left out.
    bool segsDamaged = false;
    // The font table read from section 2 (none when the table holds no entry); the caller runs
    // the font-change check with it and frees it.
    MemoryHandle fontTable;
};

// Reads the file and, only when all of it is sound, puts it into the parts: page information
// replaced, text added after the pane's text for the key (or after the parts' own text without
// a pane), blocks and guide lines appended; damaged guide lines are left out and reported.
// Status string ids 109 to 121 are sent before their steps.
DocumentReadReport ReadDocumentFile(FileStream& file, const DocumentParts& parts);

// The message box text for a failed read.
std::string DocumentReadMessage(const DocumentReadReport& report);
// The message (caption " Data Structure error") of a document that opened with the blocks read
// before a damaged record.
std::string DocumentRescueMessage(const DocumentReadReport& report);
