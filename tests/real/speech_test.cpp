// Messages said through speech-dispatcher are given up, never waited on, when no daemon
// answers: the game goes on to show the message whatever the daemon does.
#include "platform/real.h"
#include "support/real_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using realtest::ScopedEnv;
using realtest::TempFolder;

// A socket where a daemon would listen, taking connections and never answering.
class SilentDaemon {
public:
    explicit SilentDaemon(const std::string& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        const bool listening = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                               ::listen(m_fd, 4) == 0;
        EXPECT_TRUE(listening) << path;
    }
    ~SilentDaemon() {
        if (m_fd >= 0) ::close(m_fd);
    }

private:
    int m_fd = -1;
};

TEST(SpokenMessages, AreGivenUpWhenNoDaemonAnswers) {
    TempFolder folder;
    const std::string socket = folder.path() + "/speechd.sock";
    // Not started: nothing there.
    {
        ScopedEnv address("SPEECHD_ADDRESS", "unix_socket:" + socket);
        EXPECT_FALSE(plat::speakMessage("File explode not found.", 200));
    }
    // Listening but never answering.
    SilentDaemon daemon(socket);
    ScopedEnv address("SPEECHD_ADDRESS", "unix_socket:" + socket);
    EXPECT_FALSE(plat::speakMessage("File explode not found.", 200));
}

}  // namespace
