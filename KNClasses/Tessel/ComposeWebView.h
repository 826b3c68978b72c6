#pragma once
// A web view whose scroll view carries a native header above the page and, when set, a footer below it. The
// page opens with the header in view; header and footer scroll with the text.
//
// Main thread only.

#include "core/Skin/KCResChangeSkinProtocol.h"

#include "platform/ui/ScrollView.h"
#include "platform/web/WebView.h"

#include <memory>

class ComposeWebView : public web::WebView, public KCResChangeSkinProtocol {
public:
    static constexpr double kHeaderAnimation = 0.3;

    // Made through create(), which registers it for skin changes.
    explicit ComposeWebView(const gfx::Rect& frame);
    ~ComposeWebView() override;
    static std::shared_ptr<ComposeWebView> create(const gfx::Rect& frame);

    const std::shared_ptr<ui::ScrollView>& scrollViewios4() const { return scrollView(); }
    const std::shared_ptr<ui::View>& headerView() const { return headerView_; }
    void setHeaderView(std::shared_ptr<ui::View> header);
    const std::shared_ptr<ui::View>& footerView() const { return footerView_; }
    void setFooterView(std::shared_ptr<ui::View> footer);
    void headerViewHeightChange(double height, bool animated);

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    std::shared_ptr<ui::View> headerView_;
    std::shared_ptr<ui::View> footerView_;
};
