/*
 * Shows the recommended people of one feed item as pages side by side, with a closing page that
 * leads to the full list. Pages and their add buttons hold the item weakly with an index, and look
 * the person up anew at each use. Filling a page sets its texts and starts the picture load, then
 * the skin pass measures the texts and places them. Sending a friend request posts a notice that
 * the add buttons listen to, so a person shown in several places changes in all of them; the
 * change is also written back to the item.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNCommendFriendView.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedImageRules.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

namespace {

constexpr double kCommendFriendHeadSide = 83;

std::string KNNCommendFriendViewText(const base::Value* record, std::string_view key) {
    // Accepting null lets a page be filled after its item or person is gone: the texts simply come
    // out empty.
    return record ? KNNNewsFeedItemBase::stringForKey(key, *record) : std::string();
}

const base::Value* KNNCommendFriendViewRecord(const std::weak_ptr<KNNSocialGraphicFeedItem>& weak, size_t index) {
    // The lock ends when this function returns, so the pointer it hands back does not keep the
    // item alive. Use it at once and look it up again later rather than storing it.
    const auto item = weak.lock();
    if (!item || !item->newsfeedrecords() || index >= item->newsfeedrecords()->size()) {
        return nullptr;
    }
    return &(*item->newsfeedrecords())[index];
}

// A label of the page: its text measured in its font within the box, on the page's colour.
void KNNCommendFriendViewStyleLabel(ui::Label& label, std::string_view colourKey, std::string_view fontKey) {
    auto manager = KCResManager::sharedInstance();
    // Each skin entry is optional, and a missing one leaves that property of the label as it was.
    // The font has to be applied before the label is measured.
    if (const auto colour = manager->colorForKey(colourKey)) {
        label.setTextColor(*colour);
    }
    if (const auto font = manager->fontForKey(fontKey)) {
        label.setFont(*font);
    }
    if (const auto colour = manager->colorForKey("_hotRecNewsFeedBackground")) {
        label.setBackgroundColor(*colour);
    }
}

gfx::Size KNNCommendFriendViewMeasure(const ui::Label& label, gfx::Size box, gfx::LineBreakMode mode) {
    return gfx::TextMeasure::size(label.text(), label.font(), box, mode);
}

ui::LabelPtr KNNCommendFriendViewLabel(std::string text) {
    auto label = ui::Label::create();
    label->setText(std::move(text));
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    label->setNumberOfLines(0);
    return label;
}

} // namespace

gfx::ImagePtr KNNCommendFriendView::pageBackground() {
    // Caps of 5 on every side.
    const auto image = KCResManager::sharedInstance()->imageForKey("friend_viewbackground_img");
    return image ? image->resizable({5, 5, 5, 5}, gfx::ResizingMode::Stretch) : nullptr;
}

// --- Add button

std::shared_ptr<AddFriendButton>
AddFriendButton::create(const gfx::Rect& frame, const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index) {
    // The handlers need a weak pointer to the button, which exists only once a shared pointer owns
    // it. That is why they are attached here and not in the constructor; a button made directly
    // would not react to taps or notices. Holding it weakly also keeps the button from owning
    // itself through its own callback.
    auto button = std::make_shared<AddFriendButton>(frame);
    button->addTarget(button.get(), ui::ControlEventTouchUpInside,
                      base::bindWeak(std::weak_ptr<AddFriendButton>(button), [](AddFriendButton& self, ui::Control&) {
                          self.addFriendButtonActionWithoutMessage();
                      }));
    // The button learns of a sent request only through this notice, even when the tap was its own.
    // One path therefore serves the tapped button and any other button showing the same person.
    button->sentObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kKNNSendFriendRequestNotification,
        base::bindWeak(std::weak_ptr<AddFriendButton>(button),
                       [](AddFriendButton& self, const base::Notification& notification) {
                           self.addFriendSucceed(notification);
                       }));
    button->showRecord(item, index);
    return button;
}

void AddFriendButton::showRecord(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index) {
    item_ = item;
    index_ = index;
    const base::Value* person = record();
    // Title and enabled state are set in both directions, because a reused button may still be
    // disabled from the person it showed before. A missing person gets the add title and an
    // enabled button, whose tap then sends no request.
    const bool added = person && KNNNewsFeedItemBase::boolForKey("already_add", *person);
    setTitle(std::string(added ? kSentTitle : kAddTitle), ui::ControlStateNormal);
    setEnabled(!added);
}

AddFriendButton::AddFriendButton(const gfx::Rect& frame) : ui::Button(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    titleLabel()->setFont(gfx::Font::systemFont(11));
    applySkin();
}

void AddFriendButton::applySkin() {
    styleBlueButton(*this);
}

void AddFriendButton::styleBlueButton(ui::Button& button) {
    auto manager = KCResManager::sharedInstance();
    button.setBackgroundColor(gfx::Color::clearColor());
    button.setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"), ui::ControlStateNormal);
    button.setBackgroundImage(manager->imageForKey("btn_blue_30_hl"), ui::ControlStateHighlighted);
    manager->setButton(&button, "10ButtonLittleHightLight", false);
    // Set after the skin's button style, so the 11-point size stands whatever that style brings.
    button.titleLabel()->setFont(gfx::Font::systemFont(11));
}

const base::Value* AddFriendButton::record() const {
    return KNNCommendFriendViewRecord(item_, index_);
}

void AddFriendButton::addFriendButtonActionWithoutMessage() {
    const auto item = item_.lock();
    // The tap is counted before any check, so it is recorded even when no request follows. A feed
    // item that is gone is counted as feed 0.
    const std::string feedId = std::to_string(item ? item->feedId() : 0);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "friendFeedClick", base::Array{KNPageIdentity::pageIDWithSource(*this), feedId, "0", "1"}, std::nullopt, false);
    const base::Value* person = record();
    // Checked again at the tap, since the record may have been marked after the title was last
    // set.
    if (!person || KNNNewsFeedItemBase::boolForKey("already_add", *person)) {
        return;
    }
    const int64_t uid = KNNNewsFeedItemBase::longLongForKey("user_id", *person);
    // An id of 0 stands for no person, here and in addFriendSucceed.
    if (uid == 0) {
        return;
    }
    // Name and type are copied before the notice goes out, because its handlers may mark the
    // record as added. Nothing after the post reads `person` again.
    const std::string name = KNNNewsFeedItemBase::stringForKey("user_name", *person);
    const std::string type = KNNNewsFeedItemBase::stringForKey("type", *person);
    // Posted before the request is sent, so the buttons need not wait for the server's answer.
    base::NotificationCenter::defaultCenter().post(kKNNSendFriendRequestNotification,
                                                   base::Value(base::Dictionary{{"uid", base::Value(uid)}}));
    base::Value params(base::Dictionary{});
    params.set("publishertype", "7");
    params.set("uid", uid);
    params.set("addfriendfrom", "3G_iphone_NEWSFEED_addFriend_" + type);
    params.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    // The name is optional in the request and left out when empty, while the id is already known
    // to be non-zero.
    if (!name.empty()) {
        params.set("user_name", name);
    }
    addFriendRequest_.sendFriendRequest(params);
    const std::string expand = std::to_string(uid);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("addFriend", base::Array{"2"}, expand, false);
}

void AddFriendButton::addFriendSucceed(const base::Notification& notification) {
    const base::Value* person = record();
    if (!person) {
        return;
    }
    // The person is matched by the 64-bit id, whatever form the id took in the notice.
    const base::Value& uid = notification.userInfo().find("uid");
    const int64_t sent = uid.asInt64().value_or(KNNNewsFeedItemBase::longLongForKey("uid", notification.userInfo()));
    // The test for 0 is needed besides the comparison: a notice without an id and a record without
    // one would both read as 0 and count as the same person.
    if (sent == 0 || sent != KNNNewsFeedItemBase::longLongForKey("user_id", *person)) {
        return;
    }
    // Changes only the record and the title, so the button has to be disabled separately.
    changeButtonStatus(true);
    setEnabled(false);
}

void AddFriendButton::changeButtonStatus(bool added) {
    if (const auto item = item_.lock(); item && added) {
        // The mark goes to the feed item and not just to this button, which may later be given
        // another person. `index_` must still belong to the record that was matched.
        item->markRecordAdded(index_);
    }
    setTitle(std::string(added ? kSentTitle : kAddTitle), ui::ControlStateNormal);
}

// --- Page

std::shared_ptr<KNNCommendFriendView>
KNNCommendFriendView::create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd) {
    return make<KNNCommendFriendView>(item, index, isEnd);
}

KNNCommendFriendView::KNNCommendFriendView(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index,
                                           bool isEnd)
    : ui::View({static_cast<double>(index) * kPageWidth, 0, kPageWidth, kPageHeight}), item_(item), index_(index),
      isEndView_(isEnd) {}

const base::Value* KNNCommendFriendView::record() const {
    // The closing page has no person, even if its index happens to fall within the records.
    return isEndView_ ? nullptr : KNNCommendFriendViewRecord(item_, index_);
}

int64_t KNNCommendFriendView::feedId() const {
    const auto item = item_.lock();
    return item ? item->feedId() : 0;
}

bool KNNCommendFriendView::showRecord(const std::shared_ptr<KNNSocialGraphicFeedItem>& item, size_t index, bool isEnd) {
    // The two kinds of page are built with different subviews, so a page can only be refilled as
    // its own kind. False tells the caller that nothing was changed and this page cannot be used.
    if (isEnd != isEndView_ || !reusable()) {
        return false;
    }
    // The item and index come first, since the button reset and the fill both read them. The index
    // also sets the position: page 2 starts at twice the page width.
    item_ = item;
    index_ = index;
    setFrame({static_cast<double>(index) * kPageWidth, 0, kPageWidth, kPageHeight});
    if (!isEndView_) {
        resetActionButton();
    }
    fill();
    return true;
}

void KNNCommendFriendView::build() {
    // Subviews are added from back to front: the backdrop, then the head in its frame picture,
    // then the texts and button. A person's page leaves `moreFriendLabel_` null, and the closing
    // page leaves the name, reason and button null; the skin pass tells the kinds apart by these.
    backgroundImage_ = ui::ImageView::create({0, 0, 274, kPageHeight});
    addSubview(backgroundImage_);
    photoLayerImage_ = ui::ImageView::create({0, 0, kPageHeight, kPageHeight});
    friendview_ = ui::ImageView::create({0, 0, kCommendFriendHeadSide, kCommendFriendHeadSide});
    photoLayerImage_->addSubview(friendview_);
    addSubview(photoLayerImage_);
    if (!isEndView_) {
        nameLabel_ = KNNCommendFriendViewLabel({});
        reasonLabel_ = KNNCommendFriendViewLabel({});
        // One line each: a long name or reason keeps its both ends.
        nameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
        reasonLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
        addSubview(nameLabel_);
        addSubview(reasonLabel_);
        addActionButton();
    } else {
        moreFriendLabel_ = KNNCommendFriendViewLabel("更多好友");
        addSubview(moreFriendLabel_);
    }
    fill();
}

void KNNCommendFriendView::fill() {
    if (!isEndView_) {
        const base::Value* person = record();
        // As a new head: no picture, no backdrop, until this person's comes.
        friendview_->setContentMode(ui::ContentMode::ScaleToFill);
        friendview_->setBackgroundColor(std::nullopt);
        // The picture may arrive after the page is gone, so the callback holds the head weakly and
        // does nothing if it no longer exists.
        std::weak_ptr<ui::ImageView> weakHead = friendview_;
        UIImageViewWebCache::setImageWithURL(
            friendview_, KNNCommendFriendViewText(person, "main_url"), nullptr,
            [weakHead](const gfx::ImagePtr& image) {
                const auto head = weakHead.lock();
                if (!head || !image) {
                    return;
                }
                // The picture is brought to the head's 83-point square before it is shown. Centre
                // mode and the backdrop colour are applied only now, so a head still waiting shows
                // neither.
                head->setImage(KNNNewsFeedImageRules::zoomImageWithImage(
                    image, 2, {kCommendFriendHeadSide, kCommendFriendHeadSide}));
                head->setContentMode(ui::ContentMode::Center);
                if (const auto colour = KCResManager::sharedInstance()->colorForKey("_newsFeedPhotoLoadBackgroud")) {
                    head->setBackgroundColor(*colour);
                }
            },
            [](const std::optional<net::Error>& error) {
                if (error) {
                    base::log(base::LogLevel::Warning, "ERROR::" + error->localizedDescription());
                }
            });
        nameLabel_->setText(KNNCommendFriendViewText(person, "user_name"));
        reasonLabel_->setText(KNNCommendFriendViewText(person, "explain"));
    }
    // Must follow the texts, because the skin pass sizes the labels from what they hold.
    changeSkinAction();
}

void KNNCommendFriendView::addActionButton() {
    // The button covers x 189 to 254. Name and reason start at 95 and are at most 90 wide, so they
    // end by 185 and leave 4 points before it.
    addfriendbtn_ = AddFriendButton::create({189, 32, 65, 28}, item_.lock(), index_);
    addSubview(addfriendbtn_);
}

void KNNCommendFriendView::resetActionButton() {
    if (addfriendbtn_) {
        addfriendbtn_->showRecord(item_.lock(), index_);
    }
}

void KNNCommendFriendView::changeSkinAction() {
    auto manager = KCResManager::sharedInstance();
    if (const auto colour = manager->colorForKey("_hotRecNewsFeedBackground")) {
        setBackgroundColor(*colour);
    }
    // Layout happens here as well as colouring, since a new skin may bring fonts of another size.
    backgroundImage_->setImage(pageBackground());
    // Name and reason are created together, so this one test covers both labels.
    if (nameLabel_) {
        KNNCommendFriendViewStyleLabel(*nameLabel_, "_hotRecNewsFeedExplain", "_hotRecNewsFeedExplain");
        const gfx::Size name = KNNCommendFriendViewMeasure(*nameLabel_, {90, 15}, gfx::LineBreakMode::TruncateMiddle);
        nameLabel_->setFrame({95, nameTop(), name.width, name.height});
        KNNCommendFriendViewStyleLabel(*reasonLabel_, "_hotRecNewsFeedExplain", "_hotRecNewsFeedUserName");
        const gfx::Size reason =
            KNNCommendFriendViewMeasure(*reasonLabel_, {90, 15}, gfx::LineBreakMode::TruncateMiddle);
        // The reason hangs from the name's measured height: a name 14 high puts it at y 44. An
        // empty or shorter name moves it up.
        reasonLabel_->setFrame({95, name.height + 30, reason.width, reason.height});
        photoLayerImage_->setImage(manager->imageForKey("friend-profile_bg"));
    }
    if (moreFriendLabel_) {
        KNNCommendFriendViewStyleLabel(*moreFriendLabel_, "_hotRecNewsFeedMore", "_hotRecNewsFeedMore");
        const gfx::Size more = KNNCommendFriendViewMeasure(*moreFriendLabel_, {100, 15}, gfx::LineBreakMode::WordWrap);
        // Centres the label on y 42 whatever its font: a text 14 high starts at 35 and ends at 49.
        moreFriendLabel_->setFrame({105, 42 - more.height / 2, more.width, more.height});
        // The closing page shows this picture in the head itself; on a person's page it lies
        // behind the head, which belongs to the person's photo.
        friendview_->setImage(manager->imageForKey("friend-profile_bg"));
    }
    if (addfriendbtn_) {
        addfriendbtn_->applySkin();
    }
}

void KNNCommendFriendView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    const auto item = item_.lock();
    if (!item) {
        return;
    }
    // Handled before the record lookup, which gives null on the closing page and would end the tap
    // there.
    if (isEndView_) {
        const std::string host = TesselSettings::shareInstance().defaultHost().value_or("");
        KNNavigation::pushViewController(
            std::make_shared<KNTesWebViewController>("http://" + host + "/recommend/recommendlist?page=1"), *this);
        return;
    }
    const base::Value* person = record();
    if (!person) {
        return;
    }
    const int64_t uid = KNNNewsFeedItemBase::longLongForKey("user_id", *person);
    // The kind of id decides both the statistic and the destination. A page account is logged as
    // "2" and opened by id alone; an ordinary user is logged as "3" and opened with the name and
    // small picture from the record. The add button logs "1" under the same event, so the three
    // taps can be told apart.
    const bool page = KCUser::isPageUser(uid);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "friendFeedClick",
        base::Array{KNPageIdentity::pageIDWithSource(*this), std::to_string(item->feedId()), "0", page ? "2" : "3"},
        std::nullopt, false);
    if (page) {
        HomeRoutes::kPageHome.pushFrom(*this, {uid});
    } else {
        HomeRoutes::kUserHome.pushFrom(*this, {uid, KNNNewsFeedItemBase::stringForKey("user_name", *person),
                                               KNNNewsFeedItemBase::stringForKey("tiny_url", *person)});
    }
}
