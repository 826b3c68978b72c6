/*
 * Draws one check-box row that can show either a friend or a public page. Each setObject overload
 * fills the texts, shows or hides the page-only parts and ends in showHead, which requests a new
 * layout; layoutSubviews then measures the texts and places everything according to cellType_. The
 * check mark is separate state that setObject leaves untouched, so the owner of the list sets it
 * whenever a row is reused.
 */
#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

// Use this and not the constructor directly: only here does build() run, and without it the
// subviews are null and the first setObject would dereference them.
std::shared_ptr<KNChatMucFriendsTableItemCell> KNChatMucFriendsTableItemCell::create(std::string reuseIdentifier,
                                                                                     double indexViewWidth) {
    auto cell = std::make_shared<KNChatMucFriendsTableItemCell>(std::move(reuseIdentifier), indexViewWidth);
    cell->build();
    return cell;
}

KNChatMucFriendsTableItemCell::KNChatMucFriendsTableItemCell(std::string reuseIdentifier, double indexViewWidth)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)), indexViewWidth_(indexViewWidth) {}

void KNChatMucFriendsTableItemCell::build() {
    auto skin = KCResManager::sharedInstance();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg"));
    background_->setUserInteractionEnabled(true);
    setBackgroundView(background_);
    nameLabel_ = ui::Label::create();
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(nameLabel_.get(), "4ListMainLabel");
    detailLabel_ = ui::Label::create();
    detailLabel_->setBackgroundColor(gfx::Color::clearColor());
    detailLabel_->setFont(gfx::Font::systemFont(12));
    skin->setLabel(detailLabel_.get(), "5ListViceLabel");
    publicType_ = ui::Label::create();
    publicType_->setBackgroundColor(gfx::Color::clearColor());
    publicType_->setFont(gfx::Font::systemFont(12));
    skin->setLabel(publicType_.get(), "5ListViceLabel");
    publicType_->setHidden(true);
    publicImage_ = ui::ImageView::create(skin->imageForKey("chat_checkbox"));
    publicImage_->setHidden(true);
    selectImageView_ = ui::ImageView::create();
    headImageView_ = KNUserHead::create();
    for (const auto& part : std::initializer_list<ui::ViewPtr>{selectImageView_, headImageView_, nameLabel_,
                                                               detailLabel_, publicType_, publicImage_}) {
        contentView()->addSubview(part);
    }
    // Must come after selectImageView_ is created, since it sets that view's picture.
    setCellUnChecked();
}

void KNChatMucFriendsTableItemCell::setObject(const KCFriendItem& item, int cellType) {
    // A type of 0 counts as a friend; other values are kept as given.
    cellType_ = cellType == 0 ? kFriend : cellType;
    friendId_ = item.uid;
    friendName_ = item.userName;
    nameLabel_->setText(item.userName);
    detailLabel_->setText(item.networkName);
    // Clears what a public page may have left behind when this row was last used.
    publicType_->setText("");
    publicType_->setHidden(true);
    publicImage_->setHidden(true);
    showHead(item.headURL, item.flexUrl);
}

void KNChatMucFriendsTableItemCell::setObject(const KCPageInfo& page) {
    cellType_ = kPublicPage;
    // For a page row, friendId() returns the page id.
    friendId_ = page.pageId;
    nameLabel_->setText(page.pageName);
    detailLabel_->setText("好友:" + std::to_string(page.fansNumber));
    publicType_->setText("类型:" + page.classiFication);
    publicType_->setHidden(false);
    publicImage_->setHidden(false);
    showHead(page.headURL, page.flexURL);
}

void KNChatMucFriendsTableItemCell::showHead(const std::string& headURL, const std::string& flexURL) {
    headUrl_ = headURL;
    flexUrl_ = flexURL;
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("main_head_profile");
    // The head URL wins and the flex URL is used only when it is empty. Both are stored unchanged
    // above.
    headImageView_->setImageWithResetURL(!headURL.empty() ? headURL : flexURL, gfx::Size(), placeholder);
    // Name and detail widths depend on the new texts, so frames from the previous content no
    // longer fit.
    setNeedsLayout();
}

// Returns a new item on each call, so reusing the row for another friend does not alter items
// handed out earlier.
KNChatMucSelectedFriendItemPtr KNChatMucFriendsTableItemCell::selectedFriendItem() const {
    auto item = std::make_shared<KNChatMucSelectedFriendItem>();
    item->userId = friendId_;
    item->imageUrl = headUrl_;
    item->userName = friendName_;
    return item;
}

void KNChatMucFriendsTableItemCell::setCellChecked() {
    checked_ = true;
    selectImageView_->setImage(KCResManager::sharedInstance()->imageForKey("chat_checkbox_sel"));
}

void KNChatMucFriendsTableItemCell::setCellUnChecked() {
    checked_ = false;
    selectImageView_->setImage(KCResManager::sharedInstance()->imageForKey("chat_checkbox"));
}

void KNChatMucFriendsTableItemCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    background_->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg")
                                      : UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg"));
}

void KNChatMucFriendsTableItemCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    selectImageView_->setFrame(gfx::Rect(10, 18, 26, 26));
    headImageView_->setFrame(gfx::Rect(45, std::floor((height - 35) / 2), 35, 35));
    const bool page = cellType_ == kPublicPage;
    // The name gets its measured width up to a cap that leaves room for the index strip. In a
    // 320-point row without a strip the cap is 178; a 30-point strip lowers it to 148. The lower
    // bound of 0 covers very narrow rows.
    double nameWidth =
        std::max(0.0, std::min(std::ceil(gfx::TextMeasure::width(nameLabel_->text(), nameLabel_->font())),
                               width - 142 - indexViewWidth_));
    if (page) {
        // The badge follows the name and keeps clear of the last 15 points.
        const gfx::Size badge = publicImage_->image() ? publicImage_->image()->size() : gfx::Size();
        // In a 320-point row with a 178-point name, a 20-point badge ends at 295, within 305, and
        // nothing changes. A 40-point badge would end at 315, so the name shrinks by 55 to 123 and
        // the badge moves to 220.
        if (92 + nameWidth + 5 + badge.width > width - 15) {
            nameWidth = std::max(0.0, nameWidth - (badge.width + 15));
        }
        publicImage_->setFrame(gfx::Rect(92 + nameWidth + 5, 13, badge.width, badge.height));
    }
    nameLabel_->setFrame(gfx::Rect(92, 13, nameWidth, 21.5));
    // A page's detail stops at 80 points, so it ends at 172 at the latest, just short of the
    // classification label at 177. Friend rows have no such label and may use 150.
    const double detailWidth =
        std::min(std::ceil(gfx::TextMeasure::width(detailLabel_->text(), detailLabel_->font())), page ? 80.0 : 150.0);
    detailLabel_->setFrame(gfx::Rect(92, 32.5, detailWidth, 17.5));
    if (page) {
        publicType_->setFrame(gfx::Rect(177, 32.5, std::max(0.0, width - 5 - 177), 17.5));
    }
}
