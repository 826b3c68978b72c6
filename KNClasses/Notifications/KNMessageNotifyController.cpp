/*
 * Shows three lists, notices, friend requests and birthdays, in one table above a tab bar, with
 * the model's type deciding which is in view. suitForMessageNotifyType is the common path: it sets
 * the type, reads the records from the store, reloads the table, marks the list read and refreshes
 * button and badges. The table methods work out sections and the load-more row from the same model
 * numbers, so their bounds must change together. A tapped record goes through openRecord, which
 * marks it read, opens its page and then marks it processed. Whatever loadView attaches is let go
 * in kelvorViewDidUnload.
 */
#include "KNClasses/Notifications/KNMessageNotifyController.h"

#include "KNClasses/Notifications/KNMessageNotifyServer.h"
#include "KNClasses/Notifications/KNNTipsNotifyTableItemCell.h"
#include "KNClasses/Notifications/KNNoticeText.h"

#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Main/KNCatalogDataSource.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSPannableNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Pinyin.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Log.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/HUD.h"

#include <algorithm>

namespace {

using Store = KCDataPersistenceAssistant;
using kn_notices::firstOf;
using kn_notices::idTexts;
using kn_notices::valueText;

constexpr std::string_view kNotifyCellIdentifier = "messageNotifyCell";
constexpr std::string_view kLoadMoreIdentifier = "recommendLoadmoreCell";
constexpr std::string_view kTipsIdentifier = "tipsCell";

// The tab bar's choice, while the screen lives.
class MessageCentreTabListener final : public KNMessageTabBarDelegate {
public:
    // The screen owns this listener through tabListener_, so a strong pointer back would keep both
    // alive for good.
    explicit MessageCentreTabListener(std::weak_ptr<KNMessageNotifyController> screen) : screen_(std::move(screen)) {}
    void messageTabBarSwitch(int32_t type) override {
        // A switch that arrives after the screen is gone is dropped.
        if (const auto screen = screen_.lock()) {
            screen->messageTabBarSwitch(type);
        }
    }

private:
    std::weak_ptr<KNMessageNotifyController> screen_;
};

} // namespace

// --- Class operations

void KNMessageNotifyController::registerClass() {
    // Registration by name lets the factory make the screen without its caller knowing the class,
    // the way the tips screen is opened below.
    KNControllerFactory::registerClass(KNControllerClass::of<KNMessageNotifyController>(std::string(kClassName)));
}

// --- Life

KNMessageNotifyController::KNMessageNotifyController()
    : requests_(std::make_shared<KNMessageNotifyRequests>(*this)),
      deleting_(std::make_shared<KNMessageNotifyDeleting>(*this, *requests_)) {
    setTitle(std::string(kTitle));
}

KNMessageNotifyController::~KNMessageNotifyController() {
    // The model may still be null here if createModel did not run.
    if (model_ && model_->type() == kFriends) {
        Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotFriendRequest);
    }
    // Handled requests stay listed with their state only while the screen lives.
    const base::Value requests = Store::getFriendRequestList();
    if (requests.isArray()) {
        for (const base::Value& request : requests.asArray()) {
            const int64_t click = KCNoticeRecord::integer(request["click"]);
            // A request with another click value stays stored and is listed again on the next
            // visit.
            if (click == 2 || click == 3 || click == 4) {
                Store::deleteOneFriendRequest(request);
            }
        }
    }
}

void KNMessageNotifyController::createModel() {
    model_ = KNMessageNotifyModel::create();
    // Applies the type that initWithParams received before there was a model.
    model_->setType(pendingType_);
    setModel(model_);
}

void KNMessageNotifyController::initWithParams(const base::Value& params) {
    const int64_t type = KCNoticeRecord::integer(params[kTypeKey]);
    // Parameters can arrive before or after the model is made, so the type is kept for createModel
    // and also given to a model already there. A type of 0 leaves the choice to
    // confirmMessageNotifyType.
    pendingType_ = static_cast<int32_t>(type);
    if (model_) {
        model_->setType(pendingType_);
    }
    if (type == kFriends) {
        Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotFriendRequest);
    }
}

// Needs the model to exist. Without a type in the parameters the current tab stays, because
// confirmMessageNotifyType leaves a type other than 0 alone.
void KNMessageNotifyController::refreshWithParams(const base::Value& params) {
    if (params.contains(kTypeKey)) {
        model_->setType(static_cast<int32_t>(KCNoticeRecord::integer(params[kTypeKey])));
    } else {
        confirmMessageNotifyType();
    }
    model_->setData(getDataForType(model_->type()));
    updateBadgsForNewMessageNumbers();
    if (const auto& table = tableView()) {
        table->reloadData();
        // The old scroll offset belongs to the previous list, so the new one starts at the top.
        table->setContentOffset({0, 0}, false);
    }
}

void KNMessageNotifyController::loadView() {
    KNNavigationTableViewController::loadView();
    const auto& bar = navBar();
    bar->setRightButtonEnable(true);
    const auto& clear = bar->rightButton();
    clear->setFrame({clear->frame().x(), clear->frame().y(), 90, 44});
    clear->setTitle(std::string(kIgnoreAll));
    // The weak binding keeps the button from holding the screen that owns it.
    clear->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNMessageNotifyController& self, ui::Control&) { self.onDeleteAllMessage(); }));
    bar->layoutIfNeeded();
    skinRightButton();

    const gfx::Rect bounds = view()->bounds();
    // kelvorViewDidUnload resets the bar, so a reloaded view gets a new one sized to its own
    // bounds.
    if (!messageTabBar_) {
        messageTabBar_ = KNMessageTabBar::create(
            {0, bounds.height() - KNMessageTabBar::kHeight, bounds.width(), KNMessageTabBar::kHeight});
        // shared_from_this needs the screen to be held by a shared_ptr already, so loadView must
        // not run from the constructor.
        tabListener_ = std::make_shared<MessageCentreTabListener>(
            std::static_pointer_cast<KNMessageNotifyController>(shared_from_this()));
        messageTabBar_->setDelegate(tabListener_);
    }
    view()->addSubview(messageTabBar_);
    const auto& table = tableView();
    skinTable();
    const gfx::Rect tableFrame = table->frame();
    // Shortens the table from below to leave room for the tab bar. The 39 is written out here, so
    // a change of the bar's kHeight has to be matched by hand.
    table->setFrame({tableFrame.x(), tableFrame.y(), tableFrame.width(), tableFrame.height() - 39});
    // Stays until the table asks for its row counts, where showEmpty replaces it with the empty or
    // the clear state.
    setOverlayStatus(KNOverlayView::kStatusLoading);

    // Paired with detach in kelvorViewDidUnload.
    deleting_->attach(*view());

    // The tab is settled first, because the next call zeroes the unread count of the tab it shows,
    // and the choice rests on those counts.
    confirmMessageNotifyType();
    suitForMessageNotifyType(model_->type());
    // The friends tab needs more than the stored requests: its second section is filled by the
    // model's load. messageTabBarSwitch makes the same three settings when the user changes to
    // this tab.
    if (model_->type() == kFriends) {
        setLoadMoreEnable(true);
        model_->load(false);
        clear->setTitle(std::string(kClearAll));
    }
    // Delivery on the main queue matters because the handler reloads the table; the weak binding
    // lets the screen go while the observer is still registered.
    messageObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kKNMessageNotificationName, base::mainQueue(),
        base::bindWeak(this, [](KNMessageNotifyController& self, const base::Notification& notice) {
            self.notifyMessage(notice);
        }));
}

// Run again on a skin change, since the image and the style are looked up at the moment of the
// call.
void KNMessageNotifyController::skinRightButton() {
    const auto& clear = navBar()->rightButton();
    clear->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
    KCResManager::sharedInstance()->setButton(clear.get(), "3NavigationBarTitleButton", false);
}

void KNMessageNotifyController::skinTable() {
    // A skin without this colour leaves the table's present background.
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor")) {
        tableView()->setBackgroundColor(*colour);
    }
}

void KNMessageNotifyController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    // Before the view is loaded there is no table or button to colour; loadView does the skinning
    // then.
    if (!isViewLoaded()) {
        return;
    }
    skinTable();
    skinRightButton();
    if (messageTabBar_) {
        messageTabBar_->suitForChangSkin();
    }
    // The appearance steps pick up the lists again, as after another screen was on top.
    viewWillAppear(false);
    // Before the first appearance has finished, viewWillAppear does not reload the table, so this
    // call makes the rows take the new skin in that case too.
    tableView()->reloadData();
}

void KNMessageNotifyController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    // The back-swipe may start anywhere on the list.
    if (auto* pannable = dynamic_cast<KSPannableNavigation*>(navigationController().get())) {
        pannable->setPanGestureType(3);
    }
    // Cleared on loading, whichever tab is about to show.
    Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotTips);
}

void KNMessageNotifyController::viewWillAppear(bool animated) {
    KNNavigationTableViewController::viewWillAppear(animated);
    auto& center = base::NotificationCenter::defaultCenter();
    center.post(kKNMessageCacheClearNotification, std::make_shared<const base::Value>(int64_t{6}));
    center.post(kKNMessageCacheClearNotification, std::make_shared<const base::Value>(int64_t{8}));
    // On the first appearance loadView has already filled the list. Later ones read the store
    // again, which picks up records handled on a screen that was on top.
    if (!isFirstLoad_) {
        suitForMessageNotifyType(model_->type());
    }
}

void KNMessageNotifyController::viewDidAppear(bool animated) {
    KNNavigationTableViewController::viewDidAppear(animated);
    // Set here and not in viewWillAppear, so the whole first appearance counts as the first.
    isFirstLoad_ = false;
}

void KNMessageNotifyController::viewWillDisappear(bool animated) {
    const base::Value replies = Store::getReplyMessageList();
    if (replies.isArray() && !replies.asArray().empty()) {
        // The time of the first listed reply is saved; with an empty list the time saved earlier
        // stands.
        Store::saveLastMessageTimestamp(replies.asArray().front()["time"]);
    }
    KNNavigationTableViewController::viewWillDisappear(animated);
}

// The screen can outlive its view, so the parts made in loadView are dropped here and made again
// on the next load. The model stays, which keeps the chosen tab.
void KNMessageNotifyController::kelvorViewDidUnload() {
    messageTabBar_.reset();
    messageObserver_ = {};
    deleting_->detach();
    KNNavigationTableViewController::kelvorViewDidUnload();
}

// --- Tabs

void KNMessageNotifyController::confirmMessageNotifyType() {
    // A type given by the parameters or chosen earlier wins over the unread counts.
    if (model_->type() != 0) {
        return;
    }
    // Friend requests come first only when no notice is unread: 0 notices and 2 requests open the
    // friends tab, 1 and 2 open the notices, and so do 0 and 0.
    if (Store::getUnreadReplyMessageNumber() == 0 && Store::getUnreadFriendRequestNumber() > 0) {
        Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotFriendRequest);
        model_->setType(kFriends);
    } else {
        model_->setType(kNotices);
    }
}

// For requests and birthdays, a stored value that is not an array becomes an empty one, so the
// table code can count records without checking. An unknown type gives an empty list as well.
base::Value KNMessageNotifyController::getDataForType(int32_t type) const {
    switch (type) {
    case kNotices:
        return base::Value(Store::sharedInstance()->getReplayMessagelistFromMemory());
    case kFriends: {
        base::Value requests = Store::getFriendRequestList();
        return requests.isArray() ? requests : base::Value(base::Array{});
    }
    case kBirthdays: {
        base::Value birthdays = Store::getBirthdayReminderList();
        return birthdays.isArray() ? birthdays : base::Value(base::Array{});
    }
    default:
        return base::Value(base::Array{});
    }
}

// Returns null for an unknown type; the callers then leave the row's position unset and fall back
// to a height of 59.
KNMessageNotifyTableItemPtr KNMessageNotifyController::getTableItemForType(int32_t type,
                                                                           const base::Value& record) const {
    switch (type) {
    case kNotices:
        return getMessageReplyItem(record);
    case kFriends:
        return friendRequestItem(record);
    case kBirthdays:
        return birthdayItem(record);
    default:
        return nullptr;
    }
}

// The records are set before the reload and before the button update, as both depend on them.
// Birthdays have no read mark in the store; their tag is cleared in
// updateBadgsForNewMessageNumbers.
void KNMessageNotifyController::suitForMessageNotifyType(int32_t type) {
    model_->setType(type);
    model_->setData(getDataForType(type));
    if (const auto& table = tableView()) {
        table->reloadData();
    }
    if (type == kFriends) {
        Store::setFriendRequestRead();
    } else if (type == kNotices) {
        Store::setReplyMessageRead();
    }
    updateNavBarRightButton();
    updateBadgsForNewMessageNumbers();
}

void KNMessageNotifyController::messageTabBarSwitch(int32_t type) {
    // A tap on the tab already in view neither reloads the list nor asks the server again.
    if (type == model_->type()) {
        return;
    }
    const auto& clear = navBar()->rightButton();
    if (type == kFriends) {
        setLoadMoreEnable(true);
        model_->load(false);
        Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotFriendRequest);
        clear->setTitle(std::string(kClearAll));
    } else {
        clear->setTitle(std::string(kIgnoreAll));
        setLoadMoreEnable(false);
    }
    // Title and load-more are settled by now; this call changes the type and then decides whether
    // the button is hidden or disabled.
    suitForMessageNotifyType(type);
    // The deleting state refers to rows of the tab just left.
    deleting_->setIsDeleting(false);
}

// The tab in view counts as seen, so its number is zeroed in the store and in the local copy
// alike, keeping badges and store in agreement. With 3 unread notices and 2 requests, opening the
// friends tab gives badges of 3 and 0 and a catalogue number of 3.
void KNMessageNotifyController::updateBadgsForNewMessageNumbers() {
    int64_t replies = Store::getUnreadReplyMessageNumber();
    int64_t requests = Store::getUnreadFriendRequestNumber();
    bool birthday = Store::getBirReminderTag();
    switch (model_->type()) {
    case kBirthdays:
        Store::setBirReminderTag(false);
        birthday = false;
        break;
    case kFriends:
        Store::setUnreadFriendRequestNumber(0, false);
        requests = 0;
        break;
    case kNotices:
        Store::setUnreadReplyMessageNumber(0, false);
        replies = 0;
        break;
    default:
        break;
    }
    // The bar is gone after an unload, yet the catalogue number below is still posted.
    if (messageTabBar_) {
        messageTabBar_->updateBadges({replies, requests, birthday ? 1 : 0});
        messageTabBar_->updateSelectState(model_->type());
    }
    // The index path tells the catalogue which row the number is for. A birthday shows on the tab
    // bar but is not added to this sum.
    base::NotificationCenter::defaultCenter().post(
        kMainCatalogTipNumNotification,
        std::make_shared<ui::IndexPath>(ui::IndexPath::forRow(KNCatalogDataSource::kNotifyRow, 0)),
        base::Value(base::Dictionary{{"tipNum", base::Value(replies + requests)}}));
}

void KNMessageNotifyController::updateNavBarRightButton() {
    const auto& bar = navBar();
    if (!bar) {
        return;
    }
    const auto& clear = bar->rightButton();
    // Birthdays cannot be cleared from here, so the button disappears instead of being dimmed.
    if (model_->type() == kBirthdays) {
        clear->setHidden(true);
        return;
    }
    // Undoes the hiding left over from the birthday tab.
    clear->setHidden(false);
    const bool any = !model_->data().empty();
    clear->setEnabled(any);
    clear->setAlpha(any ? 1.0 : 0.4);
}

void KNMessageNotifyController::showEmpty() {
    const auto& overlay = overlayView();
    const int32_t type = model_->type();
    // The notices tab has its summary row even without records, so it does not count as empty. The
    // friends tab is empty only when both the requests and the recommended friends are missing.
    if (type == kNotices || !model_->data().empty() || (type == kFriends && !model_->recommendFriends().empty())) {
        setOverlayStatus(KNOverlayView::kStatusNone);
        return;
    }
    if (overlay) {
        overlay->setEmptyText(std::string(type == kFriends     ? "当前无新的朋友"
                                          : type == kBirthdays ? "当前无生日提醒"
                                                               : "当前无未读消息"));
    }
    setOverlayStatus(KNOverlayView::kStatusEmpty);
}

void KNMessageNotifyController::refreshData() {
    if (model_->type() == kNotices) {
        // Zeroed before the reload, because the number of notice rows is worked out from this
        // count.
        model_->setUnReadMessageCount(0);
    }
    suitForMessageNotifyType(model_->type());
    hideLoadingView();
}

void KNMessageNotifyController::notifyMessage(const base::Notification& notice) {
    const auto object = notice.objectAs<const base::Value>();
    // Posts whose object is not the number 1 are ignored; a missing object or one that is no
    // number ends here too.
    if (!object || object->asInt64() != std::optional<int64_t>(1)) {
        return;
    }
    const base::Value& record = notice.userInfo();
    const int32_t type = KNMessageNotifyServer::typeOf(record);
    // An unsupported type leaves the list alone but still refreshes the badges below.
    if (KNNotifyTypeManager::isSupportMessage(type)) {
        Store::saveLastMessageTimestamp(record["time"]);
        // The list is read again from the store instead of appending the record, so order and
        // duplicates stay the store's business.
        model_->setData(getDataForType(model_->type()));
        if (const auto& table = tableView()) {
            table->reloadData();
        }
        const int64_t source = KCNoticeRecord::idValue(record["source_id"]).value_or(0);
        // An arrival is marked read at once when it belongs to the friends tab and that tab is in
        // view. On the birthday tab neither mark is made, so the badge can still announce it.
        if (KNNotifyTypeManager::isSupportFriendsRequestMessage(type) && model_->type() == kFriends) {
            Store::setFriendRequestReadForSourceid(source);
        } else if (model_->type() == kNotices) {
            Store::setReplyMessageReadForSourceid(source);
        }
    }
    updateBadgsForNewMessageNumbers();
    hideLoadingView();
}

// --- Table

int KNMessageNotifyController::numberOfSectionsInTableView(ui::TableView&) {
    // Notices have the summary row in section 0 and the records in section 1. For friends, section
    // 1 holds the recommended people and exists only when there are some.
    switch (model_->type()) {
    case kNotices:
        return 2;
    case kFriends:
        return model_->recommendFriends().empty() ? 1 : 2;
    default:
        return 1;
    }
}

int KNMessageNotifyController::numberOfRowsInSection(ui::TableView&, int section) {
    // The table asks for this on a reload, so the overlay and the right button follow the data
    // without a call of their own. Both run once per section, which does no harm since they merely
    // set state from the model.
    showEmpty();
    updateNavBarRightButton();
    const int32_t type = model_->type();
    const int records = static_cast<int>(model_->data().size());
    if (type == kNotices) {
        // Unread notices plus one row for showing the read ones: 5 unread of 12 records give 6
        // rows. The count is capped by the records, so 15 unread of 12 give 13 rows and no row
        // points past the data.
        return section == 0 ? 1 : static_cast<int>(std::min<int64_t>(model_->unReadMessageCount(), records)) + 1;
    }
    if (type == kFriends && section == 1) {
        // The extra row asks for more people and is there only while the model has more.
        return static_cast<int>(model_->recommendFriends().size()) + (model_->hasMore() ? 1 : 0);
    }
    return section == 0 ? records : 0;
}

base::Value KNMessageNotifyController::recordAt(int row) const {
    const auto& data = model_->data();
    // A row outside the data gives a null value, which openRecord ignores.
    return row >= 0 && static_cast<size_t>(row) < data.size() ? data[static_cast<size_t>(row)] : base::Value();
}

// Picks the tip for the summary row: the first unprocessed one, else the first in the list, else a
// placeholder text. The flag separates showing from measuring: the height method passes false, so
// that asking for a height does not clear red dots.
KNMessageNotifyTableItemPtr KNMessageNotifyController::tipsSummaryItem(bool shown) {
    const base::Value tips = Store::getTipsList();
    base::Value chosen;
    if (tips.isArray() && !tips.asArray().empty()) {
        for (const base::Value& tip : tips.asArray()) {
            if (!KCNoticeRecord::flag(tip["processed"])) {
                chosen = tip;
                break;
            }
        }
        if (chosen.isNull()) {
            chosen = tips.asArray().front();
            // Reached when the whole list is processed, so a red dot still counted has nothing
            // left to point to.
            if (shown && Store::sharedInstance()->getTipsRedDotNum() > 0) {
                Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotTips);
            }
        }
    }
    KNMessageNotifyTableItemPtr item;
    if (chosen.isNull()) {
        item = std::make_shared<KNMessageNotifyTableItem>();
        // The placeholder carries the processed flag, like a tip already dealt with.
        item->isProcessed = true;
        item->message = std::string(kNoNewNotice);
    } else {
        item = getTableItemForType(kNotices, chosen);
    }
    return item;
}

ui::TableViewCellPtr KNMessageNotifyController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    const int32_t type = model_->type();
    const int section = indexPath.section;
    const int row = indexPath.row;
    if (type == kNotices && section == 0) {
        auto cell = std::dynamic_pointer_cast<KNNTipsNotifyTableItemCell>(
            tableView.dequeueReusableCellWithIdentifier(std::string(kTipsIdentifier)));
        if (!cell) {
            cell = KNNTipsNotifyTableItemCell::create(std::string(kTipsIdentifier));
        }
        const KNMessageNotifyTableItemPtr item = tipsSummaryItem(true);
        cell->setData(item);
        return cell;
    }
    // The load-more row sits right behind the last record, so its index equals the count used in
    // numberOfRowsInSection: with 5 unread of 12 it is row 5. The same bound is tested again for
    // heights and taps.
    const bool loadMoreRow =
        (type == kNotices && section == 1 &&
         row == static_cast<int>(
                    std::min<int64_t>(model_->unReadMessageCount(), static_cast<int64_t>(model_->data().size())))) ||
        (type == kFriends && section == 1 && row == static_cast<int>(model_->recommendFriends().size()));
    if (loadMoreRow) {
        auto cell = std::dynamic_pointer_cast<KNLoadMoreCell>(
            tableView.dequeueReusableCellWithIdentifier(std::string(kLoadMoreIdentifier)));
        if (!cell) {
            cell = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, std::string(kLoadMoreIdentifier));
        }
        // The cell may be a reused one that a tap has set active, or one from the other tab, so
        // active state, text and visibility are set afresh here.
        cell->setActive(false);
        cell->label()->setText(std::string(type == kNotices ? kShowReadText : KNLoadMoreCell::kLoadMoreText));
        // With the whole list already shown there is nothing more to reveal. The row still exists
        // and is hidden, and didSelectRowAtIndexPath ignores a tap on it.
        cell->setHidden(type == kNotices &&
                        static_cast<int64_t>(model_->data().size()) == model_->unReadMessageCount());
        return cell;
    }
    // Made new for each request, not dequeued, so no swipe position carries over from another row.
    auto cell = KNMessageNotifyTableItemCell::create(std::string(kNotifyCellIdentifier));
    cell->setDelegate(deleting_);
    KNMessageNotifyTableItemPtr item;
    if (type == kFriends && section == 1) {
        // The index needs no check here, because the row behind the last person has been handled
        // as the load-more row above.
        item = model_->recommendFriends()[static_cast<size_t>(row)];
        // Recommended people are no stored records, so their rows cannot be swiped.
        cell->setDirection(KNMessageNotifyTableItemCell::kNoSwipe);
    } else {
        item = getTableItemForType(type, recordAt(row));
        cell->setDirection(1);
    }
    if (item) {
        // For a recommended friend this writes into the model's own shared item, so the position
        // lasts until the row is built again.
        item->indexPath = indexPath;
    }
    // Uses the height method itself, so the cell matches the space the table reserves for it.
    cell->setFrame({0, 0, tableView.frame().width(), heightForRowAtIndexPath(tableView, indexPath).value_or(59)});
    cell->setData(item);
    return cell;
}

// The branches follow those of cellForRowAtIndexPath; a row kind added to one must be added to the
// other.
std::optional<double> KNMessageNotifyController::heightForRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath& indexPath) {
    const int32_t type = model_->type();
    if (type == kNotices && indexPath.section == 0) {
        return KNNTipsNotifyTableItemCell::heightForItem(tipsSummaryItem(false));
    }
    if (type == kNotices && indexPath.section == 1 &&
        indexPath.row >= std::min<int64_t>(model_->unReadMessageCount(), static_cast<int64_t>(model_->data().size()))) {
        return KNLoadMoreCell::heightLoadMoreCell();
    }
    if (type == kFriends && indexPath.section == 1) {
        const auto& people = model_->recommendFriends();
        if (static_cast<size_t>(indexPath.row) >= people.size()) {
            return KNLoadMoreCell::heightLoadMoreCell();
        }
        return KNMessageNotifyTableItemCell::heightForItem(*people[static_cast<size_t>(indexPath.row)]);
    }
    // Builds the item just to measure it, so this runs once more for the cell itself.
    const auto item = getTableItemForType(type, recordAt(indexPath.row));
    return item ? KNMessageNotifyTableItemCell::heightForItem(*item) : 59;
}

std::optional<double> KNMessageNotifyController::heightForHeaderInSection(ui::TableView&, int section) {
    // The 23 matches the height of the header and its label in viewForHeaderInSection.
    return model_->type() == kFriends && section == 1 ? 23 : 0;
}

ui::ViewPtr KNMessageNotifyController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    if (model_->type() != kFriends || section != 1) {
        return nullptr;
    }
    auto header = ui::View::create({0, 0, tableView.frame().width(), 23});
    header->setBackgroundColor(gfx::Color::rgb255(225, 228, 232));
    auto label = ui::Label::create({10, 0, tableView.frame().width() - 20, 23});
    label->setBackgroundColor(gfx::Color::clearColor());
    // The label is styled when the header is made; the reload after a skin change brings a new
    // one.
    KCResManager::sharedInstance()->setLabel(label.get(), "5ListViceLabel");
    label->setText(std::string(kMayKnowTitle));
    header->addSubview(label);
    return header;
}

void KNMessageNotifyController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const int32_t type = model_->type();
    if (type == kFriends && indexPath.section == 1) {
        const auto& people = model_->recommendFriends();
        // Past the last person lies the load-more row. The new people appear when
        // modelDidFinishLoad reloads the table.
        if (static_cast<size_t>(indexPath.row) >= people.size()) {
            resetLoadMoreCellIfneed(true);
            model_->load(true);
            return;
        }
        const auto& person = people[static_cast<size_t>(indexPath.row)];
        enterProfile(person->uid, person->message, person->headURL);
        KNMessageNotifyServer::countTap(base::Array{base::Value("2")});
        return;
    }
    if (type == kNotices && indexPath.section == 0) {
        // The notices screen, by its class: it reads the centre's class operations itself.
        const KNControllerClass* tipsClass = KNControllerFactory::classNamed(kTipsClassName);
        // Nothing is pushed when the class is not registered, has no maker, or the screen stands
        // outside a navigation controller; the red dot below is cleared all the same.
        if (const auto tips = tipsClass && tipsClass->make ? tipsClass->make() : nullptr;
            tips && navigationController()) {
            navigationController()->pushViewController(tips, true);
        }
        if (const auto cell =
                std::dynamic_pointer_cast<KNNTipsNotifyTableItemCell>(tableView.cellForRowAtIndexPath(indexPath))) {
            cell->clearRedDot();
        }
        return;
    }
    // Section 0 has returned above, so this is a row of the notice list at or behind the last
    // unread one.
    if (type == kNotices &&
        indexPath.row >= std::min<int64_t>(model_->unReadMessageCount(), static_cast<int64_t>(model_->data().size()))) {
        if (static_cast<int64_t>(model_->data().size()) == model_->unReadMessageCount()) {
            return;
        }
        if (const auto cell = std::dynamic_pointer_cast<KNLoadMoreCell>(tableView.cellForRowAtIndexPath(indexPath))) {
            cell->setActive(true);
        }
        model_->setIsShowAll(true);
        // Raising the count to the number of records makes the row bound cover them all: 5 of 12
        // become 12, and the reload gives 13 rows with the last one hidden.
        model_->setUnReadMessageCount(static_cast<int64_t>(model_->data().size()));
        tableView.reloadData();
        return;
    }
    openRecord(recordAt(indexPath.row));
}

// Order matters for a notice: it is marked read, its page is opened, then it is marked processed
// and its red dot removed. Friend requests and records without a type leave earlier, after opening
// the profile.
void KNMessageNotifyController::openRecord(const base::Value& record) {
    if (!record.isDictionary()) {
        return;
    }
    const int64_t userId = KCNoticeRecord::idValue(firstOf(record["user_id"])).value_or(0);
    const std::string name = valueText(firstOf(record["user_name"]));
    // Stays unset when the record has no picture text, which enterProfile passes on as no picture
    // and not as an empty address.
    std::optional<std::string> head;
    if (const auto text = firstOf(record["head_url"]).asString()) {
        head = std::string(*text);
    }
    if (!record.contains("type")) {
        enterProfile(userId, name, head);
        KNMessageNotifyServer::countTap(base::Array{base::Value("2")});
        return;
    }
    const int32_t type = KNMessageNotifyServer::typeOf(record);
    const int64_t source = KCNoticeRecord::idValue(record["source_id"]).value_or(0);
    // Returning here keeps friend requests away from the read marks and the comment page meant for
    // notices.
    if (KNNotifyTypeManager::isSupportFriendsRequestMessage(type)) {
        enterProfile(userId, name, head);
        Store::setFriendRequestProcessedForSourceid(source);
        return;
    }
    if (!KNNotifyTypeManager::isSupportMessage(type)) {
        return;
    }
    // A like is tested before the type, so a like record of type 543 is still marked as a like.
    // The second chain, after the jump, makes the same three-way choice and has to stay in step
    // with this one.
    const bool like = KCNoticeRecord::integer(record["likeMsg"]) == 1;
    if (like) {
        readNewsRequestBySourceid(valueText(record["source_id"]), std::to_string(KNNotifyTypeManager::kLikeParentType));
    } else if (type == 543) {
        // This type is marked by message ids and not by source, and one record can carry several
        // of them.
        readNewsMessageByMessageIds(idTexts(record["id"]));
    } else {
        readNewsRequestBySourceid(valueText(record["source_id"]), valueText(record["type"]));
    }
    jumpPageForMessageType(type, record);
    if (like) {
        Store::setReplyMessageProcessed(source, 1, false, type);
    } else if (type == 543) {
        setTagFriendMessageProcessed(record["id"]);
    } else {
        Store::setReplyMessageProcessed(source, 0, true, type);
    }
    KNMessageNotifyServer::removeRedDot(record["source_id"], Store::kRedDotReplyMessage);
    KNMessageNotifyServer::countTap(base::Array{base::Value("2")});
}

void KNMessageNotifyController::jumpPageForMessageType(int32_t type, const base::Value& record) {
    // These three types lead to the home page of the record's owner. Without a positive owner id
    // no page opens, while openRecord still marks the record processed.
    if (type == 14 || type == 15 || type == 26) {
        const int64_t owner = KCNoticeRecord::idValue(record["owner_id"]).value_or(0);
        if (owner > 0) {
            HomeRoutes::kPageHome.pushOver(*this, {owner, true});
        }
        return;
    }
    NewsFeedRoutes::kCommentList.pushOver(*this, NewsFeedRoutes::CommentList::ofNotice(record));
}

void KNMessageNotifyController::enterProfile(int64_t userId, const std::string& name,
                                             const std::optional<std::string>& headUrl) {
    // The id alone tells a page from a person. A person's screen also gets the name and picture
    // already at hand.
    if (KCUser::isPageUser(userId)) {
        HomeRoutes::kPageHome.pushOver(*this, {userId});
    } else {
        HomeRoutes::kUserHome.pushOver(*this, {userId, name, headUrl});
    }
}

void KNMessageNotifyController::modelDidFinishLoad(KNModel& model) {
    KNNavigationTableViewController::modelDidFinishLoad(model);
    // The table may be gone when a load ends after the view was unloaded. The reload also brings
    // overlay and button up to date through the row counts.
    if (const auto& table = tableView()) {
        table->reloadData();
    }
}

// --- Progress

void KNMessageNotifyController::showLoadingView(const std::string& text) {
    auto hud = ui::HUD::create(*view());
    hud->setLabelText(text);
    hud->setMargin(10);
    // Lets the indicator leave the view once hidden, so repeated calls do not pile up hidden ones.
    hud->setRemoveFromSuperViewOnHide(true);
    view()->addSubview(hud);
    hud->show(true);
}

void KNMessageNotifyController::hideLoadingView() {
    // refreshData and notifyMessage can get here while no view is loaded.
    if (view()) {
        ui::HUD::hideHUDForView(*view(), true);
    }
}
