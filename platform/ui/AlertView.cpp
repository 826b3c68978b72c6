/*
 * Builds an alert's panel from its title, message, optional text field and buttons, and passes the
 * panel's life on to a weakly held delegate. The base class runs showing and dismissing and calls
 * back here through buildPanel, placeShown and the notify methods. Texts and style are turned into
 * subviews in buildPanel, so a later change doesn't reach labels already made. Button indices
 * follow the order of adding, not the place on screen.
 */
#include "platform/ui/AlertView.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/AlertWindow.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kAlertMargin = 12;
constexpr double kAlertButtonHeight = 43;
constexpr double kAlertSpacing = 8;
constexpr double kFieldHeight = 29;
// A field leaves room for the keyboard below the alert.
constexpr double kRaiseWithField = 80;

const gfx::Color kPanelColor = gfx::Color::rgba(0.05, 0.12, 0.3, 0.92);
// Translucent white over the panel color; the lower alpha leaves the cancel button the darker of
// the two.
const gfx::Color kButtonColor = gfx::Color::white(1, 0.22);
const gfx::Color kCancelButtonColor = gfx::Color::white(1, 0.1);

// The width is fixed and only the height comes from measuring, so long text wraps and pushes down
// what follows. Rounding up keeps a fractional height from cutting the last line.
LabelPtr makeLabel(const std::string& text, const gfx::Font& font, double y) {
    auto label = Label::create({kAlertMargin, y, AlertView::kWidth - 2 * kAlertMargin, 0});
    label->setText(text);
    label->setFont(font);
    label->setTextColor(gfx::Color::whiteColor());
    label->setShadowColor(gfx::Color::white(0, 0.5));
    label->setBackgroundColor(std::nullopt);
    label->setOpaque(false);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    const gfx::Size fitted = label->sizeThatFits({AlertView::kWidth - 2 * kAlertMargin, 1000});
    label->setFrame({kAlertMargin, y, AlertView::kWidth - 2 * kAlertMargin, std::ceil(fitted.height)});
    return label;
}

} // namespace

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
    return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate),
                                       std::move(cancelButtonTitle), std::move(otherButtonTitles));
}

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : AlertPanel({0, 0, kWidth, 0}), title_(std::move(title)), message_(std::move(message)),
      delegate_(std::move(delegate)) {
    // The cancel title goes in first so that it gets index 0: a cancel title with two others gives
    // 0, 1 and 2. Without one the cancel index stays -1 and the others start at 0. An empty title
    // still makes a button, since only its presence is tested.
    if (cancelButtonTitle) {
        setCancelButtonIndex(addButtonWithTitle(std::move(*cancelButtonTitle)));
    }
    for (auto& other : otherButtonTitles) {
        addButtonWithTitle(std::move(other));
    }
    setOpaque(false);
}

AlertView::~AlertView() = default;

int AlertView::firstOtherButtonIndex() const {
    // Searches instead of assuming 1, because setCancelButtonIndex can make any button the cancel
    // button.
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelButtonIndex()) {
            return i;
        }
    }
    return -1;
}

void AlertView::setAlertViewStyle(Style style) {
    style_ = style;
    // Going back to Default drops the field and the text in it; switching between the two input
    // styles keeps both and changes only the secure entry. The field joins the panel in
    // buildPanel, so the style belongs before show.
    if (style_ == Style::Default) {
        field_.reset();
        return;
    }
    if (!field_) {
        field_ = TextField::create({kAlertMargin, 0, kWidth - 2 * kAlertMargin, kFieldHeight});
        field_->setBorderStyle(TextBorderStyle::RoundedRect);
        field_->setFont(gfx::Font::systemFont(15));
    }
    field_->setSecureTextEntry(style_ == Style::SecureTextInput);
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    return index == 0 ? field_ : nullptr;
}

void AlertView::show() {
    present();
    // The field has a window only once the panel is on screen, so focus has to come after present.
    if (field_ && field_->window()) {
        field_->becomeFirstResponder();
    }
}

void AlertView::buildPanel() {
    setBackgroundColor(kPanelColor);
    layer()->setCornerRadius(10);
    layer()->setBorderWidth(2);
    layer()->setBorderColor(gfx::Color::white(1, 0.8));
    // y is the top of the next item and at the end the panel's height. With no texts or field and
    // two buttons: 16, then 24 for the button row, 75 after it, and a height of 83.
    double y = 16;
    if (!title_.empty()) {
        auto label = makeLabel(title_, gfx::Font::boldSystemFont(17), y);
        y = label->frame().maxY() + kAlertSpacing;
        addSubview(label);
    }
    if (!message_.empty()) {
        auto label = makeLabel(message_, gfx::Font::systemFont(15), y);
        y = label->frame().maxY() + kAlertSpacing;
        addSubview(label);
    }
    if (field_) {
        field_->setFrame({kAlertMargin, y + 2, kWidth - 2 * kAlertMargin, kFieldHeight});
        addSubview(field_);
        y = field_->frame().maxY() + kAlertSpacing;
    }
    y += kAlertSpacing;

    // Button order on screen: two side by side with the cancel button first; a column otherwise, with the
    // cancel button last.
    std::vector<int> order;
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelButtonIndex()) {
            order.push_back(i);
        }
    }
    const bool pair = numberOfButtons() == 2;
    if (cancelButtonIndex() >= 0) {
        // With cancel at index 0, three buttons give the order 1, 2, 0, and two give 0, 1.
        order.insert(pair ? order.begin() : order.end(), cancelButtonIndex());
    }
    const double fullWidth = kWidth - 2 * kAlertMargin;
    for (size_t slot = 0; slot < order.size(); ++slot) {
        const int index = order[slot];
        auto button = makeButton(index);
        if (pair) {
            // 260 points less the gap of 8 leave 126 for each button, at x 12 and 146; the right
            // one ends at 272, 12 short of the panel's edge.
            const double width = (fullWidth - kAlertSpacing) / 2;
            button->setFrame({kAlertMargin + double(slot) * (width + kAlertSpacing), y, width, kAlertButtonHeight});
        } else {
            button->setFrame({kAlertMargin, y, fullWidth, kAlertButtonHeight});
            y += kAlertButtonHeight + kAlertSpacing;
        }
        button->setBackgroundColor(index == cancelButtonIndex() ? kCancelButtonColor : kButtonColor);
        button->layer()->setCornerRadius(6);
        button->titleLabel()->setFont(gfx::Font::boldSystemFont(17));
        addSubview(button);
    }
    // The loop leaves y alone for a pair, as both buttons share one row; that row is added once
    // here.
    if (pair) {
        y += kAlertButtonHeight + kAlertSpacing;
    }
    y += kAlertSpacing;

    const gfx::Rect screen = gfx::Screen::bounds();
    double centerY = screen.height() / 2;
    if (field_) {
        centerY -= kRaiseWithField;
    }
    // Rounding down puts the panel on whole points: 83 high on a 480-point screen, its top is 198,
    // not 198.5.
    setFrame({std::floor((screen.width() - kWidth) / 2), std::floor(centerY - y / 2), kWidth, y});
}

// Hidden is clear and 15% larger, so the panel shrinks into place when shown and grows as it fades
// out.
void AlertView::placeShown(bool shown) {
    setAlpha(shown ? 1 : 0);
    setTransform(shown ? gfx::AffineTransform() : gfx::AffineTransform::makeScale(1.15, 1.15));
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
    std::vector<std::shared_ptr<AlertView>> alerts;
    for (const auto& panel : AlertWindow::panels()) {
        // The window's list also holds other kinds of panel, and isVisible turns false as soon as
        // a dismissal begins, so an alert that is fading out is skipped.
        if (auto alert = std::dynamic_pointer_cast<AlertView>(panel); alert && alert->isVisible()) {
            alerts.push_back(std::move(alert));
        }
    }
    return alerts;
}

void AlertView::notifyWillPresent() {
    if (auto d = delegate()) {
        d->willPresentAlertView(*this);
    }
}

void AlertView::notifyDidPresent() {
    if (auto d = delegate()) {
        d->didPresentAlertView(*this);
    }
}

void AlertView::notifyClicked(int index) {
    if (auto d = delegate()) {
        d->alertViewClickedButtonAtIndex(*this, index);
    }
}

void AlertView::notifyWillDismiss(int index) {
    if (auto d = delegate()) {
        d->alertViewWillDismissWithButtonIndex(*this, index);
    }
    // The keyboard goes only after the delegate has heard of the dismissal.
    if (field_) {
        field_->resignFirstResponder();
    }
}

void AlertView::notifyDidDismiss(int index) {
    if (auto d = delegate()) {
        d->alertViewDidDismissWithButtonIndex(*this, index);
    }
}

} // namespace ui
