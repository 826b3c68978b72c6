#pragma once
// "看看我认识的人" of the login guide for a visitor without an account: the address-book match screen. The
// phone's contacts are not matched with members here, so the screen says that those it knows show up once
// the visitor has signed up, and offers the way to registration.
//
// Main thread only.

#include "KNClasses/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string_view>

class KNMatchForUnRegController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "通讯录找好友";
    static constexpr std::string_view kExplanation = "注册凯沃网后，通讯录里已经在凯沃网的朋友会出现在这里";
    static constexpr std::string_view kRegisterScreen = "KNRegisterViewController";

    void initWithParams(const base::Value& params) override { (void)params; }
    void loadView() override;
    void kelvorViewDidUnload() override;

    const std::shared_ptr<ui::Label>& explanationLabel() const { return explanationLabel_; }
    const std::shared_ptr<ui::Button>& registerButton() const { return registerButton_; }

private:
    std::shared_ptr<ui::Label> explanationLabel_;
    std::shared_ptr<ui::Button> registerButton_;
};
