// The event log request against the stand-in: what it sends, and nothing without a type or a stack.

#include "KNClasses/Floors/Settings/KCEventLogRequest.h"

#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

namespace {

// Sends event logs to the fixture's server and checks which of them arrive and how their values
// are written. Two incomplete logs go first and a complete one follows, so the single entry found
// at the end must be the complete one.
class EventLogTest : public apitest::ApiFixture {};

TEST_F(EventLogTest, AnEventNeedsATypeAndAStack) {
    KCEventLogRequest::create()->logWithEventType(base::Value(), std::nullopt, std::string("frames"), std::nullopt);
    KCEventLogRequest::create()->logWithEventType(base::Value(10000), std::nullopt, std::string(), std::nullopt);
    auto request = KCEventLogRequest::create();
    auto calls = record(*request);
    request->logWithEventType(base::Value(10000), std::string(), std::string("0 main\n1 start"),
                              base::Date(1400000000.75));
    waitFor(*calls);
    EXPECT_EQ(calls->completions, 1);
    const auto events = server.log().forMethod("phoneclient/eventLog");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].params.value("event_type"), "10000");
    // An empty exception type goes out as 0.
    EXPECT_EQ(events[0].params.value("exception_type"), "0");
    EXPECT_EQ(events[0].params.value("stack_info"), "0 main\n1 start");
    // The fraction of the date is cut: 1400000000.75 is sent as 1400000000.
    EXPECT_EQ(events[0].params.value("createtime"), "1400000000");
}

} // namespace
