#pragma once
// The part the native plug-ins share: a comment bar over a host screen, the cover laid over the host while the
// bar is open (a tap closes the bar, a drag scrolls the host's content), and the host told of sends.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/TesselPage/KNTesPublisherTransparentView.h"

#include "platform/ui/ScrollView.h"

#include <memory>

class KNTesCommentBarOwner : public KNMiniPublisherDelegate,
                             public ui::GestureRecognizerDelegate,
                             public std::enable_shared_from_this<KNTesCommentBarOwner> {
public:
    const std::shared_ptr<KNMiniPublisherView>& miniPublisher() const { return miniPublisher_; }
    const std::shared_ptr<KNTesPublisherTransparentView>& transparentView() const { return transparentView_; }
    void setOtherDelegate(std::weak_ptr<KNMiniPublisherDelegate> delegate) { otherDelegate_ = std::move(delegate); }

    // The content height left visible above the open bar.
    virtual double currentScreenHeight() const = 0;

    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
    // The bar's like reaches the host, whose item follows it.
    void onClickLikeButton(bool liked) override;
    bool atFriendFinished(const base::Array& friends, bool dismissed) override;
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    void onSingleTap();
    void onPanGesture(ui::PanGestureRecognizer& pan);

protected:
    // The host's view, and the content the cover scrolls.
    virtual std::shared_ptr<ui::View> hostView() const = 0;
    virtual std::shared_ptr<ui::ScrollView> hostContent() const = 0;
    void initTransparentView();

    std::weak_ptr<KNMiniPublisherDelegate> otherDelegate_;
    std::shared_ptr<KNMiniPublisherView> miniPublisher_;
    std::shared_ptr<KNTesPublisherTransparentView> transparentView_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
};
