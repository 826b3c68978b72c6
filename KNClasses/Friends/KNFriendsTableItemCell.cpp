/*
 * Draws one person's row and passes taps on it to a weakly held delegate. setObject copies the
 * friend record into the cell, so the focus, chat and profile actions do nothing until a record
 * has been set. The friends type has to be set before setObject, which reads it to decide on the
 * on-line dot. The subviews are built on first use; layoutSubviews places the chat button, which
 * depends on the row's size, and prepareForReuse drops the head so that the next setObject builds
 * another.
 */
#include "KNClasses/Friends/KNFriendsTableItemCell.h"

#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/UserDefaults.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/GestureRecognizer.h"

#include <cmath>

namespace {

constexpr double kFriendRowHeight = 59;
constexpr double kFriendRowWithSharedHeight = 77;

} // namespace

double KNFriendsTableItemCellHeight(const KCFriendItem& item) {
    // Both conditions must hold: 3 shared friends with a network line give 77 points, 3 shared
    // friends without one give 59.
    return item.shareFriendsCount >= 1 && !item.networkName.empty() ? kFriendRowWithSharedHeight : kFriendRowHeight;
}

std::shared_ptr<KNFriendsTableItemCell> KNFriendsTableItemCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<KNFriendsTableItemCell>(std::move(reuseIdentifier));
    cell->installBackground();
    return cell;
}

void KNFriendsTableItemCell::installBackground() {
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
    setBackgroundView(background_);
}

KNFriendsTableItemCell::KNFriendsTableItemCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

const std::shared_ptr<KNUserHead>& KNFriendsTableItemCell::headImageView() {
    if (!headImageView_) {
        headImageView_ = KNUserHead::create(gfx::Rect(10, 8, 35, 35));
        headImageView_->setUserInteractionEnabled(true);
        // The cell owns the head, the head its recognizer and that its closure, so a strong
        // pointer here would keep the cell alive for ever. shared_from_this needs a cell that a
        // shared_ptr already owns, as create makes it.
        std::weak_ptr<KNFriendsTableItemCell> weak =
            std::static_pointer_cast<KNFriendsTableItemCell>(shared_from_this());
        headImageView_->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
            // The flag is read at the tap, so setResponseImageClicked also works on a head that
            // already exists.
            if (const auto cell = weak.lock(); cell && cell->responseImageClicked_) {
                cell->profileButtonAction();
            }
        }));
        contentView()->addSubview(headImageView_);
    }
    return headImageView_;
}

const std::shared_ptr<ui::Label>& KNFriendsTableItemCell::nameLabel() {
    if (!nameLabel_) {
        nameLabel_ = ui::Label::create(gfx::Rect(53, 8, 0, 17));
        nameLabel_->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(nameLabel_);
    }
    return nameLabel_;
}

const std::shared_ptr<ui::Label>& KNFriendsTableItemCell::detailLabel() {
    if (!detailLabel_) {
        detailLabel_ = ui::Label::create(gfx::Rect(53, 35, 150, 14));
        detailLabel_->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(detailLabel_);
    }
    return detailLabel_;
}

const std::shared_ptr<ui::Button>& KNFriendsTableItemCell::chatButton() {
    if (!chatButton_) {
        auto skin = KCResManager::sharedInstance();
        chatButton_ = ui::Button::create();
        chatButton_->setBackgroundColor(gfx::Color::clearColor());
        chatButton_->setImage(skin->imageForKey("kn_light_contact_cell_chat"), ui::ControlStateNormal);
        chatButton_->setImage(skin->imageForKey("kn_light_contact_cell_chat_hl"), ui::ControlStateHighlighted);
        std::weak_ptr<KNFriendsTableItemCell> weak =
            std::static_pointer_cast<KNFriendsTableItemCell>(shared_from_this());
        chatButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
            if (const auto cell = weak.lock()) {
                cell->chatButtonAction();
            }
        });
        contentView()->addSubview(chatButton_);
        // The button has no frame yet; layoutSubviews places it from the row's bounds.
        setNeedsLayout();
    }
    return chatButton_;
}

void KNFriendsTableItemCell::setObject(const std::shared_ptr<KNFriendsTableItem>& object) {
    if (!object) {
        return;
    }
    // The default name goes into the row object before the record is copied, so the cell's copy
    // carries it too.
    if (object->friendItem().userName.empty()) {
        object->setUserName(std::string(kUnknownName));
    }
    friendItem_ = object->friendItem();
    auto skin = KCResManager::sharedInstance();
    const auto font = skin->fontForKey("4ListMainLabel").value_or(gfx::Font::systemFont(15));
    // Rounded up so that a fraction of a point does not cut the last letter: 61.3 becomes 62. A
    // name 180 points wide stops at 150 and is cut at its tail.
    const double width = std::min(150.0, std::ceil(gfx::TextMeasure::width(friendItem_->userName, font)));
    nameLabel()->setFrame(gfx::Rect(53, 8, width, 17));
    nameLabel_->setText(friendItem_->userName);
    nameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    skin->setLabel(nameLabel_.get(), "4ListMainLabel");
    detailLabel()->setText(friendItem_->networkName);
    skin->setLabel(detailLabel_.get(), "5ListViceLabel");

    const auto placeholder = skin->imageForKey("main_head_profile");
    if (!friendItem_->headURL.empty()) {
        UIImageViewWebCache::setImageWithURL(headImageView(), friendItem_->headURL, placeholder);
    } else if (!friendItem_->flexUrl.empty()) {
        headImageView()->setImageWithResetURL(friendItem_->flexUrl, gfx::Size(), placeholder);
    } else {
        // Without any picture the row shows the stock head, not an empty square.
        headImageView()->setImage(placeholder);
    }
    chatButton();

    if (friendsType_ != 0) {
        if (!onlineImageView_) {
            // The dot is 13 points square from (38, 36), so it overlaps the head's lower right
            // corner by 7 points and sticks out by 6.
            onlineImageView_ = ui::ImageView::create(gfx::Rect(10 + 35 - 7, 8 + 35 - 7, 13, 13));
            onlineImageView_->setBackgroundColor(gfx::Color::clearColor());
            contentView()->addSubview(onlineImageView_);
        }
        onlineImageView_->setImage(
            skin->imageForKey(friendItem_->onLine ? "kn_light_contact_online" : "kn_light_contact_offline"));
    } else if (onlineImageView_) {
        onlineImageView_->removeFromSuperview();
        onlineImageView_.reset();
    }

    if (!friendItem_->vipIconUrl.empty()) {
        if (!vipIcon_) {
            vipIcon_ = ui::ImageView::create(gfx::Rect(0, 0, 35, 13));
            vipIcon_->setUserInteractionEnabled(true);
            std::weak_ptr<KNFriendsTableItemCell> weak =
                std::static_pointer_cast<KNFriendsTableItemCell>(shared_from_this());
            vipIcon_->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
                if (const auto cell = weak.lock()) {
                    cell->vipIconAction();
                }
            }));
        }
        UIImageViewWebCache::setImageWithURL(vipIcon_, friendItem_->vipIconUrl);
        const gfx::Rect name = nameLabel_->frame();
        // The name starts at 53, so the badge stands 2 points after its end: a name 62 wide puts
        // it at x 117, and the name's height of 17 gives y 9. This has to come after the name
        // label got its new frame.
        vipIcon_->setFrame(gfx::Rect(name.width() + 55, name.height() + 8 - 13 - 3, 35, 13));
        contentView()->addSubview(vipIcon_);
    } else if (vipIcon_) {
        vipIcon_->removeFromSuperview();
        vipIcon_.reset();
    }
    setNeedsLayout();
}

// Empty, so that the base class does not run and selection leaves the row's look alone;
// setHighlighted swaps the ground.
void KNFriendsTableItemCell::setSelected(bool, bool) {}

void KNFriendsTableItemCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    if (!background_) {
        return;
    }
    background_->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg")
                          : isSearchCell_
                              ? UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg")
                              : UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
}

// The next setObject overwrites the labels and settles the dot and the badge, so the head alone is
// dropped here.
void KNFriendsTableItemCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // A new head per row, so a friend without a picture never shows the previous row's.
    if (headImageView_) {
        headImageView_->removeFromSuperview();
        headImageView_.reset();
    }
}

void KNFriendsTableItemCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    // The members are tested and not the getters, which would build missing views during layout.
    if (headImageView_) {
        headImageView_->setBackgroundColor(gfx::Color::clearColor());
    }
    if (chatButton_) {
        // In a row 320 wide and 59 high this gives x 220 and y 7; at 77 high y is 16.
        chatButton_->setFrame(gfx::Rect(bounds().width() - 100, (bounds().height() - 45) / 2, 58, 45));
    }
    if (onlineImageView_) {
        // A head rebuilt after reuse is added above the dot that stayed, and would cover part of
        // it.
        contentView()->bringSubviewToFront(onlineImageView_);
    }
}

void KNFriendsTableItemCell::focusFriendButtonAction(bool isFocus) {
    // The local pointer keeps the delegate alive for the call. With no delegate left, or no record
    // yet, the action is dropped.
    if (const auto target = delegate(); target && friendItem_) {
        target->focusFriendButtonAction(friendItem_->uid, isFocus);
    }
}

void KNFriendsTableItemCell::chatButtonAction() {
    if (const auto target = delegate(); target && friendItem_) {
        target->chatButtonAction(*friendItem_);
    }
}

void KNFriendsTableItemCell::profileButtonAction() {
    if (const auto target = delegate(); target && friendItem_) {
        target->profileButtonAction(*friendItem_);
    }
}

void KNFriendsTableItemCell::vipIconAction() {
    // The page address comes from the stored defaults and not from the friend's record, so it is
    // the same for each row.
    std::string url = base::UserDefaults::standardUserDefaults().stringForKey("vip_click_url").value_or("");
    if (url.empty()) {
        return;
    }
    // An address that already has a query gets a further parameter: "a?b=1" becomes
    // "a?b=1&no_share=1", while "a" becomes "a?no_share=1".
    url += url.find('?') == std::string::npos ? "?no_share=1" : "&no_share=1";
    // Over whatever the root shows, which goes first.
    const auto root = KNNavigation::appRootNavController();
    if (!root) {
        return;
    }
    if (root->presentedViewController()) {
        // Without animation, so that the old screen is not still on its way out when the next one
        // is presented.
        root->dismissModalViewControllerAnimated(false);
    }
    root->presentModalViewController(KNNavigationController::createWithCustomRoot(KNWebViewController::create(url, url)),
                                     true);
}
