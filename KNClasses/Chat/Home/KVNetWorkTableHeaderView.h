#pragma once
// The strip above the session list that tells about the chat connection: "正在收取 ..." with a spinner while
// messages are still being fetched after a login (state 2), a warning icon with "网络连接失败,请检查" while
// the network is unreachable (state 3), nothing in the normal state 1. It keeps the pull-to-refresh header's
// drag handling (state 0: release to refresh) for owners that forward their scroll events.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KVNetWorkTableHeaderView;

class KVNetWorkTableHeaderViewDelegate {
public:
    virtual ~KVNetWorkTableHeaderViewDelegate() = default;
    virtual void kvNetWorkTableHeaderDidTriggerRefresh(KVNetWorkTableHeaderView& header) = 0;
    virtual bool kvNetWorkTableHeaderDataSourceIsLoading(KVNetWorkTableHeaderView& header) = 0;
    virtual std::shared_ptr<ui::ScrollView>
    kvNetWorkTableHeaderDataSourceCanceled(KVNetWorkTableHeaderView& header) = 0;
};

class KVNetWorkTableHeaderView : public KNView {
public:
    enum State : int32_t { kStateRelease = 0, kStateNormal = 1, kStateReceiving = 2, kStateFailed = 3 };
    static constexpr double kHeight = 40;
    static constexpr double kTriggerDistance = 65;
    static constexpr std::string_view kReceivingText = "正在收取 ...";
    static constexpr std::string_view kFailedText = "网络连接失败,请检查";
    static constexpr std::string_view kReleaseText = "松开即可刷新...";

    static std::shared_ptr<KVNetWorkTableHeaderView> create(const gfx::Rect& frame, int leftPadding) {
        return make<KVNetWorkTableHeaderView>(frame, leftPadding);
    }
    KVNetWorkTableHeaderView(const gfx::Rect& frame, int leftPadding);

    void setDelegate(std::weak_ptr<KVNetWorkTableHeaderViewDelegate> delegate) { delegate_ = std::move(delegate); }
    int32_t getState() const { return state_; }
    // Any value is kept; only 0 to 3 change the look.
    void setState(int32_t state);

    void kvRefreshScrollViewDidScroll(ui::ScrollView& scrollView);
    void kvRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView);
    void kvRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView* scrollView);
    void cancelRefreshAction();
    void changeSkinAction(KCResManager& manager) override;

    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<ui::ImageView>& warningIcon() const { return warningIcon_; }
    const std::shared_ptr<ui::ActivityIndicator>& activityView() const { return activityView_; }

private:
    bool delegateIsLoading();

    std::weak_ptr<KVNetWorkTableHeaderViewDelegate> delegate_;
    int32_t state_ = kStateNormal;
    std::shared_ptr<ui::ImageView> bgImageView_;
    std::shared_ptr<ui::ImageView> shadowImageView_;
    std::shared_ptr<ui::Label> tipLabel_;
    std::shared_ptr<ui::Label> statusLabel_;
    std::shared_ptr<ui::Label> lastUpdatedLabel_;
    std::shared_ptr<ui::ImageView> warningIcon_;
    std::shared_ptr<ui::ActivityIndicator> activityView_;
};
