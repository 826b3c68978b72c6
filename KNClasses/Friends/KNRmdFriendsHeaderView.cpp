/*
 * Builds a header with one text label, either over a stretched picture or as a plain paragraph
 * measured to its height. Both create() forms store the text with its placeholder but leave the
 * label blank, so nothing can be read until resetWithNum() is called. That method fills in the
 * number from the stored text and can be called again whenever the count changes.
 */
#include "KNClasses/Friends/KNRmdFriendsHeaderView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/TextMeasure.h"

#include <limits>

namespace {

// Falls back to the system font at the same size where the named font is not available.
gfx::Font headerFont() {
    return gfx::Font::fontWithName("STHeitiSC-Light", 13).value_or(gfx::Font::systemFont(13));
}

std::shared_ptr<ui::Label> headerLabel(const gfx::Rect& frame, gfx::TextAlignment alignment) {
    auto label = ui::Label::create(frame);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setFont(headerFont());
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("systemSettingTextLabelColor")) {
        label->setTextColor(*colour);
    }
    // Zero lines means no limit, so a long text wraps within the label's width.
    label->setNumberOfLines(0);
    label->setTextAlignment(alignment);
    return label;
}

} // namespace

std::shared_ptr<KNRmdFriendsHeaderView> KNRmdFriendsHeaderView::create(const gfx::Rect& frame,
                                                                       const std::string& text,
                                                                       std::optional<std::string> noneText,
                                                                       gfx::TextAlignment alignment) {
    auto header = std::make_shared<KNRmdFriendsHeaderView>(frame);
    header->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));
    header->text_ = text;
    header->noneText_ = std::move(noneText);
    // Centres a picture 312 wide: a 320 by 56 frame puts it at x 4, y 5, with a height of 48.
    const gfx::Rect picture{(frame.width() - 312) / 2, 5, 312, frame.height() - 8};
    header->bgView_ = ui::ImageView::create(picture);
    header->bgView_->setImage(UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("sync_resultlabel_bg"));
    header->addSubview(header->bgView_);
    header->label_ = headerLabel({picture.x() + 7, picture.y(), picture.width() - 5, picture.height()}, alignment);
    header->addSubview(header->label_);
    return header;
}

std::shared_ptr<KNRmdFriendsHeaderView> KNRmdFriendsHeaderView::create(const gfx::Rect& frame,
                                                                       const std::string& text) {
    auto header = std::make_shared<KNRmdFriendsHeaderView>(frame);
    header->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));
    header->text_ = text;
    const double width = frame.width() - 10;
    // Measured with the font and the character wrapping that the label uses, so the height fits
    // the lines drawn. The header's own frame keeps the size given by the caller.
    const double height =
        gfx::TextMeasure::size(text, headerFont(), {width, std::numeric_limits<double>::infinity()},
                               gfx::LineBreakMode::CharWrap)
            .height;
    header->label_ = headerLabel({10, 8, width, height}, gfx::TextAlignment::Left);
    header->label_->setLineBreakMode(gfx::LineBreakMode::CharWrap);
    header->addSubview(header->label_);
    return header;
}

// For 12, the first "%d" becomes "12"; a text without one is shown unchanged. The plain form has
// no picture, hence the check before removing it.
void KNRmdFriendsHeaderView::resetWithNum(int num) {
    if (num < 1) {
        label_->setText(std::string());
        if (bgView_) {
            bgView_->removeFromSuperview();
        }
        return;
    }
    // Works on a copy, so text_ keeps its placeholder for the next count.
    std::string shown = text_;
    if (const size_t at = shown.find("%d"); at != std::string::npos) {
        shown.replace(at, 2, std::to_string(num));
    }
    label_->setText(shown);
}
