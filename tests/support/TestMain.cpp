// Main of every test program. The sanitizer settings live here so that a test binary run by hand behaves as
// it does under CTest.
#include "tests/support/ClientReset.h"
#include "tests/support/LeakCheck.h"

#include "platform/base/ParkedThreads.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CLIENT_TEST_LEAK_CHECK 1
#endif
#endif

extern "C" {
// A test program lives for minutes at most, so the allocator keeps the memory it frees instead of handing it back
// to the system every few seconds: each hand-back made every thread's processor flush its address cache, and the
// memory was faulted in again at the next picture. Undefined behaviour built as a trap (CLIENT_UBSAN_TRAP) is an
// illegal instruction, which the sanitizer then reports with a stack trace.
const char* __asan_default_options() {
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:"
           "allocator_release_to_os_interval_ms=-1:handle_sigill=1";
}
const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
// System libraries (fontconfig, pango, ...) keep caches until exit; the list names those libraries only.
const char* __lsan_default_suppressions() {
    return
#include "LsanSuppressions.inc"
        ;
}
}

namespace {

// The web helper that tests start inherits this: its GTK reads the tests' theme, which has no rules, in place of the
// desktop's (a fifth of a second of style sheets at every helper start). A theme the caller chose stays.
void useTheTestsGtkTheme() {
    if (std::getenv("GTK_THEME")) {
        return;
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string searched =
        std::string(CLIENT_SOURCE_DIR "/tests/support/gtk:") + (dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/");
    setenv("XDG_DATA_DIRS", searched.c_str(), 1);
    setenv("GTK_THEME", "TestPlain", 1);
}

// A page's script answers in milliseconds, but on a loaded machine its web process can take seconds: the client's
// two seconds before it gives up on a script would fail the test. A limit the caller chose stays.
void waitLongerForPageScripts() {
    setenv("KELVOR_SCRIPT_TIME_LIMIT", "60", 0);
}

// A parked thread (a serial queue's, a stand-in's) waits for the next job for as long as the program runs, not
// five seconds: a test takes longer than that, and every thread started again has its stacks (the sanitizer's
// fake stack among them, some megabytes) faulted in anew, the costliest part of a thread's start under the
// sanitizers.
void keepParkedThreads() {
    base::ParkedThreads::setIdleExitForTesting(24 * 60 * 60);
}

// Each test starts from the state a fresh process has, whatever ran before it.
class ResetAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { testsupport::resetClientState(); }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    useTheTestsGtkTheme();
    waitLongerForPageScripts();
    keepParkedThreads();
    // The listener list takes ownership.
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<ResetAfterEachTest>().release());
    const int status = RUN_ALL_TESTS();
#ifdef CLIENT_TEST_LEAK_CHECK
    // Workers (picture caches, HTTP, the chat socket) may still be inside a library when main returns, and the
    // library's own statics (simdjson's, for one) are destroyed under them at exit. Check for leaks now, then
    // leave without running static destructors; a leak still fails the run.
    testsupport::checkLeaksAtExit();
    std::fflush(nullptr);
    std::_Exit(status);
#else
    return status; // thread sanitizer reports at a normal exit
#endif
}
