#pragma once
// The load-more view under a home's album grid: a title button that gives way to a spinner while the next
// page loads.
//
// Main thread only.

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"

#include <memory>
#include <string>

class KNNMoreButton : public ui::View {
public:
    static std::shared_ptr<KNNMoreButton> create(const gfx::Rect& frame, const std::string& title);
    explicit KNNMoreButton(const gfx::Rect& frame);

    const ui::ButtonPtr& title() const { return title_; }
    void showIndicator();
    void hideIndicator();
    bool isLoading() const { return !indicator_->isHidden(); }

private:
    ui::ButtonPtr title_;
    std::shared_ptr<ui::ActivityIndicator> indicator_;
};
