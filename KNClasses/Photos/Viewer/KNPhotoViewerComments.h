#pragma once
// The photo viewer's dark comment bar and what it opens: it comments on the shown photo (or on the share the
// viewer was opened through), likes it, and opens the comment list, turned up on the back of the photo as the
// place page of the photo's place is; their back buttons turn the photo over again.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

#include <memory>

class KNNNewsFeedItemBase;
class KNPhotoViewerHost;

class KNPhotoViewerComments final : public KNMiniPublisherDelegate,
                                    public std::enable_shared_from_this<KNPhotoViewerComments> {
public:
    // The bar's height and what shows of it under the photo while collapsed (its tool bar).
    static constexpr double kBarHeight = 303;
    static constexpr double kBarVisibleHeight = 44;
    static constexpr double kFlipDuration = 0.5;

    explicit KNPhotoViewerComments(KNPhotoViewerHost& host) : host_(host) {}

    const std::shared_ptr<KNMiniPublisherView>& bar() const { return bar_; }
    // The bar, once there is a photo to comment on and room for it.
    void buildIfNeeded();
    void unload();
    // The bar's target follows the shown photo.
    void update();

    // The comment type of the shown photo: a person's photo, a public page's, or the photo of a share.
    int commentTypeForCurrentPhoto() const;
    // What the bar comments on for the shown photo.
    base::Dictionary commentTarget() const;

    // The comment list of the shown photo (or of the share it was opened through), pushed over the viewer.
    void onClickCommentCountButton() override;
    // The place page of the shown photo's place.
    void lsbAction();
    // From the comment list or the place page back to the photo, turning it over; the bar's target is made
    // again with the comment count of the server and the like state the list left.
    void back();

    const std::shared_ptr<KNNNewsFeedItemBase>& itemBase() const { return itemBase_; }
    const base::Dictionary& statisticalParams() const { return statisticalParams_; }
    const std::shared_ptr<ui::ViewController>& pushedViewController() const { return pushed_; }

    void updateCommentCountCompletion(KNMiniPublisherView& bar) override;
    void onClickLikeButton(bool liked) override;
    void pullDownFinished() override;
    void onClickMoreButton() override;
    void onClickShareButton() override;
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) override;
    bool atFriendFinished(const base::Array& friends, bool dismissed) override;
    void miniPublishBeginRecord() override;
    void miniPublishEndRecord() override;

private:
    void refreshLikeFromItemBase();
    void pushFlipping(const std::shared_ptr<ui::ViewController>& screen);

    KNPhotoViewerHost& host_;
    std::shared_ptr<KNMiniPublisherView> bar_;
    std::shared_ptr<ui::ViewController> pushed_;
    std::shared_ptr<KNNNewsFeedItemBase> itemBase_;
    bool updateCommentCountFromNet_ = false;
    base::Dictionary statisticalParams_;
    base::Array atFriendsInfo_;
    base::SequenceChecker sequence_;
};
