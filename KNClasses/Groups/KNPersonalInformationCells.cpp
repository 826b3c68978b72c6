/*
 * Builds the rows of a short form and a row of picture buttons. The rows share a base cell that
 * owns a background picture and a bottom line; the text row, the view row and the touch cell add
 * their parts and call the base's layout or touch handling first or last. Views are created in the
 * constructors but mostly join the cell only in the setters, and frames are worked out in
 * layoutSubviews. In the button group, a press goes through the index captured with each button,
 * updates the choice and then reaches the weakly held delegate.
 */
#include "KNClasses/Groups/KNPersonalInformationCells.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/TextInputTraits.h"

#include <cmath>

namespace {

// The fallback stands in when the skin has no colour for the key. The colour is read once, when a
// view is built, so nothing here recolours a view that already exists.
gfx::Color cellColour(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

} // namespace

std::shared_ptr<ui::Label> personalInformationTitleLabel() {
    auto label = ui::Label::create();
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setFont(gfx::Font::systemFont(15));
    label->setTextColor(cellColour("profileHeaderColor", gfx::Color::darkGrayColor()));
    return label;
}

// --- Blank cell

KNBlankCell::KNBlankCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    backgroundImageView_ = ui::ImageView::create();
    bottomSeparatorLine_ = ui::ImageView::create();
    bottomSeparatorLine_->setBackgroundColor(cellColour("profileBackgroundColor", gfx::Color::white(0.94)));
}

// The picture view exists from construction but becomes the cell's background only here, so a cell
// that never gets a picture keeps its default background.
void KNBlankCell::setBackgroundImage(gfx::ImagePtr image) {
    backgroundImageView_->setContentMode(ui::ContentMode::ScaleToFill);
    backgroundImageView_->setImage(std::move(image));
    setBackgroundView(backgroundImageView_);
}

// The line joins the cell on the first show and afterwards is only hidden or shown, so repeated
// calls add it once.
void KNBlankCell::setShowBottomSeparatorLine(bool show) {
    if (show && bottomSeparatorLine_->superview() == nullptr) {
        addSubview(bottomSeparatorLine_);
    }
    bottomSeparatorLine_->setHidden(!show);
}

void KNBlankCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const gfx::Rect bounds = this->bounds();
    // One point high on the cell's last point and inset by one on both sides: a cell 300 wide gets
    // a line from 1 to 299. The clamp keeps the width from going negative while the cell is
    // narrower than 2.
    bottomSeparatorLine_->setFrame(gfx::Rect(1, bounds.height() - 1, std::max(0.0, bounds.width() - 2), 1));
    if (bottomSeparatorLine_->superview() != nullptr) {
        bringSubviewToFront(bottomSeparatorLine_);
    }
}

// --- Text row

KNPersonalInformationInputTextCell::KNPersonalInformationInputTextCell(std::string reuseIdentifier)
    : KNBlankCell(std::move(reuseIdentifier)) {
    titleLabel_ = personalInformationTitleLabel();
    textField_ = ui::TextField::create();
    textField_->setBackgroundColor(gfx::Color::clearColor());
    textField_->setTextAlignment(gfx::TextAlignment::Left);
    textField_->setFont(gfx::Font::systemFont(15));
    textField_->setTextColor(cellColour("profileHeaderColor", gfx::Color::darkGrayColor()));
    textField_->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    textField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    textField_->setReturnKeyType(ui::ReturnKeyType::Done);
    textField_->setLeftView(titleLabel_);
    textField_->setLeftViewMode(ui::TextFieldViewMode::Always);
}

// The field joins the content view here, not in the constructor, so the row shows nothing until
// this has been called.
void KNPersonalInformationInputTextCell::setTitle(const std::string& title, const std::string& text,
                                                  const std::string& placeholder) {
    titleLabel_->setText(title);
    textField_->setText(text);
    textField_->setPlaceholder(placeholder);
    textField_->setLeftView(titleLabel_);
    contentView()->addSubview(textField_);
}

void KNPersonalInformationInputTextCell::layoutSubviews() {
    KNBlankCell::layoutSubviews();
    const gfx::Rect content = contentView()->bounds();
    titleLabel_->setFrame(gfx::Rect(0, 0, kTitleWidth, content.height()));
    // The field starts at 13 and its left view is 78 wide, which puts the text at about 91, in
    // line with the titled view row below.
    textField_->setFrame(gfx::Rect(kFieldLeft, 0, std::max(0.0, content.width() - kFieldLeft), content.height()));
}

// --- View row

KNPersonalInformationViewCell::KNPersonalInformationViewCell(std::string reuseIdentifier)
    : KNBlankCell(std::move(reuseIdentifier)) {
    titleLabel_ = personalInformationTitleLabel();
}

void KNPersonalInformationViewCell::setTitle(const std::string& title, ui::ViewPtr customView) {
    titleLabel_->setText(title);
    contentView()->addSubview(titleLabel_);
    setCustomView(std::move(customView));
}

// A different view replaces the old one, which leaves the cell first; passing the same view keeps
// it in place, and null just empties the row.
void KNPersonalInformationViewCell::setCustomView(ui::ViewPtr customView) {
    if (customView_ && customView_ != customView) {
        customView_->removeFromSuperview();
    }
    customView_ = std::move(customView);
    if (customView_) {
        contentView()->addSubview(customView_);
    }
}

void KNPersonalInformationViewCell::layoutSubviews() {
    KNBlankCell::layoutSubviews();
    const gfx::Rect content = contentView()->bounds();
    const bool titled = !titleLabel_->text().empty();
    // 91 is the margin of 13 plus the title's 78. Without a title the view moves left to the
    // margin and takes over the title's room.
    const double left = titled ? 91 : 13;
    titleLabel_->setFrame(gfx::Rect(13, 0, 78, content.height()));
    titleLabel_->setHidden(!titled);
    if (customView_) {
        customView_->setFrame(gfx::Rect(left, 0, std::max(0.0, content.width() - left), content.height()));
    }
}

// --- Touch cell

void KNEnableTouchCell::setBackgroundImage(gfx::ImagePtr normal, gfx::ImagePtr highlighted) {
    KNBlankCell::setBackgroundImage(std::move(normal));
    backgroundImageView()->setHighlightedImage(std::move(highlighted));
    backgroundImageView()->setUserInteractionEnabled(true);
}

void KNEnableTouchCell::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    backgroundImageView()->setHighlighted(true);
    KNBlankCell::touchesBegan(touches, event);
}

// Any movement puts the light out, and it stays out until the next touch begins. Each touch method
// also passes the event to the base, which keeps the table's selection working.
void KNEnableTouchCell::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    backgroundImageView()->setHighlighted(false);
    KNBlankCell::touchesMoved(touches, event);
}

void KNEnableTouchCell::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    backgroundImageView()->setHighlighted(false);
    KNBlankCell::touchesEnded(touches, event);
}

void KNEnableTouchCell::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    backgroundImageView()->setHighlighted(false);
    KNBlankCell::touchesCancelled(touches, event);
}

// --- Selection group

KNSelectionGroup::KNSelectionGroup(const gfx::Rect& frame) : KNView(frame) {
    titleLabel_ = personalInformationTitleLabel();
    buttonsArray_.reserve(2);
}

void KNSelectionGroup::setTitle(const std::string& title) {
    titleLabel_->setText(title);
    addSubview(titleLabel_);
}

// The button takes the size of its normal picture, or no size at all without one. Its index is its
// position in the array, so the order of the calls fixes the numbers the delegate receives.
void KNSelectionGroup::addButtonWithNormalImage(gfx::ImagePtr normal, gfx::ImagePtr selected) {
    const gfx::Size size = normal ? normal->size() : gfx::Size(0, 0);
    auto button = ui::Button::create(gfx::Rect(0, 0, size.width, size.height));
    button->setImage(normal, ui::ControlStateNormal);
    button->setImage(normal, ui::ControlStateHighlighted);
    button->setImage(std::move(selected), ui::ControlStateSelected);
    const int index = static_cast<int>(buttonsArray_.size());
    button->setTag(index);
    button->addTarget(this, ui::ControlEventTouchUpInside,
                      base::bindWeak(this, [index](KNSelectionGroup& group, ui::Control&) { group.pressed(index); }));
    buttonsArray_.push_back(button);
    addSubview(button);
    setNeedsLayout();
}

// Does not tell the delegate; only a press does. An index that matches no button is stored all the
// same and leaves every button unselected. Buttons added later are not marked, so call this after
// adding them.
void KNSelectionGroup::setSelectedIndex(int index) {
    selectedIndex_ = index;
    for (size_t i = 0; i < buttonsArray_.size(); ++i) {
        buttonsArray_[i]->setSelected(static_cast<int>(i) == index);
    }
}

// The choice is updated before the delegate hears of it, so selectedIndex() already gives the new
// value inside the callback.
void KNSelectionGroup::pressed(int index) {
    setSelectedIndex(index);
    if (const auto delegate = delegate_.lock()) {
        delegate->selectionGroupDidSelected(*this, index);
    }
}

void KNSelectionGroup::layoutSubviews() {
    KNView::layoutSubviews();
    const double height = bounds().height();
    titleLabel_->setFrame(gfx::Rect(0, 0, buttonLeftOffset_, height));
    double x = buttonLeftOffset_;
    for (const auto& button : buttonsArray_) {
        const gfx::Size size = button->frame().size;
        // Centres the button on a whole point: height 44 and a button of 29.5 give 14.5, cut to
        // 14, so the top is 7.
        const double top = std::floor(std::abs(std::trunc(height - size.height)) / 2);
        button->setFrame(gfx::Rect(std::trunc(x), top, size.width, size.height));
        // x keeps its fraction and only the placed frame is cut, so rounding does not add up along
        // the row. With the default offset and gap, a first button 60 wide puts the second at 78 +
        // 60 + 22 = 160.
        x += size.width + buttonsBetweenSpace_;
    }
}
