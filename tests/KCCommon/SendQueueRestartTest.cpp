// The queue outlives its process and its member: a process killed in the middle of a send finds every post
// that was not done, once; members who sign out and in see only their own posts.

#include "tests/KCCommon/SendQueueFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using server::Fault;
using Strings = std::vector<std::string>;

// One run of the child program, with its input and output on pipes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& args) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        std::string program = SENDQUEUE_CHILD;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (auto& arg : copies) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            kill();
        }
        ::close(input_);
        ::close(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // The next line it wrote; nothing when it ends or is silent for 30 s of real time.
    std::optional<std::string> readLine() {
        std::string line;
        for (;;) {
            if (auto end = buffer_.find('\n'); end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 30000) <= 0) {
                return std::nullopt;
            }
            char chunk[256];
            ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Lines up to "end".
    Strings readList() {
        Strings lines;
        while (auto line = readLine()) {
            if (*line == "end") {
                break;
            }
            lines.push_back(*line);
        }
        return lines;
    }
    void writeLine(const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The exit status of a child that ends by itself.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

class SendQueueRestartTest : public sendqueuetest::SendQueueFixture {
protected:
    std::vector<std::string> childArgs(const std::string& mode, const Strings& texts = {}) const {
        std::vector<std::string> args{mode,
                                      dir.str(),
                                      testsupport::sourcePath("resources").string(),
                                      hostOf(server::Endpoint::Api),
                                      std::to_string(kMember),
                                      session.sessionKey,
                                      session.secretKey};
        args.insert(args.end(), texts.begin(), texts.end());
        return args;
    }

    // What a fresh process finds.
    Strings restoredInNewProcess() const {
        ChildProcess child(childArgs("list"));
        EXPECT_TRUE(child.started());
        Strings texts = child.readList();
        EXPECT_EQ(child.wait(), 0);
        return texts;
    }

    // Sign-out as the settings store does it: the queue is frozen before the member is cleared.
    void signOut() {
        queue()->saveSendQueue();
        KCMainUser::getInstance()->logout();
    }
    // Sign-in: the member is filled in, then the queue restores that member's posts.
    void signIn(uint64_t uid) {
        server::Session member = server.signIn(uid);
        auto user = KCMainUser::getInstance();
        user->setUserId(static_cast<int64_t>(uid));
        user->setSessionKey(member.sessionKey);
        user->setUserSecretKey(member.secretKey);
        queue()->restoreFrozenQueueIfNeed();
    }

    std::vector<uint64_t> sendersOf(const std::string& text) {
        std::vector<uint64_t> uids;
        for (const auto& request : server.log().forMethod("status/set")) {
            if (request.params.value("status") == text) {
                uids.push_back(request.uid);
            }
        }
        return uids;
    }
};

TEST_F(SendQueueRestartTest, KilledInTheMiddleOfASendFindsEveryUnfinishedPostOnce) {
    {
        ChildProcess child(childArgs("send", {"一", "二", "--", "三", "四", "五"}));
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.readLine(), "idle");
        server.failAlways("status/set", Fault::Stall);
        child.writeLine("go");
        ASSERT_EQ(child.readLine(), "queued");
        ASSERT_TRUE(server.waitForStalled(1));
        child.kill();
    }
    server.clearFaults();
    server.releaseStalled();
    EXPECT_EQ(receivedStatuses(), (Strings{"一", "二", "三"}));

    // The one in flight and the two waiting, oldest first; none of those that were done.
    EXPECT_EQ(restoredInNewProcess(), (Strings{"三", "四", "五"}));
    EXPECT_EQ(restoredInNewProcess(), (Strings{"三", "四", "五"}));

    {
        ChildProcess child(childArgs("resume"));
        ASSERT_TRUE(child.started());
        EXPECT_EQ(child.readLine(), "done");
        EXPECT_EQ(child.wait(), 0);
    }
    Strings received = receivedStatuses();
    ASSERT_EQ(received.size(), 6u);
    std::sort(received.begin() + 3, received.end());
    EXPECT_EQ(received, (Strings{"一", "二", "三", "三", "五", "四"})); // byte order of the resent three
    EXPECT_TRUE(restoredInNewProcess().empty());
}

TEST_F(SendQueueRestartTest, MembersSigningOutAndInSeeOnlyTheirOwnPosts) {
    constexpr uint64_t kOther = 200000002;
    server.failNext("status/set", Fault::error(40001, "失败"));
    status("小明失败的");
    waitUntilIdle();
    clock().advance(1);
    server.failNext("status/set", Fault::Stall);
    status("小明发送中");
    ASSERT_TRUE(server.waitForStalled(1));
    clock().advance(1);
    status("小明等待的");
    signOut();
    server.releaseStalled();
    settle();

    signIn(kOther);
    EXPECT_TRUE(queue()->frequentRequest().empty());
    server.failNext("status/set", Fault::error(40001, "失败"));
    status("李娜的");
    waitUntilIdle();
    EXPECT_EQ(texts(queue()->frequentRequest()), Strings{"李娜的"});
    signOut();

    signIn(kMember);
    EXPECT_EQ(texts(queue()->frequentRequest()), (Strings{"小明发送中", "小明失败的", "小明等待的"}));
    retryEveryListedPost();
    EXPECT_TRUE(queue()->frequentRequest().empty());
    EXPECT_EQ(sendersOf("小明等待的"), std::vector<uint64_t>{kMember});
    signOut();

    signIn(kOther);
    EXPECT_EQ(texts(queue()->frequentRequest()), Strings{"李娜的"});
    queue()->retrySend(queue()->frequentRequest()[0]->postState()->uniqueID());
    waitUntilIdle();
    EXPECT_EQ(sendersOf("李娜的"), (std::vector<uint64_t>{kOther, kOther}));
}

} // namespace
