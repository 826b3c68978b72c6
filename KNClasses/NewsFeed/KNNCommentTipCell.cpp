/*
 * Lays out one header row of a comment list from labels and an icon that are created once and
 * placed anew by each setter. Both setters empty the content view first and then pass the tip to
 * layoutTip, with an offset when a like line stands above it, so a reused cell shows nothing from
 * its previous row. Colours are read from the skin at each call, with fallbacks. The cell needs
 * its final width beforehand, because the centred invitation is sized from the bounds.
 */
#include "KNClasses/NewsFeed/KNNCommentTipCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/ImageView.h"

namespace {

// Also the last fallback for the other text colours, so a skin lacking them all gives grey.
gfx::Color moreColour() {
    return KCResManager::sharedInstance()->colorForKey("_commentMoreLabel").value_or(gfx::Color::grayColor());
}

} // namespace

// The views are only created here; the setters attach those a row needs.
KNNCommentTipCell::KNNCommentTipCell(const std::string& identifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, identifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(gfx::Color::clearColor());
    tipLabel_ = ui::Label::create();
    tipLabel_->setBackgroundColor(gfx::Color::clearColor());
    likeLabel_ = ui::Label::create();
    likeLabel_->setBackgroundColor(gfx::Color::clearColor());
    likeLabel_->setFont(gfx::Font::boldSystemFont(12));
    likeLabel_->setNumberOfLines(0);
    iconView_ = ui::ImageView::create();
}

// The user is taken out of the count before the others are named: 5 likes including mine read
// "我和4个人觉得赞!", 5 without mine "5个人觉得赞!", and 1 that is mine leaves no others and reads "我觉得赞!".
std::string KNNCommentTipCell::likeText(int64_t likeCount, bool iLike) {
    const int64_t others = iLike ? likeCount - 1 : likeCount;
    if (others <= 0) {
        return "我觉得赞!";
    }
    return iLike ? "我和" + std::to_string(others) + "个人觉得赞!" : std::to_string(others) + "个人觉得赞!";
}

// Adds top to each y position. The count matters for type 1 only, and any type besides 0 and 1
// gets the earlier-comments row.
void KNNCommentTipCell::layoutTip(int32_t type, int64_t count, double top) {
    auto manager = KCResManager::sharedInstance();
    const double width = bounds().width();
    if (type == 0) {
        tipLabel_->setFrame({0, top + 15, width, 17});
        tipLabel_->setTextAlignment(gfx::TextAlignment::Center);
        tipLabel_->setFont(manager->fontForKey("commentTipLabel").value_or(gfx::Font::systemFont(14)));
        tipLabel_->setTextColor(manager->colorForKey("commentTipLabel").value_or(moreColour()));
        tipLabel_->setText(std::string(kInvitation));
    } else if (type == 1) {
        tipLabel_->setFrame({29, top + 8, 200, 15});
        tipLabel_->setTextAlignment(gfx::TextAlignment::Left);
        tipLabel_->setFont(gfx::Font::boldSystemFont(12));
        tipLabel_->setTextColor(moreColour());
        tipLabel_->setText(std::to_string(count) + "条评论");
        iconView_->setImage(manager->imageForKey("message_icon_count"));
        iconView_->setFrame({10, top + 9, 14, 14});
        contentView()->addSubview(iconView_);
    } else {
        tipLabel_->setFrame({11, top + 9, 200, 15});
        tipLabel_->setTextAlignment(gfx::TextAlignment::Left);
        tipLabel_->setFont(gfx::Font::boldSystemFont(12));
        tipLabel_->setTextColor(manager->colorForKey("_newsFeedSharePhotoAlbum").value_or(moreColour()));
        tipLabel_->setText(std::string(kEarlier));
    }
    contentView()->addSubview(tipLabel_);
    // Without a skin colour the background stays as it was.
    if (const auto colour = manager->colorForKey("_comment_cell_bg_color")) {
        setBackgroundColor(*colour);
    }
}

void KNNCommentTipCell::setViewWithType(int32_t type, int64_t count) {
    // Without this, the icon of a type 1 row would remain beside the text of a later type. The
    // members keep the detached views alive.
    contentView()->removeAllSubviews();
    layoutTip(type, count, 0);
}

void KNNCommentTipCell::setViewwithLikeCount(int64_t likeCount, bool iLike, int32_t type, int64_t commentCount) {
    contentView()->removeAllSubviews();
    // No likes gives the same row as setViewWithType.
    if (likeCount <= 0) {
        layoutTip(type, commentCount, 0);
        return;
    }
    auto manager = KCResManager::sharedInstance();
    auto likeIcon = ui::ImageView::create({10, 7, 14, 14});
    likeIcon->setImage(manager->imageForKey("message_icon_like"));
    contentView()->addSubview(likeIcon);
    likeLabel_->setTextColor(moreColour());
    likeLabel_->setText(likeText(likeCount, iLike));
    likeLabel_->setFrame({29, 6, 280, 16});
    contentView()->addSubview(likeLabel_);
    // The like text ends at 6 + 16 = 22, and a shift of 15 puts the type 1 label at 23, just below
    // it.
    layoutTip(type, commentCount, 15);
}
