/*
 * Checks that KLUUID hands out well-formed, distinct version 4 identifiers, also under several
 * threads and after a fork. Both tests pass their ids through one shared check of the form.
 */
#include "KLBaseLibs/KLUUID.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

void expectVersion4Form(const std::string& id) {
    // Stops this check before the indexing below when the length is wrong; it does not end the
    // calling test.
    ASSERT_EQ(id.size(), 36u) << id;
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(id[i], '-') << id;
        } else {
            // Accepts digits and upper-case A to F only. The casts are needed because the
            // character functions are undefined for negative values.
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(id[i])) &&
                        !std::islower(static_cast<unsigned char>(id[i])))
                << id;
        }
    }
    EXPECT_EQ(id[14], '4') << id;
    // The variant digit has the top bits 10, which leaves 8, 9, A and B.
    EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
}

// More ids than one fetch of random bytes holds, on several threads at once: all well formed, none twice.
TEST(KLUUIDTest, IdsAreWellFormedAndDistinctAcrossThreadsAndRefills) {
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own vector, and the outer one was sized beforehand, so
        // no lock is needed. t is captured by value because the loop goes on changing it.
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i) {
                made[t].push_back(KLUUID::uuidString());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::string> all;
    for (const auto& ids : made) {
        for (const auto& id : ids) {
            expectVersion4Form(id);
            all.insert(id);
        }
    }
    // The set drops duplicates, so one repeated id would make it smaller than 4 * 200 = 800.
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
}

// A forked child must not hand out the ids its parent would make next from bytes it already fetched.
TEST(KLUUIDTest, AForkedChildMakesIdsOfItsOwn) {
    (void)KLUUID::uuidString(); // the parent holds fetched bytes
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        const std::string id = KLUUID::uuidString();
        const bool written = write(pipeEnds[1], id.data(), id.size()) == static_cast<ssize_t>(id.size());
        // Leaves without the normal exit handling, so the child does not run the rest of the tests
        // or flush output buffers copied from the parent.
        _exit(written ? 0 : 1);
    }
    // Without closing its own write end, the parent would never see the end of the pipe if the
    // child died early, and read would block.
    close(pipeEnds[1]);
    const std::string parentId = KLUUID::uuidString();
    std::string childId(36, '\0');
    size_t got = 0;
    // A read may deliver fewer bytes than asked for, hence the loop; an early end shows up as a
    // short count below.
    while (got < childId.size()) {
        const ssize_t n = read(pipeEnds[0], childId.data() + got, childId.size() - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, childId.size());
    expectVersion4Form(childId);
    EXPECT_NE(childId, parentId);
}

} // namespace
