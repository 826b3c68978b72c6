#include "platform/gfx/Screen.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <string>

namespace {

using gfx::Point;
using gfx::Rect;

// Touches inside the bounds grown by `margin` on every side.
class EnlargedView : public ui::View {
public:
    using View::View;
    double margin = 20;
    bool pointInside(Point p, const ui::Event*) const override {
        return bounds().insetBy(-margin, -margin).contains(p);
    }
};

// Lets every touch through to what lies below, except on its subviews.
template <class Base> class PassThrough : public Base {
public:
    using Base::Base;
    ui::ViewPtr hitTest(Point p, const ui::Event* event) override {
        auto hit = Base::hitTest(p, event);
        return hit.get() == this ? nullptr : hit;
    }
};
using PassThroughView = PassThrough<ui::View>;

class HitTestTest : public testsupport::UiTest {
protected:
    std::map<std::string, ui::ViewPtr> views;
    std::shared_ptr<ui::Window> main, alert, overlay;

    ui::ViewPtr add(const std::string& name, const ui::ViewPtr& parent, ui::ViewPtr view) {
        parent->addSubview(view);
        views[name] = view;
        return view;
    }
    template <class T = ui::View> ui::ViewPtr add(const std::string& name, const ui::ViewPtr& parent, Rect frame) {
        return add(name, parent, std::make_shared<T>(frame));
    }

    std::string nameOf(const ui::ViewPtr& view) const {
        if (!view) {
            return "nothing";
        }
        for (const auto& [name, v] : views) {
            if (v == view) {
                return name;
            }
        }
        return "unnamed";
    }

    void SetUp() override {
        main = showKeyWindow();
        views["main"] = main;

        add("plain", main, Rect(10, 30, 100, 100));
        add("plainChild", views["plain"], Rect(50, 50, 40, 40));

        // 100 x 40 turned a quarter: it stands 40 wide and 100 tall around its centre (200, 50).
        auto rotated = add("rotated", main, Rect(150, 30, 100, 40));
        rotated->setTransform(gfx::AffineTransform::makeRotation(std::numbers::pi / 2));
        // Doubled around its centre (60, 200): covers 40..80 x 180..220.
        auto scaled = add("scaled", main, Rect(50, 190, 20, 20));
        scaled->setTransform(gfx::AffineTransform::makeScale(2, 2));

        auto clipping = add("clipping", main, Rect(10, 250, 100, 50));
        clipping->setClipsToBounds(true);
        add("overhanging", clipping, Rect(60, 0, 100, 50)); // half outside its superview

        auto hidden = add("hidden", main, Rect(200, 250, 100, 50));
        hidden->setHidden(true);
        add("underHidden", hidden, Rect(0, 0, 100, 50));
        auto faded = add("faded", main, Rect(200, 310, 100, 50));
        faded->setAlpha(0.005);
        auto nearlyFaded = add("nearlyFaded", main, Rect(200, 370, 100, 50));
        nearlyFaded->setAlpha(0.011);
        auto inert = add("inert", main, Rect(200, 430, 100, 50));
        inert->setUserInteractionEnabled(false);
        add("underInert", inert, Rect(0, 0, 50, 50));

        add<EnlargedView>("enlarged", main, Rect(20, 400, 20, 20));
        add("lower", main, Rect(100, 480, 100, 60));
        auto passThrough = add<PassThroughView>("passThrough", main, Rect(100, 480, 100, 60));
        add("passThroughButton", passThrough, Rect(0, 0, 30, 30));

        // An alert-level window with one panel: the rest of it is transparent to touches.
        alert = std::make_shared<PassThrough<ui::Window>>(gfx::Screen::bounds());
        alert->setWindowLevel(ui::kWindowLevelAlert);
        views["panel"] = std::make_shared<ui::View>(Rect(110, 180, 100, 60));
        alert->addSubview(views["panel"]);
        alert->setHidden(false);
        // A full-screen night overlay above everything that takes no touches at all.
        overlay = ui::Window::create();
        overlay->setWindowLevel(ui::kWindowLevelStatusBar + 1);
        overlay->setUserInteractionEnabled(false);
        overlay->setBackgroundColor(gfx::Color::white(0, 0.3));
        overlay->setHidden(false);
    }
};

TEST_F(HitTestTest, ScreenPointsFindTheExpectedViews) {
    struct Case {
        Point point;
        const char* expected;
    };
    const Case cases[] = {
        {{20, 40}, "plain"},         {{70, 90}, "plainChild"},
        {{109.9, 40}, "plain"},      {{110, 40}, "main"}, // the far edge is outside
        {{200, 90}, "rotated"},      {{165, 50}, "main"}, // inside the unturned frame only
        {{42, 182}, "scaled"},       {{38, 182}, "main"},
        {{105, 260}, "overhanging"}, {{130, 260}, "main"}, // the overhanging part lies outside its superview
        {{250, 260}, "main"},                              // hidden, with its subview
        {{250, 320}, "main"},                              // alpha below 0.01
        {{250, 380}, "nearlyFaded"}, {{210, 440}, "main"}, // interaction off, with its subview
        {{5, 395}, "enlarged"},      {{59.9, 439.9}, "enlarged"},
        {{61, 400}, "main"},         {{110, 490}, "passThroughButton"},
        {{150, 520}, "lower"},  // through the pass-through view
        {{150, 200}, "panel"},  // the alert window is above the main window
        {{200, 30}, "rotated"}, // around the panel the alert window lets touches through
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameOf(app().hitTest(c.point)), c.expected) << "at " << c.point.x << ", " << c.point.y;
    }
}

TEST_F(HitTestTest, WindowsOfOneLevelStackByTheOrderTheyWereShown) {
    auto second = ui::Window::create(Rect(0, 0, 320, 100));
    views["second"] = second;
    second->setHidden(false);
    EXPECT_EQ(nameOf(app().hitTest({20, 40})), "second");
    main->setHidden(true);
    main->setHidden(false); // shown again: now on top of its level
    EXPECT_EQ(nameOf(app().hitTest({20, 40})), "plain");
    second->setWindowLevel(ui::kWindowLevelNormal + 1);
    EXPECT_EQ(nameOf(app().hitTest({20, 40})), "second");
}

TEST_F(HitTestTest, AMovedWindowConvertsScreenPoints) {
    main->setFrame(Rect(0, 20, 320, 548));
    EXPECT_EQ(nameOf(app().hitTest({20, 55})), "plain");
    EXPECT_EQ(nameOf(app().hitTest({20, 45})), "main");
}

TEST_F(HitTestTest, AnimatingViewsRefuseTouchesUnlessAllowedAndAreHitAtTheirModelPlace) {
    auto& plain = views["plain"];
    ui::View::animate(1.0, [&] { plain->setCenter({260, 80}); });
    advanceBy(0.5); // on screen it is half way; the model is already at the end
    EXPECT_EQ(nameOf(app().hitTest({300, 120})), "main") << "no interaction while animating";
    advanceBy(0.6);
    EXPECT_EQ(nameOf(app().hitTest({300, 120})), "plain");

    ui::View::animate(1.0, 0, ui::AnimationOptionAllowUserInteraction, [&] { plain->setCenter({60, 80}); });
    advanceBy(0.5);
    EXPECT_EQ(nameOf(app().hitTest({15, 35})), "plain");
    EXPECT_EQ(nameOf(app().hitTest({115, 35})), "main") << "the presentation place does not count";
}

} // namespace
