/*
 * Lays out a title and a column of buttons against the bottom edge of the screen and passes the
 * panel's events on to a weakly held delegate. The constructor settles the button indices, which
 * tie together the titles, the colours and the numbers the delegate hears. AlertPanel::present
 * calls buildPanel first, which sets the size, then placeShown, which moves the finished frame up
 * or down. Title, style and indices are read while building, so a change made during a showing
 * appears with the next present.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/AlertWindow.h"
#include "platform/ui/Label.h"

#include <cmath>

namespace ui {

namespace {

constexpr double kMargin = 20;
constexpr double kButtonHeight = 44;
constexpr double kSpacing = 8;
// Extra room above the cancel button.
constexpr double kCancelGap = 12;

} // namespace

std::shared_ptr<ActionSheet> ActionSheet::create(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                                                 std::optional<std::string> cancelButtonTitle,
                                                 std::optional<std::string> destructiveButtonTitle,
                                                 std::vector<std::string> otherButtonTitles) {
    return std::make_shared<ActionSheet>(std::move(title), std::move(delegate), std::move(cancelButtonTitle),
                                         std::move(destructiveButtonTitle), std::move(otherButtonTitles));
}

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : AlertPanel({}), title_(std::move(title)), delegate_(std::move(delegate)) {
    // The order of these steps sets the indices: with a destructive button, two others and a
    // cancel button they are 0, 1, 2 and 3. An absent optional adds no button, while an empty
    // string still adds one.
    if (destructiveButtonTitle) {
        destructiveIndex_ = addButtonWithTitle(std::move(*destructiveButtonTitle));
    }
    for (auto& other : otherButtonTitles) {
        addButtonWithTitle(std::move(other));
    }
    if (cancelButtonTitle) {
        setCancelButtonIndex(addButtonWithTitle(std::move(*cancelButtonTitle)));
    }
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::setDestructiveButtonIndex(int index) {
    destructiveIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
}

int ActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelButtonIndex() && i != destructiveIndex_) {
            return i;
        }
    }
    return -1;
}

void ActionSheet::showInView(const ViewPtr& view) {
    (void)view;
    present();
}

void ActionSheet::buildPanel() {
    const gfx::Rect screen = gfx::Screen::bounds();
    const double width = screen.width();
    const bool black = style_ == Style::BlackTranslucent || style_ == Style::BlackOpaque;
    setBackgroundColor(black ? gfx::Color::white(0, style_ == Style::BlackTranslucent ? 0.8 : 1)
                             : gfx::Color::rgba(0.25, 0.3, 0.4, 0.9));
    // The other backgrounds let the screen show through (alpha 0.8 or 0.9), so just the solid
    // black style may claim to be opaque.
    setOpaque(style_ == Style::BlackOpaque);
    double y = 14;
    if (!title_.empty()) {
        auto label = Label::create({kMargin, y, width - 2 * kMargin, 0});
        label->setText(title_);
        label->setFont(gfx::Font::systemFont(13));
        label->setTextColor(gfx::Color::white(0.85));
        label->setBackgroundColor(std::nullopt);
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        label->setNumberOfLines(0);
        // The label starts with no height; it is measured at the column's width and rounded up so
        // that a fractional height does not cut the last line.
        const gfx::Size fitted = label->sizeThatFits({width - 2 * kMargin, 1000});
        label->setFrame({kMargin, y, width - 2 * kMargin, std::ceil(fitted.height)});
        addSubview(label);
        y = label->frame().maxY() + 12;
    }
    for (int i = 0; i < numberOfButtons(); ++i) {
        // The cancel button is placed last, whatever its index; i remains the button's own index,
        // which its click reports.
        if (i == cancelButtonIndex()) {
            continue;
        }
        auto button = makeButton(i);
        button->setFrame({kMargin, y, width - 2 * kMargin, kButtonHeight});
        button->setBackgroundColor(i == destructiveIndex_ ? gfx::Color::rgba(0.85, 0.1, 0.1) : gfx::Color::white(0.95));
        button->setTitleColor(i == destructiveIndex_ ? gfx::Color::whiteColor() : gfx::Color::blackColor());
        y += kButtonHeight + kSpacing;
        addSubview(button);
    }
    if (cancelButtonIndex() >= 0) {
        // y already includes the 8 points after the previous button, so adding 4 makes the gap 12.
        y += kCancelGap - kSpacing;
        auto button = makeButton(cancelButtonIndex());
        button->setFrame({kMargin, y, width - 2 * kMargin, kButtonHeight});
        button->setBackgroundColor(gfx::Color::white(0.3));
        y += kButtonHeight + kSpacing;
        addSubview(button);
    }
    for (const auto& sub : subviews()) {
        if (auto button = std::dynamic_pointer_cast<Button>(sub)) {
            button->layer()->setCornerRadius(8);
            button->titleLabel()->setFont(gfx::Font::boldSystemFont(19));
        }
    }
    // Takes off the spacing left after the last button and adds the bottom margin. Without a
    // title, two buttons and a cancel button start at 14, 66 and 122; y ends at 174 and the height
    // is 180.
    const double height = y + 14 - kSpacing;
    setFrame({0, screen.height() - height, width, height});
}

void ActionSheet::placeShown(bool shown) {
    const gfx::Rect screen = gfx::Screen::bounds();
    gfx::Rect f = frame();
    // Hidden means the top edge lies on the screen's bottom edge: on a screen 480 high, a sheet of
    // 180 moves between 480 and 300.
    f.origin.y = shown ? screen.height() - f.height() : screen.height();
    setFrame(f);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
    std::vector<std::shared_ptr<ActionSheet>> sheets;
    for (const auto& panel : AlertWindow::panels()) {
        // The window's panels may be of other kinds, and a sheet sliding out stays among them
        // until its animation ends.
        if (auto sheet = std::dynamic_pointer_cast<ActionSheet>(panel); sheet && sheet->isVisible()) {
            sheets.push_back(std::move(sheet));
        }
    }
    return sheets;
}

void ActionSheet::notifyWillPresent() {
    // The locked pointer keeps the delegate alive through the call; once the delegate is gone, the
    // event is dropped.
    if (auto d = delegate()) {
        d->willPresentActionSheet(*this);
    }
}

void ActionSheet::notifyDidPresent() {
    if (auto d = delegate()) {
        d->didPresentActionSheet(*this);
    }
}

void ActionSheet::notifyClicked(int index) {
    if (auto d = delegate()) {
        d->actionSheetClickedButtonAtIndex(*this, index);
    }
}

void ActionSheet::notifyWillDismiss(int index) {
    if (auto d = delegate()) {
        d->actionSheetWillDismissWithButtonIndex(*this, index);
    }
}

void ActionSheet::notifyDidDismiss(int index) {
    if (auto d = delegate()) {
        d->actionSheetDidDismissWithButtonIndex(*this, index);
    }
}

} // namespace ui
