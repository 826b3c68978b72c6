#include "KNClasses/Chat/Home/KSBadgeView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"

KSBadgeView::KSBadgeView(int32_t type, const gfx::Rect& frame) : KNView(frame), type_(type) {
    backgroundView_ = ui::ImageView::create(frame);
    backgroundView_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(backgroundView_);
    label_ = ui::Label::create(frame);
    label_->setTextColor(gfx::Color::whiteColor());
    label_->setTextAlignment(gfx::TextAlignment::Center);
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setFont(textFont());
    addSubview(label_);
    const auto image = backgroundView_->image();
    setFrame(gfx::Rect(frame.x(), frame.y(), image ? image->size().width : 0, frame.height()));
}

gfx::Font KSBadgeView::textFont() const {
    const double size = type_ == kSmall ? 9 : 12;
    return gfx::Font::fontWithName(type_ == kSmall ? "Helvetica" : "Helvetica-Bold", size)
        .value_or(type_ == kSmall ? gfx::Font::systemFont(size) : gfx::Font::boldSystemFont(size));
}

void KSBadgeView::setBadgeViewText(const std::optional<std::string>& text) {
    if (!text) {
        label_->setText("");
        setHidden(true);
        setNeedsLayout();
        return;
    }
    label_->setText(*text);
    auto& skin = *KCResManager::sharedInstance();
    gfx::Rect frame = this->frame();
    if (type_ == kBig || type_ == kSmall) {
        const auto image = skin.imageForKey(type_ == kBig ? "badge_big" : "badge_small");
        const double textWidth = label_->sizeThatFits(gfx::Size(1000, 100)).width;
        if (base::text::utf16Length(*text) > 1 && image) {
            backgroundView_->setImage(image->stretchable(type_ == kBig ? 12 : 7, 0));
            frame.size.width = textWidth + (type_ == kBig ? 15 : 10);
        } else {
            if (!text->empty() || !backgroundView_->image()) {
                backgroundView_->setImage(image);
            }
            frame.size.width = backgroundView_->image() ? backgroundView_->image()->size().width : 0;
        }
        if (type_ == kSmall) {
            frame.origin.x = 22;
        }
        label_->setHidden(false);
    } else {
        backgroundView_->setImage(skin.imageForKey("badge_focus"));
        frame.size.width = backgroundView_->image() ? backgroundView_->image()->size().width : 0;
        label_->setHidden(true);
    }
    if (const auto& image = backgroundView_->image()) {
        frame.size.height = image->size().height;
    }
    setFrame(frame);
    setHidden(false);
    setNeedsLayout();
}

void KSBadgeView::layoutSubviews() {
    KNView::layoutSubviews();
    const gfx::Rect b = bounds();
    backgroundView_->setFrame(b);
    if (type_ == kBig) {
        label_->setFrame(gfx::Rect(b.x() + 3, b.y(), b.width() - 3, b.height() - 3));
    } else if (type_ == kSmall) {
        label_->setFrame(gfx::Rect(b.x() + 2, b.y(), b.width() - 2, b.height() - 3));
    }
}
