#pragma once
// The band over another member's timeline that offers a chat with the member: one skinned button, centred at
// the size of its picture, that runs the block the home gives it. It restyles at the layout after a skin change.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"

#include <functional>
#include <memory>

class KNNStartChatHeaderView : public KNView {
public:
    static constexpr double kHeight = 67;

    static std::shared_ptr<KNNStartChatHeaderView> create(const gfx::Rect& frame);
    explicit KNNStartChatHeaderView(const gfx::Rect& frame);

    void setStartChatBlock(std::function<void()> block) { block_ = std::move(block); }
    const ui::ButtonPtr& startChatButton() const { return button_; }
    // Runs the block; nothing without one.
    void onClickStartChatButton();

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    ui::ButtonPtr button_;
    std::function<void()> block_;
};
