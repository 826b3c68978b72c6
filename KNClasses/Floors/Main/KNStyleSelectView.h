#pragma once
// The style popup above the menu's footer: "日常模式" or "夜间模式" switches the whole client between the
// light and the night skin, remembered for the member; a check mark shows the current mode.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNMenuPopupView.h"

#include <memory>

inline constexpr std::string_view kUIStyleChangedNotification = "UIStyleChanged";

class KNStyleSelectView;

class KNStyleSelectViewDelegate {
public:
    virtual ~KNStyleSelectViewDelegate() = default;
    virtual void styleSelectView(KNStyleSelectView& view, bool isLightModelOn) {
        (void)view;
        (void)isLightModelOn;
    }
};

class KNStyleSelectView : public KNMenuPopupView {
public:
    static constexpr double kDayMarkY = 16.0;
    static constexpr double kNightMarkY = 58.0;
    static constexpr int32_t kSkinLight = 1;
    static constexpr int32_t kSkinNight = 2;

    static std::shared_ptr<KNStyleSelectView> create(const gfx::Rect& frame);
    using KNMenuPopupView::KNMenuPopupView;

    void click(ui::Button& button) override;

    std::shared_ptr<KNStyleSelectViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNStyleSelectViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Button>& dayButton() const { return dayButton_; }
    const std::shared_ptr<ui::Button>& nightButton() const { return nightButton_; }
    const ui::ImageViewPtr& rImageView() const { return rImageView_; }

private:
    std::weak_ptr<KNStyleSelectViewDelegate> delegate_;
    std::shared_ptr<ui::Button> dayButton_;
    std::shared_ptr<ui::Button> nightButton_;
    ui::ImageViewPtr rImageView_;
};
