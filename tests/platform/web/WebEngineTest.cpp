#include "platform/web/WebEngine.h"

#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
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
    // A helper that says nothing until the test lets it end.
    const std::filesystem::path helper = dir.path() / "helper";
    std::ofstream(helper) << "#!/bin/sh\nread line < '" << gate.string() << "'\n";
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);

    const char* before = std::getenv("KELVOR_WEB_HELPER");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("KELVOR_WEB_HELPER", helper.c_str(), 1);
    // An engine of its own, as the shared one may have started already; it outlives what it posts to the loop.
    static web::WebEngine* engine = new web::WebEngine;
    engine->prewarm();
    if (kept) {
        setenv("KELVOR_WEB_HELPER", kept->c_str(), 1);
    } else {
        unsetenv("KELVOR_WEB_HELPER");
    }
    EXPECT_TRUE(engine->webKitRunning());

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
        engine->backend();
    }
    runUntilIdle();
}

} // namespace
