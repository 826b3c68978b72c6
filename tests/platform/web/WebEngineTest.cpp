#include "platform/web/WebEngine.h"

#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class WebEngineTest : public testsupport::RunLoopFixture {};

// The feed warms the engine as it first shows; the helper's GTK takes most of a second to come up, and the feed
// must not freeze meanwhile.
TEST_F(WebEngineTest, WarmingReturnsBeforeTheHelperHasAnswered) {
    testsupport::TempDir dir;
    const std::filesystem::path gate = dir.path() / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // A helper that says nothing until the test lets it end. Warming starts a helper again once the first has gone:
    // that one ends at once, so that none outlives the test.
    const std::filesystem::path helper = dir.path() / "helper";
    const std::filesystem::path ended = dir.path() / "ended";
    std::ofstream(helper) << "#!/bin/sh\n[ -e '" << ended.string() << "' ] && exit 0\nread line < '" << gate.string()
                          << "'\ntouch '" << ended.string() << "'\n";
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);

    // An engine of its own, as the shared one may have started already. What it leaves on the main loop (its
    // idle end) is dropped with the test's loop before the loop runs again.
    web::WebEngine engine(helper.string());
    engine.prewarm();
    EXPECT_TRUE(engine.webKitRunning());

    // The fifo opens for writing once the helper reads it: it was started, and still waits.
    int writer = -1;
    EXPECT_TRUE(runUntil([&] {
        writer = open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    })) << "the helper was not started";
    if (writer >= 0) {
        EXPECT_EQ(write(writer, "end\n", 4), 4);
        close(writer);
        // The start ends with the helper, which never said it runs.
        engine.backend();
    }
    runUntilIdle();
}

} // namespace
