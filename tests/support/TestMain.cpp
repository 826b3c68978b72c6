// Main of every test program. The sanitizer settings live here so that a test binary run by hand behaves as
// it does under CTest.
#include "tests/support/ClientReset.h"

#include <gmock/gmock.h>

#include <memory>

extern "C" {
const char* __asan_default_options() {
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1";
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

// Each test starts from the state a fresh process has, whatever ran before it.
class ResetAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { testsupport::resetClientState(); }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    // The listener list takes ownership.
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<ResetAfterEachTest>().release());
    return RUN_ALL_TESTS();
}
