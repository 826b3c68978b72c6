#pragma once
// A view that tells its delegate how a touch on it lived: it went down, went up (inside the view or not), or
// was cancelled. Home-page heads, feed title controls and photo layers use it as their touch area.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include <memory>

class KNCatalogHeaderView;

class KNCatalogHeaderViewDelegate {
public:
    virtual ~KNCatalogHeaderViewDelegate() = default;
    virtual void touchBeginWithHeaderView(KNCatalogHeaderView& view) = 0;
    virtual void touchEndWithHeaderView(KNCatalogHeaderView& view, bool isInside) = 0;
    virtual void touchCancelWithHeaderView(KNCatalogHeaderView& view) = 0;
};

class KNCatalogHeaderView : public KNView {
public:
    using KNView::KNView;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    // Inside only strictly within the bounds: a touch up on the edge is outside.
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    // Not passed on.
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    std::shared_ptr<KNCatalogHeaderViewDelegate> headDelegate() const { return headDelegate_.lock(); }
    void setHeadDelegate(std::weak_ptr<KNCatalogHeaderViewDelegate> delegate) { headDelegate_ = std::move(delegate); }

private:
    std::weak_ptr<KNCatalogHeaderViewDelegate> headDelegate_;
};
