#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "components/HandoffFixture.h"
#include "platform/ByteIO.h"
#include "platform/Handoff.h"

namespace {

// Short enough that a test waits on it only once, at the send that cannot go out.
constexpr int kShortTimeout = 200;

// A reply frame as a receiver sends it: u32 length, 'R', i64 result.
std::vector<uint8_t> ReplyFrames(size_t count)
{
    ByteWriter w;
    for (size_t i = 0; i < count; ++i) {
        w.U32(8);
        w.U8('R');
        w.U64(0);
    }
    return w.Take();
}

} // namespace

// A receiver that takes the connection and has its answers queued, but never reads: the
// sender's messages pile up until its socket takes no more. Sending then gives up in time.
TEST(Handoff, SendingToAReceiverThatReadsNothingGivesUpInTime)
{
    HandoffWorld world;
    const char* title = "Stuck Receiver";
    std::string error;
    const std::string path = HandoffSocketPath(title, error);
    ASSERT_FALSE(path.empty()) << error;
    int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);

    HandoffWindow window;
    ASSERT_TRUE(window.Find(title)) << window.ErrorText();
    int peer = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    ASSERT_GE(peer, 0);
    // As many answers as the peer's socket holds, in large writes: each message the sender
    // sends alone costs its socket far more room than an answer packed among thousands, so the
    // sender's socket is full long before the answers run out.
    const std::vector<uint8_t> answers = ReplyFrames(4096);
    size_t queued = 0;
    ssize_t n = 0;
    while ((n = ::send(peer, answers.data(), answers.size(), MSG_NOSIGNAL)) > 0)
        queued += static_cast<size_t>(n);
    const size_t answered = queued / 13;
    ASSERT_GT(answered, 0u);

    size_t sent = 0;
    while (sent < answered && window.SendMessage(1025, sent, 0, nullptr, kShortTimeout))
        ++sent;
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, answered);
    EXPECT_EQ(window.ErrorText(), "The other program did not take the message.");
    EXPECT_FALSE(window.IsFound());
    ::close(peer);
    ::close(server);
}

// The receiving side's acknowledgement to a sender that reads nothing gives up as well.
TEST(Handoff, ReplyingToASenderThatReadsNothingGivesUpInTime)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // The smallest buffer the system grants fills after a few replies.
    const int small = 1;
    ASSERT_EQ(::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
    HandoffConnection connection(ends[0]);
    int replies = 0;
    while (replies < 100000 && connection.Reply(replies, kShortTimeout))
        ++replies;
    EXPECT_GT(replies, 0);
    EXPECT_LT(replies, 100000);
    ::close(ends[1]);
}
