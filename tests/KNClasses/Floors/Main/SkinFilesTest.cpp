// The pictures in resources/ are what the skin and emoticon scripts draw from their tables, and every picture
// that the code names in a skin lookup is in the skin tables: each script checks both with --check.

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome run(const std::string& command) {
    Outcome outcome;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return outcome;
    }
    char buffer[4096];
    while (const size_t read = fread(buffer, 1, sizeof buffer, pipe)) {
        outcome.output.append(buffer, read);
    }
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(SkinFilesTest, ThePicturesAreWhatTheScriptsDrawAndTheSkinsHoldEveryNamedPicture) {
    for (const char* script : {"scripts/skins.py", "scripts/emoticons.py"}) {
        SCOPED_TRACE(script);
        // Debian's python3, which has the cairo and PIL modules the scripts draw with.
        const Outcome outcome = run("/usr/bin/python3 '" + testsupport::sourcePath(script).string() + "' --check");
        EXPECT_EQ(outcome.status, 0) << outcome.output;
    }
}

} // namespace
