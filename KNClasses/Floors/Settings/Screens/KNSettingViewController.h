#pragma once
// The settings screen "设置": nine grouped sections of rows: the send queue, sound and vibration, the
// reminders of specially followed friends, refusing strangers' messages, quiet hours with their hour picker,
// address-book matching, the account rows, the information rows and the two clearing rows. Switches store
// at once; the quiet hours are stored and sent when the picker's done button is pressed. Rows that open
// another feature's screen open it by its class when the program has it.
//
// Make it with KNBaseViewController::make, or by the screen name "setting". Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KNClasses/Floors/Settings/Screens/KNSetTipView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KNSettingPickerListener;

// The quiet hours' picker reaches the screen through a listener it keeps.
class KNSettingViewController : public KNNavigationViewController,
                                public KNNavigationViewControllerDelegate,
                                public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNSettingViewController";
    static constexpr std::string_view kTitle = "设置";
    static constexpr std::string_view kQuietHoursRow = "防打扰时间";
    static constexpr double kRowHeight = 45;
    // The network's own public page, which the information rows open and whose fans the screen asks about.
    static constexpr int64_t kOfficialPageId = 600100001;

    // The screen and the small pages it opens.
    static void registerClass();
    // The cleared amount as the screen words it: M from 1 MiB, Bytes below 2048, else K.
    static std::string clearedUsageText(uint32_t bytes);

    KNSettingViewController();

    void initWithParams(const base::Value& params) override { (void)params; }
    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForFooterInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;

    // --- Switches
    void setVoice();
    void setVibration();
    void setSpecialBrithdayMind();
    void forbidStrangerSwitchAction();
    void setAntiDisturb();
    void setWatchAddressBook();

    // --- Quiet hours
    // The wheels' rows and choice, from the picker's listener.
    int numberOfRowsInComponent(ui::PickerView& pickerView, int component);
    std::optional<std::string> titleForRow(ui::PickerView& pickerView, int row, int component);
    void didSelectRow(ui::PickerView& pickerView, int row, int component);
    void showPickerView();
    void hidePickerView();
    void choiceDone();

    // --- Clearing
    void removeCaches();
    void removeChatRecord();
    void showClearedUsage(uint32_t bytes);

    const std::vector<std::vector<std::string>>& settingList() const { return settingList_; }
    const std::shared_ptr<ui::TableView>& settingTableView() const { return settingTableView_; }
    const std::shared_ptr<ui::PickerView>& timeSettingPicker() const { return timeSettingPicker_; }
    const std::shared_ptr<ui::View>& pickerBackgroundView() const { return pickerBackgroundView_; }
    const std::shared_ptr<ui::Switch>& antiDisturbSwitch() const { return antiDisturbSwitch_; }
    const std::shared_ptr<ui::Switch>& voiceSwitch() const { return voiceSwitch_; }
    const std::shared_ptr<ui::Switch>& forbidStrangerSwitch() const { return forbidStrangerSwitch_; }
    const std::shared_ptr<ui::Label>& valueLabel() const { return valueLabel_; }
    const std::string& antiDisturbBeginHour() const { return antiDisturbBeginHour_; }
    const std::string& antiDisturbEndHour() const { return antiDisturbEndHour_; }
    bool isforbidStranger() const { return isforbidStranger_; }
    bool isFan() const { return isFan_; }
    const std::shared_ptr<KNSetTipView>& focusView() const { return focusView_; }
    const std::shared_ptr<KNSetTipView>& newPub() const { return newPub_; }
    const std::string& updateUrl() const { return updateUrl_; }

private:
    std::shared_ptr<ui::Switch> makeSwitch(bool on, void (KNSettingViewController::*handler)());
    void replaceQuietHoursSection(bool withTimeRow);
    // Pushes a screen of that class when the program has one.
    void openScreen(std::string_view className, const base::Value& params = base::Value());
    void showSimpleHUD(const std::string& text);
    std::shared_ptr<ui::HUD> showHUDIndicator(const std::string& text);
    void applyStrangerReply(const base::Value& reply, bool fromSwitch);
    // Whether the member follows the official page, and whether a new version exists.
    void askIsFan();
    void update();
    void applyUpdateReply(const base::Value& reply);
    void focusPushStatusChanged();

    std::shared_ptr<ui::TableView> settingTableView_;
    std::vector<std::vector<std::string>> settingList_;
    std::shared_ptr<ui::Switch> vibrationSwitch_;
    std::shared_ptr<ui::Switch> voiceSwitch_;
    std::shared_ptr<ui::Switch> forbidStrangerSwitch_;
    std::shared_ptr<ui::Switch> antiDisturbSwitch_;
    std::shared_ptr<ui::Switch> specialBrithdayMindSwitch_;
    std::shared_ptr<ui::Switch> watchAddressBookChangeSwitch_;
    std::shared_ptr<ui::Label> valueLabel_;
    std::shared_ptr<ui::PickerView> timeSettingPicker_;
    std::shared_ptr<ui::View> pickerBackgroundView_;
    std::shared_ptr<KNSettingPickerListener> pickerListener_;
    std::array<std::vector<std::string>, 2> settingTime_;
    std::vector<std::string> antiDisturbHour_;
    std::string antiDisturbBeginHour_;
    std::string antiDisturbEndHour_;
    bool isforbidStranger_ = false;
    std::shared_ptr<KNSetTipView> focusView_;
    std::shared_ptr<KNSetTipView> newPub_;
    std::string updateUrl_;
    bool isFan_ = false;
    base::ObserverToken focusPushObserver_;
};
