/*
 * Lays out a name button, an optional badge and an action label in a parent view that it holds
 * only weakly. Filling starts in setName, which sizes and attaches the button and then calls
 * setAction; that step may narrow the button again to make room for the action text. A tap travels
 * from the button through a weak reference to this object and on to the delegate with the stored
 * user id.
 */
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTitleControl.h"

#include "core/Skin/KCResManager.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {
constexpr std::string_view kNameFontKey = "_newsFeedShareTargetPersonName";
constexpr std::string_view kNameColorKey = "_newsFeedPersonName";
constexpr std::string_view kActionKey = "_newsFeedPersonAction";
constexpr std::string_view kHighlightImage = "news_feed_link_bg";
} // namespace

std::shared_ptr<KNNTitleControl>
KNNTitleControl::create(const gfx::Rect& frame, const std::shared_ptr<ui::View>& parent, int32_t titleMaxWidth) {
    if (!parent) {
        return nullptr;
    }
    return std::make_shared<KNNTitleControl>(frame, parent, titleMaxWidth);
}

KNNTitleControl::KNNTitleControl(const gfx::Rect& frame, const std::shared_ptr<ui::View>& parent, int32_t titleMaxWidth)
    : frame_(frame), parent_(parent), titleMaxWidth_(titleMaxWidth) {
    // With a frame 300 wide and a maximum of 200 the line becomes 200 wide; a maximum of 0 or -1
    // leaves it at 300.
    if (titleMaxWidth > 0 && titleMaxWidth < frame_.width()) {
        frame_.size.width = titleMaxWidth;
    }
    const auto skin = KCResManager::sharedInstance();
    nameBtn_ = ui::Button::create();
    if (const auto font = skin->boldFontForKey(kNameFontKey)) {
        nameBtn_->titleLabel()->setFont(*font);
    }
    nameBtn_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    nameBtn_->titleLabel()->setTextAlignment(gfx::TextAlignment::Left);
    nameBtn_->setTitleColor(skin->colorForKey(kNameColorKey));
    nameBtn_->setBackgroundImage(skin->imageForKey(kHighlightImage), ui::ControlStateHighlighted);
    nameBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    desLabel_ = ui::Label::create();
    desLabel_->setBackgroundColor(gfx::Color::clearColor());
}

void KNNTitleControl::setName(const std::optional<std::string>& name, const std::optional<std::string>& desStr) {
    sequence_.check();
    if (!name) {
        return;
    }
    setName(*name, gfx::TextMeasure::width(*name, gfx::Font::boldSystemFont(16)), desStr);
}

// The button's width is set afresh from nameWidth on every call, which undoes any narrowing
// setAction made for the previous item.
void KNNTitleControl::setName(const std::string& name, double nameWidth, const std::optional<std::string>& desStr) {
    sequence_.check();
    if (titleMaxWidth_ >= 1 && nameWidth > titleMaxWidth_) {
        nameWidth = titleMaxWidth_;
    }
    // The button is reused for each item, so the target is added only once; otherwise one tap
    // would report several times. The weak capture avoids a cycle, as this object owns the button
    // that holds the handler. It needs the object to be owned by a shared_ptr, as create()
    // provides.
    if (nameBtn_->allTargets().empty()) {
        nameBtn_->addTarget(this, ui::ControlEventTouchUpInside, [weak = weak_from_this()](ui::Control&) {
            if (const auto self = weak.lock()) {
                self->nameButtonAction();
            }
        });
    }
    nameBtn_->setTitle(name);
    nameBtn_->setFrame({frame_.x(), frame_.y(), nameWidth, frame_.height()});
    // Also moves the button back if it was put into another view.
    if (const auto parent = parent_.lock(); parent && nameBtn_->superview() != parent) {
        parent->addSubview(nameBtn_);
    }
    setAction(desStr);
}

// Relies on the button frame left by setName, so the name has to be placed first.
void KNNTitleControl::setAction(const std::optional<std::string>& desStr) {
    sequence_.check();
    if (!desStr || desStr->empty()) {
        return;
    }
    const auto parent = parent_.lock();
    const auto skin = KCResManager::sharedInstance();
    const auto actionFont = skin->fontForKey(kActionKey);
    const double actionWidth = actionFont ? gfx::TextMeasure::width(*desStr, *actionFont) : 0;

    ui::ViewPtr vipIcon = parent ? parent->viewWithTag(kVipIconTag) : nullptr;
    // A badge of zero width counts as absent. One 15 wide takes 15 + 2.5 = 17.5.
    const double vip = vipIcon && vipIcon->frame().width() > 0 ? vipIcon->frame().width() + kVipGap : 0;

    // The title label is as wide as its text, at most the button.
    const double titleWidth = std::min(nameBtn_->titleLabel()->sizeThatFits({}).width, nameBtn_->frame().width());
    // With a maximum of 200, a title of 150, an action of 80 and no badge, 80 + 150 + 7 = 237 is
    // too wide. The button gets 200 - 7 - 80 = 113, the label starts 120 after the line's origin,
    // and the action ends at 200. The name is what gets truncated, not the action.
    if (titleMaxWidth_ > 0 && actionWidth + titleWidth + kActionGap > titleMaxWidth_) {
        const double room = (vip > 0 ? titleMaxWidth_ - vip : titleMaxWidth_ - kActionGap) - actionWidth;
        nameBtn_->setFrame({frame_.x(), frame_.y(), room, frame_.height()});
    }
    const gfx::Rect button = nameBtn_->frame();
    if (vip > 0) {
        // Only x changes; the badge keeps the height and vertical place the cell gave it.
        gfx::Rect icon = vipIcon->frame();
        icon.origin.x = button.x() + button.width() + kVipGap;
        vipIcon->setFrame(icon);
    }
    desLabel_->setFrame({vip + frame_.x() + button.width() + kActionGap, frame_.y(), actionWidth, frame_.height()});
    setDesLabelProperty();
    desLabel_->setText(*desStr);
    if (parent && !desLabel_->superview()) {
        parent->addSubview(desLabel_);
    }
}

// Reads the skin on each call, so a refill picks up its current font and colour; a key without a
// value leaves the label's previous setting.
void KNNTitleControl::setDesLabelProperty() {
    sequence_.check();
    const auto skin = KCResManager::sharedInstance();
    if (const auto font = skin->fontForKey(kActionKey)) {
        desLabel_->setFont(*font);
    }
    if (const auto color = skin->colorForKey(kActionKey)) {
        desLabel_->setTextColor(*color);
    }
    desLabel_->setBackgroundColor(gfx::Color::clearColor());
}

// The action label is not moved here; setAction places it from the stored frame.
void KNNTitleControl::setFrame(const gfx::Rect& frame) {
    sequence_.check();
    frame_ = frame;
    const gfx::Rect button = nameBtn_->frame();
    nameBtn_->setFrame({frame.origin, button.size});
}

// Lasts for the life of the button, since only the constructor sets the highlight image.
void KNNTitleControl::disableNameBtnHighLighted() {
    sequence_.check();
    nameBtn_->setBackgroundImage(nullptr, ui::ControlStateHighlighted);
    nameBtn_->setAdjustsImageWhenHighlighted(false);
}

// The id is read at the moment of the tap, so setUserId must be called whenever the name shown
// changes to another member.
void KNNTitleControl::nameButtonAction() {
    if (const auto delegate = delegate_.lock()) {
        delegate->nameButtonAction(userId_);
    }
}
