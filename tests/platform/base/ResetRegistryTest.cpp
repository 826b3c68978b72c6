/*
 * Checks the order and naming rules of base::ResetRegistry, which keeps named reset callbacks and
 * runs them all with resetAll() or one with reset(). Each test uses a registry of its own, so
 * nothing carries over between them.
 */
#include "platform/base/ResetRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ResetRegistryTest, ResetsRunNewestFirstAndANameRegistersOnce) {
    base::ResetRegistry registry;
    std::vector<std::string> calls;
    registry.add("store", [&] { calls.push_back("store"); });
    registry.add("screen", [&] { calls.push_back("screen"); });
    registry.add("store", [&] { calls.push_back("second store"); });

    registry.resetAll();
    // Resets run in reverse order of registration, while names() keeps that order. The repeated
    // "store" was dropped, so its first callback ran.
    EXPECT_EQ(calls, (std::vector<std::string>{"screen", "store"}));
    EXPECT_EQ(registry.names(), (std::vector<std::string>{"store", "screen"}));
}

TEST(ResetRegistryTest, AnObjectMadeDuringAResetIsResetFromTheNextRoundOn) {
    base::ResetRegistry registry;
    int cacheResets = 0;
    // In the second round the manager's callback adds "cache" again; the name is taken, so the
    // count still ends at 1.
    registry.add("manager", [&] { registry.add("cache", [&] { ++cacheResets; }); });

    registry.resetAll();
    EXPECT_EQ(cacheResets, 0);
    registry.resetAll();
    EXPECT_EQ(cacheResets, 1);
}

TEST(ResetRegistryTest, OneObjectRestartsAloneUnderItsClassName) {
    base::ResetRegistry registry;
    std::vector<std::string> calls;
    registry.add(base::ResetRegistry::nameOf<base::ResetRegistry>(), [&] { calls.push_back("registry"); });
    registry.add("screen", [&] { calls.push_back("screen"); });

    EXPECT_TRUE(registry.reset("base::ResetRegistry"));
    EXPECT_EQ(calls, (std::vector<std::string>{"registry"}));
    // An unknown name returns false and runs nothing.
    EXPECT_FALSE(registry.reset("ResetRegistry")) << "the qualified name only";
    EXPECT_EQ(calls.size(), 1u);
}

} // namespace
