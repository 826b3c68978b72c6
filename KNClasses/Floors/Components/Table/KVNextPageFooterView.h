#pragma once
// Turns the pages of a paged list by pulling. Below the content (footer mode, the default) it asks for the
// next page when the content is pulled up kTriggerDistance past its end; above the content (header mode) for
// the previous page when it is pulled down past its start. Where there is no page in that direction the owner
// says so with the lastPage flag and the view shows its end text instead.
//
// States: 0 release, 1 normal, 2 loading, 3 end. A request that its guard refuses changes nothing: release
// not from release or loading, normal not from normal, loading only from release or end.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <memory>
#include <string_view>

class KVNextPageFooterView;

class KVNextPageFooterDelegate {
public:
    virtual ~KVNextPageFooterDelegate() = default;
    // Load the page in the view's direction; the owner calls kvRefreshScrollViewDataSourceDidFinishedLoading
    // once it is in place.
    virtual void kvRefreshNextPageFooterDidTriggerRefresh(KVNextPageFooterView& view) = 0;
};

class KVNextPageFooterView : public KNView {
public:
    enum State : int32_t { kStateRelease = 0, kStateNormal = 1, kStateLoading = 2, kStateEnd = 3 };

    static constexpr double kTriggerDistance = 60.0;
    static constexpr double kOpenSeconds = 0.2;
    // Height of the view once a page is in place.
    static constexpr double kParkedHeight = 200.0;
    static constexpr std::string_view kReleaseText = "松开即可翻页...";
    static constexpr std::string_view kHeaderNormalText = "下拉可以翻页...";
    static constexpr std::string_view kFooterNormalText = "上拉可以翻页...";
    static constexpr std::string_view kLoadingText = "加载中...";
    static constexpr std::string_view kHeaderEndText = "已到首页...";
    static constexpr std::string_view kFooterEndText = "已到末尾...";

    static std::shared_ptr<KVNextPageFooterView> create(const gfx::Rect& frame) {
        return make<KVNextPageFooterView>(frame);
    }
    // Footer mode, normal state.
    explicit KVNextPageFooterView(const gfx::Rect& frame);
    ~KVNextPageFooterView() override;

    std::shared_ptr<KVNextPageFooterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KVNextPageFooterDelegate> delegate) { delegate_ = std::move(delegate); }

    bool headerMode() const { return headerMode_; }
    // Places the parts for the view's side of the content (the arrow points the other way above it).
    void setHeaderMode(bool headerMode);
    int32_t state() const { return state_; }
    void setState(int32_t state);

    // From the owner's scroll call-backs; `lastPage`: no page in the view's direction.
    void kvRefreshScrollViewDidScroll(ui::ScrollView& scrollView, bool lastPage);
    void kvRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView, bool lastPage);
    // The new page is in place: the view moves to the new edge of the content and is normal again.
    void kvRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView);

    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    const ui::LayerPtr& arrowImage() const { return arrowImage_; }
    const std::shared_ptr<ui::ActivityIndicator>& activityView() const { return activityView_; }

private:
    std::weak_ptr<KVNextPageFooterDelegate> delegate_;
    int32_t state_ = kStateRelease;
    bool headerMode_ = false;
    std::shared_ptr<ui::Label> statusLabel_;
    ui::LayerPtr arrowImage_;
    std::shared_ptr<ui::ActivityIndicator> activityView_;
    base::DelayedCall trigger_;
};
