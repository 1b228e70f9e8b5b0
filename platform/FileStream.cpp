#include "platform/FileStream.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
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

std::string BaseOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporary files of a save are named ".<file name>.<process id>-<six letters>.saving" beside the
// file, so that a later save of the same file knows an interrupted one's leftovers for its own.
// A very long name is shortened and told apart by a hash of the whole of it, so the temporary
// name still fits the file system's limit.
constexpr char kTempEnding[] = ".saving";
constexpr size_t kTempRandomLength = 6;

std::string TempPrefix(const std::string& target)
{
    std::string base = BaseOf(target);
    constexpr size_t kLongestBase = 200;
    if (base.size() > kLongestBase) {
        uint64_t hash = 14695981039346656037ull; // FNV-1a: the same in every build of the program
        for (unsigned char c : base)
            hash = (hash ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        base = base.substr(0, kLongestBase - 17) + "~" + hex;
    }
    return FolderOf(target) + "/." + base + ".";
}

// The process id of a temporary name that follows the prefix, or 0 when the name is not one of
// ours.
pid_t TempOwner(const std::string& name, const std::string& prefixName)
{
    const size_t ending = sizeof kTempEnding - 1;
    if (name.size() <= prefixName.size() + ending || name.compare(0, prefixName.size(), prefixName) != 0
        || name.compare(name.size() - ending, ending, kTempEnding) != 0)
        return 0;
    const std::string middle = name.substr(prefixName.size(), name.size() - prefixName.size() - ending);
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10 || middle.size() - dash - 1 != kTempRandomLength)
        return 0;
    long long pid = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (middle[i] < '0' || middle[i] > '9')
            return 0;
        pid = pid * 10 + (middle[i] - '0');
    }
    for (size_t i = dash + 1; i < middle.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(middle[i])))
            return 0;
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool IsOlder(const struct stat& a, const struct timespec& than)
{
    return a.st_mtim.tv_sec < than.tv_sec
        || (a.st_mtim.tv_sec == than.tv_sec && a.st_mtim.tv_nsec < than.tv_nsec);
}

// Removes what interrupted saves of the target left: temporary files named as ours, regular
// files of this user, older than the running save, whose process is gone and which no save holds
// locked. A live save of another process keeps its file locked for as long as it writes, and
// its process id stands in its name, so neither test alone has to be trusted.
void ClearStaleTemporaries(
    const std::string& target, const std::string& ownTemp, const struct timespec& started)
{
    const std::string prefix = TempPrefix(target);
    const std::string folder = FolderOf(target);
    const std::string prefixName = prefix.substr(folder.size() + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = TempOwner(name, prefixName);
        const std::string path = folder + "/" + name;
        if (owner == 0 || owner == ::getpid() || path == ownTemp)
            continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue; // its process lives (or may): it may still be saving
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st { };
        struct stat named { };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1
            && IsOlder(st, started) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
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
    const std::string prefix = TempPrefix(m_target) + std::to_string(::getpid()) + "-";
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = prefix + RandomSuffix() + kTempEnding;
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd >= 0)
            m_temp = std::move(name);
        else if (errno != EEXIST)
            break;
    }
    if (fd < 0) {
        SetError(std::string("no new file can be made in its folder: ") + std::strerror(errno));
        return false;
    }
    // Held until the file is renamed or removed: a save that clears leftovers never takes a
    // file that is still being written.
    ::flock(fd, LOCK_EX);
    struct stat created { };
    const bool dated = ::fstat(fd, &created) == 0;
    if (replaces && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        // A file system without modes (a FAT stick) gives every file the same: only a mode that
        // really differs from the old file's is a failure.
        const int error = errno;
        struct stat now { };
        if (::fstat(fd, &now) != 0 || (now.st_mode & 07777) != (existing.st_mode & 07777)) {
            SetError(
                std::string("the new file cannot take the old file's permissions: ") + std::strerror(error));
            ::close(fd);
            ::unlink(m_temp.c_str());
            m_temp.clear();
            return false;
        }
    }
    if (!m_file.Adopt(fd, m_temp)) {
        SetError(m_file.ErrorText());
        ::unlink(m_temp.c_str());
        m_temp.clear();
        return false;
    }
    if (dated)
        ClearStaleTemporaries(m_target, m_temp, created.st_mtim);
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
        SetError(std::string("the file cannot be replaced: ") + std::strerror(errno));
        Abandon();
        return false;
    }
    m_temp.clear();
    // The new file is in place and its data on the disk: a folder that cannot be synced puts at
    // most the rename itself at risk in a crash, and the save has happened.
    std::string error;
    SyncFolder(FolderOf(m_target), error);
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
