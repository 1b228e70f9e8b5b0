#pragma once
// Program-to-program hand-off, the stand-in for finding another program's main window by its
// title, sending it window messages and sharing global atoms with it.
//
// A program that takes hand-offs listens on a local socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder under /tmp) named after its window title. A sender
// connects to it (finding the window) and sends messages one at a time, each waiting until the
// receiver has handled and acknowledged it (sending, not posting). Global atoms are tokens in the
// sender's atom table: while it handles a message, the receiver asks the sender for the name of
// an atom and deletes it over the same connection, so the sender sees afterwards whether the
// receiver took what the atom named. Only the user's own programs are served.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The folder of the hand-off sockets, with a trailing '/'; empty (and the reason in error) when
// no folder private to the user can be had.
std::string HandoffFolder(std::string& error);
// The socket of the program whose main window has the title: its letters and digits in lower
// case, other runs of characters as one '-' ("Durven - [Cutting Manager]" becomes
// "durven-cutting-manager.sock"). Empty, with the reason in error, when the path is longer than
// a local socket's address holds.
std::string HandoffSocketPath(std::string_view windowTitle, std::string& error);

// An outside program that the program starts by its Windows file name: the lower-case stem of
// the name ("Plotdesk.EXE" -> "plotdesk") beside the running program, unless the environment
// variable given holds a full path to use instead.
std::string OutsideProgramPath(std::string_view fileName, const char* overrideVariable = nullptr);
// Starts the program without a shell (its path is the only argument) in a session of its own;
// the child is reaped when it ends. False with the reason when it cannot be started.
bool StartOutsideProgram(const std::string& path, std::string& error);

// Global atoms of this program: a name under a token that the receiving program must consume.
// Adding a name that is present returns its token again (the atom's use count grows).
uint64_t AddHandoffAtom(const std::string& name);
// The token of the name, 0 when absent.
uint64_t FindHandoffAtom(const std::string& name);
bool GetHandoffAtomName(uint64_t atom, std::string& name);
// Lowers the use count; the atom is gone at 0. False for an unknown token.
bool DeleteHandoffAtom(uint64_t atom);

// What a receiver gets: a window message, or a request to bring its window to the top.
struct HandoffMessage {
    enum class Kind { WindowMessage, BringToTop };
    Kind kind = Kind::WindowMessage;
    uint32_t message = 0;
    uint64_t wParam = 0;
    uint64_t lParam = 0;
};

constexpr int kHandoffDefaultTimeout = 30000;

class HandoffChannel;

// The sender's handle on another program's main window.
class HandoffWindow {
public:
    HandoffWindow();
    ~HandoffWindow();
    HandoffWindow(const HandoffWindow&) = delete;
    HandoffWindow& operator=(const HandoffWindow&) = delete;

    // Connects to the program whose window has the title; false when none listens.
    bool Find(std::string_view windowTitle);
    bool IsFound() const;
    // Sends the message and waits until the receiver acknowledged it, answering its atom
    // requests meanwhile. False when the receiver went away, or took the message or gave the
    // answer not within the time.
    bool SendMessage(uint32_t message, uint64_t wParam, uint64_t lParam, int64_t* result = nullptr,
        int timeoutMs = kHandoffDefaultTimeout);
    bool BringToTop(int timeoutMs = kHandoffDefaultTimeout);
    void Close();
    const std::string& ErrorText() const { return m_error; }

private:
    bool Exchange(const std::vector<uint8_t>& frame, int64_t* result, int timeoutMs);

    std::unique_ptr<HandoffChannel> m_channel;
    std::string m_error;
};

class HandoffConnection;

// The receiving program's end: its window title taken, senders accepted one at a time.
class HandoffListener {
public:
    HandoffListener();
    ~HandoffListener();
    HandoffListener(const HandoffListener&) = delete;
    HandoffListener& operator=(const HandoffListener&) = delete;

    // Takes the title's socket. False when another program listens there already or the
    // runtime folder is not private.
    bool Listen(std::string_view windowTitle);
    // The next sender, or none when none came within the time (or the listener is closed).
    std::unique_ptr<HandoffConnection> Accept(int timeoutMs);
    // Gives the title up: the socket is removed.
    void Close();
    const std::string& SocketPath() const { return m_path; }
    const std::string& ErrorText() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_path;
    uint64_t m_device = 0, m_inode = 0;
    std::string m_error;
};

// One sender as the receiver sees it.
class HandoffConnection {
public:
    explicit HandoffConnection(int fd);
    ~HandoffConnection();
    HandoffConnection(const HandoffConnection&) = delete;
    HandoffConnection& operator=(const HandoffConnection&) = delete;

    enum class Result { Message, Closed, TimedOut, Broken };
    // Waits for the next message.
    Result Receive(HandoffMessage& message, int timeoutMs);
    // Acknowledges the message being handled; the sender's SendMessage returns the result.
    // False when the sender went away or took nothing within the time.
    bool Reply(int64_t result, int timeoutMs = kHandoffDefaultTimeout);
    // The sender's atom table, while a message is being handled.
    bool GetAtomName(uint64_t atom, std::string& name, int timeoutMs = kHandoffDefaultTimeout);
    bool DeleteAtom(uint64_t atom, int timeoutMs = kHandoffDefaultTimeout);

private:
    std::unique_ptr<HandoffChannel> m_channel;
};
