/*
 * Shows one person from a people search as a table row and lets the member open the profile, start
 * a chat or send a friend request. build() makes the lasting views once; setObject() then fills
 * them for a person and replaces the button, and layoutSubviews() places the lines and the button.
 * friendItem_ is the cell's own copy of that person, and taps, notices and layout all work from
 * it. A sent request sets alreadyAdd there, which updateAddBtn() turns into the button's title and
 * enabled state.
 */
#include "KNClasses/Friends/KNFriendsOnlineTableViewCell.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KNNAddFriendRequest.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

constexpr double kNameLeft = 53;
constexpr double kLabelWidth = 120;
constexpr double kNameHeight = 15;
constexpr double kLineHeight = 14; // 12 clips the lower strokes of the vice font
constexpr double kLineGap = 6;
constexpr double kTopLine = 13.5;

} // namespace

// The views are built after make_shared returns, because build() binds weak callbacks to this and
// a shared owner exists only from then on. A cell made with the public constructor alone has null
// labels, which setObject() would dereference.
std::shared_ptr<KNFriendsOnlineTableViewCell> KNFriendsOnlineTableViewCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNFriendsOnlineTableViewCell>(reuseIdentifier);
    cell->build();
    return cell;
}

KNFriendsOnlineTableViewCell::KNFriendsOnlineTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

void KNFriendsOnlineTableViewCell::build() {
    const auto skin = KCResManager::sharedInstance();
    background_ = ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg"));
    setBackgroundView(background_);

    headBackGroundImageView_ = ui::ImageView::create({-1, 4, 51, 51});
    headBackGroundImageView_->setImage(skin->imageForKey("head_bg"));
    contentView()->addSubview(headBackGroundImageView_);
    headImageView_ = KNUserHead::create({10, 12, 35, 35});
    headImageView_->setUserInteractionEnabled(true);
    // The weak binding keeps the recognizer, held by the head view, from owning the cell that
    // holds the head.
    headImageView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(this, [](KNFriendsOnlineTableViewCell& cell, ui::TapGestureRecognizer&) {
            // The cell does not own its delegate, so it is locked for the length of one tap;
            // without a delegate or a person the tap does nothing.
            const auto delegate = cell.delegate_.lock();
            if (delegate && cell.friendItem_) {
                delegate->profileButtonAction(*cell.friendItem_);
            }
        })));
    contentView()->addSubview(headImageView_);

    nameLabel_ = ui::Label::create({kNameLeft, kTopLine, kLabelWidth, kNameHeight});
    skin->setLabel(nameLabel_.get(), "4ListMainLabel");
    shareFriendLabel_ = ui::Label::create({kNameLeft, 0, kLabelWidth, kLineHeight});
    skin->setLabel(shareFriendLabel_.get(), "5ListViceLabel");
    detailLabel_ = ui::Label::create({kNameLeft, 0, kLabelWidth, kLineHeight});
    skin->setLabel(detailLabel_.get(), "5ListViceLabel");
    for (const auto& label : {nameLabel_, shareFriendLabel_, detailLabel_}) {
        // Clear label grounds let the background image, which changes on highlight, show behind
        // the text.
        label->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(label);
    }
    setAccessoryType(ui::TableViewCellAccessoryType::None);

    // A request queued anywhere for this person shows here at once.
    requestObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kKNNSendFriendRequestNotification,
        base::bindWeak(this, [](KNFriendsOnlineTableViewCell& cell, const base::Notification& notice) {
            cell.requestQueued(notice.userInfo());
        }));
}

// The notice can concern any person, so the uid decides whether this cell reacts. Only the cell's
// copy is marked; the table item it was filled from stays as it was.
void KNFriendsOnlineTableViewCell::requestQueued(const base::Value& params) {
    if (friendItem_ && KCFriendItem::integerOf(params.find("uid")) == friendItem_->uid) {
        friendItem_->alreadyAdd = true;
        updateAddBtn();
    }
}

void KNFriendsOnlineTableViewCell::setObject(const std::shared_ptr<KNFriendsTableItem>& object) {
    if (!object) {
        return;
    }
    friendItem_ = object->friendItem();
    const KCFriendItem& person = *friendItem_;
    nameLabel_->setText(person.userName.empty() ? std::string(kUnknownName) : person.userName);
    // A count of 0 writes an empty string, which also wipes the line a reused cell held for its
    // last person; a count of 3 gives "共同好友数：3".
    shareFriendLabel_->setText(person.shareFriendsCount >= 1
                                   ? std::string(kSharedFormat) + std::to_string(person.shareFriendsCount)
                                   : std::string());
    detailLabel_->setText(person.networkName);

    const auto placeholder = KCResManager::sharedInstance()->imageForKey("main_head_profile");
    if (!person.headURL.empty()) {
        UIImageViewWebCache::setImageWithURL(headImageView_, person.headURL, placeholder);
    } else if (!person.flexUrl.empty()) {
        headImageView_->setImageWithResetURL(person.flexUrl, gfx::Size(), placeholder);
    }

    // The chat and add buttons differ in size, images and action, so the old one is dropped rather
    // than converted. Removing it from the view first keeps a reused cell from stacking buttons.
    // On the member's own row the pointer stays null, which the later steps check for.
    if (addFriendButton_) {
        addFriendButton_->removeFromSuperview();
        addFriendButton_ = nullptr;
    }
    const auto skin = KCResManager::sharedInstance();
    if (person.isFriend) {
        addFriendButton_ = ui::Button::create();
        addFriendButton_->setFrame({0, 0, 58, 45});
        addFriendButton_->setBackgroundColor(gfx::Color::clearColor());
        addFriendButton_->setImage(skin->imageForKey("kn_light_contact_cell_chat"), ui::ControlStateNormal);
        addFriendButton_->setImage(skin->imageForKey("kn_light_contact_cell_chat_hl"), ui::ControlStateHighlighted);
        addFriendButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                    base::bindWeak(this, [](KNFriendsOnlineTableViewCell& cell, ui::Control&) {
                                        const auto delegate = cell.delegate_.lock();
                                        if (delegate && cell.friendItem_) {
                                            delegate->chatButtonAction(*cell.friendItem_);
                                        }
                                    }));
    } else if (!KCMainUser::sharedInstance()->isMainUserId(person.uid)) {
        addFriendButton_ = ui::Button::create();
        addFriendButton_->setFrame({0, 0, 65, 30});
        addFriendButton_->setBackgroundColor(gfx::Color::clearColor());
        skin->setButton(addFriendButton_.get(), "10ButtonLittleHightLight", false);
        addFriendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                             ui::ControlStateNormal);
        addFriendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                             ui::ControlStateHighlighted);
        addFriendButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNFriendsOnlineTableViewCell& cell, ui::Control&) { cell.addFriend(); }));
        // The title is not set above; it follows from alreadyAdd, so a person already asked shows
        // the sent state from the start.
        updateAddBtn();
    }
    if (addFriendButton_) {
        contentView()->addSubview(addFriendButton_);
    }
    // Another person can bring other lines and another button size, and the new button's frame
    // still has its origin at 0, 0.
    setNeedsLayout();
}

// Safe to call at any moment, as it returns when there is no button or person. The isFriend test
// matters because addFriendButton_ also holds the chat button, which must not get a request title.
void KNFriendsOnlineTableViewCell::updateAddBtn() {
    if (!addFriendButton_ || !friendItem_ || friendItem_->isFriend) {
        return;
    }
    const bool sent = friendItem_->alreadyAdd;
    addFriendButton_->setTitle(std::string(sent ? kSentTitle : kAddTitle), ui::ControlStateNormal);
    addFriendButton_->setEnabled(!sent);
}

// Sends the request and marks the person as asked without waiting for an answer or for the
// notification, so the button is disabled when this returns. A uid of 0 or an empty name is left
// out of the parameters instead of being sent as a blank value.
void KNFriendsOnlineTableViewCell::addFriend() {
    if (!friendItem_) {
        return;
    }
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("591");
    base::Dictionary params{{"addfriendfrom", base::Value(std::string(kAddFrom))}};
    if (friendItem_->uid != 0) {
        params.set("uid", base::Value(friendItem_->uid));
    }
    if (!friendItem_->userName.empty()) {
        params.set("user_name", base::Value(friendItem_->userName));
    }
    KNNAddFriendRequest().sendFriendRequest(base::Value(params));
    friendItem_->alreadyAdd = true;
    updateAddBtn();
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("addFriend", base::Array{base::Value("6")},
                                                                 std::to_string(friendItem_->uid), false);
}

void KNFriendsOnlineTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double height = bounds().height();
    const bool network = friendItem_ && !friendItem_->networkName.empty();
    const bool shared = friendItem_ && friendItem_->shareFriendsCount >= 1;
    // With a line below it the name starts at 13.5, otherwise it is centred: in a row 60 high, (60
    // - 15) / 2 = 22.5. The next line starts at 13.5 + 15 + 6 = 34.5; if that is the
    // shared-friends line, the network line moves down to 54.5.
    double y = network || shared ? kTopLine : (height - kNameHeight) / 2;
    nameLabel_->setFrame({kNameLeft, y, kLabelWidth, kNameHeight});
    y += kNameHeight + kLineGap;
    if (shared) {
        shareFriendLabel_->setFrame({kNameLeft, y, kLabelWidth, kLineHeight});
        y += kLineHeight + kLineGap;
    }
    detailLabel_->setFrame({kNameLeft, y, kLabelWidth, kLineHeight});
    if (addFriendButton_) {
        const gfx::Size size = addFriendButton_->frame().size;
        // Both buttons start 70 from the right edge and keep the size setObject() gave them, so
        // the chat button (58 wide) ends 12 short of the edge and the add button (65 wide) 5
        // short.
        addFriendButton_->setFrame({bounds().width() - 70, (height - size.height) / 2, size.width, size.height});
    }
}

void KNFriendsOnlineTableViewCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(highlighted ? "kn_common_cell_select_bg"
                                                                                        : "kn_common_cell_bg"));
}

// The base is not called, so selecting the row changes nothing in its look; the pressed look comes
// from setHighlighted() alone.
void KNFriendsOnlineTableViewCell::setSelected(bool, bool) {}
