#pragma once
// The strip of buttons (like, comment, count, share, more) that a collapsed comment bar shows over its input
// row. The comment bar knows the strip only through this interface: the feed's tool bar, which sits above the
// publisher, stands behind it through the maker the program installs. Without a maker no strip is shown.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>

class KNMiniPublisherToolBar : public KNView {
public:
    enum ButtonType : int { kLike = 1, kComment = 2, kCount = 3, kShare = 4, kMore = 5 };
    using OnButton = std::function<void(int buttonType)>;
    // (frame, like information with "gid", button handler)
    using Maker = std::function<std::shared_ptr<KNMiniPublisherToolBar>(const gfx::Rect& frame,
                                                                        const base::Value& likeDic, OnButton onButton)>;

    static void installMaker(Maker maker);
    // nullptr without a maker.
    static std::shared_ptr<KNMiniPublisherToolBar> make(const gfx::Rect& frame, const base::Value& likeDic,
                                                        OnButton onButton);

    using KNView::KNView;
    virtual void setIsBlackStyle(bool black) = 0;
    virtual void setShowCommentAndLikeCount(bool show) = 0;
    virtual void setCommentCount(uint32_t count) = 0;
    // The shown object's like, after the strip toggled it.
    virtual bool isLike() const = 0;
    // Toggles and sends the like as the strip's own like button does; the handler then hears kLike.
    virtual void likeButtonAction() = 0;
};
