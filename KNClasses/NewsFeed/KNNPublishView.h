#pragma once
// The publish bar above the feed: record a voice, write a status, upload photos, check in. It only draws the
// four buttons and reports the tapped one to its delegate, which tells them apart by their tags.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <array>
#include <memory>
#include <string_view>

class KNNPublishView;

class KNNPublishViewDelegate {
public:
    virtual ~KNNPublishViewDelegate() = default;
    virtual void publishViewButtonAction(ui::Button& button) = 0;
};

class KNNPublishView : public KNView {
public:
    static constexpr int kSpeakTag = 1000;
    static constexpr int kStatusTag = 1001;
    static constexpr int kPhotoTag = 1002;
    static constexpr int kCheckInTag = 1003;
    static constexpr double kHeight = 47;
    static constexpr double kButtonHeight = 44;

    static std::shared_ptr<KNNPublishView> create(const gfx::Rect& frame);
    explicit KNNPublishView(const gfx::Rect& frame);

    // One button of the bar: its title by tag, the icon for both states, the background stretched past a
    // 9-point left cap.
    static ui::ButtonPtr buttonWithType(int tag, std::string_view normalIcon, std::string_view highlightedIcon);
    // A skin change's look: the icon and the plain background images of the keys.
    static void setButton(ui::Button& button, std::string_view icon, std::string_view backgroundKey);

    void setDelegate(const std::shared_ptr<KNNPublishViewDelegate>& delegate) { delegate_ = delegate; }
    const std::array<ui::ButtonPtr, 4>& buttons() const { return buttons_; }
    const std::shared_ptr<ui::ImageView>& bgView() const { return bgView_; }
    void publishButtonAction(ui::Button& button);

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    std::shared_ptr<ui::ImageView> bgView_;
    std::array<ui::ButtonPtr, 4> buttons_;
    std::weak_ptr<KNNPublishViewDelegate> delegate_;
};
