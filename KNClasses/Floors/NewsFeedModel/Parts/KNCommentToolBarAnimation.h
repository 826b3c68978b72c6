#pragma once
// The bounce of a like icon when a member likes or takes the like back: "transform.scale" through 1.1, 1.5,
// 0.75 and 1.0 over 0.5 s, removed when it ends. The comment bar and the feed rows' like button both play it.

#include "platform/ui/KeyframeAnimation.h"

#include <memory>
#include <string_view>

struct KNCommentToolBarAnimation {
    // The key under which the like buttons add it to their icon's layer.
    static constexpr std::string_view kAnimationKey = "animationForLikeIcon";
    static constexpr double kDuration = 0.5;

    // A new animation each call.
    static std::shared_ptr<ui::KeyframeAnimation> animationForLikeIcon();
};
