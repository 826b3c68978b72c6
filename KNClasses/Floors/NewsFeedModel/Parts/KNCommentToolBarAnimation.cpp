/*
 * Configures the scale animation that like buttons add to their icon's layer.
 */
#include "KNClasses/Floors/NewsFeedModel/Parts/KNCommentToolBarAnimation.h"

std::shared_ptr<ui::KeyframeAnimation> KNCommentToolBarAnimation::animationForLikeIcon() {
    auto animation = ui::KeyframeAnimation::create("transform.scale");
    // Ends at 1.0, so an unscaled icon does not jump when the animation is removed.
    animation->setValues({1.1, 1.5, 0.75, 1.0});
    animation->setDuration(kDuration);
    animation->setAutoreverses(false);
    animation->setRemovedOnCompletion(true);
    animation->setFillMode(ui::FillMode::Forwards);
    return animation;
}
