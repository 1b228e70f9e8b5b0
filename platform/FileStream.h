#pragma once
// Files as the program reads and writes them: a stream with a position that writers append
// to and readers seek in. DiskFile works on a file, MemoryFile on bytes in memory (clipboard
// data, tests). A failed read or write sets a sticky error that the caller checks once.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class FileStream {
public:
    virtual ~FileStream() = default;
    // Bytes read, fewer at the end of the data.
    virtual size_t Read(void* data, size_t count) = 0;
    // False (and the error set) when not every byte was written.
    virtual bool Write(const void* data, size_t count) = 0;
    virtual bool Seek(uint64_t offset) = 0;
    virtual uint64_t Position() const = 0;
    virtual uint64_t Length() const = 0;

    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    // Reads exactly count bytes or fails.
    bool ReadExact(void* data, size_t count);
    bool Failed() const { return m_failed; }
    const std::string& ErrorText() const { return m_error; }
    void ClearError()
    {
        m_failed = false;
        m_error.clear();
    }

protected:
    void SetError(const std::string& text)
    {
        if (!m_failed)
            m_error = text;
        m_failed = true;
    }

private:
    bool m_failed = false;
    std::string m_error;
};

class DiskFile : public FileStream {
public:
    enum Mode { ReadOnly, Create, ReadWrite };
    DiskFile() = default;
    ~DiskFile() override;
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    bool Open(const std::string& path, Mode mode);
    // Takes over a descriptor opened for reading and writing; it is closed with the file.
    bool Adopt(int descriptor, const std::string& path);
    // Flushes and closes; false when data could not be written.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }

    size_t Read(void* data, size_t count) override;
    bool Write(const void* data, size_t count) override;
    using FileStream::Write;
    bool Seek(uint64_t offset) override;
    uint64_t Position() const override;
    uint64_t Length() const override;
    // Forces written data to the disk.
    bool Sync();

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
};

class MemoryFile : public FileStream {
public:
    MemoryFile() = default;
    explicit MemoryFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

    size_t Read(void* data, size_t count) override;
    bool Write(const void* data, size_t count) override;
    using FileStream::Write;
    bool Seek(uint64_t offset) override;
    uint64_t Position() const override { return m_pos; }
    uint64_t Length() const override { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// Writes a file beside its final name and renames it into place on Commit, so a failed or
// abandoned save never destroys the previous file. A symbolic link is written through: the file
// it names is replaced and the link stays. The replaced file's permissions carry over; a new
// file gets the usual ones under the process's umask. The temporary file is named
// ".<name>.<process id>-<letters>.saving" and locked while it is written; opening one clears
// the temporary files that interrupted saves of the same file left (their process gone, no lock
// held, older than this save).
class AtomicFileWriter : public FileStream {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter() override;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path);
    // Syncs, closes, renames and syncs the folder; false (and nothing replaced) when any write
    // failed. Once renamed the save stands, whether or not the folder could be synced.
    bool Commit();
    // Drops the temporary file.
    void Abandon();

    size_t Read(void* data, size_t count) override { return m_file.Read(data, count); }
    bool Write(const void* data, size_t count) override;
    using FileStream::Write;
    bool Seek(uint64_t offset) override { return m_file.Seek(offset); }
    uint64_t Position() const override { return m_file.Position(); }
    uint64_t Length() const override { return m_file.Length(); }

private:
    DiskFile m_file;
    std::string m_target;
    std::string m_temp;
};

// Whole-file helpers.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error = nullptr);
bool WriteWholeFileAtomically(const std::string& path, const void* data, size_t count, std::string* error = nullptr);
