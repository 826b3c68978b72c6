/*
 * Checks that base::log writes the bracketed level, the message and a newline to standard error,
 * and that debug lines appear only when NDEBUG is not defined.
 */
#include "platform/base/Log.h"

#include <gtest/gtest.h>

TEST(Log, WritesToStandardError) {
    testing::internal::CaptureStderr();
    base::log(base::LogLevel::Warning, "disk nearly full");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[warning] disk nearly full\n");
}

TEST(Log, DebugLinesOnlyInDebugBuilds) {
    testing::internal::CaptureStderr();
    base::log(base::LogLevel::Debug, "cache miss");
#ifdef NDEBUG
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
#else
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[debug] cache miss\n");
#endif
}
