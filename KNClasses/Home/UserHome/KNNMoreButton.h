#pragma once
// The load-more view under a home's album grid: a title button in the middle that gives way to a spinner while
// the next page loads. The owner attaches its own action to the title button. It keeps the look it got at
// creation.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"

#include <memory>
#include <string>

class KNNMoreButton : public KNView {
public:
    static std::shared_ptr<KNNMoreButton> create(const gfx::Rect& frame, const std::string& title);
    explicit KNNMoreButton(const gfx::Rect& frame);

    const ui::ButtonPtr& title() const { return title_; }
    const std::shared_ptr<ui::ActivityIndicator>& indicator() const { return indicator_; }
    void showIndicator();
    void hideIndicator();
    bool isLoading() const { return !indicator_->isHidden(); }

private:
    ui::ButtonPtr title_;
    std::shared_ptr<ui::ActivityIndicator> indicator_;
};
