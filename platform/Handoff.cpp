/*
 * Carries window messages between two programs of the same user over a local stream socket whose
 * path is derived from a window title. The listening side accepts a connection, receives a message
 * and replies. The sending side connects, sends one message and waits in Exchange, where it also
 * answers atom lookups and deletions until the reply arrives. Both sides speak through
 * HandoffChannel, which frames the data and holds each transfer to a deadline. The atom table is
 * shared by the whole process and guarded by one mutex. Separate helpers locate and start the
 * other program.
 */
#include "platform/Handoff.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ByteIO.h"

extern char** environ;

namespace {

using Deadline = std::chrono::steady_clock::time_point;

Deadline DeadlineIn(int timeoutMs)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

// Goes negative once the deadline has passed. Callers clamp it before poll, which would take a
// negative timeout as a wait without end.
long long MsLeft(Deadline deadline)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
        .count();
}

} // namespace

// One connection's frames: u32 payload length, u8 kind, the payload (little-endian fields).
class HandoffChannel {
public:
    // M, T, N and K travel from the program that found the window; R, Q and D come from the one
    // that listens. An M or a T is finished by an R; before that R the listener may send Q and D,
    // each answered before the next frame is read.
    enum Kind : uint8_t {
        Message = 'M', // u32 message, u64 wParam, u64 lParam
        Top = 'T', // bring the window to the top
        Reply = 'R', // i64 result
        AtomName = 'Q', // u64 atom
        AtomNameReply = 'N', // u8 found, the name
        AtomDelete = 'D', // u64 atom
        AtomDeleteReply = 'K', // u8 deleted
    };
    // Closed means the peer ended the stream between two frames; an end inside a frame is Broken.
    enum class Result { Ok, Closed, TimedOut, Broken };
    // Longer frames are refused: no name or message of the hand-off comes near it.
    static constexpr uint32_t kMaxPayload = 64 * 1024;

    // Takes ownership of fd, which the destructor closes. Copying is deleted because two owners
    // would close it twice.
    explicit HandoffChannel(int fd)
        : m_fd(fd)
    {
    }
    ~HandoffChannel()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HandoffChannel(const HandoffChannel&) = delete;
    HandoffChannel& operator=(const HandoffChannel&) = delete;

    // The length counts the payload only, not the five header bytes: a Message holds 4 + 8 + 8 =
    // 20 bytes, so its length field says 20 and the whole frame is 25 bytes.
    static std::vector<uint8_t> Frame(uint8_t kind, const std::vector<uint8_t>& payload)
    {
        ByteWriter w;
        w.U32(static_cast<uint32_t>(payload.size()));
        w.U8(kind);
        w.Append(payload);
        return w.Take();
    }

    // A peer that takes nothing (hung, or not reading) must not hold this program up for good:
    // the frame has to be gone by the deadline.
    Result Send(const std::vector<uint8_t>& frame, Deadline deadline)
    {
        size_t pos = 0;
        while (pos < frame.size()) {
            // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that could end
            // this program. MSG_DONTWAIT makes a full buffer fail with EAGAIN, so the waiting
            // happens in poll, under the deadline.
            ssize_t n = ::send(m_fd, frame.data() + pos, frame.size() - pos, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                pos += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return Result::Broken;
            // Room that turns up at the deadline still counts.
            pollfd p { m_fd, POLLOUT, 0 };
            const long long left = MsLeft(deadline);
            // Waits are cut into slices of at most a second and the time left is measured anew for
            // each. With 2500 ms left poll gets 1000; with -3 it gets 0 and just looks.
            int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 1000)));
            if (ready < 0 && errno != EINTR)
                return Result::Broken;
            if (ready == 0 && left <= 0)
                return Result::TimedOut;
        }
        return Result::Ok;
    }
    Result Send(uint8_t kind, const std::vector<uint8_t>& payload, Deadline deadline)
    {
        return Send(Frame(kind, payload), deadline);
    }

    Result Receive(uint8_t& kind, std::vector<uint8_t>& payload, Deadline deadline)
    {
        uint8_t header[5];
        Result r = ReadExactly(header, sizeof header, deadline, true);
        if (r != Result::Ok)
            return r;
        ByteReader reader(header, sizeof header);
        const uint32_t length = reader.U32();
        kind = reader.U8();
        // Checked before the buffer is sized, so a bad length field cannot ask for up to 4 GB.
        if (length > kMaxPayload)
            return Result::Broken;
        payload.assign(length, 0);
        // A length of 0, as in a Top frame, returns at once without touching the socket.
        r = ReadExactly(payload.data(), length, deadline, false);
        return r == Result::Closed ? Result::Broken : r;
    }

private:
    // Loops because a stream socket may deliver a frame in pieces. The deadline covers the whole
    // count, not each piece. atStart marks the header read, the one place where an end of the
    // stream before the first byte is an orderly close.
    Result ReadExactly(uint8_t* out, size_t count, Deadline deadline, bool atStart)
    {
        size_t got = 0;
        while (got < count) {
            // What has arrived by the deadline is still taken.
            const long long left = MsLeft(deadline);
            pollfd p { m_fd, POLLIN, 0 };
            int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 1000)));
            if (ready < 0 && errno != EINTR)
                return Result::Broken;
            // left was measured before the wait, so a wait that uses up the last 300 ms does not
            // end here: the next round looks once more with a timeout of 0.
            if (ready == 0 && left <= 0)
                return Result::TimedOut;
            if (ready <= 0)
                continue;
            ssize_t n = ::recv(m_fd, out + got, count - got, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n == 0)
                return atStart && got == 0 ? Result::Closed : Result::Broken;
            if (n < 0)
                return Result::Broken;
            got += static_cast<size_t>(n);
        }
        return Result::Ok;
    }

    int m_fd;
};

namespace {

std::string Describe(int error)
{
    return std::strerror(error);
}

// Both ends serve only programs of the same user.
bool PeerIsThisUser(int fd)
{
    // The kernel fills in these credentials, not the peer. A failed query counts as a different
    // user.
    ucred cred {};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

std::string TooLongSocketPath(const std::string& path)
{
    return "The hand-off socket " + path + " is " + std::to_string(path.size())
        + " characters long; a local socket allows at most " + std::to_string(sizeof(sockaddr_un::sun_path) - 1)
        + ". Set XDG_RUNTIME_DIR to a shorter folder (such as /run/user/" + std::to_string(::getuid())
        + ") and start the programs again.";
}

bool FillAddress(const std::string& path, sockaddr_un& address, std::string& error)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The copy below includes the terminating zero, so a path as long as the array does not fit:
    // with the 108 bytes Linux gives sun_path, 107 characters pass and 108 are refused.
    if (path.size() >= sizeof address.sun_path) {
        error = TooLongSocketPath(path);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A socket connected to the path, or -1.
int ConnectTo(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!FillAddress(path, address, error))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = "No socket: " + Describe(errno) + ".";
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "Nothing listens on " + path + ": " + Describe(errno) + ".";
        ::close(fd);
        return -1;
    }
    if (!PeerIsThisUser(fd)) {
        error = "The program on " + path + " belongs to another user.";
        ::close(fd);
        return -1;
    }
    return fd;
}

// uses counts the AddHandoffAtom calls not yet matched by DeleteHandoffAtom; the entry is erased
// when it reaches 0.
struct AtomEntry {
    std::string name;
    int uses = 0;
};

// A function-local static exists from its first use, so atoms can be added even while other static
// objects are still being set up.
std::mutex& AtomMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<uint64_t, AtomEntry>& Atoms()
{
    static std::map<uint64_t, AtomEntry> atoms;
    return atoms;
}

// The caller must hold AtomMutex, since the loop reads Atoms. Locking it here as well would
// deadlock AddHandoffAtom, as the mutex is not recursive. 0 is skipped because FindHandoffAtom
// returns it for an unknown name.
uint64_t NewToken()
{
    for (;;) {
        uint64_t token = 0;
        if (::getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) {
            // No entropy source: a counter mixed with the time still keeps tokens distinct.
            static uint64_t counter = 0;
            token = (++counter * 0x9E3779B97F4A7C15ull)
                ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        }
        if (token != 0 && !Atoms().count(token))
            return token;
    }
}

// The folder of the running program, with a trailing '/'.
std::string RunningProgramFolder()
{
    char path[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length. A
    // program at /opt/app/main gives "/opt/app/".
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "./";
    std::string folder(path, static_cast<size_t>(length));
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? "./" : folder.substr(0, slash + 1);
}

} // namespace

std::string HandoffFolder(std::string& error)
{
    // A relative value is ignored: it would depend on each program's working folder, and the two
    // sides could miss each other.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::string folder = runtime;
        if (folder.back() != '/')
            folder += '/';
        return folder;
    }
    // Without a runtime folder: one of our own under /tmp, which nobody else may have made.
    const std::string folder = "/tmp/quorvinx-" + std::to_string(::getuid());
    // EEXIST is accepted because an earlier run may have made the folder; the checks below decide
    // whether it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "The folder " + folder + " cannot be made: " + Describe(errno) + ".";
        return {};
    }
    struct stat st { };
    // lstat does not follow a symbolic link, so a link at this name fails S_ISDIR. 077 picks out
    // the bits for group and others: mode 0700 passes, while 0755 leaves 055 and is refused.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0) {
        error = "The folder " + folder + " is not private to this user; the hand-off does not use it.";
        return {};
    }
    return folder + "/";
}

// Both programs work the path out from the title, so a change to this mapping has to reach both.
// Letters and digits are lowered and each run of other characters becomes one '-': "Photo Edit -
// [a.png]" gives photo-edit-a-png.sock. Titles that differ only in case or punctuation therefore
// share a socket.
std::string HandoffSocketPath(std::string_view windowTitle, std::string& error)
{
    std::string folder = HandoffFolder(error);
    if (folder.empty())
        return {};
    std::string name;
    bool gap = false;
    for (unsigned char c : windowTitle) {
        if (std::isalnum(c)) {
            // The '-' is written only when another letter or digit follows, so punctuation at
            // either end of the title leaves no trace.
            if (gap && !name.empty())
                name += '-';
            gap = false;
            name += static_cast<char>(std::tolower(c));
        } else {
            gap = true;
        }
    }
    if (name.empty())
        name = "window";
    std::string path = folder + name + ".sock";
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        error = TooLongSocketPath(path);
        return {};
    }
    return path;
}

// A non-empty override from the environment is returned as it stands. Otherwise the name loses its
// extension, its folder and its capitals: "Tools\Viewer.EXE" becomes "viewer" in the running
// program's folder. Whether the file exists is not checked here.
std::string OutsideProgramPath(std::string_view fileName, const char* overrideVariable)
{
    if (overrideVariable) {
        if (const char* path = std::getenv(overrideVariable); path && *path)
            return path;
    }
    std::string stem(fileName.substr(0, fileName.rfind('.')));
    if (size_t slash = stem.find_last_of("/\\"); slash != std::string::npos)
        stem = stem.substr(slash + 1);
    for (char& c : stem)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return RunningProgramFolder() + stem;
}

bool StartOutsideProgram(const std::string& path, std::string& error)
{
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        error = "The program " + path + " cannot be started.";
        return false;
    }
    // Its own session, and the signal state a fresh program expects.
    sigset_t none, defaults;
    // A spawned program inherits blocked and ignored signals. The empty mask unblocks everything,
    // and the second set returns the listed signals to their default action.
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : { SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP })
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask and the default set count only when their flags are given here. SETSID takes the
    // new program out of this one's session, so it is not tied to the same terminal.
    posix_spawnattr_setflags(
        &attributes, static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    // argv wants writable characters and path is const, hence the copy.
    std::string program = path;
    char* argv[] = { program.data(), nullptr };
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, so the message below
    // describes result. Passing environ gives the new program the same XDG_RUNTIME_DIR, and with
    // it the same socket folder.
    int result = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error = "The program " + path + " cannot be started: " + Describe(result) + ".";
        return false;
    }
    // The program runs on by itself; its end is collected so that it leaves no zombie.
    std::thread([pid] {
        // waitpid blocks until the program ends, which may be long after StartOutsideProgram has
        // returned; that is why it has a thread of its own and pid is captured by value.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    return true;
}

// Adding a name that is already there returns its token and raises uses, so each add needs its own
// delete: after two adds and one delete the name can still be read. The map is keyed by token, so
// finding a name means walking all entries.
uint64_t AddHandoffAtom(const std::string& name)
{
    std::lock_guard<std::mutex> lock(AtomMutex());
    for (auto& [token, entry] : Atoms()) {
        if (entry.name == name) {
            ++entry.uses;
            return token;
        }
    }
    uint64_t token = NewToken();
    Atoms()[token] = AtomEntry { name, 1 };
    return token;
}

// Does not count as a use: the token stops working once those who added the name have deleted it.
uint64_t FindHandoffAtom(const std::string& name)
{
    std::lock_guard<std::mutex> lock(AtomMutex());
    for (const auto& [token, entry] : Atoms()) {
        if (entry.name == name)
            return token;
    }
    return 0;
}

bool GetHandoffAtomName(uint64_t atom, std::string& name)
{
    std::lock_guard<std::mutex> lock(AtomMutex());
    auto it = Atoms().find(atom);
    if (it == Atoms().end())
        return false;
    // Copied under the lock, because another thread may erase the entry as soon as the lock is
    // gone.
    name = it->second.name;
    return true;
}

// Reached from this program's own code and, through Exchange, from the other program's AtomDelete
// frames. True means that one use was taken off, not that the name is gone.
bool DeleteHandoffAtom(uint64_t atom)
{
    std::lock_guard<std::mutex> lock(AtomMutex());
    auto it = Atoms().find(atom);
    if (it == Atoms().end())
        return false;
    if (--it->second.uses <= 0)
        Atoms().erase(it);
    return true;
}

// HandoffChannel is a complete type only in this file, so the members that create or destroy the
// channel are defined here.
HandoffWindow::HandoffWindow() = default;
HandoffWindow::~HandoffWindow() = default;

// Any earlier connection is dropped first, so a failed search leaves no window found. Success
// means that a socket is listening; the connection may still be waiting for Accept, and a program
// that hangs shows only in Exchange.
bool HandoffWindow::Find(std::string_view windowTitle)
{
    Close();
    m_error.clear();
    std::string path = HandoffSocketPath(windowTitle, m_error);
    if (path.empty())
        return false;
    int fd = ConnectTo(path, m_error);
    if (fd < 0)
        return false;
    m_channel = std::make_unique<HandoffChannel>(fd);
    return true;
}

bool HandoffWindow::IsFound() const
{
    return m_channel != nullptr;
}

void HandoffWindow::Close()
{
    m_channel.reset();
}

bool HandoffWindow::SendMessage(
    uint32_t message, uint64_t wParam, uint64_t lParam, int64_t* result, int timeoutMs)
{
    ByteWriter w;
    w.U32(message);
    w.U64(wParam);
    w.U64(lParam);
    return Exchange(HandoffChannel::Frame(HandoffChannel::Message, w.Bytes()), result, timeoutMs);
}

bool HandoffWindow::BringToTop(int timeoutMs)
{
    return Exchange(HandoffChannel::Frame(HandoffChannel::Top, {}), nullptr, timeoutMs);
}

// Sends one frame, then serves the channel until a Reply comes. One deadline covers the sending,
// the atom answers and the waiting together. Once a transfer fails the channel is closed, because
// a late reply would otherwise be taken as the answer to the next message; the caller has to call
// Find again.
bool HandoffWindow::Exchange(const std::vector<uint8_t>& frame, int64_t* result, int timeoutMs)
{
    if (!m_channel) {
        m_error = "The other program's window was not found.";
        return false;
    }
    const Deadline deadline = DeadlineIn(timeoutMs);
    switch (m_channel->Send(frame, deadline)) {
    case HandoffChannel::Result::Ok: break;
    case HandoffChannel::Result::TimedOut:
        m_error = "The other program did not take the message.";
        Close();
        return false;
    default:
        m_error = "The other program went away.";
        Close();
        return false;
    }
    for (;;) {
        uint8_t kind = 0;
        std::vector<uint8_t> payload;
        HandoffChannel::Result r = m_channel->Receive(kind, payload, deadline);
        if (r == HandoffChannel::Result::TimedOut) {
            m_error = "The other program did not answer.";
            Close();
            return false;
        }
        if (r != HandoffChannel::Result::Ok) {
            m_error = "The other program went away.";
            Close();
            return false;
        }
        ByteReader reader(payload);
        bool sent = true;
        switch (kind) {
        case HandoffChannel::Reply: {
            int64_t value = static_cast<int64_t>(reader.U64());
            // This break leaves only the switch; the check after the switch turns the bad payload
            // into an error.
            if (!reader.Ok())
                break;
            if (result)
                *result = value;
            return true;
        }
        // The receiver asks this while it is still handling the message, before its Reply. The
        // answer comes from this program's table and the loop goes on waiting.
        case HandoffChannel::AtomName: {
            const uint64_t atom = reader.U64();
            if (!reader.Ok())
                break;
            std::string name;
            ByteWriter w;
            const bool found = GetHandoffAtomName(atom, name);
            // The first byte tells an unknown atom from an empty name: "abc" goes out as 1, 'a',
            // 'b', 'c', an unknown atom as a single 0.
            w.U8(found ? 1 : 0);
            w.Append(name.data(), name.size());
            sent = m_channel->Send(HandoffChannel::AtomNameReply, w.Bytes(), deadline)
                == HandoffChannel::Result::Ok;
            break;
        }
        case HandoffChannel::AtomDelete: {
            const uint64_t atom = reader.U64();
            if (!reader.Ok())
                break;
            ByteWriter w;
            w.U8(DeleteHandoffAtom(atom) ? 1 : 0);
            sent = m_channel->Send(HandoffChannel::AtomDeleteReply, w.Bytes(), deadline)
                == HandoffChannel::Result::Ok;
            break;
        }
        // Failing the reader sends an unexpected kind down the same error path as a bad payload.
        default: reader.Fail(); break;
        }
        if (!reader.Ok() || !sent) {
            m_error = "The other program answered with data this program does not understand.";
            Close();
            return false;
        }
    }
}

HandoffListener::HandoffListener() = default;

HandoffListener::~HandoffListener()
{
    Close();
}

// On failure m_error says why and no listener is left open, not even one from an earlier call.
bool HandoffListener::Listen(std::string_view windowTitle)
{
    Close();
    m_error.clear();
    m_path = HandoffSocketPath(windowTitle, m_error);
    if (m_path.empty())
        return false;
    sockaddr_un address;
    if (!FillAddress(m_path, address, m_error))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = "No socket: " + Describe(errno) + ".";
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EADDRINUSE) {
            m_error = "The socket " + m_path + " cannot be made: " + Describe(errno) + ".";
            ::close(fd);
            return false;
        }
        // Someone listening there holds the title; a socket left by a program that ended does not.
        std::string ignored;
        if (int other = ConnectTo(m_path, ignored); other >= 0) {
            ::close(other);
            m_error = "Another program already listens on " + m_path + ".";
            ::close(fd);
            return false;
        }
        // bind refuses a path that exists, so the leftover must go before the second attempt. Only
        // a socket is removed: an ordinary file with this name stays, and Listen fails.
        struct stat st { };
        if (::lstat(m_path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || ::unlink(m_path.c_str()) != 0
            || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            m_error = "The socket " + m_path + " cannot be made: " + Describe(errno) + ".";
            ::close(fd);
            return false;
        }
    }
    // The mode is set before listen, since connections are refused until then. Up to about 8 of
    // them may queue for Accept.
    if (::chmod(m_path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        m_error = "The socket " + m_path + " cannot be made: " + Describe(errno) + ".";
        ::unlink(m_path.c_str());
        ::close(fd);
        return false;
    }
    // Remembered so that Close can tell this socket file from a later one at the same path.
    struct stat st { };
    if (::stat(m_path.c_str(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    // Set last, so that after a failure above Accept and Close see no listener.
    m_fd = fd;
    return true;
}

// Failed accepts and connections from other users do not end the wait; they use up the same
// timeout. A timeout of 0 returns null without looking at the socket, unlike the channel's waits,
// which look once.
std::unique_ptr<HandoffConnection> HandoffListener::Accept(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return nullptr;
        pollfd p { m_fd, POLLIN, 0 };
        int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready <= 0)
            continue;
        int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        return std::make_unique<HandoffConnection>(fd);
    }
    return nullptr;
}

void HandoffListener::Close()
{
    if (m_fd < 0)
        return;
    // Only our own socket is removed, never one that a later program put in its place.
    struct stat st { };
    if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(m_path.c_str());
    ::close(m_fd);
    // Marks the listener closed, so a second Close, or the destructor after it, does nothing.
    m_fd = -1;
}

// The channel owns fd from here on and closes it with the connection.
HandoffConnection::HandoffConnection(int fd)
    : m_channel(std::make_unique<HandoffChannel>(fd))
{
}

HandoffConnection::~HandoffConnection() = default;

HandoffConnection::Result HandoffConnection::Receive(HandoffMessage& message, int timeoutMs)
{
    uint8_t kind = 0;
    std::vector<uint8_t> payload;
    switch (m_channel->Receive(kind, payload, DeadlineIn(timeoutMs))) {
    case HandoffChannel::Result::Ok: break;
    case HandoffChannel::Result::Closed: return Result::Closed;
    case HandoffChannel::Result::TimedOut: return Result::TimedOut;
    case HandoffChannel::Result::Broken: return Result::Broken;
    }
    ByteReader reader(payload);
    // Cleared so that a BringToTop does not carry the fields of the message before it. After a
    // failed receive above, the caller's message is left as it was.
    message = HandoffMessage {};
    if (kind == HandoffChannel::Top) {
        message.kind = HandoffMessage::Kind::BringToTop;
        return Result::Message;
    }
    // Atom answers are read by GetAtomName and DeleteAtom, so one that turns up here means the two
    // sides are out of step.
    if (kind != HandoffChannel::Message)
        return Result::Broken;
    message.message = reader.U32();
    message.wParam = reader.U64();
    message.lParam = reader.U64();
    return reader.Ok() ? Result::Message : Result::Broken;
}

// Ends the other side's Exchange, so atom calls for this message have to come before it. The
// signed result travels as its 64 bits: -1 goes out as sixteen hex F digits and is cast back on
// arrival.
bool HandoffConnection::Reply(int64_t result, int timeoutMs)
{
    ByteWriter w;
    w.U64(static_cast<uint64_t>(result));
    return m_channel->Send(HandoffChannel::Reply, w.Bytes(), DeadlineIn(timeoutMs))
        == HandoffChannel::Result::Ok;
}

// Works between Receive and Reply, while the sender's Exchange is there to answer. Asking and
// waiting share one deadline, and name is left unchanged on failure.
bool HandoffConnection::GetAtomName(uint64_t atom, std::string& name, int timeoutMs)
{
    ByteWriter w;
    w.U64(atom);
    uint8_t kind = 0;
    std::vector<uint8_t> payload;
    const Deadline deadline = DeadlineIn(timeoutMs);
    // The order of the tests matters: payload is filled only after a successful Receive, and its
    // first byte may be read only once it is known not to be empty.
    if (m_channel->Send(HandoffChannel::AtomName, w.Bytes(), deadline) != HandoffChannel::Result::Ok
        || m_channel->Receive(kind, payload, deadline) != HandoffChannel::Result::Ok
        || kind != HandoffChannel::AtomNameReply || payload.empty() || payload[0] != 1)
        return false;
    name.assign(payload.begin() + 1, payload.end());
    return true;
}

bool HandoffConnection::DeleteAtom(uint64_t atom, int timeoutMs)
{
    ByteWriter w;
    w.U64(atom);
    uint8_t kind = 0;
    std::vector<uint8_t> payload;
    const Deadline deadline = DeadlineIn(timeoutMs);
    // False covers an atom the sender does not know as well as a failed exchange; the two cannot
    // be told apart here.
    return m_channel->Send(HandoffChannel::AtomDelete, w.Bytes(), deadline) == HandoffChannel::Result::Ok
        && m_channel->Receive(kind, payload, deadline) == HandoffChannel::Result::Ok
        && kind == HandoffChannel::AtomDeleteReply && payload.size() == 1 && payload[0] == 1;
}
