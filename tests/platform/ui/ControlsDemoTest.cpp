// The controls demo screen: a sign-up page built from labels, buttons in each state (one held down by a
// finger while the picture is taken), pictures, a spinner and a heads-up message, under a touch-transparent
// night overlay. Rendered with the installed fonts at the device scale and compared with a reviewed reference;
// the picture is left in the build folder as ui_controls_demo.png for a person to look at.
#include "platform/base/AtomicFile.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using gfx::Color;
using gfx::Rect;

// A rounded, outlined box that stretches in the middle: the look of the skin's button pictures.
gfx::ImagePtr roundedBox(const Color& fill, const Color& edge) {
    // 21 x 31 points at scale 2 give 42 x 62 pixels. The box runs from 0.5 to 20.5 across and 0.5
    // to 30.5 down, which leaves half a point on every side for the outline.
    auto context = gfx::Context::createImage({21, 31}, false, 2);
    context->setFillColor(fill);
    context->beginPath();
    context->addRoundedRect({0.5, 0.5, 20, 30}, 5);
    context->fillPath();
    // The outline comes after the fill so that it lies over the fill's edge.
    context->setStrokeColor(edge);
    context->beginPath();
    context->addRoundedRect({0.5, 0.5, 20, 30}, 5);
    context->strokePath();
    // Caps of 10 and 15 leave one point to stretch each way (21 - 2 x 10 and 31 - 2 x 15). The
    // corners, of radius 5, lie wholly inside the caps and keep their shape at any button size.
    return context->image()->stretchable(10, 15);
}

// A check box: an outlined square, ticked or not.
gfx::ImagePtr checkBox(bool ticked) {
    auto context = gfx::Context::createImage({16, 16}, false, 2);
    context->setFillColor(Color::whiteColor());
    context->fillRect({1, 1, 14, 14});
    context->setStrokeColor(Color::rgb255(120, 120, 120));
    context->strokeRect({1, 1, 14, 14}, 1);
    if (ticked) {
        context->setStrokeColor(Color::rgb255(40, 120, 220));
        context->setLineWidth(2);
        context->beginPath();
        context->moveTo({4, 8});
        context->lineTo({7, 11});
        context->lineTo({12, 4});
        context->strokePath();
    }
    return context->image();
}

// A landscape picture: sky over a hill.
gfx::ImagePtr landscape() {
    auto context = gfx::Context::createImage({80, 50}, true, 2);
    context->drawLinearGradient({{Color::rgb255(120, 180, 240), Color::rgb255(220, 235, 250)}, {}}, {0, 0}, {0, 50});
    context->setFillColor(Color::rgb255(70, 150, 80));
    // The ellipse spans -20 to 100 across and 30 to 90 down, far past the 80 x 50 picture. Only
    // its upper part shows, as a hill with its top at (40, 30).
    context->fillEllipseInRect({-20, 30, 120, 60});
    context->setFillColor(Color::rgb255(250, 200, 60));
    context->fillEllipseInRect({56, 6, 14, 14});
    return context->image();
}

// Fills its 12 x 12 image edge to edge. The animation frames made from it differ in colour alone,
// so the dot blinks without moving.
gfx::ImagePtr dot(const Color& color) {
    auto context = gfx::Context::createImage({12, 12}, false, 2);
    context->setFillColor(color);
    context->fillEllipseInRect({0, 0, 12, 12});
    return context->image();
}

std::shared_ptr<ui::Label> makeLabel(const Rect& frame, const std::string& text, double size, const Color& color) {
    auto label = ui::Label::create(frame);
    // No background by default, so the bar or page shows through; callers that want a filled label
    // set a colour afterwards.
    label->setBackgroundColor(std::nullopt);
    label->setFont(gfx::Font::systemFont(size));
    label->setTextColor(color);
    label->setText(text);
    return label;
}

// Gives the button its own background for normal, highlighted and disabled. The title colour is
// set for the disabled state only, and other states keep the button's default.
std::shared_ptr<ui::Button> makeButton(const Rect& frame, const std::string& title) {
    auto button = ui::Button::create(frame);
    button->setBackgroundImage(roundedBox(Color::rgb255(50, 130, 230), Color::rgb255(30, 90, 180)));
    button->setBackgroundImage(roundedBox(Color::rgb255(30, 90, 180), Color::rgb255(20, 60, 140)),
                               ui::ControlStateHighlighted);
    button->setBackgroundImage(roundedBox(Color::rgb255(200, 204, 210), Color::rgb255(170, 174, 180)),
                               ui::ControlStateDisabled);
    button->setTitle(title);
    button->setTitleColor(Color::white(1, 0.5), ui::ControlStateDisabled);
    button->titleLabel()->setFont(gfx::Font::boldSystemFont(17));
    return button;
}

// Builds the whole page in its constructor and keeps handles to the parts the tests touch or
// check. The action of the next button captures this object, so it must stay in place, uncopied,
// for as long as that button can be tapped.
struct ControlsDemo {
    std::shared_ptr<ui::Window> main, overlay;
    std::shared_ptr<ui::Button> next, pressed, disabled, check;
    std::shared_ptr<ui::HUD> hud;
    int nextTaps = 0;

    ControlsDemo() {
        main = ui::Window::create();
        main->setBackgroundColor(Color::rgb255(246, 246, 246));
        main->makeKeyAndVisible();

        // The bar: a title and a back button.
        auto bar = ui::View::create(Rect(0, 20, 320, 44));
        bar->setBackgroundColor(Color::rgb255(40, 100, 180));
        main->addSubview(bar);
        // 60 to 260 across, so the centred text sits in the middle of the 320-point bar (60 + 100
        // = 160) and clears the back button, which ends at 58.
        auto title = makeLabel({60, 0, 200, 44}, "填写姓名", 20, Color::whiteColor());
        title->setFont(gfx::Font::boldSystemFont(20));
        title->setTextAlignment(gfx::TextAlignment::Center);
        title->setShadowColor(Color::white(0, 0.4));
        bar->addSubview(title);
        auto back = ui::Button::create({6, 7, 52, 30});
        back->setBackgroundImage(roundedBox(Color::rgb255(30, 80, 150), Color::rgb255(20, 50, 110)));
        back->setTitle("返回");
        back->titleLabel()->setFont(gfx::Font::boldSystemFont(13));
        bar->addSubview(back);

        // A wrapping description and three cut lines.
        auto description =
            makeLabel({34, 76, 252, 40}, "你的好友能通过真实姓名找到你，注册以后也可以在设置里修改姓名。", 13,
                      Color::rgb255(120, 120, 120));
        // Zero means no limit on lines. This and the break mode are set before sizeToFit, which
        // needs them to work out the wrapped height.
        description->setNumberOfLines(0);
        description->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        description->sizeToFit();
        main->addSubview(description);
        const std::pair<gfx::LineBreakMode, const char*> cuts[] = {
            {gfx::LineBreakMode::TruncateHead, "头"},
            {gfx::LineBreakMode::TruncateMiddle, "中"},
            {gfx::LineBreakMode::TruncateTail, "尾"},
        };
        // The rows start at 124, 150 and 176; the last ends at 196, above the first button at 210.
        double y = 124;
        for (const auto& [mode, name] : cuts) {
            auto tag = makeLabel({16, y, 20, 20}, name, 12, Color::whiteColor());
            tag->setBackgroundColor(Color::rgb255(150, 150, 150));
            tag->setTextAlignment(gfx::TextAlignment::Center);
            main->addSubview(tag);
            // Same text, font and width in each row, so only the break mode decides where the text
            // is cut.
            auto line = makeLabel({42, y, 262, 20}, "凯沃网 · 发现身边的朋友，分享每一天的新鲜事 (kaiwo)", 14,
                                  Color::rgb255(40, 40, 40));
            line->setLineBreakMode(mode);
            line->setBackgroundColor(Color::whiteColor());
            main->addSubview(line);
            y += 26;
        }

        // Buttons: normal, held down, disabled; a check box with its title.
        next = makeButton({34, 210, 252, 40}, "下一步");
        next->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { ++nextTaps; });
        main->addSubview(next);
        pressed = makeButton({34, 258, 122, 40}, "按住说话");
        pressed->setTitle("松开发送", ui::ControlStateHighlighted);
        main->addSubview(pressed);
        disabled = makeButton({164, 258, 122, 40}, "完成");
        disabled->setEnabled(false);
        main->addSubview(disabled);
        check = ui::Button::create({30, 306, 160, 30});
        check->setImage(checkBox(false));
        check->setImage(checkBox(true), ui::ControlStateSelected);
        check->setTitle("同步到微博");
        check->setTitleColor(Color::rgb255(60, 60, 60));
        check->titleLabel()->setFont(gfx::Font::systemFont(14));
        check->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        // With left alignment the inset moves the title by its full 8 points: after the 16-point
        // box it starts at 24 inside the button.
        check->setTitleEdgeInsets({0, 8, 0, 0});
        check->setSelected(true);
        main->addSubview(check);

        // Pictures: aspect fit and aspect fill, a frame animation, a spinner.
        auto frame = ui::View::create(Rect(16, 346, 288, 100));
        frame->setBackgroundColor(Color::whiteColor());
        frame->layer()->setCornerRadius(6);
        frame->layer()->setBorderWidth(1);
        frame->layer()->setBorderColor(Color::rgb255(210, 210, 214));
        main->addSubview(frame);
        auto fit = ui::ImageView::create({10, 10, 110, 80});
        fit->setImage(landscape());
        // The 80 x 50 picture is scaled by the smaller ratio, 110 / 80 = 1.375, to 110 x 68.75.
        // The background set below shows in strips of about 5.6 points above and below it.
        fit->setContentMode(ui::ContentMode::ScaleAspectFit);
        fit->setBackgroundColor(Color::rgb255(230, 232, 236));
        frame->addSubview(fit);
        auto fill = ui::ImageView::create({130, 10, 80, 80});
        fill->setImage(landscape());
        // Here the larger ratio counts, 80 / 50 = 1.6, which makes the picture 128 x 80 and lets
        // it stick out 24 points left and right. Clipping cuts that off, and the radius of half
        // the side turns the view into a circle.
        fill->setContentMode(ui::ContentMode::ScaleAspectFill);
        fill->setClipsToBounds(true);
        fill->layer()->setCornerRadius(40);
        frame->addSubview(fill);
        auto blink = ui::ImageView::create({226, 20, 12, 12});
        blink->setAnimationImages(
            {dot(Color::rgb255(230, 60, 60)), dot(Color::rgb255(60, 180, 90)), dot(Color::rgb255(60, 110, 230))});
        // Three pictures in 0.9 seconds give 0.3 each, so the second one shows from 0.3 to 0.6.
        blink->setAnimationDuration(0.9);
        blink->startAnimating();
        frame->addSubview(blink);
        auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
        spinner->setCenter({256, 62});
        spinner->startAnimating();
        frame->addSubview(spinner);

        // A heads-up message over the lower part of the screen.
        auto lower = ui::View::create(Rect(0, 450, 320, 118));
        main->addSubview(lower);
        hud = ui::HUD::showHUDAddedTo(lower, false);
        hud->setMode(ui::HUD::Mode::Text);
        hud->setMargin(10);
        hud->setLabelText("已发送");
        hud->setDetailsLabelText("好友确认后即可聊天");
        // The tap test relies on this: it checks that the message has no superview once it is
        // hidden.
        hud->setRemoveFromSuperViewOnHide(true);

        // The night overlay: a faint tint above everything that takes no touches.
        overlay = ui::Window::create();
        overlay->setWindowLevel(ui::kWindowLevelStatusBar + 1);
        // The overlay covers the page at a higher window level, so without this it would take the
        // touches meant for the buttons.
        overlay->setUserInteractionEnabled(false);
        overlay->setBackgroundColor(Color::rgba(0, 0, 0.1, 0.12));
        // Shown without being made key, so the main window keeps that role.
        overlay->setHidden(false);
    }
};

class ControlsDemoTest : public testsupport::UiTest {};

TEST_F(ControlsDemoTest, MatchesTheReviewedReference) {
    ControlsDemo demo;
    advanceBy(0.35); // the dots on their second picture, the spinner a few spokes on
    // The middle of the hold button: 34 + 122 / 2 across and 258 + 40 / 2 down. The finger isn't
    // lifted, so the picture catches the highlighted background and title.
    input().down({95, 278});
    ASSERT_TRUE(demo.pressed->isHighlighted());
    ASSERT_EQ(demo.pressed->titleLabel()->text(), "松开发送");

    const gfx::ImagePtr shot = ui::Snapshot::screen(2);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->pixelWidth(), 640);
    ASSERT_EQ(shot->pixelHeight(), 1136);
    // Written before the reference is read, so there is a picture to look at even when the
    // reference is absent or the comparison fails.
    ASSERT_TRUE(ui::Snapshot::writePng(shot, "ui_controls_demo.png"));

    const auto reference = base::AtomicFile::read(testsupport::sourcePath("tests/data/ui/controls_demo.png"));
    ASSERT_TRUE(reference) << "no reference; the rendering is in ui_controls_demo.png";
    const gfx::DecodedBitmap ref = gfx::ImageDecoder::decodeBitmap(*reference);
    ASSERT_TRUE(ref.complete());
    // The loops below use fixed bounds for both bitmaps, so the sizes have to match first.
    ASSERT_EQ(ref.bitmap->width(), 640);
    ASSERT_EQ(ref.bitmap->height(), 1136);
    // Glyph antialiasing may differ a little between library versions; shapes and places may not.
    int off = 0;
    for (int y = 0; y < 1136; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint32_t a = ref.bitmap->pixel(x, y), b = shot->bitmap()->pixel(x, y);
            for (int s = 0; s < 32; s += 8) {
                // Compares the four 8-bit channels one by one. A difference of 8 still passes, 9
                // doesn't; the break counts a pixel once however many of its channels differ.
                if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > 8) {
                    ++off;
                    break;
                }
            }
        }
    }
    // 640 x 1136 is 727040 pixels, so up to 1454 of them, about 0.2 percent, may differ.
    EXPECT_LE(off, 640 * 1136 / 500) << "see ui_controls_demo.png";
}

TEST_F(ControlsDemoTest, TapsReachTheButtonThroughTheOverlayAndTheMessageGoes) {
    ControlsDemo demo;
    // The middle of the next button: 34 + 126 across, 210 + 20 down.
    input().tap({160, 230});
    EXPECT_EQ(demo.nextTaps, 1);
    input().tap({225, 278}); // the disabled one
    // Still 1: the tap on the disabled button neither counts nor reaches the next button's action.
    EXPECT_EQ(demo.nextTaps, 1);

    demo.hud->hide(true, 1.3);
    // The hide waits 1.3 seconds and then animates, so the clock has to pass both before the
    // message is gone.
    advanceBy(1.3 + ui::HUD::kAnimationDuration);
    EXPECT_FALSE(demo.hud->superview());
}

} // namespace
