#include "platform/FileStream.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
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
    // A folder opens like a file for reading, with a length that means nothing.
    struct stat st {};
    if (::fstat(fileno(m_file), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(m_file);
        m_file = nullptr;
        SetError(std::strerror(EISDIR));
        return false;
    }
    return true;
}

bool DiskFile::Adopt(int descriptor, const std::string& path)
{
    Close();
    ClearError();
    m_path = path;
    m_file = fdopen(descriptor, "r+b");
    if (!m_file) {
        SetError(std::strerror(errno));
        ::close(descriptor);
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

namespace {

// The file a chain of symbolic links ends at (it need not exist yet), so that a save replaces
// that file and the links stay links.
bool ResolveLinks(const std::string& path, std::string& resolved, std::string& error)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st { };
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = current;
            return true;
        }
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
            error = length < 0 ? std::strerror(errno) : "unusable symbolic link " + current;
            return false;
        }
        std::string target(buffer.data(), static_cast<size_t>(length));
        size_t slash = current.rfind('/');
        if (target.front() != '/' && slash != std::string::npos)
            target = current.substr(0, slash + 1) + target;
        current = std::move(target);
    }
    error = std::strerror(ELOOP);
    return false;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator { std::random_device {}() };
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = letters[pick(generator)];
    return suffix;
}

// A rename lasts a crash only once the folder holding the name is on the disk too. A folder we
// may not open, or a file system that cannot sync folders, is left as it is.
bool SyncFolder(const std::string& folder, std::string& error)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok)
        error = std::strerror(errno);
    ::close(fd);
    return ok;
}

} // namespace

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

bool AtomicFileWriter::Open(const std::string& path)
{
    Abandon();
    ClearError();
    std::string error;
    if (!ResolveLinks(path, m_target, error)) {
        SetError(error);
        return false;
    }
    struct stat existing { };
    const bool replaces = ::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // open() applies the umask to a new file; a replaced file's mode is set once it is ours.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = m_target + "." + RandomSuffix();
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd >= 0)
            m_temp = std::move(name);
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetError(std::strerror(errno));
        return false;
    }
    if (replaces)
        ::fchmod(fd, existing.st_mode & 07777);
    if (!m_file.Adopt(fd, m_temp)) {
        SetError(m_file.ErrorText());
        ::unlink(m_temp.c_str());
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
    if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        SetError(std::strerror(errno));
        Abandon();
        return false;
    }
    m_temp.clear();
    std::string error;
    if (!SyncFolder(FolderOf(m_target), error)) {
        SetError(error);
        return false;
    }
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
