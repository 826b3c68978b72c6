/*
 * Runs the settings table, where a list of sections holding row titles drives the cells and the
 * taps. The titles double as keys: cellForRowAtIndexPath and didSelectRowAtIndexPath compare the
 * very strings that rowsFor puts into settingList_. Switches write to KNSettingManager or ask a
 * server, the quiet hours come from two wheels that slide up from below, and many other rows open
 * screens by name through the factory. loadView must have built the table, wheels and tip labels
 * before viewDidLoad fills them and sends its queries. Replies reach the screen through weak
 * bindings, so a pending request does not keep it alive.
 */
#include "KNClasses/Floors/Settings/Screens/KNSettingViewController.h"

#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KCSetUndisturbedRequest.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/Screens/KNAPISetViewController.h"
#include "KNClasses/Floors/Settings/Screens/KNSettingPages.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KCStartup.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/KSBaseIq.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/AddressBook.h"
#include "platform/device/Device.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"

#include <cstdio>

namespace {

// Position of the quiet hours in rowsFor. Adding or removing a section before it means changing
// this number, the section numbers in footerFor and heightForFooterInSection, and the 8 that
// cellForRowAtIndexPath tests for the clearing rows.
constexpr int kQuietHoursSection = 4;
// How far the wheels' panel rises above the bottom line that showPickerView works out.
constexpr double kPickerTop = 240;

// A guide member loses the special-follow news row but keeps the section, so the indexes of later
// sections are the same for everyone. A title changed here must change in the comparisons of the
// cell and tap methods too, or its row loses its switch or action.
std::vector<std::vector<std::string>> rowsFor(bool guide) {
    std::vector<std::string> reminders;
    if (!guide) {
        reminders.emplace_back("特别关注新鲜事提醒");
    }
    reminders.emplace_back("特别关注生日提醒");
    return {{"发送队列", "阅读模式"},
            {"声音", "振动"},
            reminders,
            {"屏蔽陌生人消息"},
            {"防打扰"},
            {"手机通讯录匹配"},
            {KNSettingManager::loginByVerifyCode() ? "设置新密码" : "修改密码", "绑定手机号", "屏蔽好友", "黑名单"},
            {"官方公共主页", "新功能介绍", "意见反馈", "给我们评分", "关于凯沃"},
            {"清除缓存", "清除聊天记录"}};
}

// Sections without a hint give an empty string, which viewForFooterInSection turns into a blank
// footer. The sections with text, 1 to 5, are the ones heightForFooterInSection makes 29 points
// high.
std::string footerFor(int section) {
    switch (section) {
    case 1:
        return "当收到消息时，你可以设置是否需要声音或振动";
    case 2:
        return KCMainUser::sharedInstance()->isGuide() ? "开启后，可接收到特别关注好友的生日提醒"
                                                       : "开启后，可接收到特别关注的新鲜事和生日提醒";
    case 3:
        return "开启后，将不再接收陌生人的聊天消息";
    case 4:
        return "开启防打扰后，可在指定时间内暂停消息推送提醒";
    case 5:
        return "开启后，将为你推荐手机通讯录中的凯沃好友";
    default:
        return {};
    }
}

// Hour 9 gives "09:00" and 24 gives "24:00". Two digits are needed because hourOf reads exactly
// the first two characters back; the text takes five characters and its end mark, which fits the
// buffer.
std::string hourText(int hour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:00", hour);
    return text;
}

// Turns each blank into an underscore, so "a b" goes out as "a_b".
std::string updateInfoText(std::string_view text) {
    return base::text::replaceAll(text, " ", "_");
}

// A reply's number, given as a number or as text.
std::optional<int64_t> replyInteger(const base::Value& value) {
    // The number form is tried first, then non-empty text. Anything else gives nullopt, which
    // equals no number, so callers comparing with 1 or 2 treat it as a no.
    if (const auto number = value.asInt64()) {
        return number;
    }
    if (const auto text = value.asString(); text && !text->empty()) {
        return base::text::longLongValue(*text);
    }
    return std::nullopt;
}

// Reads the two leading digits: "09:00" gives 0 * 10 + 9 = 9. Text shorter than two characters
// gives 0. The characters are not checked for being digits, so the text must have the form
// hourText makes.
int hourOf(const std::string& text) {
    return text.size() >= 2 ? (text[0] - '0') * 10 + (text[1] - '0') : 0;
}

} // namespace

// The quiet hours' wheels ask and tell the screen while it lives.
class KNSettingPickerListener final : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    // Passes the wheels' questions on to the screen. Once the screen is gone the wheels have no
    // rows and no titles, and a selection is dropped.
    explicit KNSettingPickerListener(std::weak_ptr<KNSettingViewController> screen) : screen_(std::move(screen)) {}
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 2; }
    int numberOfRowsInComponent(ui::PickerView& picker, int component) override {
        const auto screen = screen_.lock();
        return screen ? screen->numberOfRowsInComponent(picker, component) : 0;
    }
    std::optional<std::string> titleForRow(ui::PickerView& picker, int row, int component) override {
        const auto screen = screen_.lock();
        return screen ? screen->titleForRow(picker, row, component) : std::nullopt;
    }
    void didSelectRow(ui::PickerView& picker, int row, int component) override {
        if (const auto screen = screen_.lock()) {
            screen->didSelectRow(picker, row, component);
        }
    }

private:
    // Weak because the screen holds this listener in pickerListener_; a strong reference would
    // keep both alive for good.
    std::weak_ptr<KNSettingViewController> screen_;
};

void KNSettingViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNSettingViewController>(std::string(kClassName)));
    // Registers the small pages along with the settings screen, so that one call makes them
    // available to openScreen and to the about page's long press. Pages opened by other names have
    // to be registered elsewhere.
    KNFeedBackViewController::registerClass();
    KNAboutKelVorViewController::registerClass();
    KNReadModelSetViewController::registerClass();
    KNAPISetListViewController::registerClass();
}

// Shifts round down: 3500000 bytes give "3M", and 1048575, one short of a megabyte, gives "1023K".
// Kilobytes start at 2048, so 2047 is still written as bytes and 2048 becomes "2K".
std::string KNSettingViewController::clearedUsageText(uint32_t bytes) {
    if (bytes >= (1u << 20)) {
        return "清除本地缓存" + std::to_string(bytes >> 20) + "M";
    }
    if (bytes < 2048) {
        return "清除本地缓存" + std::to_string(bytes) + "Bytes";
    }
    return "清除本地缓存" + std::to_string(bytes >> 10) + "K";
}

// The rows are chosen once, from the member's state at this moment; only the quiet hours section
// is replaced later.
KNSettingViewController::KNSettingViewController() : settingList_(rowsFor(KCMainUser::sharedInstance()->isGuide())) {
    setTitle(std::string(kTitle));
    // Row n of the first wheel is hour n and row n of the second is hour n + 1, so the beginnings
    // run from "00:00" to "23:00" and the ends from "01:00" to "24:00". Row-to-hour conversions
    // elsewhere depend on this shift by one.
    for (int hour = 0; hour < 24; ++hour) {
        settingTime_[0].push_back(hourText(hour));
        settingTime_[1].push_back(hourText(hour + 1));
    }
}

// The reload makes cellForRowAtIndexPath read the reminder's stored state again for its on or off
// label. Between unloading and loading there is no table, and the next one reads the state anyway.
void KNSettingViewController::focusPushStatusChanged() {
    if (settingTableView_) {
        settingTableView_->reloadData();
    }
}

void KNSettingViewController::loadView() {
    KNNavigationViewController::loadView();
    const auto skin = KCResManager::sharedInstance();
    if (const auto colour = skin->colorForKey("_comment_cell_bg_color")) {
        view()->setBackgroundColor(*colour);
    }
    const gfx::Size screen = gfx::Screen::size();
    settingTableView_ = ui::TableView::create({0, 44, screen.width, screen.height - 64}, ui::TableViewStyle::Grouped);
    settingTableView_->setBackgroundColor(gfx::Color::clearColor());
    settingTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // Needs the screen to be owned by a shared_ptr already; the table and the listener then
    // receive weak references to it.
    const auto self = std::static_pointer_cast<KNSettingViewController>(shared_from_this());
    settingTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    settingTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(settingTableView_);

    // The panel starts just out of view: on a 480-point screen its top is at 460, where the table
    // ends (44 + 416). It is added after the table so that it slides over it.
    pickerBackgroundView_ = ui::View::create({0, screen.height - 20, screen.width, screen.height - 20});
    pickerBackgroundView_->setBackgroundColor(gfx::Color::clearColor());
    auto toolbar = ui::Toolbar::create({0, 0, 320, 46});
    toolbar->setItems(
        {ui::Toolbar::flexibleSpaceItem(),
         std::make_shared<ui::BarButtonItem>(
             ui::BarButtonItem::SystemItem::Done,
             base::bindWeak(this, [](KNSettingViewController& screen, ui::BarButtonItem&) { screen.choiceDone(); }))});
    pickerBackgroundView_->addSubview(toolbar);
    timeSettingPicker_ = ui::PickerView::create({0, 46, 320, 300});
    timeSettingPicker_->setShowsSelectionIndicator(true);
    // The wheels take only weak references, so the member has to own the listener; a local
    // variable would leave them without rows as soon as loadView returned.
    pickerListener_ = std::make_shared<KNSettingPickerListener>(self);
    timeSettingPicker_->setDataSource(std::weak_ptr<ui::PickerViewDataSource>(pickerListener_));
    timeSettingPicker_->setDelegate(std::weak_ptr<ui::PickerViewDelegate>(pickerListener_));
    pickerBackgroundView_->addSubview(timeSettingPicker_);
    view()->addSubview(pickerBackgroundView_);

    // Left of the row's arrow, which the official page's row keeps.
    focusView_ = KNSetTipView::create({204, 0, 70, 45});
    focusView_->textLabel()->setText(std::string("未关注"));
    newPub_ = KNSetTipView::create({240, 0, 70, 45});
    newPub_->textLabel()->setText(std::string("新版本"));
    // Stays hidden until applyUpdateReply learns of a newer version; the about row looks at this
    // flag to choose its layout.
    newPub_->setHidden(true);
    // The special-follow reminder screen tells when its master switch was stored.
    focusPushObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kSettingFocusPushStatusChanged, base::mainQueue(),
        base::bindWeak(
            this, [](KNSettingViewController& screen, const base::Notification&) { screen.focusPushStatusChanged(); }));

    // Whether the chat server refuses strangers' messages for the member.
    auto query = std::make_shared<KSGetBlockStranger>();
    auto applied = base::bindWeak(this, [](KNSettingViewController& screen, const base::Value& reply) {
        screen.applyStrangerReply(reply, false);
    });
    // The reply is copied into a task for the main queue, since applying it touches a switch, and
    // views may be changed only there.
    query->onResult(
        [applied](const base::Value& reply) { base::mainQueue().async([applied, reply] { applied(reply); }); });
    // Without a current session nothing is asked, and the switch keeps the value the screen
    // already has.
    if (const auto member = KCUserSession::current()) {
        member->netControlCenter().getBlockStranger(query);
    }
}

// Serves two replies. The first query reports the server's setting, and an unusable answer is
// passed over silently. A reply to the member's own change takes the waiting overlay down, and a
// failure puts the switch back and says why.
void KNSettingViewController::applyStrangerReply(const base::Value& reply, bool fromSwitch) {
    if (!fromSwitch) {
        if (reply.isNull() || reply["error"].isDictionary() || !reply.contains("blockvalue_value")) {
            return;
        }
        const auto value = reply["blockvalue_value"];
        // The server's 1 is accepted as text or as a number; other values mean that strangers are
        // let through.
        isforbidStranger_ = value.asString() == std::optional<std::string_view>("1") || value.asInt64() == 1;
        // The switch exists only once its row has been drawn. If the reply comes first, makeSwitch
        // later starts from the value kept here.
        if (forbidStrangerSwitch_) {
            forbidStrangerSwitch_->setOn(isforbidStranger_);
        }
        KNSettingManager::setForbidStrangerValue(isforbidStranger_);
        return;
    }
    ui::HUD::hideHUDForView(*view(), true);
    if (reply.isNull()) {
        // isforbidStranger_ still holds the last confirmed state, because the switch action does
        // not touch it, so it is what the switch returns to.
        forbidStrangerSwitch_->setOn(isforbidStranger_);
        showSimpleHUD("网络不给力，请稍后再试");
    } else if (reply["error"].isDictionary()) {
        forbidStrangerSwitch_->setOn(isforbidStranger_);
        showSimpleHUD(std::string(reply["error"]["description"].asString().value_or("")));
    } else {
        // The reply carries no error, so the switch's position becomes the confirmed state.
        isforbidStranger_ = forbidStrangerSwitch_->isOn();
    }
}

void KNSettingViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    antiDisturbHour_ = KNSettingManager::antiDisturbTimeValue();
    // Both ends are needed. With fewer than two stored entries the span falls back to 23:00 to
    // 09:00, which crosses midnight.
    if (antiDisturbHour_.size() < 2) {
        antiDisturbHour_ = {"23:00", "09:00"};
    }
    antiDisturbBeginHour_ = antiDisturbHour_[0];
    antiDisturbEndHour_ = antiDisturbHour_[1];
    timeSettingPicker_->selectRow(hourOf(antiDisturbBeginHour_) % 24, 0, false);
    // The end wheel starts at 01:00, so the row is the hour less one, with 23 added instead so
    // that it never goes negative: "09:00" gives (9 + 23) % 24 = 8, and "24:00" gives 47 % 24 =
    // 23. An end of "00:00" also lands on row 23.
    timeSettingPicker_->selectRow((hourOf(antiDisturbEndHour_) + 23) % 24, 1, false);
    // rowsFor leaves the time row out, so it has to be put back before the reload when the quiet
    // hours are already on.
    if (KNSettingManager::antiDisturbValue()) {
        replaceQuietHoursSection(true);
    }
    settingTableView_->reloadData();
    askIsFan();
    update();
}

// Asks whether the member follows the official page. Until a yes arrives, or if the request fails,
// the row keeps its "未关注" label.
void KNSettingViewController::askIsFan() {
    const auto user = KCMainUser::sharedInstance();
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    assistant->setOnCompletion(base::bindWeak(this, [](KNSettingViewController& screen, const base::Value& reply) {
        // A missing or unreadable result is nullopt, which also differs from 1 and ends here.
        if (replyInteger(reply.find("result")) != 1) {
            return;
        }
        screen.isFan_ = true;
        screen.focusView_->textLabel()->setText(std::string("已关注"));
        // The label changes by itself, but the row's selection style is chosen when its cell is
        // made, so the table has to make it again.
        if (screen.settingTableView_) {
            screen.settingTableView_->reloadData();
        }
    }));
    assistant->setOnError([](const KCError&) {});
    assistant->sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                                          {"user_id", base::Value(user->userId().value_or(0))},
                                          {"page_id", base::Value(kOfficialPageId)}},
                         "page/isFans");
}

// Asks for a newer version without troubling the member: an error is ignored, and the about row
// simply stays as it was.
void KNSettingViewController::update() {
    const auto config = KCConfig::globalConfig();
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    assistant->setOnCompletion(base::bindWeak(
        this, [](KNSettingViewController& screen, const base::Value& reply) { screen.applyUpdateReply(reply); }));
    assistant->setOnError([](const KCError&) {});
    assistant->sendQuery(
        base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                         {"name", base::Value(0)},
                         {"property", base::Value(6)},
                         {"subproperty", base::Value(0)},
                         {"version", base::Value(config->version())},
                         {"pubdate", base::Value(config->pubdate())},
                         {"ua", base::Value(updateInfoText(UIDeviceIdentifierAddition::machineModelName()))},
                         {"os", base::Value(updateInfoText(device::Device::systemVersion()))},
                         {"channelId", base::Value(config->fromID())},
                         {"up", base::Value(0)}},
        "phoneclient/getUpdateInfo");
}

// The reply must have a type and a configInfo dictionary with a leftKey. If one of them is missing
// the whole reply is ignored, its lastTag included.
void KNSettingViewController::applyUpdateReply(const base::Value& reply) {
    if (!reply.contains("type") || !reply["configInfo"].isDictionary() || !reply["configInfo"].contains("leftKey")) {
        return;
    }
    const auto type = replyInteger(reply["type"]);
    // Only types 1 and 2 count as a new version. The link is kept for the about page, and the
    // reload lets its row swap the arrow for the tip.
    if (type == 1 || type == 2) {
        updateUrl_ = std::string(reply.find("url").asString().value_or(""));
        newPub_->setHidden(false);
        if (settingTableView_) {
            settingTableView_->reloadData();
        }
    }
    // Stored even when the type brought no new version. An empty text is skipped, while a tag that
    // is not text counts as filled through the "x": a numeric 17 is stored, "" is not.
    if (const auto tag = reply.find("lastTag"); !tag.isNull() && !tag.asString().value_or("x").empty()) {
        KNSettingManager::setLastTagForUpdate(tag);
    }
}

// Lets go of the table and the wheels, which loadView builds anew. The switches stay in their
// members and return to the new table's cells in the positions they had.
void KNSettingViewController::kelvorViewDidUnload() {
    settingTableView_.reset();
    timeSettingPicker_.reset();
    pickerBackgroundView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// --- Table

int KNSettingViewController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(settingList_.size());
}

// A section outside the list has no rows; the signed index is tested against zero before it is
// cast, since a negative one would turn into a huge size.
int KNSettingViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return section >= 0 && static_cast<size_t>(section) < settingList_.size()
               ? static_cast<int>(settingList_[static_cast<size_t>(section)].size())
               : 0;
}

// The position is set before the handler is attached, so setting the initial value cannot run it.
// Taking the handler as a member pointer lets one weak binding serve all the switches.
std::shared_ptr<ui::Switch> KNSettingViewController::makeSwitch(bool on, void (KNSettingViewController::*handler)()) {
    auto toggle = ui::Switch::create();
    toggle->setOn(on);
    toggle->addTarget(
        this, ui::ControlEventValueChanged,
        base::bindWeak(this, [handler](KNSettingViewController& screen, ui::Control&) { (screen.*handler)(); }));
    return toggle;
}

// Makes a fresh cell on each call and picks its right-hand side by title: a switch, the time span,
// nothing, a tip or the arrow. The early returns matter, as whatever reaches the end gets the
// arrow as its accessory.
ui::TableViewCellPtr KNSettingViewController::cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto skin = KCResManager::sharedInstance();
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, std::string("settingCell"));
    if (const auto colour = skin->colorForKey("systemSettingItemBgColor")) {
        cell->setBackgroundColor(*colour);
    }
    const std::string& title = settingList_[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
    cell->textLabel()->setBackgroundColor(gfx::Color::clearColor());
    cell->textLabel()->setText(title);
    if (const auto colour = skin->colorForKey("systemSettingTextLabelColor")) {
        cell->textLabel()->setTextColor(*colour);
    }
    // Each switch is made once, on the first drawing of its row, and reused by later cells. A
    // reload therefore keeps its position, and the handlers can read it from the member.
    std::shared_ptr<ui::Switch> toggle;
    if (title == "声音") {
        toggle = voiceSwitch_
                     ? voiceSwitch_
                     : (voiceSwitch_ = makeSwitch(KNSettingManager::voiceValue(), &KNSettingViewController::setVoice));
    } else if (title == "振动") {
        toggle = vibrationSwitch_ ? vibrationSwitch_
                                  : (vibrationSwitch_ = makeSwitch(KNSettingManager::vibrationValue(),
                                                                   &KNSettingViewController::setVibration));
    } else if (title == "特别关注生日提醒") {
        toggle = specialBrithdayMindSwitch_
                     ? specialBrithdayMindSwitch_
                     : (specialBrithdayMindSwitch_ = makeSwitch(KNSettingManager::specialBirthdayRemindValue(),
                                                                &KNSettingViewController::setSpecialBrithdayMind));
    } else if (title == "屏蔽陌生人消息") {
        toggle = forbidStrangerSwitch_
                     ? forbidStrangerSwitch_
                     : (forbidStrangerSwitch_ =
                            makeSwitch(isforbidStranger_, &KNSettingViewController::forbidStrangerSwitchAction));
    } else if (title == "防打扰") {
        toggle = antiDisturbSwitch_ ? antiDisturbSwitch_
                                    : (antiDisturbSwitch_ = makeSwitch(KNSettingManager::antiDisturbValue(),
                                                                       &KNSettingViewController::setAntiDisturb));
    } else if (title == "手机通讯录匹配") {
        toggle = watchAddressBookChangeSwitch_
                     ? watchAddressBookChangeSwitch_
                     : (watchAddressBookChangeSwitch_ = makeSwitch(KNSettingManager::watchAddressBookValue(),
                                                                   &KNSettingViewController::setWatchAddressBook));
    }
    if (toggle) {
        cell->setAccessoryView(toggle);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return cell;
    }
    // The label is shared between cells too, so choiceDone can change the text directly without a
    // reload.
    if (title == kQuietHoursRow) {
        if (!valueLabel_) {
            valueLabel_ = ui::Label::create({0, 0, 100, 30});
            valueLabel_->setBackgroundColor(gfx::Color::clearColor());
            valueLabel_->setTextAlignment(gfx::TextAlignment::Right);
        }
        if (const auto colour = skin->colorForKey("systemSettingTextLabelColor")) {
            valueLabel_->setTextColor(*colour);
        }
        valueLabel_->setText(antiDisturbBeginHour_ + "-" + antiDisturbEndHour_);
        cell->setAccessoryView(valueLabel_);
        return cell;
    }
    // The clearing rows open no screen, so they are centred and have no arrow.
    if (indexPath.section == 8) {
        cell->textLabel()->setTextAlignment(gfx::TextAlignment::Center);
        return cell;
    }
    if (title == "官方公共主页") {
        // The one tip view moves from the previous cell to the new one. It is taken off its old
        // parent first so that it never shows in two places.
        focusView_->removeFromSuperview();
        cell->contentView()->addSubview(focusView_);
        // Only the highlight goes for a follower; a tap still opens the page.
        if (isFan_) {
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        }
    }
    if (title == "关于凯沃") {
        newPub_->removeFromSuperview();
        cell->contentView()->addSubview(newPub_);
        // With the tip showing, the row ends here without an arrow, as the tip takes that place.
        if (!newPub_->isHidden()) {
            return cell;
        }
    }
    if (title == "特别关注新鲜事提醒") {
        auto state = ui::Label::create({250, 7.5, 50, 30});
        state->setBackgroundColor(gfx::Color::clearColor());
        if (const auto colour = skin->colorForKey("systemSettingFooterLabelColor")) {
            state->setTextColor(*colour);
        }
        state->setText(std::string(KNSettingManager::newsfeedRemindValue() ? "打开" : "关闭"));
        cell->contentView()->addSubview(state);
    }
    const auto icon = skin->imageForKey("system_setting_icon");
    // A skin without the icon still gets a 10 by 14 space.
    auto arrow = ui::Button::create({0, 0, icon ? icon->size().width : 10, icon ? icon->size().height : 14});
    arrow->setImage(icon);
    // The arrow is only a picture; disabled, it does not act as a button of its own.
    arrow->setEnabled(false);
    cell->setAccessoryView(arrow);
    return cell;
}

std::optional<double> KNSettingViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<double> KNSettingViewController::heightForHeaderInSection(ui::TableView&, int) {
    return 10;
}

// Sections 1 to 5 leave room for their hint, 7 gets a wider gap before the clearing rows, 0 gets
// none, and the rest, 6 and 8, get 10.
std::optional<double> KNSettingViewController::heightForFooterInSection(ui::TableView&, int section) {
    if (section >= 1 && section <= 5) {
        return 29;
    }
    return section == 7 ? 19 : section == 0 ? 0 : 10;
}

// Returns a view even without a hint, so a section with no text gets an empty footer.
ui::ViewPtr KNSettingViewController::viewForFooterInSection(ui::TableView& tableView, int section) {
    const std::string text = footerFor(section);
    auto footer = ui::View::create({0, 0, tableView.frame().width(), 29});
    if (text.empty()) {
        return footer;
    }
    auto label = ui::Label::create({10, 0, tableView.frame().width() - 20, 29});
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setFont(gfx::Font::systemFont(13));
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("systemSettingFooterLabelColor")) {
        label->setTextColor(*colour);
    }
    label->setText(text);
    footer->addSubview(label);
    return footer;
}

// Opens a page by its registered name. A name the factory does not know, a page without a
// navigation controller or a failed creation leaves the member on this screen with no message.
void KNSettingViewController::openScreen(std::string_view className, const base::Value& params) {
    const KNControllerClass* screenClass = KNControllerFactory::classNamed(className);
    if (!screenClass || !navigationController()) {
        return;
    }
    // Null parameters mean plain creation; others go through "initWithParams:" as the single
    // argument, so the page has them before it is pushed.
    std::shared_ptr<ui::ViewController> screen =
        params.isNull() ? (screenClass->make ? screenClass->make() : nullptr)
                        : KNControllerFactory::invoke(*screenClass, "initWithParams:", base::Array{params});
    if (screen) {
        navigationController()->pushViewController(screen, true);
    }
}

// The title is a reference into settingList_ and is read again after the action, so nothing called
// from here may replace its section in the meantime.
void KNSettingViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const std::string& title = settingList_[static_cast<size_t>(indexPath.section)][static_cast<size_t>(indexPath.row)];
    // A tap on any row but the time row puts the wheels away before it acts.
    if (title != kQuietHoursRow) {
        hidePickerView();
    }
    if (title == "发送队列") {
        openScreen("KNSendQueueViewController");
    } else if (title == "阅读模式") {
        openScreen(KNReadModelSetViewController::kClassName);
    } else if (title == "特别关注新鲜事提醒") {
        openScreen("KNSetFocusFriendPush");
    } else if (title == kQuietHoursRow) {
        showPickerView();
    } else if (title == "设置新密码" || title == "修改密码") {
        // The mode is read again at the tap, while the title was fixed when the screen was made;
        // both titles lead here for that reason. A login by code gives changeMode 0, otherwise it
        // is 1.
        openScreen(
            "KNChangepassowrdViewController",
            base::Value(base::Dictionary{{"changeMode", base::Value(KNSettingManager::loginByVerifyCode() ? 0 : 1)},
                                         {"needRelogin", base::Value(true)}}));
    } else if (title == "绑定手机号") {
        openScreen("KNTesWebViewController",
                   base::Value(base::Dictionary{
                       {"url", base::Value(KCConfig::urlForHost(
                                   "web", "/redirect/3g/bindmobile?id=" +
                                              std::to_string(KCMainUser::sharedInstance()->userId().value_or(0))))}}));
    } else if (title == "屏蔽好友") {
        openScreen("KNIgnoredFriendsViewController");
    } else if (title == "黑名单") {
        openScreen("KNBlackListViewController");
    } else if (title == "官方公共主页") {
        openScreen("KNNPublicPageHomeViewController",
                   base::Value(base::Dictionary{{"pageId", base::Value(kOfficialPageId)}}));
    } else if (title == "新功能介绍") {
        if (const auto delegate = KSAppDelegate::sharedInstance(); delegate && delegate->rootNavViewController()) {
            delegate->rootNavViewController()->presentModalViewController(KNFeaturesViewController::create(), false);
        }
    } else if (title == "意见反馈") {
        openScreen("KNFeedBackViewController");
    } else if (title == "给我们评分") {
        ui::Application::sharedInstance().openURL(KCConfig::globalConfig()->storeReviewURL());
    } else if (title == "关于凯沃") {
        // Hands on the link from applyUpdateReply under the key the about page's initWithParams
        // reads; without a link that page hides its button.
        openScreen(KNAboutKelVorViewController::kClassName,
                   base::Value(base::Dictionary{{"updateUrl", base::Value(updateUrl_)}}));
    } else if (title == "清除缓存") {
        // Nothing is deleted at the tap. removeCaches runs only from the alert's confirming
        // action, and the weak binding lets the screen go while the alert is open.
        KVAlertView::alertViewWith("您确定要清除缓存?", std::nullopt,
                                   base::bindWeak(this, [](KNSettingViewController& screen) { screen.removeCaches(); }),
                                   [] {})
            ->show();
    } else if (title == "清除聊天记录") {
        KVAlertView::alertViewWith(
            "您确定要清除所有聊天记录?", std::nullopt,
            base::bindWeak(this, [](KNSettingViewController& screen) { screen.removeChatRecord(); }), [] {})
            ->show();
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
    // Scrolls the time row to the top so that the rising wheels, which cover the lower part of the
    // screen, do not hide the span being edited.
    if (title == kQuietHoursRow) {
        tableView.scrollToRowAtIndexPath(indexPath, ui::TableViewScrollPosition::Top, true);
    }
}

// Dragging the table closes the wheels without storing a choice; choiceDone does the storing.
void KNSettingViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    hidePickerView();
}

// --- Switches

void KNSettingViewController::setVoice() {
    if (voiceSwitch_) {
        KNSettingManager::setVoiceValue(voiceSwitch_->isOn());
    }
}

void KNSettingViewController::setVibration() {
    if (vibrationSwitch_) {
        KNSettingManager::setVibrationValue(vibrationSwitch_->isOn());
    }
}

void KNSettingViewController::setSpecialBrithdayMind() {
    if (specialBrithdayMindSwitch_) {
        KNSettingManager::setSpecialBirthdayRemindValue(specialBrithdayMindSwitch_->isOn());
    }
}

// Sends the position the member has just chosen but leaves isforbidStranger_ alone. It changes
// only when applyStrangerReply sees success, so a failure has a state to return to.
void KNSettingViewController::forbidStrangerSwitchAction() {
    if (!forbidStrangerSwitch_) {
        return;
    }
    auto query = std::make_shared<KSSetBlockStranger>();
    query->isBlock = forbidStrangerSwitch_->isOn();
    auto applied = base::bindWeak(this, [](KNSettingViewController& screen, const base::Value& reply) {
        screen.applyStrangerReply(reply, true);
    });
    // As in loadView, the reply moves to the main queue before it touches the switch and the
    // overlay.
    query->onResult(
        [applied](const base::Value& reply) { base::mainQueue().async([applied, reply] { applied(reply); }); });
    if (const auto member = KCUserSession::current()) {
        member->netControlCenter().setBlockStranger(query);
    }
    // Covers the screen while the request is under way; applyStrangerReply hides it as its first
    // step for a switch reply.
    auto wait = ui::HUD::create(*view());
    wait->setLabelText("请求发送中，请稍候...");
    view()->addSubview(wait);
    wait->show(true);
}

// Only changes the list. The caller has to reload the table afterwards, or its rows no longer
// agree with numberOfRowsInSection.
void KNSettingViewController::replaceQuietHoursSection(bool withTimeRow) {
    std::vector<std::string> section{"防打扰"};
    if (withTimeRow) {
        section.emplace_back(kQuietHoursRow);
    }
    settingList_[kQuietHoursSection] = std::move(section);
}

// Stores the switch, then adds or removes the time row and tells the server. On sends the current
// span; off sends neither time.
void KNSettingViewController::setAntiDisturb() {
    if (!antiDisturbSwitch_) {
        return;
    }
    const bool on = antiDisturbSwitch_->isOn();
    KNSettingManager::setAntiDisturbValue(on);
    // Read before the section is replaced, as it tells whether there is a row to take away.
    const bool hadTimeRow = settingList_[kQuietHoursSection].size() > 1;
    if (on) {
        replaceQuietHoursSection(true);
        settingTableView_->reloadData();
        KCSetUndisturbedRequest::create()->sendQueryWithStartTime(antiDisturbBeginHour_, antiDisturbEndHour_);
    } else if (hadTimeRow) {
        replaceQuietHoursSection(false);
        settingTableView_->reloadData();
        KCSetUndisturbedRequest::create()->sendQueryWithStartTime(std::nullopt, std::nullopt);
    }
}

// With access denied the switch and the stored value both go back to off, and the alert tells the
// member where to allow it. Otherwise the registration follows the switch, and the value is stored
// last.
void KNSettingViewController::setWatchAddressBook() {
    if (!watchAddressBookChangeSwitch_) {
        return;
    }
    const bool on = watchAddressBookChangeSwitch_->isOn();
    if (on && device::AddressBook::authorizationStatus() == device::AddressBookAuthorization::Denied) {
        // Watching needs access, which only the system's privacy settings give back.
        watchAddressBookChangeSwitch_->setOn(false);
        KNSettingManager::setWatchAddressBookValue(false);
        KVAlertView::alertViewWith(
            "请在设置->隐私->通讯录中打开凯沃，以便使用通讯录找好友", std::nullopt, [] {}, nullptr)
            ->show();
        return;
    }
    if (on) {
        KSShellContacts::get()->registerForAddressBookChanges();
        showSimpleHUD("将会推荐手机通讯录中新增的好友");
    } else {
        KSShellContacts::get()->deregisterForAddressBookChanges();
        showSimpleHUD("不再推荐手机通讯录中新增的好友");
    }
    KNSettingManager::setWatchAddressBookValue(on);
}

// --- Quiet hours

int KNSettingViewController::numberOfRowsInComponent(ui::PickerView&, int) {
    // Both wheels have 24 rows, matching the lists the constructor fills.
    return 24;
}

// Component 0 is the beginning and 1 the end; the range test guards the two casts and the list
// access below.
std::optional<std::string> KNSettingViewController::titleForRow(ui::PickerView&, int row, int component) {
    if (component < 0 || component > 1 || row < 0 || row >= 24) {
        return std::nullopt;
    }
    return settingTime_[static_cast<size_t>(component)][static_cast<size_t>(row)];
}

// Takes both rows from the wheels and keeps the result in the two hour members only. Storing it
// and telling the server wait for choiceDone.
void KNSettingViewController::didSelectRow(ui::PickerView& pickerView, int, int component) {
    int start = pickerView.selectedRowInComponent(0);
    int end = pickerView.selectedRowInComponent(1);
    // The same hour at both ends is no span: the other wheel moves on by one.
    if (settingTime_[0][static_cast<size_t>(start)] == settingTime_[1][static_cast<size_t>(end)]) {
        // Equal texts mean start == end + 1, so neither step leaves the wheel: start is at least 1
        // and end at most 22. If the end wheel was turned to "09:00" (row 8) with the start at
        // "09:00" (row 9), the start drops to 8, giving 08:00 to 09:00. If the start wheel was
        // turned, the end rises to row 9, "10:00".
        if (component == 1) {
            start -= 1;
            pickerView.selectRow(start, 0, true);
        } else {
            end += 1;
            pickerView.selectRow(end, 1, true);
        }
    }
    // The texts come from the corrected rows, not from the wheels, which may still be turning to
    // them.
    antiDisturbBeginHour_ = settingTime_[0][static_cast<size_t>(start)];
    antiDisturbEndHour_ = settingTime_[1][static_cast<size_t>(end)];
}

// On a 480-point screen the line is 460 and the panel's top moves to 460 - 240 = 220. Only the
// position changes; width and height stay.
void KNSettingViewController::showPickerView() {
    const double height = gfx::Screen::size().height - 20;
    ui::View::animate(0.3, [this, height] {
        const gfx::Rect frame = pickerBackgroundView_->frame();
        pickerBackgroundView_->setFrame({frame.x(), height - kPickerTop, frame.width(), frame.height()});
    });
}

// Called on every drag and on nearly every row tap, so it must be harmless when the panel is
// already down or the views are unloaded.
void KNSettingViewController::hidePickerView() {
    if (!pickerBackgroundView_) {
        return;
    }
    const double height = gfx::Screen::size().height - 20;
    // True for the starting place at the line itself and for the one this method leaves, 10 points
    // below it, so a hidden panel is not animated again.
    if (pickerBackgroundView_->frame().y() >= height) {
        return;
    }
    ui::View::animate(0.3, [this, height] {
        const gfx::Rect frame = pickerBackgroundView_->frame();
        pickerBackgroundView_->setFrame({frame.x(), height + 10, frame.width(), frame.height()});
    });
}

// Makes the wheels' choice final: shows it in the row, stores both ends in begin, end order, which
// viewDidLoad reads back, and sends them to the server.
void KNSettingViewController::choiceDone() {
    hidePickerView();
    // The label is made with the time row's first cell, so it is tested before use.
    if (valueLabel_) {
        valueLabel_->setText(antiDisturbBeginHour_ + "-" + antiDisturbEndHour_);
    }
    antiDisturbHour_ = {antiDisturbBeginHour_, antiDisturbEndHour_};
    KNSettingManager::setAntiDisturbTimeValue(antiDisturbHour_);
    KCSetUndisturbedRequest::create()->sendQueryWithStartTime(antiDisturbBeginHour_, antiDisturbEndHour_);
}

// --- Clearing

void KNSettingViewController::removeCaches() {
    // Shows a progress overlay, counts what can be deleted, then clears in the background and
    // reports the amount. The overlay goes when showClearedUsage calls showSimpleHUD, which hides
    // those on the view.
    auto progress = showHUDIndicator("正在清除缓存");
    const auto pages = KSShellPages::get();
    // The amount is the size before anything goes.
    const uint64_t bytes = pages->deletableCacheBytes();
    const uint64_t files = pages->deletableCacheFileCount();
    // With no files there is nothing to divide the progress by and no task to start, so the
    // result, "0Bytes", is shown at once.
    if (files == 0) {
        showClearedUsage(0);
    } else {
        // The total is 64 bits wide and the text takes 32, so a larger amount is capped at
        // UINT32_MAX, shown as "4095M", instead of wrapping to a small number.
        auto done = base::bindWeak(this, [bytes](KNSettingViewController& screen) {
            screen.showClearedUsage(static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX)));
        });
        const std::weak_ptr<ui::HUD> weakProgress = progress;
        // The clearing ends when the task ends, whatever the caches counted beforehand; the overlay follows the
        // files as they go.
        base::DispatchQueue::global().async([pages, files, weakProgress, done] {
            // The callback captures no view strongly: it passes the fraction to the main queue,
            // where the overlay is looked up and skipped if it has gone.
            pages->clearPageAndVoiceCaches([files, weakProgress](uint64_t handled) {
                // 30 of 120 files give 0.25. The cap holds the bar at full when more files are
                // handled than were counted.
                const double fraction = std::min(1.0, static_cast<double>(handled) / static_cast<double>(files));
                base::mainQueue().async([weakProgress, fraction] {
                    if (const auto overlay = weakProgress.lock()) {
                        overlay->setProgress(fraction);
                    }
                });
            });
            // Queued after the clearing call returns, so the result message does not wait for the
            // counted total to be reached.
            base::mainQueue().async(done);
        });
    }
    // Runs right after the task is queued, without waiting for it, and also when there were no
    // cache files.
    KSShellContent::get()->cleanAllNewsfeedRecords();
}

void KNSettingViewController::showClearedUsage(uint32_t bytes) {
    showSimpleHUD(clearedUsageText(bytes));
}

// Clears the stored messages, then the session list, then the chat red dots, so that no list entry
// or mark is left pointing at removed messages. The message at the end replaces the progress
// overlay.
void KNSettingViewController::removeChatRecord() {
    auto progress = showHUDIndicator("正在清除聊天记录");
    const std::weak_ptr<ui::HUD> weakProgress = progress;
    // The messages are picked by the member's id as text; without an id, "0" is passed.
    KCDataPersistenceAssistant::cleanChatMsgOfUser(std::to_string(KCMainUser::sharedInstance()->userId().value_or(0)),
                                                   [weakProgress](float value) {
                                                       if (const auto hud = weakProgress.lock()) {
                                                           hud->setProgress(value);
                                                       }
                                                   });
    // The open sessions belong to the logged-in session, so without one this step falls away and
    // the rest still runs.
    if (const auto member = KCUserSession::current()) {
        member->chatSessions().deleteAllSessions();
    }
    KCDataPersistenceAssistant::sharedInstance()->removeAllRedDotValue(KCDataPersistenceAssistant::kRedDotChat);
    showSimpleHUD("成功清除了所有聊天记录");
}

// --- Overlays

void KNSettingViewController::showSimpleHUD(const std::string& text) {
    // Takes down any overlay still on the view, progress ones included, before the base class
    // shows the message, so that two never lie on top of each other.
    ui::HUD::hideAllHUDsForView(*view(), false);
    KNNavigationViewController::showSimpleHUD(text);
}

// Returns an overlay already on screen, as wide as the view and 140 points high in its middle: in
// a view 460 high it starts at (460 - 140) / 2 = 160. The view holds it, so callers can keep a
// weak reference for the progress.
std::shared_ptr<ui::HUD> KNSettingViewController::showHUDIndicator(const std::string& text) {
    const gfx::Rect bounds = view()->bounds();
    auto hud = ui::HUD::create(gfx::Rect{0, (bounds.height() - 140) / 2, bounds.width(), 140});
    hud->setMode(ui::HUD::Mode::Determinate);
    hud->setSquare(false);
    // Hiding also takes it out of the view, which ends the view's hold on it and lets those weak
    // references expire.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setLabelText(text);
    view()->addSubview(hud);
    hud->show(true);
    return hud;
}
