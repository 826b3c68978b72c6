/*
 * Lists the people recommended by a feed card and lets the member open a person's home or ask to
 * be friends. The card's records are turned into row items once, and the reusable cells point to
 * those same items, so a change made through a cell is still there when the row is drawn again.
 * Sending a request posts a notice that the cells listen to, and a cell showing that person marks
 * the item as sent and disables its button. Taps on a head and on a row both end in the screen's
 * profileButtonAction.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNIntroduceFriendsViewController.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// --- Row

std::shared_ptr<KNFriendsIntroduceItem> KNFriendsIntroduceItem::itemWithIntroduceFriends(const base::Value& record) {
    auto person = std::make_shared<KNFriendsIntroduceItem>();
    person->headURL = KNNNewsFeedItemBase::textForKey("tiny_url", record);
    // Both addresses start from the same field; setObject turns to this one when headURL is empty.
    person->flexUrl = person->headURL;
    person->networkName = KNNNewsFeedItemBase::stringForKey("explain", record);
    person->userName = KNNNewsFeedItemBase::stringForKey("user_name", record);
    person->uid = KNNNewsFeedItemBase::longLongForKey("user_id", record);
    // Decides the button's title and whether it can be pressed. It is set to true later by
    // changeAddFriendButton when a request goes out.
    person->alreadyAdd = KNNNewsFeedItemBase::boolForKey("already_add", record);
    return person;
}

// --- Cell

std::shared_ptr<KNFriendsIntroduceTableViewCell> KNFriendsIntroduceTableViewCell::create() {
    // Cells have to be made here, not by the constructor alone: build() adds the subviews and
    // binds weak callbacks to the cell, which needs the shared pointer to exist already.
    auto cell = std::make_shared<KNFriendsIntroduceTableViewCell>();
    cell->build();
    return cell;
}

KNFriendsIntroduceTableViewCell::KNFriendsIntroduceTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kIdentifier)) {}

void KNFriendsIntroduceTableViewCell::build() {
    auto manager = KCResManager::sharedInstance();
    headImageView_ = KNUserHead::create({10, 12, 35, 35});
    // Has to be on for the tap target set next to receive touches.
    headImageView_->setUserInteractionEnabled(true);
    UIImageViewWebCache::addTargetForTouch(
        headImageView_, base::bindWeak(this, [](KNFriendsIntroduceTableViewCell& cell, ui::TapGestureRecognizer&) {
            cell.profileButtonAction();
        }));
    headBackGroundImageView_ = ui::ImageView::create();
    headBackGroundImageView_->setImage(manager->imageForKey("head_bg"));
    // The frame picture is opaque: it lies under the head, which shows inside it.
    contentView()->addSubview(headBackGroundImageView_);
    contentView()->addSubview(headImageView_);

    nameLabel_ = ui::Label::create({53, 13.5, 120, 15});
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(nameLabel_);
    // Placed 8 points below the name: the name ends at 13.5 + 15 = 28.5, so this line starts at
    // 36.5.
    detailLabel_ = ui::Label::create({53, 13.5 + 15 + 8, 180, 12});
    detailLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(detailLabel_);

    // Registered once for the life of the cell, not once per person; the handler compares ids to
    // see whether the notice concerns the person shown now. The weak binding keeps the observer
    // from holding the cell alive.
    sentObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kKNNSendFriendRequestNotification,
        base::bindWeak(this, [](KNFriendsIntroduceTableViewCell& cell, const base::Notification& notification) {
            cell.changeAddFriendButton(notification);
        }));
}

void KNFriendsIntroduceTableViewCell::makeAddFriendButton() {
    auto manager = KCResManager::sharedInstance();
    // A starting frame; layoutSubviews replaces it with one measured from the cell's real width
    // and height.
    addFriendButton_ = ui::Button::create({236, 15, 65, 30});
    addFriendButton_->setBackgroundColor(gfx::Color::clearColor());
    addFriendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                         ui::ControlStateNormal);
    addFriendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                         ui::ControlStateHighlighted);
    // Read from the item, so a row that was already asked comes back as sent after scrolling. With
    // no item set yet it counts as not sent.
    const bool sent = friendItem_ && friendItem_->alreadyAdd;
    addFriendButton_->setTitle(std::string(sent ? kSentTitle : kAddTitle), ui::ControlStateNormal);
    addFriendButton_->setEnabled(!sent);
    manager->setButton(addFriendButton_.get(), "10ButtonLittleHightLight", false);
    addFriendButton_->titleLabel()->setFont(gfx::Font::systemFont(13));
    contentView()->addSubview(addFriendButton_);
}

void KNFriendsIntroduceTableViewCell::setObject(const std::shared_ptr<KNFriendsIntroduceItem>& person) {
    // A null person leaves the cell showing what it showed before.
    if (!person) {
        return;
    }
    friendItem_ = person;
    nameLabel_->setText(person->userName.empty() ? std::string(kNoName) : person->userName);
    detailLabel_->setText(person->networkName);
    if (!person->headURL.empty() || !person->flexUrl.empty()) {
        headImageView_->setImageWithResetURL(person->headURL.empty() ? person->flexUrl : person->headURL, {35, 35},
                                             KCResManager::sharedInstance()->imageForKey("main_head_profile"));
    }
    // A fresh button for this person: its title and state come from the person.
    if (addFriendButton_) {
        // Without this a reused cell would keep the former person's button, with its old action,
        // underneath the new one.
        addFriendButton_->removeFromSuperview();
    }
    // Must run after friendItem_ is set, since the title and the enabled state are read from it.
    makeAddFriendButton();
    // The member's own row shows the button without an action.
    if (!KCMainUser::sharedInstance()->isMainUserId(person->uid)) {
        addFriendButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNFriendsIntroduceTableViewCell& cell, ui::Control&) { cell.addFriendAction(); }));
    }
    auto manager = KCResManager::sharedInstance();
    // The skin is applied before the height is measured, because the font it sets decides how high
    // the detail line must be.
    manager->setLabel(nameLabel_.get(), "4ListMainLabel");
    manager->setLabel(detailLabel_.get(), "5ListViceLabel");
    // The detail line is as high as its font needs, so that the skin's font is never cut.
    gfx::Rect detail = detailLabel_->frame();
    // Never below 12 points and rounded up to whole ones: a line height of 14.3 gives 15, one of
    // 10 gives 12.
    detail.size.height = std::max(12.0, std::ceil(detailLabel_->font().lineHeight()));
    detailLabel_->setFrame(detail);
    setBackgroundView(ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg")));
    setNeedsLayout();
}

void KNFriendsIntroduceTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    headImageView_->setBackgroundColor(gfx::Color::clearColor());
    const gfx::Rect head = headImageView_->frame();
    // Surrounds the 35-point head with a 51-point picture: 11 points to the left and 5 to the
    // right, 8 above and 8 below. With the head at (10, 12) the picture starts at (-1, 4).
    headBackGroundImageView_->setFrame({head.x() - 11, head.y() - 8, 51, 51});
    if (addFriendButton_) {
        const bool isFriend = friendItem_ && friendItem_->isFriend;
        const double width = isFriend ? 58 : 65;
        const double height = isFriend ? 45 : 30;
        // Centred vertically and set from the right edge. In a cell of 320 by 60, the 65 by 30
        // button sits at x 250 and y 15, leaving 5 points at the right.
        addFriendButton_->setFrame({bounds().width() - 70, (bounds().height() - height) / 2, width, height});
    }
}

// Left empty so that selecting a row does not change how the cell looks; the touch is shown by
// setHighlighted, which swaps the background.
void KNFriendsIntroduceTableViewCell::setSelected(bool, bool) {}

void KNFriendsIntroduceTableViewCell::setHighlighted(bool highlighted, bool) {
    setBackgroundView(
        ui::ImageView::create(highlighted ? KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg")
                                          : UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg")));
}

void KNFriendsIntroduceTableViewCell::profileButtonAction() {
    // The delegate is held weakly, so a tap that arrives after the screen is gone is ignored.
    if (const auto delegate = delegate_.lock(); delegate && friendItem_) {
        delegate->profileButtonAction(*friendItem_);
    }
}

void KNFriendsIntroduceTableViewCell::addFriendAction() {
    // Keeps a person who is already marked as sent from being asked again.
    if (!friendItem_ || friendItem_->alreadyAdd) {
        return;
    }
    // The request and the statistics record take the id as text, while the notice carries it as a
    // number.
    const std::string uid = std::to_string(friendItem_->uid);
    // The row shows the request as sent at once, before the queue delivers it.
    base::NotificationCenter::defaultCenter().post(
        kKNNSendFriendRequestNotification,
        base::Value(base::Dictionary{{"uid", base::Value(friendItem_->uid)},
                                     {"index_path", base::Array{base::Value(int64_t{indexPath_.section}),
                                                                base::Value(int64_t{indexPath_.row})}}}));
    addFriendRequest_.sendFriendRequest(
        base::Value(base::Dictionary{{"publishertype", "7"},
                                     {"uid", uid},
                                     {"session_key", KCMainUser::sharedInstance()->sessionKey()},
                                     {"user_name", friendItem_->userName}}));
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("addFriend", base::Array{"3"}, uid, false);
}

// Runs in the cell that sent the request as well as in the other cells, so a person shown in more
// than one visible row changes in each of them.
void KNFriendsIntroduceTableViewCell::changeAddFriendButton(const base::Notification& notification) {
    if (!friendItem_ || !addFriendButton_) {
        return;
    }
    // The person is matched by the 64-bit id, whatever form the id took in the notice.
    const base::Value& uid = notification.userInfo().find("uid");
    const auto text = uid.asString();
    // Takes the number if there is one, else the text read in base 10, else 0: both 123 and "123"
    // give 123.
    const int64_t sent = uid.asInt64().value_or(text ? std::strtoll(std::string(*text).c_str(), nullptr, 10) : 0);
    // Zero stands for an id that could not be read; without this test it would match a person
    // whose own id is 0.
    if (sent == 0 || sent != friendItem_->uid) {
        return;
    }
    // The item is shared with the screen's rows, so the mark outlives this cell and
    // makeAddFriendButton finds it the next time the row is built.
    friendItem_->alreadyAdd = true;
    addFriendButton_->setTitle(std::string(kSentTitle), ui::ControlStateNormal);
    addFriendButton_->setEnabled(false);
}

// --- Screen

std::shared_ptr<KNNIntroduceFriendsViewController>
KNNIntroduceFriendsViewController::withCardItem(const KNNFeedItemPtr& card) {
    auto screen = KNBaseViewController::make<KNNIntroduceFriendsViewController>();
    screen->refreshWithCardItem(card);
    return screen;
}

void KNNIntroduceFriendsViewController::refreshWithCardItem(const KNNFeedItemPtr& card) {
    // The list comes whole from the card, so there is nothing further to load and nothing to
    // refresh. Both are turned off before the card is checked, so this holds for an unsuitable
    // card too.
    setLoadMoreEnable(false);
    setDragToRefresh(false);
    const auto people = std::dynamic_pointer_cast<KNNSocialGraphicFeedItem>(card);
    // A null card or one of another class leaves the screen without rows.
    if (!people) {
        return;
    }
    socialGraphicItem_ = people;
    if (!people->newsfeedrecords()) {
        return;
    }
    setTitle(people->title().value_or(""));
    for (const base::Value& record : *people->newsfeedrecords()) {
        rows_.push_back(KNFriendsIntroduceItem::itemWithIntroduceFriends(record));
    }
    // There may be no table yet when the screen is filled right after it is made; the rows are
    // then read when the table first asks for them.
    if (const auto table = tableView()) {
        table->reloadData();
    }
}

void KNNIntroduceFriendsViewController::loadView() {
    // The base has to run first: it makes the table that is used below without a null test.
    KNNavigationTableViewController::loadView();
    if (const auto colour = KCResManager::sharedInstance()->colorForKey(kBackgroundColorKey)) {
        tableView()->setBackgroundColor(*colour);
    }
}

void KNNIntroduceFriendsViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    if (const auto table = tableView()) {
        if (const auto colour = manager.colorForKey(kBackgroundColorKey)) {
            table->setBackgroundColor(*colour);
        }
        // Makes the visible cells go through setObject again, which applies the new skin's fonts,
        // button and background.
        table->reloadData();
    }
}

int KNNIntroduceFriendsViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(rows_.size());
}

std::optional<double> KNNIntroduceFriendsViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                 const ui::IndexPath& indexPath) {
    // A negative row turns into a huge unsigned number, so the one comparison with the size covers
    // both ends.
    const auto row = static_cast<size_t>(indexPath.row);
    return row < rows_.size() ? rows_[row]->cellHight() : 0.0;
}

ui::TableViewCellPtr KNNIntroduceFriendsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                              const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNFriendsIntroduceTableViewCell>(
        table.dequeueReusableCellWithIdentifier(std::string(KNFriendsIntroduceTableViewCell::kIdentifier)));
    if (!cell) {
        cell = KNFriendsIntroduceTableViewCell::create();
        // Set just when a cell is made; a reused cell comes from this same table and keeps the
        // delegate it was given.
        cell->setDelegate(std::dynamic_pointer_cast<KNFriendsIntroduceTableViewCellDelegate>(weak_from_this().lock()));
    }
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < rows_.size()) {
        cell->setObject(rows_[row]);
    }
    // Set on each use, because a reused cell still has the path of its former row and
    // addFriendAction sends the path along in its notice.
    cell->setIndexPath(indexPath);
    return cell;
}

void KNNIntroduceFriendsViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < rows_.size()) {
        // Calls the same method as a tap on the head, so both open the same home.
        profileButtonAction(*rows_[row]);
    }
}

void KNNIntroduceFriendsViewController::profileButtonAction(const KNFriendsIntroduceItem& person) {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // A page's home needs just the id, while a person's is also given the name and head address
    // already known from the row.
    if (KCUser::isPageUser(person.uid)) {
        HomeRoutes::kPageHome.pushOn(navigation, {person.uid});
    } else {
        HomeRoutes::kUserHome.pushOn(navigation, {person.uid, person.userName, person.headURL});
    }
}
