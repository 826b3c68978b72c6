#include "KNClasses/Home/UserHome/KNNStartChatHeaderView.h"

#include "core/Skin/UIImageKNAdditions.h"

KNNStartChatHeaderView::KNNStartChatHeaderView(const gfx::Rect& frame) : ui::View(frame) {}

std::shared_ptr<KNNStartChatHeaderView> KNNStartChatHeaderView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNNStartChatHeaderView>(frame);
    view->button_ = ui::Button::create(gfx::Rect(11, 12, frame.width() - 22, 43));
    view->button_->titleLabel()->setFont(gfx::Font::boldSystemFont(16));
    view->button_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    view->button_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                      ui::ControlStateNormal);
    view->button_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                      ui::ControlStateHighlighted);
    std::weak_ptr<KNNStartChatHeaderView> weak = view;
    view->button_->addTarget(view.get(), ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto header = weak.lock(); header && header->block_) {
            header->block_();
        }
    });
    view->addSubview(view->button_);
    return view;
}
