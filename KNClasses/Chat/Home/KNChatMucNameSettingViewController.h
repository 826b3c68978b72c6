#pragma once
// Renaming a discussion group: one field with the stored name, a confirm button in the bar, and a wait display
// while the change travels to the chat server. An unchanged name pops at once; an empty or over-long name (more
// than 20 UTF-16 units) is refused with an alert. The room service's configuration reply for this group ends
// the wait: an error shows in an alert, success pops the screen.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>

class KNChatMucNameSettingViewController : public KNNavigationViewController,
                                           public KNNavigationViewControllerDelegate,
                                           public ui::TextFieldDelegate {
public:
    static constexpr std::string_view kClassName = "KNChatMucNameSettingViewController";
    static constexpr std::string_view kTitle = "设置讨论组名称";
    static constexpr size_t kMaxNameLength = 20;
    static constexpr std::string_view kEmptyNameText = "请输入讨论组名称";
    static constexpr std::string_view kLongNameText = "讨论组名长度不能大于20";
    static constexpr std::string_view kWaitText = "请求发送中，请稍候...";
    // The contact-list flag left as it is.
    static constexpr uint32_t kKeepContactFlag = UINT32_MAX;

    static void registerClass();
    static std::shared_ptr<KNChatMucNameSettingViewController> initWithRoomId(std::string roomId,
                                                                              std::optional<std::string> roomName);
    void initWithParams(const base::Value& params) override;

    // The right button and the keyboard's return key.
    void confirm();
    void onSetRoomConfig(const base::Notification& notification);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    const std::shared_ptr<ui::TextField>& roomNameTextField() const { return roomNameTextField_; }
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }
    bool isWaiting() const { return waiting_; }

private:
    void showAlert(const std::string& text);
    void endWait();

    std::string roomId_;
    std::optional<std::string> roomName_;
    std::shared_ptr<ui::ImageView> roomNameInputView_;
    std::shared_ptr<ui::TextField> roomNameTextField_;
    std::shared_ptr<ui::HUD> progressHD_;
    base::ObserverToken configObserver_;
    bool waiting_ = false;
};
