// Who is signed in, as the chat core reads it on its own queues while the main thread signs members in and out.
// The sanitizer builds see a read that races the main thread's writes; the checks below see a member read in
// halves.

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"

#include "platform/base/FileLocations.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Long enough to live on the heap: a key read while it is replaced reads freed memory.
std::string keyOf(int64_t member) {
    return "session-key-of-member-" + std::to_string(member);
}
std::string secretOf(int64_t member) {
    return "secret-key-of-member-" + std::to_string(member);
}

class SignedInMemberTest : public ::testing::Test {
protected:
    SignedInMemberTest() { base::FileLocations::setShared(base::FileLocations(dir.path())); }

    // Runs `read` on another thread, over and over, while the main thread signs members 1001 and 1002 in turn
    // with `signIn`, signing out between some of them; what `read` returns that is wrong. The reader reads anew
    // after every change, with nothing between the two threads that orders the change before the read.
    template <class Read, class SignIn> std::vector<std::string> whileSigningInAndOut(Read read, SignIn signIn) {
        const auto user = KCMainUser::sharedInstance();
        std::atomic<bool> done{false};
        std::atomic<int> reads{0};
        std::vector<std::string> wrong;
        std::thread reader([&] {
            while (!done.load()) {
                if (auto what = read(); !what.empty() && wrong.size() < 5) {
                    wrong.push_back(std::move(what));
                }
                ++reads;
            }
        });
        const auto readAgain = [&reads] {
            // Two more: the read under way may have begun before the change.
            for (const int seen = reads.load(); reads.load() < seen + 2;) {
                std::this_thread::yield();
            }
        };
        for (int round = 0; round < 300; ++round) {
            signIn(*user, int64_t{1001} + round % 2);
            readAgain();
            if (round % 3 == 2) {
                user->clear();
                readAgain();
            }
        }
        done = true;
        reader.join();
        return wrong;
    }

    testsupport::TempDir dir;
};

TEST_F(SignedInMemberTest, TheSessionAndTheKeysAreReadOffTheMainThreadWhileMembersSignInAndOut) {
    const auto user = KCMainUser::sharedInstance();
    const auto wrong = whileSigningInAndOut(
        [&user]() -> std::string {
            const std::string key = user->sessionKey();
            if (!key.empty() && key != keyOf(1001) && key != keyOf(1002)) {
                return "key " + key;
            }
            const auto session = KCUserSession::current();
            if (session && session->userId() != 1001 && session->userId() != 1002) {
                return "a session of member " + std::to_string(session->userId());
            }
            return {};
        },
        [](KCMainUser& member, int64_t id) {
            member.setUserId(id);
            member.setSessionKey(keyOf(id));
            member.setUserSecretKey(secretOf(id));
        });
    EXPECT_EQ(wrong, std::vector<std::string>());
}

TEST_F(SignedInMemberTest, ASignInIsSeenWholeNeverOneMembersIdWithAnothersKeys) {
    const auto user = KCMainUser::sharedInstance();
    const auto wrong = whileSigningInAndOut(
        [&user]() -> std::string {
            const auto member = user->identity();
            if (!member->hasLoginInfo()) {
                return {};
            }
            const int64_t id = member->userId.value_or(0);
            if (member->sessionKey != keyOf(id) || member->userSecretKey != secretOf(id) ||
                member->userName != "member " + std::to_string(id)) {
                return "member " + std::to_string(id) + " named " + member->userName.value_or("nothing") + " with " +
                       member->sessionKey + " and " + member->userSecretKey.value_or("nothing");
            }
            return {};
        },
        [](KCMainUser& member, int64_t id) {
            // Another member signs in without a sign-out between, as a second login does.
            member.setIdentity(id, "member " + std::to_string(id), keyOf(id), secretOf(id));
        });
    EXPECT_EQ(wrong, std::vector<std::string>());
}

} // namespace
