#pragma once
// Readers of the documents that import brings in. CQvxReader takes a document of the current
// format, versions 6.0 to 6.5, and hands over its block list and its text as they stand;
// CQvwReader reads an older 5.x document (qvw) and converts its records one by one into a
// block-list buffer of today's block records.
//
// 5.x document, little-endian: a 164-byte header ("Durven V5.6 (For 95)" at 0, the u32 offset
// of the record data at 52), then the records to the end of the file, each opened by a tag:
//   0x81 group: box at 1, matrix at 17, member records from 53 up to a byte 0xFE;
//   0x82 text: layout byte at 1, box A at 2, box B at 18, matrix at 34, items from 70 up to
//        0xFD: character items (type 1 or 2, 67 bytes), control items (type 16, 15 bytes),
//        0xFC the end of the item list;
//   0x83 library symbol, 62 bytes; 0x84 outline: box, matrix, u16 colour at 53, 8-byte path
//        entries from 55 up to the operator 'f', then maybe one 0xFD; 0x85 image, 78 bytes;
//   0x86 skipped (u32 n at 1, n + 1 further bytes); 0xFC to 0xFE single bytes; 0xFF the end.
//
// Every length, count and offset is checked against the bytes read: a file that ends early,
// holds a tag no rule takes, or a path that names points it does not have is refused as a
// whole (code 131), so a damaged file never imports as a part of itself.

#include <cstdint>
#include <string>

#include "app/DocumentFile.h"
#include "platform/FileStream.h"
#include "platform/MovableMemory.h"

// Result codes of the readers: 0, or the string-table number of the text that tells why.
constexpr int kDocReadOk = 0;
constexpr int kDocReadFileNotFound = 126;
constexpr int kDocReadBadFormat = 127;
constexpr int kDocReadBadData = 131;
constexpr int kDocReadNoData = 132;
constexpr int kDocReadNotV6 = 133;

// Shown (caption "ERROR") when a 5.x group holds a record a group may not hold.
constexpr const char* kDocReadGroupErrorText = "Error In Read File Data Group";
constexpr const char* kDocReadGroupErrorCaption = "ERROR";

constexpr char kQvwSignature[] = "Durven V5.6 (For 95)";
constexpr uint32_t kQvwHeaderSize = 164;
constexpr uint32_t kQvwDataOffsetAt = 52;

class CDocReader {
public:
    CDocReader() = default;
    virtual ~CDocReader() = default;
    CDocReader(const CDocReader&) = delete;
    CDocReader& operator=(const CDocReader&) = delete;

    // Opens the file for reading (126 when it does not open), then checks its header and its
    // version; the first failing code, or 0.
    int Open();
    const std::string& Path() const { return m_path; }
    // The reader has shown its own message for the failure it returned.
    bool MessageShown() const { return m_messageShown; }

    // The text of a result code; empty for 0.
    static std::string ResultText(int code);

protected:
    virtual int CheckVersion() { return kDocReadOk; }
    virtual int CheckHeader() { return kDocReadOk; }
    virtual MemoryHandle ReadData() { return nullptr; }
    // Closes the file; a reader without a conversion has nothing to give.
    virtual int Convert(const MovableMemory* data, MemoryHandle& out);

    // count bytes at the offset, when they lie within the file.
    bool ReadAt(uint64_t offset, void* data, size_t count);

    DiskFile m_file;
    std::string m_path;
    bool m_messageShown = false;
};

class CQvxReader : public CDocReader {
public:
    // Reads the text section and the block list of the document at the path; nothing is kept
    // from a file that fails.
    int Read(const std::string& path);

    // The importer takes what was read; the reader holds nothing afterwards.
    MemoryHandle TakeBlocks() { return std::move(m_blocks); }
    MemoryHandle TakeText() { return std::move(m_text); }

protected:
    int CheckVersion() override;
    int CheckHeader() override;

private:
    int ReadSections();

    MemoryHandle m_blocks;
    MemoryHandle m_text;
    uint8_t m_header[kDocumentHeaderSize] = {};
    uint32_t m_directory[kDocumentDirectoryEntries] = {};
};

class CQvwReader : public CDocReader {
public:
    // Reads and converts the 5.x document at the path; on success out holds a block-list
    // buffer (byte 2, u32 length T, records, 0xFE, and 0xFF at T) that the caller owns.
    int Read(MemoryHandle& out, const std::string& path);

    // The conversion of 5.x record data alone (from the data offset to the end of the file).
    static int ConvertData(const uint8_t* data, size_t size, MemoryHandle& out, bool* groupError = nullptr);

protected:
    int CheckHeader() override;
    MemoryHandle ReadData() override;
    int Convert(const MovableMemory* data, MemoryHandle& out) override;

private:
    uint8_t m_header[kQvwHeaderSize] = {};
};
