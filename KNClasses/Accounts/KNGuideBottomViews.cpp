#include "KNClasses/Accounts/KNGuideBottomViews.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kGuideBottomButtonHeight = 41;
constexpr double kGuideBottomCentredWidth = 306;

ui::ButtonPtr guideBottomButton(const gfx::Rect& frame, const std::string& title, gfx::Color titleColor,
                                gfx::Color shadowColor, double shadowY) {
    auto button = ui::Button::create(frame);
    button->setTitle(title);
    button->titleLabel()->setFont(gfx::Font::systemFont(16));
    button->setTitleColor(titleColor);
    button->setTitleShadowColor(shadowColor);
    button->titleLabel()->setShadowOffset({0, shadowY});
    return button;
}

} // namespace

KNBottomBaseView::KNBottomBaseView(const gfx::Rect& frame) : ui::View(frame) {
    auto background = ui::ImageView::create({0, 0, frame.width(), frame.height()});
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey("sync_bottom_bg"));
    addSubview(background);
}

ui::ButtonPtr KNBottomBaseView::blueCustomButtonWithFrame(const gfx::Rect& frame, const std::string& title) {
    auto button = guideBottomButton(frame, title, gfx::Color::whiteColor(), gfx::Color::white(0, 0.2), -1);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41"),
                               ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41_hl"),
                               ui::ControlStateHighlighted);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_41_dis"),
                               ui::ControlStateDisabled);
    return button;
}

ui::ButtonPtr KNBottomBaseView::whiteCustomButtonWithFrame(const gfx::Rect& frame, const std::string& title) {
    auto button = guideBottomButton(frame, title, gfx::Color::rgb255(40, 135, 214), gfx::Color::whiteColor(), 1);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_41"),
                               ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_41_hl"),
                               ui::ControlStateHighlighted);
    return button;
}

double KNBottomBaseView::centredButtonX() {
    return (gfx::Screen::bounds().width() - kGuideBottomCentredWidth) / 2;
}

// --- Friend requests

std::shared_ptr<KNGuideRequestBottomView> KNGuideRequestBottomView::create(const gfx::Rect& frame) {
    return std::make_shared<KNGuideRequestBottomView>(frame);
}

KNGuideRequestBottomView::KNGuideRequestBottomView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    ignoreBtn_ = whiteCustomButtonWithFrame({7, 17, 147, kGuideBottomButtonHeight}, "忽略");
    agreeBtn_ = blueCustomButtonWithFrame({ignoreBtn_->frame().maxX() + 11, 17, 147, kGuideBottomButtonHeight}, "接受");
    addSubview(ignoreBtn_);
    addSubview(agreeBtn_);
}

void KNGuideRequestBottomView::resetForMarkChange(bool noneMarked) {
    ignoreBtn_->setEnabled(!noneMarked);
    agreeBtn_->setEnabled(!noneMarked);
}

// --- Recommended friends

std::shared_ptr<KNGuideFriendsRecommendView> KNGuideFriendsRecommendView::create(const gfx::Rect& frame) {
    return std::make_shared<KNGuideFriendsRecommendView>(frame);
}

KNGuideFriendsRecommendView::KNGuideFriendsRecommendView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    markCtl_ = KNMarkControl::create({93, 13, 134, 27}, "同时设为特别关注");
    markCtl_->setIsMarked(true);
    addSubview(markCtl_);
    addBtn_ = blueCustomButtonWithFrame({centredButtonX(), frame.height() - kGuideBottomButtonHeight - 11,
                                         kGuideBottomCentredWidth, kGuideBottomButtonHeight},
                                        "加为好友");
    addSubview(addBtn_);
}

void KNGuideFriendsRecommendView::resetForMarkChange(bool noneMarked) {
    if (noneMarked) {
        markCtl_->setIsMarked(false);
    }
    addBtn_->setEnabled(!noneMarked);
}

// --- Recommended pages

std::shared_ptr<KNGuidePageBottomView> KNGuidePageBottomView::create(const gfx::Rect& frame) {
    return std::make_shared<KNGuidePageBottomView>(frame);
}

KNGuidePageBottomView::KNGuidePageBottomView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    focusBtn_ = blueCustomButtonWithFrame({centredButtonX(), 17, kGuideBottomCentredWidth, kGuideBottomButtonHeight},
                                          "加为好友");
    addSubview(focusBtn_);
}

void KNGuidePageBottomView::resetForMarkChange(bool noneMarked) {
    focusBtn_->setEnabled(!noneMarked);
}
