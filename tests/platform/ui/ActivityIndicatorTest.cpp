// A turning spinner keeps the host drawing only while it can be seen: out of sight it lets its timer go, so a
// still client is not woken twelve times a second for a spinner under a hidden screen or below a list's end.
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ActivityIndicatorTest : public testsupport::UiTest {
protected:
    // Changes that would make the host draw, over `seconds` of the clock.
    std::uint64_t changesOver(double seconds) {
        const auto before = ui::Layer::changeCount();
        advanceBy(seconds);
        return ui::Layer::changeCount() - before;
    }
};

TEST_F(ActivityIndicatorTest, TurnsOnlyWhileItCanBeSeen) {
    const auto window = showKeyWindow();
    const auto list = ui::View::create({0, 100, 320, 200});
    list->setClipsToBounds(true);
    window->addSubview(list);
    const auto spinner = ui::ActivityIndicator::create();
    spinner->setCenter({160, 100});
    list->addSubview(spinner);
    spinner->startAnimating();
    EXPECT_GE(changesOver(0.5), 5u) << "a spoke on each twelfth of a second";

    struct Case {
        const char* name;
        std::function<void()> away, back;
    };
    const Case cases[] = {
        {"under a hidden view", [&] { list->setHidden(true); }, [&] { list->setHidden(false); }},
        {"under a transparent view", [&] { list->setAlpha(0); }, [&] { list->setAlpha(1); }},
        {"below the end of a clipping list",
         [&] {
             spinner->setCenter({160, 260});
         },
         [&] {
             spinner->setCenter({160, 100});
         }},
        {"beside the window",
         [&] {
             list->setFrame({400, 100, 320, 200});
         },
         [&] {
             list->setFrame({0, 100, 320, 200});
         }},
        {"taken off the window", [&] { list->removeFromSuperview(); }, [&] { window->addSubview(list); }},
    };
    for (const Case& c : cases) {
        c.away();
        advanceBy(0.2); // the tick that finds it out of sight
        EXPECT_EQ(changesOver(2), 0u) << c.name;
        EXPECT_TRUE(spinner->isAnimating()) << c.name;
        c.back();
        // Its timer was let go: the frame that shows it again starts it.
        EXPECT_EQ(changesOver(0.5), 0u) << c.name;
        ASSERT_TRUE(ui::Snapshot::screen(1)) << c.name;
        EXPECT_GE(changesOver(0.5), 5u) << c.name;
    }

    spinner->stopAnimating();
    advanceBy(0.1);
    EXPECT_EQ(changesOver(1), 0u) << "stopped";
}

} // namespace
