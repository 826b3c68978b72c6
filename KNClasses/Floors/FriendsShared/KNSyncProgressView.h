#pragma once
// The progress of an address-book sync or match: a spinner and a line of text over a striped bar that fills
// as the manager reports, and in its failed form a button to start again ("重新同步", or "重新匹配" in the
// match form) in place of the bar. Tells its delegate once the bar is full.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/ZTProgressBar.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNSyncProgressViewDelegate {
public:
    virtual ~KNSyncProgressViewDelegate() = default;
    virtual void animateEndForSync() {}
};

class KNSyncProgressView : public ui::View {
public:
    static constexpr double kBarWidth = 223;
    static constexpr double kAnimation = 0.3;

    static std::shared_ptr<KNSyncProgressView> create(const gfx::Rect& frame, bool isMatch);
    KNSyncProgressView(const gfx::Rect& frame, bool isMatch);

    // 0 to 1; the spinner turns while there is a text.
    void updateWithProgress(float progress, const std::string& description);
    // Failed: the button to start again instead of the bar; running: the bar again.
    void resetForSyncState(bool failed);

    void setDelegate(std::weak_ptr<KNSyncProgressViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Label>& progressLabel() const { return progressLabel_; }
    const std::shared_ptr<ui::Button>& resyncBtn() const { return resyncBtn_; }
    const std::shared_ptr<ui::View>& maskView() const { return mask_; }
    const std::shared_ptr<ui::ActivityIndicator>& indicatorView() const { return indicator_; }

private:
    void build();

    bool isMatch_ = false;
    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<ui::ImageView> barBgView_;
    std::shared_ptr<ZTProgressBar> bar_;
    std::shared_ptr<ui::View> mask_;
    std::shared_ptr<ui::ActivityIndicator> indicator_;
    std::shared_ptr<ui::Label> progressLabel_;
    std::shared_ptr<ui::Button> resyncBtn_;
    std::weak_ptr<KNSyncProgressViewDelegate> delegate_;
};

// The blue and white 41-point buttons of the sync screens' bottom bars.
ui::ButtonPtr KNSyncBlueButton(const gfx::Rect& frame, const std::string& title);
ui::ButtonPtr KNSyncWhiteButton(const gfx::Rect& frame, const std::string& title);
