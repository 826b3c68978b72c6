#include "platform/base/WeakCallback.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Base : std::enable_shared_from_this<Base> {
    virtual ~Base() = default;
};

struct Screen : Base {
    explicit Screen(std::vector<std::string>& heard) : heard(heard) {}
    std::vector<std::string>& heard; // outlives the screen, so a call after it went would show
    void note(const std::string& what, int times) { heard.push_back(what + " x" + std::to_string(times)); }
    std::function<void(const std::string&, int)> noteLater() { return base::bindWeak(this, &Screen::note); }
};

TEST(WeakCallbackTest, CallsWhileTheObjectLivesAndNothingAfterwardsWithoutKeepingItAlive) {
    std::vector<std::string> heard;
    auto screen = std::make_shared<Screen>(heard);
    const std::weak_ptr<Screen> weak = screen;
    const std::function<void(const std::string&, int)> byWeak = base::bindWeak(weak, &Screen::note);
    const std::function<void(const std::string&, int)> byThis = screen->noteLater(); // through a base's weak_from_this
    const std::function<void()> byLambda = base::bindWeak(weak, [](Screen& self) { self.heard.push_back("plain"); });

    byWeak("weak", 1);
    byThis("this", 2);
    byLambda();
    EXPECT_EQ(heard, (std::vector<std::string>{"weak x1", "this x2", "plain"}));

    screen.reset();
    EXPECT_TRUE(weak.expired()); // the callbacks held no strong reference
    byWeak("weak", 3);
    byThis("this", 4);
    byLambda();
    EXPECT_EQ(heard.size(), 3u);
}

TEST(WeakCallbackTest, AnObjectNotOwnedByASharedPointerIsNeverCalled) {
    std::vector<std::string> heard;
    Screen unowned(heard);
    auto callback = unowned.noteLater();
    callback("lost", 1);
    EXPECT_TRUE(heard.empty());
}

} // namespace
