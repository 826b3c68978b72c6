#pragma once
// The settings popup above the menu's footer: "系统设置" opens the settings, "注销登录" asks for a
// confirmation and signs out (or, for a member without a password of their own, opens the password screen
// instead of signing out).
//
// Main thread only.

#include "KNClasses/Floors/Main/KNMenuPopupView.h"

#include <memory>

class KNMiniSetView;

class KNMiniSetViewDelegate {
public:
    virtual ~KNMiniSetViewDelegate() = default;
    virtual void enterSet(KNMiniSetView& view) { (void)view; }
};

class KNMiniSetView : public KNMenuPopupView {
public:
    static constexpr std::string_view kLogoutQuestion = "您确定要注销吗?";

    static std::shared_ptr<KNMiniSetView> create(const gfx::Rect& frame);
    using KNMenuPopupView::KNMenuPopupView;

    void click(ui::Button& button) override;
    // The confirmed sign-out.
    static void logout();

    std::shared_ptr<KNMiniSetViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNMiniSetViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Button>& setButton() const { return setButton_; }
    const std::shared_ptr<ui::Button>& logoutButton() const { return logoutButton_; }

private:
    std::weak_ptr<KNMiniSetViewDelegate> delegate_;
    std::shared_ptr<ui::Button> setButton_;
    std::shared_ptr<ui::Button> logoutButton_;
};
