/*
 * Builds both demo screens in code. loadView lays out the views and ties gestures and the button
 * to closures, which update the status label or push the second screen. Those closures hold their
 * screen weakly: the screen owns the views and the views own the closures, so a strong pointer
 * would keep all of them alive for good. Both loadView methods call shared_from_this, so a screen
 * must already be held by a shared_ptr when its view loads.
 */
#include "app/DemoScreen.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

using gfx::Color;
using gfx::Rect;

const Color kInk = Color::rgb255(40, 40, 40);
const Color kGrey = Color::rgb255(120, 120, 120);
const Color kBlue = Color::rgb255(50, 130, 230);

// Sky over a hill, drawn rather than loaded: the demo needs no files.
gfx::ImagePtr landscape() {
    auto context = gfx::Context::createImage({160, 100}, true, 0);
    context->drawLinearGradient({{Color::rgb255(120, 180, 240), Color::rgb255(220, 235, 250)}, {}}, {0, 0}, {0, 100});
    context->setFillColor(Color::rgb255(70, 150, 80));
    // The ellipse reaches from x -40 to 200 and from y 60 to 180, far past the 160 by 100 picture,
    // so only its upper part shows, as a hill.
    context->fillEllipseInRect({-40, 60, 240, 120});
    context->setFillColor(Color::rgb255(250, 200, 60));
    context->fillEllipseInRect({112, 12, 28, 28});
    return context->image();
}

// A rounded box that stretches in the middle, for the buttons.
gfx::ImagePtr roundedBox(const Color& fill) {
    auto context = gfx::Context::createImage({21, 31}, false, 0);
    context->setFillColor(fill);
    context->beginPath();
    context->addRoundedRect({0.5, 0.5, 20, 30}, 5);
    context->fillPath();
    // Caps of 10 and 15 leave one column and one row to stretch: 10 + 1 + 10 is 21 and 15 + 1 + 15
    // is 31. The corners, of radius 5, lie inside the caps and keep their shape; a larger radius
    // or smaller image needs new caps.
    return context->image()->stretchable(10, 15);
}

std::shared_ptr<ui::Label> makeLabel(const Rect& frame, const std::string& text, double size, const Color& color) {
    auto label = ui::Label::create(frame);
    // No background colour at all, so the root view's colour shows behind the text.
    label->setBackgroundColor(std::nullopt);
    label->setFont(gfx::Font::systemFont(size));
    label->setTextColor(color);
    label->setText(text);
    return label;
}

std::shared_ptr<ui::Button> makeButton(const Rect& frame, const std::string& title) {
    auto button = ui::Button::create(frame);
    button->setBackgroundImage(roundedBox(kBlue));
    button->setBackgroundImage(roundedBox(Color::rgb255(30, 90, 180)), ui::ControlStateHighlighted);
    button->setTitle(title);
    button->titleLabel()->setFont(gfx::Font::boldSystemFont(17));
    return button;
}

// The pushed screen: a few words, and a swipe to the right that goes back.
class DetailScreen : public ui::ViewController {
public:
    DetailScreen() { setTitle("第二页"); }

    void loadView() override {
        // The base class provides the view, so this comes before view() is read.
        ui::ViewController::loadView();
        const auto& root = view();
        root->setBackgroundColor(Color::rgb255(236, 242, 250));
        auto text = makeLabel({20, 30, 280, 60}, "这是推入的第二个页面。向右滑动或点左上角返回。", 16, kInk);
        text->setNumberOfLines(0);
        root->addSubview(text);
        std::weak_ptr<ui::ViewController> weak = std::static_pointer_cast<ui::ViewController>(shared_from_this());
        auto swipe = ui::SwipeGestureRecognizer::create([weak](ui::SwipeGestureRecognizer&) {
            const auto self = weak.lock();
            // Null when the screen is gone or its parent is not a navigation controller; the swipe
            // then does nothing.
            const auto nav =
                self ? std::dynamic_pointer_cast<ui::NavigationController>(self->parentViewController()) : nullptr;
            if (nav) {
                nav->popViewControllerAnimated(true);
            }
        });
        root->addGestureRecognizer(swipe);
    }
};

} // namespace

DemoScreen::DemoScreen() {
    setTitle(kTitle);
}

void DemoScreen::loadView() {
    ui::ViewController::loadView();
    const auto& root = view();
    root->setBackgroundColor(Color::rgb255(246, 246, 246));
    // Read once, while the view loads: the widths below are fixed from it with a margin of 20 on
    // both sides, so a root 320 wide gives a field of 280.
    const double width = root->bounds().width();

    auto intro = makeLabel({20, 16, width - 40, 40}, "凯沃网客户端的界面层：点一点、拖一拖、打几个字。", 14, kGrey);
    intro->setNumberOfLines(0);
    root->addSubview(intro);

    field_ = ui::TextField::create({20, 64, width - 40, 32});
    field_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field_->setPlaceholder("在这里输入文字");
    field_->setFont(gfx::Font::systemFont(15));
    // TextFieldDelegate is a second base class, unrelated to the view controller side that
    // shared_from_this comes from, so a static cast cannot reach it.
    field_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    root->addSubview(field_);

    // Made before the handlers are attached, since the tap closure and textFieldShouldReturn use
    // it without a null check.
    status_ = makeLabel({20, 104, width - 40, 22}, "还没有点过图片", 14, kInk);
    root->addSubview(status_);

    picture_ = ui::ImageView::create({20, 134, 160, 100});
    picture_->setImage(landscape());
    picture_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // The landscape is 160 by 100, exactly this frame, so the clip serves the rounded corners and
    // not an overflowing image.
    picture_->setClipsToBounds(true);
    picture_->layer()->setCornerRadius(8);
    // Both recognizers below sit on the picture itself, so it has to accept touches.
    picture_->setUserInteractionEnabled(true);
    root->addSubview(picture_);

    std::weak_ptr<DemoScreen> weak = std::static_pointer_cast<DemoScreen>(shared_from_this());
    picture_->addGestureRecognizer(
        ui::TapGestureRecognizer::create(base::bindWeak(weak, [](DemoScreen& self, ui::TapGestureRecognizer&) {
            // Counted before the text is built, so the first tap reads 1.
            ++self.pictureTaps_;
            self.status_->setText("图片被点了 " + std::to_string(self.pictureTaps_) + " 次");
        })));
    picture_->addGestureRecognizer(
        ui::LongPressGestureRecognizer::create([weak](ui::LongPressGestureRecognizer& press) {
            const auto self = weak.lock();
            // A long press passes through several states; letting only Began through gives one
            // message for each press, however long the finger stays.
            if (!self || press.state() != ui::GestureRecognizerState::Began) {
                return;
            }
            auto hud = ui::HUD::showHUDAddedTo(self->view(), true);
            hud->setMode(ui::HUD::Mode::Text);
            hud->setLabelText("长按了图片");
            // A new HUD is made for each press and no member keeps it, so it must leave the view
            // once hidden or old ones would pile up.
            hud->setRemoveFromSuperViewOnHide(true);
            hud->hide(true, 1.0);
        }));

    auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    // Level with the picture's middle, 134 + 50, and to the right of its edge at 180.
    spinner->setCenter({240, 184});
    spinner->startAnimating();
    root->addSubview(spinner);

    auto next = makeButton({20, 252, width - 40, 44}, "下一页");
    next->addTarget(this, ui::ControlEventTouchUpInside,
                    base::bindWeak(weak, [](DemoScreen& self, ui::Control&) { self.pushDetail(); }));
    root->addSubview(next);
}

// Reached through the delegate set in loadView. An empty field gets a message of its own instead
// of a bare prefix; the typed text stays in the field.
bool DemoScreen::textFieldShouldReturn(ui::TextField& textField) {
    status_->setText(textField.text().empty() ? "什么也没写" : "写了：" + textField.text());
    textField.resignFirstResponder();
    return true;
}

// Each push makes a fresh DetailScreen and keeps no pointer to it, leaving the navigation
// controller to hold it. Without such a parent the button has no effect.
void DemoScreen::pushDetail() {
    if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(parentViewController())) {
        nav->pushViewController(std::make_shared<DetailScreen>(), true);
    }
}
