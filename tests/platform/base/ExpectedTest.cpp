/*
 * Exercises a result type that holds either a value or the reason there is none. The helper
 * parsePort supplies both outcomes, and the cases read them through the accessors, chain a second
 * step onto them and compare them. Further cases cover equal value and error types, move-only
 * values, void, and reading the side that is absent, which ends the process.
 */
#include "platform/base/Expected.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

base::Expected<int, std::string> parsePort(const std::string& text) {
    if (text.empty()) {
        return base::unexpected("empty");
    }
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return base::unexpected("not a number: " + text);
        }
        // Moves the digits so far up one decimal place: for "52", 5 becomes 5 * 10 + 2.
        port = port * 10 + (c - '0');
    }
    return port;
}

TEST(ExpectedTest, CarriesEitherTheValueOrTheReason) {
    const struct {
        std::string text;
        bool ok;
        int port;
        std::string error;
    } cases[] = {
        {"5222", true, 5222, ""},
        {"", false, 0, "empty"},
        {"52x", false, 0, "not a number: 52x"},
    };
    for (const auto& c : cases) {
        const auto result = parsePort(c.text);
        ASSERT_EQ(result.has_value(), c.ok) << c.text;
        EXPECT_EQ(static_cast<bool>(result), c.ok);
        // Only the side that is present may be read, so the check has to come first.
        if (c.ok) {
            EXPECT_EQ(*result, c.port);
        } else {
            EXPECT_EQ(result.error(), c.error);
        }
        EXPECT_EQ(result.value_or(-1), c.ok ? c.port : -1);
    }
}

TEST(ExpectedTest, SameTypeForValueAndErrorAndMoveOnlyValues) {
    base::Expected<std::string, std::string> value = std::string("text");
    // With the same type on both sides, only the unexpected() wrapper marks this string as an
    // error.
    base::Expected<std::string, std::string> failure = base::unexpected(std::string("why"));
    EXPECT_EQ(*value, "text");
    EXPECT_FALSE(failure);
    EXPECT_EQ(failure.error(), "why");

    base::Expected<std::unique_ptr<int>, std::string> owned = std::make_unique<int>(7);
    // value() on an rvalue hands the pointer over; a unique_ptr could not be copied out.
    const std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 7);
    // A temporary's value_or moves: a move-only value comes out, and the fallback only on a failure.
    using Owned = base::Expected<std::unique_ptr<int>, std::string>;
    EXPECT_EQ(*Owned(std::make_unique<int>(8)).value_or(std::make_unique<int>(9)), 8);
    EXPECT_EQ(*Owned(base::unexpected("gone")).value_or(std::make_unique<int>(9)), 9);
}

TEST(ExpectedTest, VoidSuccessOrFailure) {
    // With no value to carry, default construction means success.
    const base::Expected<void, std::string> done;
    const base::Expected<void, std::string> failed = base::unexpected("disk full");
    EXPECT_TRUE(done);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "disk full");
}

TEST(ExpectedTest, AStepAfterAnotherFailsWithWhicheverFailedAndComparesAsTheValue) {
    const auto doubled = [](int port) -> base::Expected<int, std::string> {
        if (port > 40000) {
            return base::unexpected("too high: " + std::to_string(port));
        }
        return port * 2;
    };
    EXPECT_EQ(parsePort("80").and_then(doubled), 160);
    // The second step is never called here, so the first error passes through unchanged.
    EXPECT_EQ(parsePort("x").and_then(doubled).error(), "not a number: x") << "the first step's reason";
    EXPECT_EQ(parsePort("50000").and_then(doubled).error(), "too high: 50000") << "the second step's reason";
    EXPECT_NE(parsePort("80"), 81);
    EXPECT_NE(parsePort("x"), 0) << "a failure equals no value";
    EXPECT_EQ(parsePort("x"), parsePort("x"));
    // Two failures are compared by their errors, and these texts differ in the last letter.
    EXPECT_NE(parsePort("x"), parsePort("y"));
}

TEST(ExpectedDeathTest, ReadingTheWrongSideStopsTheProgram) {
    const auto failed = parsePort("");
    // The death runs in a child process, so the test itself carries on; the empty pattern accepts
    // any message.
    EXPECT_DEATH((void)failed.value(), "");
    const auto ok = parsePort("1");
    EXPECT_DEATH((void)ok.error(), "");
}

} // namespace
