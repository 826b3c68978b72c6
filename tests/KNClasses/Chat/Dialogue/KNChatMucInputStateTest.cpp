// The unsent input kept per conversation.

#include "KNClasses/Chat/Dialogue/KNChatMucInputState.h"

#include <gtest/gtest.h>

namespace {

TEST(KNChatMucInputStateTest, EachSessionKeepsItsOwnLastInput) {
    // The manager is one shared instance, so these ids must have no input left from elsewhere in
    // the process when the test starts.
    auto manager = KNChatMucInputStateManager::sharedInstance();
    EXPECT_EQ(manager->inputStateForSessionId("200"), nullptr);

    manager->saveInputStateForSessionId("200", 0, "你好(微笑)");
    manager->saveInputStateForSessionId("300", 1, "");
    // A later save for the same id replaces both the type and the text, and leaves "300" alone.
    manager->saveInputStateForSessionId("200", 1, "改了");

    const auto state = manager->inputStateForSessionId("200");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->inputText(), "改了");
    EXPECT_EQ(state->inputType(), 1u);
    // An empty text is still a saved state: the lookup gives an object, not null.
    EXPECT_EQ(manager->inputStateForSessionId("300")->inputText(), "");
    // "20" is no prefix match of "200".
    EXPECT_EQ(manager->inputStateForSessionId("20"), nullptr);

    manager->clear();
    EXPECT_EQ(manager->inputStateForSessionId("200"), nullptr);
}

} // namespace
