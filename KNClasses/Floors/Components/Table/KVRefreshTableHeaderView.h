#pragma once
// The skinned pull-to-refresh header of lists and pages. The owner places it above the content of a scroll
// view (y = minus its height), forwards three scroll events to it and answers its delegate. The header shows
// pull, release and refreshing states with an arrow and a spinner, holds the content open while refreshing,
// and gives up kGiveUpSeconds after entering the refreshing state when the owner never reports the end. A tip
// for the time of day (KCDragRefreshManager) shows above the status text.
//
// States: 0 release, 1 pull (the start), 2 refreshing, 3 finished.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Date.h"
#include "platform/base/Timer.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class KVRefreshTableHeaderView;

// A header without a delegate refreshes on its own (state 2 at the end of a long enough drag) and never gives
// up.
class KVRefreshTableHeaderDelegate {
public:
    virtual ~KVRefreshTableHeaderDelegate() = default;
    // Start refreshing; an owner that shows the spinner calls setState(2) when its load starts.
    virtual void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) = 0;
    // The owner is loading already: drags change nothing then.
    virtual bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) = 0;
    // The header gave up: the owner stops its load and answers the scroll view to close (or nullptr).
    virtual std::shared_ptr<ui::ScrollView>
    kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView& header) = 0;
    // Optional; none: not implemented.
    virtual std::optional<base::Date> kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView& header) {
        (void)header;
        return std::nullopt;
    }
};

// The delegate as callbacks, for an owner that keeps it beside the header (which holds its delegate weakly). A
// callback left empty answers as a header without one would: nothing loading, nothing to close, no date.
class KVRefreshTableHeaderCallbacks final : public KVRefreshTableHeaderDelegate {
public:
    std::function<void(KVRefreshTableHeaderView&)> onTrigger;
    std::function<bool()> isLoading;
    std::function<std::shared_ptr<ui::ScrollView>()> onCancel;
    std::function<std::optional<base::Date>()> lastUpdated;

    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override {
        if (onTrigger) {
            onTrigger(header);
        }
    }
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) override {
        return isLoading && isLoading();
    }
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView&) override {
        return onCancel ? onCancel() : nullptr;
    }
    std::optional<base::Date> kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView&) override {
        return lastUpdated ? lastUpdated() : std::nullopt;
    }
};

class KVRefreshTableHeaderView : public KNView {
public:
    enum State : int32_t { kStateRelease = 0, kStatePull = 1, kStateRefreshing = 2, kStateFinished = 3 };

    // How far the content is pulled to refresh, and how far it is held open meanwhile.
    static constexpr double kTriggerDistance = 65.0;
    static constexpr double kGiveUpSeconds = 30.0;
    static constexpr double kOpenSeconds = 0.2;
    static constexpr double kCloseSeconds = 0.3;
    static constexpr double kArrowX = 21;
    static constexpr std::string_view kReleaseText = "松开即可刷新...";
    static constexpr std::string_view kPullText = "下拉可以刷新...";
    static constexpr std::string_view kRefreshingText = "正在刷新...";

    // initWithFrame: / initWithFrame:withLelfPadding: (the arrow and spinner move right by the padding).
    static std::shared_ptr<KVRefreshTableHeaderView> create(const gfx::Rect& frame, int leftPadding = 0) {
        return make<KVRefreshTableHeaderView>(frame, leftPadding);
    }
    KVRefreshTableHeaderView(const gfx::Rect& frame, int leftPadding);
    ~KVRefreshTableHeaderView() override;

    std::shared_ptr<KVRefreshTableHeaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KVRefreshTableHeaderDelegate> delegate) { delegate_ = std::move(delegate); }

    int32_t state() const { return state_; }
    // Stored whatever the value; 0 to 2 change the look (see the class comment).
    void setState(int32_t state);

    // From the owner's scroll call-backs.
    void kvRefreshScrollViewDidScroll(ui::ScrollView& scrollView);
    void kvRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView);
    // The owner's refresh ended (or failed): the content closes and the header is finished. Without a scroll
    // view only the state changes.
    void kvRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView* scrollView);

    // Clears the second line when the delegate keeps no date; leaves it otherwise.
    void refreshLastUpdatedDate();
    // Stops the give-up timer.
    void invalidateCancelRel();
    // The give-up timer's action.
    void cancelRefreshAction();
    bool isGiveUpTimerRunning() const { return timer_.isValid(); }

    void changeSkinAction(KCResManager& manager) override;

    const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<ui::ImageView>& shadowImageView() const { return shadowImageView_; }
    const std::shared_ptr<ui::Label>& lastUpdatedLabel() const { return lastUpdatedLabel_; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ui::Label>& tipLabel() const { return tipLabel_; }
    const ui::LayerPtr& arrowImage() const { return arrowImage_; }
    const std::shared_ptr<ui::ActivityIndicator>& activityView() const { return activityView_; }

private:
    void applySkin();
    void showTip();
    // The vertical indicator of a scroll view that closes, off until its next drag.
    void hideScrollIndicator(ui::ScrollView& scrollView);
    void showScrollIndicatorAgain();

    std::weak_ptr<KVRefreshTableHeaderDelegate> delegate_;
    int32_t state_ = kStatePull;
    std::shared_ptr<ui::ImageView> bgImageView_;
    std::shared_ptr<ui::ImageView> shadowImageView_;
    std::shared_ptr<ui::Label> lastUpdatedLabel_;
    std::shared_ptr<ui::Label> statusLabel_;
    ui::LayerPtr arrowImage_;
    std::shared_ptr<ui::ActivityIndicator> activityView_;
    std::shared_ptr<ui::Label> tipLabel_;
    base::Timer timer_;
    std::weak_ptr<ui::ScrollView> indicatorHiddenOn_;
};
