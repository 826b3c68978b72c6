/*
 * Drives two table screens. The list packs the tapped entry, its row number and the value now in
 * use into a parameter dictionary, and has the controller factory build the second screen from it.
 * There a prepared row goes straight to updateSettings, while the last row asks for a text in an
 * alert first. updateSettings picks the setter by kind, and showResult tells the outcome. The row
 * number doubles as the ApiType, so the bundle's list must keep the order of that enum.
 */
#include "KNClasses/Floors/Settings/Screens/KNAPISetViewController.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"

#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view kAdvertFolder = "advertisementImgs";

std::shared_ptr<ui::TableView> plainTable(ui::View& view) {
    const gfx::Size screen = gfx::Screen::size();
    // Leaves the top 44 points free and fills the rest: on a screen 480 high the table starts at
    // 44 and is 436 high.
    auto table = ui::TableView::create({0, 44, screen.width, screen.height - 44}, ui::TableViewStyle::Plain);
    view.addSubview(table);
    return table;
}

// The names of the splash-advert pictures kept in the Documents folder.
base::Array advertPictureNames() {
    base::Array names;
    std::error_code error;
    // With the error_code argument, a folder that cannot be opened gives an end iterator instead
    // of an exception, so a missing folder yields an empty array.
    for (const auto& entry : std::filesystem::directory_iterator(KCMainUser::documentPath() / kAdvertFolder, error)) {
        names.emplace_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting keeps the rows in the same places from one
    // visit to the next.
    std::sort(names.begin(), names.end(), [](const base::Value& a, const base::Value& b) {
        return a.asString().value_or("") < b.asString().value_or("");
    });
    return names;
}

void popScreen(ui::ViewController& screen) {
    if (const auto navigation = screen.navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

} // namespace

// --- The list

void KNAPISetListViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNAPISetListViewController>(std::string(kClassName)));
    // The list opens the second screen by its class name, so both are registered together; without
    // this entry a tap would push nothing.
    KNAPISetViewController::registerClass();
}

KNAPISetListViewController::KNAPISetListViewController() {
    if (const auto path = KLBundle::pathForResource("debugApiSettings", "plist")) {
        // A missing file or one whose root is not an array leaves apiSetList_ empty, and the table
        // then shows no rows.
        if (const auto list = KLPropertyList::readFile(*path); list && list->isArray()) {
            apiSetList_ = list->asArray().toArray();
        }
    }
}

// Reads the live configuration at the time of the call, so a list entry tapped after a change
// passes on the new value.
std::optional<std::string> KNAPISetListViewController::currentValue(int32_t apiType) {
    const auto config = KCConfig::globalConfig();
    switch (apiType) {
    case kApiURL:
        return config->apiURL();
    case kSocketAddress:
        return config->talkServerAddr();
    case kSocketPort:
        // The port is turned into text because the second screen compares the current value with
        // its prepared rows as texts.
        return std::to_string(config->talkServerPort());
    case kTesselHost:
        return TesselSettings::shareInstance().defaultHost();
    case kAppCenterURL:
        return config->appCenterURL();
    case kRelationShipBarClickURL:
        return KNSettingManager::relationShipBarClickURL();
    case kAdvertisementImages:
        return KCMainUser::documentPath().string();
    default:
        return std::nullopt;
    }
}

void KNAPISetListViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    apiListView_ = plainTable(*view());
    // The table is owned by this screen, so it gets weak handles back to it; strong ones could
    // form a cycle. shared_from_this needs the screen to be held by a shared_ptr already, which is
    // why this happens here and not in the constructor.
    const auto self = std::static_pointer_cast<KNAPISetListViewController>(shared_from_this());
    apiListView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    apiListView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
}

void KNAPISetListViewController::handleSwipeRight() {
    popScreen(*this);
}

int KNAPISetListViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(apiSetList_.size());
}

ui::TableViewCellPtr KNAPISetListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("ApiSettingListIdentifier");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                                   std::string("ApiSettingListIdentifier"));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    }
    const base::Value& entry = apiSetList_[static_cast<size_t>(indexPath.row)];
    cell->textLabel()->setText(std::string(entry["description"].asString().value_or("")));
    return cell;
}

void KNAPISetListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // A copy, so the picture names added below stay out of apiSetList_ and are read afresh from
    // the folder on the next tap.
    base::Value entry = apiSetList_[static_cast<size_t>(indexPath.row)];
    // A malformed entry becomes an empty dictionary: the next screen then opens without a title
    // and with the free-input row alone, unless picture names are added below.
    if (!entry.isDictionary()) {
        entry = base::Value(base::Dictionary{});
    }
    if (indexPath.row == kAdvertisementImages) {
        entry.set("debugDefault", base::Value(advertPictureNames()));
    }
    base::Dictionary params{{"debugApiSettings", entry}, {"apiType", base::Value(int64_t{indexPath.row})}};
    // For a row beyond the known kinds "customSelected" is left out, and the next screen reads
    // that as an empty text.
    if (const auto current = currentValue(indexPath.row)) {
        params.set("customSelected", base::Value(*current));
    }
    const KNControllerClass* screenClass = KNControllerFactory::classNamed(KNAPISetViewController::kClassName);
    if (screenClass && navigationController()) {
        if (auto screen = KNControllerFactory::invoke(*screenClass,
                                                      "initWithParams:", base::Array{base::Value(std::move(params))})) {
            navigationController()->pushViewController(screen, true);
        }
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

// --- One endpoint

void KNAPISetViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNAPISetViewController>(std::string(kClassName)));
}

// The key carries the kind's number, so the texts do not overwrite one another: the port, kind 2,
// is kept under "debugApiSettings_2". Nothing stored gives the empty text.
std::string KNAPISetViewController::storedCustomValue(int32_t apiType) {
    return base::UserDefaults::standardUserDefaults()
        .stringForKey("debugApiSettings_" + std::to_string(apiType))
        .value_or("");
}

void KNAPISetViewController::initWithParams(const base::Value& params) {
    apiSettingsDic_ = params.find("debugApiSettings");
    customSelectedUrl_ = std::string(params.find("customSelected").asString().value_or(""));
    // A missing or non-numeric kind falls back to 0, which is kApiURL.
    apiType_ = static_cast<int32_t>(params.find("apiType").asInt64().value_or(0));
}

// Rebuilt from the entry on every call, so the row count, the cells and the taps all follow the
// same order. A value that is not a text becomes an empty row instead of being dropped, which
// keeps row numbers equal to array positions.
std::vector<std::string> KNAPISetViewController::choices() const {
    std::vector<std::string> rows;
    const base::Value& prepared = apiSettingsDic_.find("debugDefault");
    if (prepared.isArray()) {
        for (const base::Value& value : prepared.asArray()) {
            rows.emplace_back(value.asString().value_or(""));
        }
    }
    return rows;
}

void KNAPISetViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(apiSettingsDic_.find("description").asString().value_or("")));
    selectView_ = plainTable(*view());
    const auto self = std::static_pointer_cast<KNAPISetViewController>(shared_from_this());
    selectView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    selectView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
}

void KNAPISetViewController::handleSwipeRight() {
    popScreen(*this);
}

int KNAPISetViewController::numberOfRowsInSection(ui::TableView&, int) {
    // One row more than the prepared values, for the free input: with three values there are four
    // rows, and row 3 is the free one.
    return static_cast<int>(choices().size()) + 1;
}

ui::TableViewCellPtr KNAPISetViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                   const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("ApiSettingTableIdentifier");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default,
                                                   std::string("ApiSettingTableIdentifier"));
    }
    const auto rows = choices();
    const bool custom = static_cast<size_t>(indexPath.row) >= rows.size();
    const std::string text = custom ? std::string(kCustomRow) : rows[static_cast<size_t>(indexPath.row)];
    cell->textLabel()->setText(text);
    // The match is on the exact text, and the free-input row is never marked, even when the
    // current value was typed. The marked position is noted while cells are built, so that a later
    // tap knows which mark to take away.
    const bool chosen = !custom && text == customSelectedUrl_;
    if (chosen) {
        customSelectedIndexPath_ = indexPath;
    }
    // Set in both cases, because a reused cell may still carry the checkmark of the row it showed
    // before.
    cell->setAccessoryType(chosen ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return cell;
}

void KNAPISetViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto rows = choices();
    if (static_cast<size_t>(indexPath.row) < rows.size()) {
        const bool applied = updateSettings(rows[static_cast<size_t>(indexPath.row)]);
        showResult(applied);
        // The old mark goes before the new one is set. When the marked row itself is tapped, the
        // other order would leave it without a checkmark.
        if (customSelectedIndexPath_) {
            if (const auto marked = tableView.cellForRowAtIndexPath(*customSelectedIndexPath_)) {
                marked->setAccessoryType(ui::TableViewCellAccessoryType::None);
            }
        }
        if (const auto tapped = tableView.cellForRowAtIndexPath(indexPath)) {
            tapped->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
        }
        customSelectedIndexPath_ = indexPath;
    } else {
        // The alert is kept in a field so that its answer can be recognised by address in
        // alertViewClickedButtonAtIndex. Its message shows the value in use, while the input
        // starts with the text last typed for this kind; the two can differ after a prepared row
        // was chosen.
        customAlert_ = ui::AlertView::create("自定义设置", "当前设置:\n" + customSelectedUrl_,
                                             std::static_pointer_cast<KNAPISetViewController>(shared_from_this()),
                                             std::string("取消"), {"修改"});
        customAlert_->setAlertViewStyle(ui::AlertView::Style::PlainTextInput);
        customAlert_->textFieldAtIndex(0)->setText(storedCustomValue(apiType_));
        customAlert_->show();
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void KNAPISetViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) {
    if (&alert != customAlert_.get()) {
        return;
    }
    customAlert_.reset();
    // Index 1 is the change button; with any other answer the setting and the stored text stay as
    // they were.
    if (index != 1) {
        return;
    }
    const auto field = alert.textFieldAtIndex(0);
    const std::string typed = field ? field->text() : std::string();
    const bool applied = updateSettings(typed);
    // The text is stored once updateSettings has accepted it, so an empty input does not wipe the
    // one typed before.
    if (applied) {
        base::UserDefaults::standardUserDefaults().setObject(base::Value(typed),
                                                             "debugApiSettings_" + std::to_string(apiType_));
        if (customSelectedIndexPath_ && selectView_) {
            if (const auto marked = selectView_->cellForRowAtIndexPath(*customSelectedIndexPath_)) {
                marked->setAccessoryType(ui::TableViewCellAccessoryType::None);
            }
        }
        // With the position forgotten, the next tap has no old mark to clear. Should the typed
        // text equal a prepared value, that row is marked again when its cell is next built.
        customSelectedIndexPath_.reset();
    }
    showResult(applied);
}

void KNAPISetViewController::showResult(bool applied) {
    std::string message = "设置失败";
    if (applied) {
        // The hybrid host and the application centre get the message asking for a full restart of
        // the application; the other kinds are announced as in effect at once.
        message =
            apiType_ == KNAPISetListViewController::kTesselHost || apiType_ == KNAPISetListViewController::kAppCenterURL
                ? "设置已更改\n请完全退出应用，重新打开后生效。"
                : "设置已生效";
    }
    ui::AlertView::create(std::string(kResultTitle), message, {}, std::nullopt, {"好的"})->show();
}

bool KNAPISetViewController::updateSettings(const std::optional<std::string>& value) {
    // An absent or empty value is refused before anything changes, so the value in use and its
    // setting both stay.
    if (!value || value->empty()) {
        return false;
    }
    // Updated along with the setting, since the checkmark comparison and the alert's message read
    // this field and not the configuration.
    customSelectedUrl_ = *value;
    switch (apiType_) {
    case KNAPISetListViewController::kApiURL:
        KNSettingManager::setApiURL(*value);
        break;
    case KNAPISetListViewController::kSocketAddress:
        KNSettingManager::setSocketAddress(*value);
        // The new address is set before the restart, so the session does not come up again ahead
        // of the change. With no member signed in there is no session to restart and just the
        // setting changes; the port below works the same way.
        if (const auto member = KCUserSession::current()) {
            member->netControlCenter().forceRestartSession();
        }
        break;
    case KNAPISetListViewController::kSocketPort:
        KNSettingManager::setSocketPort(static_cast<uint16_t>(base::text::longLongValue(*value)));
        if (const auto member = KCUserSession::current()) {
            member->netControlCenter().forceRestartSession();
        }
        break;
    case KNAPISetListViewController::kTesselHost:
        KNSettingManager::setTesselHost(*value);
        break;
    case KNAPISetListViewController::kAppCenterURL:
        KNSettingManager::setAppCenterURL(*value);
        break;
    case KNAPISetListViewController::kRelationShipBarClickURL:
        KNSettingManager::setRelationShipBarClickURL(*value);
        break;
    default:
        break;
    }
    return true;
}
