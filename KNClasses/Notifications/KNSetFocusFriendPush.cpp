/*
 * Builds a two-section settings table, one master row above one row per friend, and holds the
 * edits in memory until the back button sends them. Each cell's switch reports through a weak
 * delegate to focusPushSwith, which tells the master row from a friend's by its uid. The fetched
 * reply fills settingList_, and rows, footers and the saved id list are all derived from it and
 * isNewsfeedRemindOn_. loadView has to run before viewDidLoad, because it reads the stored master
 * value that decides whether the friends are fetched.
 */
#include "KNClasses/Notifications/KNSetFocusFriendPush.h"

#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr std::string_view kFocusCellIdentifier = "focusfriendcell";
constexpr double kFocusRowHeight = 45;
constexpr double kFocusFooterHeight = 29;

// Text is taken as it is and a number is written out, so 42 and "42" both become "42" and compare
// equal as uids. A value that is neither gives an empty string.
std::string focusTextOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

// Accepts true, a non-zero number such as 1, or text such as "1" as on. A value that is none of
// the three kinds counts as off.
bool focusFlagOf(const base::Value& value) {
    if (const auto flag = value.asBool()) {
        return *flag;
    }
    if (const auto number = value.asInt64()) {
        return *number != 0;
    }
    const auto text = value.asString();
    return text && base::text::longLongValue(*text) != 0;
}

// The dictionary is taken by value, so adding the session key changes no caller's copy. Both
// handlers are set before the query is sent, so an answer cannot arrive without one.
void sendFocusCall(base::Dictionary params, std::string_view method, std::function<void(const base::Value&)> done,
                   std::function<void(const KCError&)> failed) {
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    assistant->setOnCompletion(std::move(done));
    assistant->setOnError(std::move(failed));
    assistant->sendQuery(params, method);
}

} // namespace

// --- Cell

KNFocusFriendPushCell::KNFocusFriendPushCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kFocusCellIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    textLabel()->setBackgroundColor(gfx::Color::clearColor());
}

// Runs again whenever the table reuses the cell. The switch and its target are made on the first
// call only, so a reused cell does not report one change twice. item_ is a copy, and its state
// stays as it was at this call.
void KNFocusFriendPushCell::setObject(const KNFocusFriendPushItem& item) {
    item_ = item;
    textLabel()->setText(item.userName);
    if (!focusSwitch_) {
        focusSwitch_ = ui::Switch::create();
        // The cell owns the switch and the switch holds this callback, so a strong reference back
        // to the cell would keep both alive for good.
        focusSwitch_->addTarget(
            this, ui::ControlEventValueChanged,
            base::bindWeak(this, [](KNFocusFriendPushCell& cell, ui::Control&) { cell.setNewsfeedRemind(); }));
        setAccessoryView(focusSwitch_);
    }
    focusSwitch_->setOn(item.isFocusStatusON);
}

// The new state travels as the second argument, since item_ still carries the old one. If the
// screen is already gone, the change is dropped.
void KNFocusFriendPushCell::setNewsfeedRemind() {
    if (const auto delegate = delegate_.lock()) {
        delegate->focusPushSwith(item_, focusSwitch_->isOn());
    }
}

// --- Screen

void KNSetFocusFriendPush::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNSetFocusFriendPush>(std::string(kClassName)));
}

// With friend 12 on, 15 off and 20 on the result is "12,20,". With nobody on it is ",", so the
// parameter is not sent empty.
std::string KNSetFocusFriendPush::remindedIds(const std::vector<KNFocusFriendPushItem>& items) {
    std::string ids;
    for (const KNFocusFriendPushItem& item : items) {
        if (item.isFocusStatusON) {
            ids += item.uid + ",";
        }
    }
    return ids.empty() ? "," : ids;
}

void KNSetFocusFriendPush::loadView() {
    KNNavigationViewController::loadView();
    const auto skin = KCResManager::sharedInstance();
    if (const auto colour = skin->colorForKey("_comment_cell_bg_color")) {
        view()->setBackgroundColor(*colour);
    }
    setTitle(std::string(kTitle));
    const gfx::Size screen = gfx::Screen::size();
    // The table starts below the 44-point bar and is 64 shorter than the screen: on a
    // 480-point-high screen it is 416 high and ends at 460.
    tableview_ = ui::TableView::create({0, 44, screen.width, screen.height - 64}, ui::TableViewStyle::Grouped);
    tableview_->setBackgroundColor(gfx::Color::clearColor());
    tableview_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The screen owns the table, so the table gets only weak references back. shared_from_this
    // requires that a shared pointer already owns the screen here.
    const auto self = std::static_pointer_cast<KNSetFocusFriendPush>(shared_from_this());
    tableview_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableview_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableview_);
    // This is the working copy that the master switch edits; saveRemindData later compares it with
    // the stored value to see whether it changed.
    isNewsfeedRemindOn_ = KNSettingManager::newsfeedRemindValue();

    // Leaving by the back button saves first.
    const auto& bar = navBar();
    bar->clearBackBtn();
    bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    bar->backButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSetFocusFriendPush& screen, ui::Control&) { screen.backButtonAction(); }));
    bar->setNeedsLayout();
}

void KNSetFocusFriendPush::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    sendRemindDataRequest();
}

// Only the table is dropped. The friend list and its fetched mark stay, so a rebuilt view shows
// the friends without another request; the null checks on tableview_ cover the time in between.
void KNSetFocusFriendPush::kelvorViewDidUnload() {
    tableview_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNSetFocusFriendPush::sendRemindDataRequest() {
    // No request is needed while the master is off, since the friend rows are hidden then, nor
    // after a successful fetch. fetching_ keeps quick off-and-on switching from starting a second
    // request beside the first.
    if (!isNewsfeedRemindOn_ || hasGetRemindData_ || fetching_) {
        return;
    }
    fetching_ = true;
    sendFocusCall({}, "push/getFocusFriendPush",
                  base::bindWeak(this,
                                 [](KNSetFocusFriendPush& screen, const base::Value& reply) {
                                     screen.fetching_ = false;
                                     // Set even when the reply has no "friend_list" array, so an
                                     // empty answer counts as fetched and is not asked for again.
                                     screen.hasGetRemindData_ = true;
                                     screen.settingList_.clear();
                                     if (const base::Value& list = reply.find("friend_list"); list.isArray()) {
                                         for (const base::Value& entry : list.asArray()) {
                                             screen.settingList_.push_back({focusFlagOf(entry["state"]),
                                                                            focusTextOf(entry["user_name"]),
                                                                            focusTextOf(entry["user_id"])});
                                         }
                                     }
                                     if (screen.tableview_) {
                                         screen.tableview_->reloadData();
                                     }
                                 }),
                  // A failed fetch leaves the list empty; switching on again fetches again.
                  base::bindWeak(this, [](KNSetFocusFriendPush& screen, const KCError&) { screen.fetching_ = false; }));
}

// Only memory changes here. The master case may start the fetch and reloads at once, because the
// friend rows and both footers depend on it; a fetch that succeeds reloads the table again.
void KNSetFocusFriendPush::focusPushSwith(const KNFocusFriendPushItem& item, bool on) {
    if (item.uid == kMasterUid) {
        isNewsfeedRemindOn_ = on;
        sendRemindDataRequest();
        if (tableview_) {
            tableview_->reloadData();
        }
        return;
    }
    // No reload is needed, as the switch already shows its new state. The list must still follow
    // it, because reused cells and remindedIds read from there. A uid that is not in the list
    // changes nothing.
    for (KNFocusFriendPushItem& friendItem : settingList_) {
        if (friendItem.uid == item.uid) {
            friendItem.isFocusStatusON = on;
            break;
        }
    }
}

// Saving comes first because popping may release the screen. The calls it starts do not hold the
// screen, so their answers may come after it is gone.
void KNSetFocusFriendPush::backButtonAction() {
    saveRemindData();
    if (navigationController()) {
        navigationController()->popViewControllerAnimated(true);
    }
}

// Turning the master on sends both calls, leaving it on sends only the friends, turning it off
// sends only the master, and leaving it off sends nothing.
void KNSetFocusFriendPush::saveRemindData() {
    if (isNewsfeedRemindOn_ != KNSettingManager::newsfeedRemindValue()) {
        saveMainFocusPushStatus();
    }
    if (isNewsfeedRemindOn_) {
        saveEachFocusPushStatus();
    }
}

void KNSetFocusFriendPush::saveMainFocusPushStatus() {
    // Copied so that the answer stores exactly the value that was sent, without needing the
    // screen.
    const bool on = isNewsfeedRemindOn_;
    // The screen may be gone when the answer comes: the failure is told on the window's key view then.
    std::weak_ptr<ui::View> shown = view();
    const auto failed = [shown] {
        if (const auto view = shown.lock()) {
            HUDShortcuts::showHUDAddedTo(view, std::string("设置失败"), 1);
        }
    };
    sendFocusCall(
        {{"flag", base::Value(on ? 1 : 0)}, {"tag", base::Value(1)}}, "push/set",
        [on, failed](const base::Value& reply) {
            // The server may answer 1 as a number or as text. Any other result keeps the old
            // stored value, which the screen reads again the next time it loads.
            if (reply.find("result").asInt64() == 1 || reply.find("result").asString() == "1") {
                KNSettingManager::setNewsfeedRemindValue(on);
                base::NotificationCenter::defaultCenter().post(kSettingFocusPushStatusChanged);
            } else {
                failed();
            }
        },
        [failed](const KCError&) { failed(); });
    // Stands outside the handlers, so it runs whether or not the server accepts the change.
    FeatureIntroManager::sharedInstance().resetFeatureItemShowedNumWithKey("special_notify_alert", 1);
}

// An empty list can also mean that the fetch failed or is still running. Sending "," then would
// tell the server that no friend is reminded. The call goes out even if no friend was switched,
// and its failure is not shown.
void KNSetFocusFriendPush::saveEachFocusPushStatus() {
    if (settingList_.empty()) {
        return;
    }
    sendFocusCall(
        {{"user_id", base::Value(remindedIds(settingList_))}}, "push/setFocusFriendPush", [](const base::Value&) {},
        [](const KCError&) {});
}

int KNSetFocusFriendPush::numberOfRowsInSection(ui::TableView&, int section) {
    if (section == 0) {
        return 1;
    }
    // Switching the master off hides the friends but keeps them in settingList_, so switching it
    // on again brings their states back.
    return isNewsfeedRemindOn_ ? static_cast<int>(settingList_.size()) : 0;
}

ui::TableViewCellPtr KNSetFocusFriendPush::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNFocusFriendPushCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kFocusCellIdentifier)));
    if (!cell) {
        cell = std::make_shared<KNFocusFriendPushCell>();
    }
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("systemSettingItemBgColor")) {
        cell->setBackgroundColor(*colour);
    }
    cell->setDelegate(std::static_pointer_cast<KNSetFocusFriendPush>(shared_from_this()));
    // The master row uses the same cell as a friend. Its reserved uid is what focusPushSwith
    // recognises, so both places must use kMasterUid.
    if (indexPath.section == 0) {
        cell->setObject({isNewsfeedRemindOn_, std::string(kTitle), std::string(kMasterUid)});
    } else if (static_cast<size_t>(indexPath.row) < settingList_.size()) {
        cell->setObject(settingList_[static_cast<size_t>(indexPath.row)]);
    }
    return cell;
}

std::optional<double> KNSetFocusFriendPush::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kFocusRowHeight;
}

// Exactly one of the two sections has text at a time: the first while the master is off or the
// list is empty, the second once the master is on and there are friends to show.
std::string KNSetFocusFriendPush::footerText(int section) const {
    if (section == 0) {
        if (!isNewsfeedRemindOn_) {
            return "开启后，你将收到他(她)的新鲜事推送提醒";
        }
        return settingList_.empty() ? "您还未添加特别关注好友" : "";
    }
    return isNewsfeedRemindOn_ && !settingList_.empty() ? "关闭后，你将无法收到他(她)的新鲜事实时提醒" : "";
}

// Height and view both ask footerText, so a section without text takes no room and the two cannot
// disagree.
std::optional<double> KNSetFocusFriendPush::heightForFooterInSection(ui::TableView&, int section) {
    return footerText(section).empty() ? 0 : kFocusFooterHeight;
}

ui::ViewPtr KNSetFocusFriendPush::viewForFooterInSection(ui::TableView& tableView, int section) {
    const std::string text = footerText(section);
    auto footer = ui::View::create({0, 0, tableView.frame().width(), text.empty() ? 0 : kFocusFooterHeight});
    if (text.empty()) {
        return footer;
    }
    // Leaves 10 points on each side, so a 320-wide table gives a 300-wide label.
    auto label = ui::Label::create({10, 0, tableView.frame().width() - 20, kFocusFooterHeight});
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setFont(gfx::Font::systemFont(13));
    label->setNumberOfLines(2);
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("systemSettingFooterLabelColor")) {
        label->setTextColor(*colour);
    }
    label->setText(text);
    footer->addSubview(label);
    return footer;
}
