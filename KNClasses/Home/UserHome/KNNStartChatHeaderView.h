#pragma once
// The header over another member's timeline that offers a chat with the member.
//
// Main thread only.

#include "platform/ui/Button.h"

#include <functional>
#include <memory>

class KNNStartChatHeaderView : public ui::View {
public:
    static constexpr double kHeight = 67;

    static std::shared_ptr<KNNStartChatHeaderView> create(const gfx::Rect& frame);
    explicit KNNStartChatHeaderView(const gfx::Rect& frame);

    void setStartChatBlock(std::function<void()> block) { block_ = std::move(block); }
    const ui::ButtonPtr& startChatButton() const { return button_; }

private:
    ui::ButtonPtr button_;
    std::function<void()> block_;
};
