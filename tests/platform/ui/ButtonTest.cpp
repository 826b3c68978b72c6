// Controls and the custom button: event sequences for taps, drags and cancels (with the tracking tolerance),
// the state seen while a finger is down, action registration and removal, per-state values with their
// fall-backs, the layout of image and title, and the dimming of images.
#include "platform/ui/Button.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/FontRegistry.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gfx::Point;
using gfx::Rect;
using ui::Button;
using ui::Control;

gfx::ImagePtr solidButtonImage(int w, int h, const gfx::Color& color, double scale = 1) {
    auto bitmap = gfx::Bitmap::create(w, h, color.a() >= 1);
    std::fill(bitmap->pixels(), bitmap->pixels() + size_t(w) * h, color.premultipliedArgb());
    return gfx::Image::create(std::move(bitmap), scale);
}

std::string eventName(uint32_t event) {
    switch (event) {
    case ui::ControlEventTouchDown:
        return "down";
    case ui::ControlEventTouchDownRepeat:
        return "downRepeat";
    case ui::ControlEventTouchDragInside:
        return "dragInside";
    case ui::ControlEventTouchDragOutside:
        return "dragOutside";
    case ui::ControlEventTouchDragEnter:
        return "enter";
    case ui::ControlEventTouchDragExit:
        return "exit";
    case ui::ControlEventTouchUpInside:
        return "upInside";
    case ui::ControlEventTouchUpOutside:
        return "upOutside";
    case ui::ControlEventTouchCancel:
        return "cancel";
    default:
        return "?";
    }
}

class ButtonTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Button> button;
    std::vector<std::string> events;
    // The button's state at each event.
    std::vector<unsigned> states;

    void SetUp() override {
        window = showKeyWindow();
        button = Button::create(Rect(100, 200, 80, 40));
        window->addSubview(button);
        for (uint32_t bit = 1; bit <= ui::ControlEventTouchCancel; bit <<= 1) {
            button->addTarget(this, bit, [this, bit](Control& sender) {
                events.push_back(eventName(bit));
                states.push_back(sender.state());
            });
        }
    }

    // Collapses runs of the same event ("dragInside" x 5 -> one), to compare sequences.
    std::vector<std::string> distinctRuns() const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (out.empty() || out.back() != e) {
                out.push_back(e);
            }
        }
        return out;
    }
    int count(const std::string& name) const { return int(std::count(events.begin(), events.end(), name)); }
};

TEST_F(ButtonTest, TapFiresUpInsideOnceAndHighlightsOnlyWhileDown) {
    input().down({140, 220});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(button->isTracking());
    EXPECT_EQ(button->state(), unsigned(ui::ControlStateHighlighted));
    input().wait(0.05);
    input().up({140, 220});

    EXPECT_EQ(events, (std::vector<std::string>{"down", "upInside"}));
    EXPECT_EQ(states, (std::vector<unsigned>{ui::ControlStateHighlighted, ui::ControlStateNormal}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
}

TEST_F(ButtonTest, DragOutFiresExitThenUpOutside) {
    // From the middle to 200 points below: beyond the 70-point tolerance.
    input().drag({140, 220}, {140, 440}, 0.3, 10);

    EXPECT_EQ(count("upInside"), 0);
    EXPECT_EQ(count("upOutside"), 1);
    EXPECT_EQ(count("exit"), 1);
    EXPECT_EQ(distinctRuns(), (std::vector<std::string>{"down", "dragInside", "exit", "dragOutside", "upOutside"}));
    // Highlighted while inside, not once outside.
    for (size_t i = 0; i < events.size(); ++i) {
        bool inside = events[i] == "down" || events[i] == "dragInside";
        EXPECT_EQ(states[i], inside ? unsigned(ui::ControlStateHighlighted) : unsigned(ui::ControlStateNormal))
            << i << " " << events[i];
    }
}

TEST_F(ButtonTest, TrackingToleranceDecidesInsideAndOutside) {
    struct Case {
        Point release;
        const char* expected;
    };
    // Bounds in the window: 100..180 x 200..240; the tolerance is 70 points.
    const Case cases[] = {
        {{140, 240 + 69}, "upInside"},  {{140, 240 + 71}, "upOutside"},     {{100 - 69, 220}, "upInside"},
        {{100 - 71, 220}, "upOutside"}, {{180 + 69, 200 - 69}, "upInside"},
    };
    for (const auto& c : cases) {
        events.clear();
        input().down({140, 220});
        input().move(c.release);
        input().up(c.release);
        EXPECT_EQ(events.back(), c.expected) << c.release.x << "," << c.release.y;
        EXPECT_EQ(count("down"), 1);
    }
}

TEST_F(ButtonTest, DraggingBackInEntersAndEndsInside) {
    input().down({140, 220});
    input().move({140, 400});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTouchInside());
    input().move({140, 230});
    EXPECT_TRUE(button->isHighlighted());
    input().up({140, 230});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "enter", "upInside"}));
}

TEST_F(ButtonTest, CancelledTouchSendsCancelOnly) {
    input().down({140, 220});
    input().cancel();
    EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
}

TEST_F(ButtonTest, SecondQuickTapRepeatsTheDown) {
    input().doubleTap({140, 220});
    EXPECT_EQ(count("down"), 2);
    EXPECT_EQ(count("downRepeat"), 1);
    EXPECT_EQ(count("upInside"), 2);
}

TEST_F(ButtonTest, DisabledButtonLetsTouchesThrough) {
    button->setEnabled(false);
    EXPECT_EQ(button->state(), unsigned(ui::ControlStateDisabled));
    EXPECT_EQ(app().hitTest({140, 220}), window);
    input().tap({140, 220});
    EXPECT_TRUE(events.empty());
}

TEST_F(ButtonTest, DisabledWhileTrackingStillGetsTheRestOfTheTouch) {
    // A record button turns itself off as the recording starts, and needs the release all the same.
    button->addTarget(nullptr, ui::ControlEventTouchDown, [](Control& c) { c.setEnabled(false); });
    input().down({140, 220});
    input().move({140, 400});
    input().up({140, 400});
    EXPECT_EQ(distinctRuns(), (std::vector<std::string>{"down", "exit", "upOutside"}));
    EXPECT_EQ(states.back(), unsigned(ui::ControlStateDisabled));
}

TEST_F(ButtonTest, TargetsAreRemovedByOwnerKeyAndEvent) {
    events.clear();
    button->removeTarget(this);
    int a = 0, b = 0, keyed = 0;
    int ownerA = 0, ownerB = 0;
    button->addTarget(&ownerA, ui::ControlEventTouchUpInside, [&](Control&) { ++a; });
    button->addTarget(&ownerB, ui::ControlEventTouchUpInside | ui::ControlEventTouchDown, [&](Control&) { ++b; });
    // The same owner and key again only adds events: one action, not two.
    button->addTarget(
        &ownerA, ui::ControlEventTouchUpInside, [&](Control&) { ++keyed; }, "like");
    button->addTarget(
        &ownerA, ui::ControlEventTouchDown, [&](Control&) { ++keyed; }, "like");
    EXPECT_EQ(button->actionsForTarget(&ownerA, ui::ControlEventTouchUpInside), (std::vector<std::string>{"", "like"}));
    EXPECT_EQ(button->allTargets(), (std::vector<Control::TargetOwner>{&ownerA, &ownerB}));

    input().tap({140, 220});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(keyed, 2);

    // One keyed action of an owner goes; the owner's other action stays.
    button->removeTarget(&ownerA, ui::ControlEventAllEvents, "like");
    // Only the down event of owner B goes.
    button->removeTarget(&ownerB, ui::ControlEventTouchDown);
    input().tap({140, 220});
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(keyed, 2);

    // nullptr takes every owner's actions.
    button->removeTarget(nullptr);
    EXPECT_TRUE(button->allTargets().empty());
    EXPECT_EQ(button->allControlEvents(), 0u);
    input().tap({140, 220});
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
}

TEST_F(ButtonTest, ActionRemovedWhileEventIsSentDoesNotRun) {
    button->removeTarget(this);
    int owner = 0, first = 0, second = 0;
    // The first action detaches the button's other action, as a like button does after its first tap.
    button->addTarget(&owner, ui::ControlEventTouchUpInside, [&](Control& c) {
        ++first;
        c.removeTarget(&owner, ui::ControlEventTouchUpInside, "second");
    });
    button->addTarget(
        &owner, ui::ControlEventTouchUpInside, [&](Control&) { ++second; }, "second");
    input().tap({140, 220});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(ButtonTest, ActionMayDropTheLastReferenceToTheButton) {
    int ran = 0;
    std::weak_ptr<Button> weak = button;
    button->addTarget(nullptr, ui::ControlEventTouchUpInside, [&](Control& c) {
        c.removeFromSuperview();
        button.reset();
        ++ran;
    });
    input().tap({140, 220});
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ButtonTest, PerStateValuesFallBackToNormal) {
    auto normal = solidButtonImage(10, 10, gfx::Color::redColor());
    auto selected = solidButtonImage(10, 10, gfx::Color::greenColor());
    auto highlighted = solidButtonImage(10, 10, gfx::Color::blueColor());
    // Set for normal, selected and highlighted in that order, as the image binding does.
    for (auto [image, state] : {std::pair{normal, 0u},
                                {selected, unsigned(ui::ControlStateSelected)},
                                {highlighted, unsigned(ui::ControlStateHighlighted)}}) {
        button->setImage(image, state);
        button->setBackgroundImage(image, state);
    }
    button->setTitle("赞");
    button->setTitle("已赞", ui::ControlStateSelected);
    button->setTitleColor(gfx::Color::grayColor(), ui::ControlStateHighlighted);
    // Kept in the disabled state and never seen while enabled.
    button->setTitle("[smile]", ui::ControlStateDisabled);

    struct Case {
        unsigned state;
        gfx::ImagePtr image;
        std::string title;
        gfx::Color titleColor;
    };
    const unsigned both = ui::ControlStateHighlighted | ui::ControlStateSelected;
    const Case cases[] = {
        {ui::ControlStateNormal, normal, "赞", gfx::Color::whiteColor()},
        {ui::ControlStateSelected, selected, "已赞", gfx::Color::whiteColor()},
        {ui::ControlStateHighlighted, highlighted, "赞", gfx::Color::grayColor()},
        // The combined state has nothing of its own: the normal state's values.
        {both, normal, "赞", gfx::Color::whiteColor()},
        {ui::ControlStateDisabled, normal, "[smile]", gfx::Color::whiteColor()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(button->imageForState(c.state), c.image) << c.state;
        EXPECT_EQ(button->backgroundImageForState(c.state), c.image) << c.state;
        EXPECT_EQ(button->titleForState(c.state), c.title) << c.state;
        EXPECT_EQ(button->titleColorForState(c.state), c.titleColor) << c.state;
    }
    EXPECT_EQ(button->titleForState(ui::ControlStateDisabled).value(), "[smile]");

    button->setImage(highlighted, both);
    EXPECT_EQ(button->imageForState(both), highlighted);
    // Clearing a state's own value brings back the fall-back.
    button->setTitle(std::nullopt, ui::ControlStateSelected);
    EXPECT_EQ(button->titleForState(ui::ControlStateSelected), "赞");
}

TEST_F(ButtonTest, ShowsTheValuesOfTheStateWhileTracking) {
    auto normal = solidButtonImage(10, 10, gfx::Color::redColor());
    auto pressed = solidButtonImage(10, 10, gfx::Color::blueColor());
    auto selectedPressed = solidButtonImage(10, 10, gfx::Color::greenColor());
    button->setImage(normal);
    button->setImage(pressed, ui::ControlStateHighlighted);
    button->setImage(selectedPressed, ui::ControlStateHighlighted | ui::ControlStateSelected);
    button->setTitle("发送");
    button->setTitle("松开", ui::ControlStateHighlighted);
    button->addTarget(nullptr, ui::ControlEventTouchUpInside, [](Control& c) { c.setSelected(!c.isSelected()); });

    std::vector<std::pair<gfx::ImagePtr, std::string>> seen;
    auto look = [&] {
        button->layoutIfNeeded();
        seen.emplace_back(button->imageView()->image(), button->titleLabel()->text());
    };
    look();
    input().down({140, 220});
    look();
    input().move({140, 400});
    look();
    input().move({140, 220});
    look();
    input().up({140, 220}); // selects
    look();
    input().down({140, 220});
    look();
    input().up({140, 220}); // deselects
    look();

    const std::vector<std::pair<gfx::ImagePtr, std::string>> expected = {
        {normal, "发送"},          {pressed, "松开"}, {normal, "发送"},
        {pressed, "松开"},         {normal, "发送"}, // selected: nothing of its own
        {selectedPressed, "发送"}, {normal, "发送"},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(ButtonTest, ImageAndTitleAreLaidOutWithTheirInsets) {
    gfx::FontRegistry::FixedFaceScope fixed;
    // Title "ab" in bold 15 of the fixed face: 2 x 7.5 = 15 wide, 18.75 high (19 measured).
    button->setTitle("ab");
    button->setImage(solidButtonImage(20, 10, gfx::Color::redColor()));
    button->setBounds({0, 0, 80, 40});

    struct Case {
        ui::ContentHorizontalAlignment alignment;
        gfx::EdgeInsets imageInsets, titleInsets, contentInsets;
        Rect image, title;
    };
    using H = ui::ContentHorizontalAlignment;
    const Case cases[] = {
        // Centred group of 20 + 15: starts at (80 - 35) / 2.
        {H::Center, {}, {}, {}, {22.5, 15, 20, 10}, {42.5, 10.5, 15, 19}},
        // Centred: a left inset of 10 moves the title by 5; -5 moves the image back by 2.5.
        {H::Center, {0, -5, 0, 0}, {0, 10, 0, 0}, {}, {20, 15, 20, 10}, {47.5, 10.5, 15, 19}},
        // Left: insets move by their full amount.
        {H::Left, {0, 22, 0, 0}, {0, 29, 0, 0}, {}, {22, 15, 20, 10}, {49, 10.5, 15, 19}},
        {H::Right, {}, {}, {0, 0, 0, 5}, {40, 15, 20, 10}, {60, 10.5, 15, 19}},
        // Content insets shrink the content rectangle for both.
        {H::Left, {}, {}, {4, 6, 0, 0}, {6, 17, 20, 10}, {26, 12.5, 15, 19}},
    };
    for (const auto& c : cases) {
        button->setContentHorizontalAlignment(c.alignment);
        button->setImageEdgeInsets(c.imageInsets);
        button->setTitleEdgeInsets(c.titleInsets);
        button->setContentEdgeInsets(c.contentInsets);
        button->layoutIfNeeded();
        EXPECT_EQ(button->imageView()->frame(), c.image) << int(c.alignment) << " " << c.imageInsets.left;
        EXPECT_EQ(button->titleLabel()->frame(), c.title) << int(c.alignment) << " " << c.titleInsets.left;
    }

    // Natural size: image and title side by side plus the content insets.
    button->setContentEdgeInsets({2, 3, 4, 5});
    EXPECT_EQ(button->sizeThatFits({}), gfx::Size(3 + 20 + 15 + 5, 2 + 19 + 4));
}

TEST_F(ButtonTest, LongTitleIsCutToTheRoomLeftByTheImage) {
    gfx::FontRegistry::FixedFaceScope fixed;
    button->setTitle("abcdefghijklmnop"); // 16 x 7.5 = 120 wide
    button->setImage(solidButtonImage(20, 10, gfx::Color::redColor()));
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame().x(), 0);
    EXPECT_EQ(button->titleLabel()->frame(), Rect(20, 10.5, 60, 19));
}

// A button that draws its background inside a smaller rectangle but takes taps in its whole frame.
class InsetBackgroundButton : public Button {
public:
    using Button::Button;
    Rect backgroundRectForBounds(const Rect& bounds) const override { return bounds.insetBy(9, 9); }
};

TEST_F(ButtonTest, BackgroundRectOverrideDrawsInsideAndTapsAnywhere) {
    auto custom = std::make_shared<InsetBackgroundButton>(Rect(0, 100, 60, 40));
    custom->setBackgroundImage(solidButtonImage(4, 4, gfx::Color::redColor()));
    window->addSubview(custom);
    int taps = 0;
    custom->addTarget(nullptr, ui::ControlEventTouchUpInside, [&](Control&) { ++taps; });
    input().tap({2, 102}); // in the frame, outside the drawn background
    EXPECT_EQ(taps, 1);

    auto context = gfx::Context::createImage({60, 40}, false, 1);
    custom->drawRect(*context, custom->bounds());
    auto image = context->image();
    const uint32_t red = gfx::Color::redColor().premultipliedArgb();
    EXPECT_EQ(image->bitmap()->pixel(9, 9), red);
    EXPECT_EQ(image->bitmap()->pixel(50, 30), red);
    EXPECT_EQ(image->bitmap()->pixel(8, 8), 0u);
    EXPECT_EQ(image->bitmap()->pixel(51, 31), 0u);
}

TEST_F(ButtonTest, ImagesDimWhenHighlightedUnlessTurnedOff) {
    auto image = solidButtonImage(4, 4, gfx::Color::white(1));
    button->setImage(image);
    button->setBackgroundImage(image);
    button->setHighlighted(true);
    auto shown = button->displayedImage();
    ASSERT_TRUE(shown);
    EXPECT_NE(shown, image);
    EXPECT_EQ(shown->size(), image->size());
    uint32_t p = shown->bitmap()->pixel(1, 1);
    EXPECT_EQ(p >> 24, 0xFFu);          // still opaque
    EXPECT_NEAR(int(p & 0xFF), 170, 1); // two thirds of white
    EXPECT_NE(button->displayedBackgroundImage(), image);

    // Dimming off: the picture as it is.
    button->setAdjustsImageWhenHighlighted(false);
    EXPECT_EQ(button->displayedImage(), image);
    EXPECT_EQ(button->imageView()->image(), image);

    // A highlighted picture of its own is never dimmed.
    button->setAdjustsImageWhenHighlighted(true);
    auto own = solidButtonImage(4, 4, gfx::Color::blueColor());
    button->setImage(own, ui::ControlStateHighlighted);
    EXPECT_EQ(button->displayedImage(), own);

    // Disabled: faded, stretchable caps kept.
    button->setHighlighted(false);
    auto stretchable = solidButtonImage(9, 9, gfx::Color::redColor())->stretchable(4, 4);
    button->setBackgroundImage(stretchable);
    button->setEnabled(false);
    auto faded = button->displayedBackgroundImage();
    ASSERT_TRUE(faded);
    EXPECT_EQ(faded->capInsets(), stretchable->capInsets());
    EXPECT_NEAR(int(faded->bitmap()->pixel(0, 0) >> 24), 128, 1);
}

} // namespace
