#include "platform/FileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileStream::ReadExact(void* data, size_t count)
{
    if (Read(data, count) != count) {
        SetError("unexpected end of file");
        return false;
    }
    return true;
}

DiskFile::~DiskFile()
{
    Close();
}

bool DiskFile::Open(const std::string& path, Mode mode)
{
    Close();
    ClearError();
    const char* how = mode == ReadOnly ? "rb" : mode == Create ? "wb" : "r+b";
    m_file = std::fopen(path.c_str(), how);
    m_path = path;
    if (!m_file) {
        SetError(std::strerror(errno));
        return false;
    }
    return true;
}

bool DiskFile::Close()
{
    if (!m_file)
        return !Failed();
    if (std::fclose(m_file) != 0)
        SetError(std::strerror(errno));
    m_file = nullptr;
    return !Failed();
}

size_t DiskFile::Read(void* data, size_t count)
{
    if (!m_file || count == 0)
        return 0;
    size_t n = std::fread(data, 1, count, m_file);
    if (n < count && std::ferror(m_file))
        SetError(std::strerror(errno));
    return n;
}

bool DiskFile::Write(const void* data, size_t count)
{
    if (!m_file) {
        SetError("file not open");
        return false;
    }
    if (count == 0)
        return !Failed();
    if (std::fwrite(data, 1, count, m_file) != count) {
        SetError(std::strerror(errno));
        return false;
    }
    return !Failed();
}

bool DiskFile::Seek(uint64_t offset)
{
    if (!m_file || fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        SetError("seek failed");
        return false;
    }
    return true;
}

uint64_t DiskFile::Position() const
{
    if (!m_file)
        return 0;
    off_t pos = ftello(m_file);
    return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

uint64_t DiskFile::Length() const
{
    if (!m_file)
        return 0;
    std::fflush(m_file);
    off_t here = ftello(m_file);
    fseeko(m_file, 0, SEEK_END);
    off_t end = ftello(m_file);
    fseeko(m_file, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

bool DiskFile::Sync()
{
    if (!m_file)
        return false;
    if (std::fflush(m_file) != 0 || fsync(fileno(m_file)) != 0) {
        SetError(std::strerror(errno));
        return false;
    }
    return true;
}

size_t MemoryFile::Read(void* data, size_t count)
{
    if (m_pos >= m_bytes.size())
        return 0;
    size_t n = std::min(count, m_bytes.size() - m_pos);
    std::memcpy(data, m_bytes.data() + m_pos, n);
    m_pos += n;
    return n;
}

bool MemoryFile::Write(const void* data, size_t count)
{
    if (count == 0)
        return true;
    if (m_pos + count > m_bytes.size())
        m_bytes.resize(m_pos + count);
    std::memcpy(m_bytes.data() + m_pos, data, count);
    m_pos += count;
    return true;
}

bool MemoryFile::Seek(uint64_t offset)
{
    if (offset > m_bytes.size()) {
        SetError("seek past the end");
        return false;
    }
    m_pos = static_cast<size_t>(offset);
    return true;
}

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

bool AtomicFileWriter::Open(const std::string& path)
{
    Abandon();
    ClearError();
    m_target = path;
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        SetError(std::strerror(errno));
        return false;
    }
    close(fd);
    m_temp = name.data();
    if (!m_file.Open(m_temp, DiskFile::ReadWrite)) {
        SetError(m_file.ErrorText());
        unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    return true;
}

bool AtomicFileWriter::Write(const void* data, size_t count)
{
    if (!m_file.Write(data, count)) {
        SetError(m_file.ErrorText());
        return false;
    }
    return !Failed();
}

bool AtomicFileWriter::Commit()
{
    if (m_temp.empty())
        return false;
    bool ok = !Failed() && !m_file.Failed() && m_file.Sync();
    ok = m_file.Close() && ok;
    if (!ok) {
        SetError(m_file.ErrorText().empty() ? ErrorText() : m_file.ErrorText());
        Abandon();
        return false;
    }
    // A new file gets the usual permissions rather than mkstemp's private ones.
    mode_t mask = umask(0);
    umask(mask);
    chmod(m_temp.c_str(), 0666 & ~mask);
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        SetError(std::strerror(errno));
        Abandon();
        return false;
    }
    m_temp.clear();
    return true;
}

void AtomicFileWriter::Abandon()
{
    m_file.Close();
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error)
{
    DiskFile f;
    if (!f.Open(path, DiskFile::ReadOnly)) {
        if (error)
            *error = f.ErrorText();
        return false;
    }
    bytes.resize(f.Length());
    if (!f.ReadExact(bytes.data(), bytes.size())) {
        if (error)
            *error = f.ErrorText();
        return false;
    }
    return true;
}

bool WriteWholeFileAtomically(const std::string& path, const void* data, size_t count, std::string* error)
{
    AtomicFileWriter w;
    if (!w.Open(path) || !w.Write(data, count) || !w.Commit()) {
        if (error)
            *error = w.ErrorText();
        return false;
    }
    return true;
}
