#pragma once
// The comment and reply bar of the native blog reader: docked at the bottom of the reader, it opens for typing
// over a cover that closes it on a tap and scrolls the post on a drag, brings the end of the post up to meet
// it, and puts the post back where the reader left it when it closes. It fills in the reply prefix, opens the
// post's comment list from its count button, and passes sends and @-mentions on to the reader.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/TesselPage/KNTesCommentBarOwner.h"

#include "platform/base/Value.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>

// What the bar needs of the reader that hosts it.
class KNNativeBlogPlugInHost {
public:
    virtual ~KNNativeBlogPlugInHost() = default;
    virtual std::shared_ptr<ui::ViewController> hostScreen() = 0;
    virtual std::shared_ptr<ui::ScrollView> hostScrollView() const = 0;
    virtual const base::Value& blogData() const = 0;
    virtual const std::optional<std::string>& password() const = 0;
    virtual int32_t type() const = 0;
};

class KNNativeBlogPlugIn : public KNTesCommentBarOwner {
public:
    static constexpr std::string_view kClassName = "KNNativeBlogPlugIn";
    static constexpr double kBarHeight = 307;
    static constexpr double kBigJump = 920;

    explicit KNNativeBlogPlugIn(const std::shared_ptr<KNNativeBlogPlugInHost>& controller,
                                std::optional<base::Value> settings = std::nullopt);

    void createMiniPublisher(const base::Dictionary& params);
    void resetMiniPublisher(const base::Dictionary& params);
    // Typing begins: the cover goes over the post and the bar opens.
    void textViewShouldBeginEditing();
    double currentScreenHeight() const override;
    bool isKindOfBottomMiniPublisherController() const { return true; }

    void pullUpFinished() override;
    void pullDownBegin();
    void pullDownFinished() override;
    void onClickCommentCountButton() override;
    // The comment list's back button: the bar takes the like state the list ended with, then the list pops.
    void back();
    void resetMiniPublisherLikeInfo();

    const base::Dictionary& likeInfoDic() const { return likeInfoDic_; }
    const std::optional<base::Value>& settings() const { return settings_; }
    double originalContentOffsetY() const { return originalContentOffsetY_; }

protected:
    std::shared_ptr<ui::View> hostView() const override {
        const auto reader = screen();
        return reader ? reader->view() : nullptr;
    }
    std::shared_ptr<ui::ScrollView> hostContent() const override { return scrollView(); }

private:
    std::shared_ptr<ui::ScrollView> scrollView() const;
    double contentHeight() const;
    void setNavigationPanType(int32_t type) const;

    std::shared_ptr<ui::ViewController> screen() const;

    std::weak_ptr<KNNativeBlogPlugInHost> controller_;
    std::optional<base::Value> settings_;
    double originalContentOffsetY_ = 0;
    int32_t usedPanType_ = 0;
    base::Dictionary likeInfoDic_;
    std::shared_ptr<KNNNewsFeedItemBase> blogFeedItem_;
    base::SequenceChecker sequence_;
};
