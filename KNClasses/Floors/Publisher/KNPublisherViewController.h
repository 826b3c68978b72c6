#pragma once
// The one screen through which every full-screen publisher opens: the top bar over one editor chosen by the
// publish type. It sets the bar's texts, the editor's placeholder and preset text, hands the editor the
// information dictionary, forwards the bar's taps to it and closes when the editor asks. Favourites are
// published without a screen (publishFavorites, publishSiteFavorites).
//
// Types without an editor (4, 9 and any unknown type) open the status editor, so that the member always has an
// editor and a way out.
//
// Main thread only.

#include "KCCommon/KCPublishRequest.h"

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"
#include "KNClasses/Floors/Lists/KNPublisherAccessoryBar.h"
#include "KNClasses/Floors/Publisher/KNPublisherContainer.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPublisherViewController : public KNBaseViewController,
                                  public KNPublisherContainer,
                                  public KNPublisherAccessoryBarDelegate,
                                  public KNNavigationViewControllerDelegate {
public:
    // What it posts.
    using PublishType = KCPublishRequest::Type;
    static constexpr PublishType kStatus = KCPublishRequest::kStatus, kPhoto = KCPublishRequest::kPhoto,
                                 kCheckIn = KCPublishRequest::kCheckIn, kPlaceReview = KCPublishRequest::kPlaceReview,
                                 kShare = KCPublishRequest::kShare, kForward = KCPublishRequest::kForward,
                                 kFriendRequest = KCPublishRequest::kFriendRequest, kBlog = KCPublishRequest::kBlog,
                                 kMessageBoard = KCPublishRequest::kMessageBoard,
                                 kWantToGo = KCPublishRequest::kWantToGo,
                                 kPlaceRecommend = KCPublishRequest::kPlaceRecommend, kLink = KCPublishRequest::kLink,
                                 kMiniSite = KCPublishRequest::kMiniSite;
    static constexpr std::string_view kClassName = "KNPublisherViewController";
    // The modal stack's kind: slides up to show, down to close.
    static constexpr int kSlideAnimation = KCPublishRequest::kSlideAnimation;
    // The chat-bot page that photos with its watermark mention.
    static constexpr std::string_view kChatBotMention = "@viz(601621937)";

    KNPublisherViewController();
    ~KNPublisherViewController() override;

    // initWithInfo: a copy of the dictionary (null: none).
    void initWithInfo(const base::Value& info);
    // The publishing face's route: the kind of post (when it names one) and the info.
    void initWithParams(const base::Value& params) override;

    int32_t publishType() const override { return publishType_; }
    void setPublishType(int32_t type) { publishType_ = type; }
    void setPublishDefaultText(std::string text) { shareChain_ = std::move(text); }
    void setShareChain(std::string text) { shareChain_ = std::move(text); }
    void setCheckBoxInfo(std::string text) { checkInfo_ = std::move(text); }
    void setCheckInfo(std::string text) { checkInfo_ = std::move(text); }
    void setRequestDelegate(std::weak_ptr<KNPublishRequestProto> delegate) { requestDelegate_ = std::move(delegate); }
    bool isAddedChickenWords() const { return isAddedChickenWords_; }

    const base::Dictionary& currentPrgam() const { return currentPrgam_; }
    // The value of the key; removed from the dictionary afterwards when asked to.
    base::Value getValueBykey(std::string_view key, bool remove);

    // Closes the publisher through the application's modal stack.
    void removeForDissmissModelView() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

    const std::shared_ptr<KNPublisherAccessoryBar>& accessoryBar() const override { return accessoryBar_; }
    const std::shared_ptr<KNPublishBigCommentViewController>& currentViewControl() const { return editor_; }

    // Favourites without a screen: "share/publish" and "site/entryCollection" through the send queue.
    static void publishFavorites(const base::Dictionary& info);
    static void publishSiteFavorites(const base::Dictionary& info);

    // The class in the screen registry.
    static void registerClass();

private:
    // The editor of the type with the bar's texts, preset and placeholder.
    void buildEditor();
    void photoSteps();
    std::string stringValue(std::string_view key) const;
    // The pages of the photos' advert watermarks, each mentioned once.
    void addWatermarkMentions();
    // The chat-bot page, with its topic words, once.
    void addChatBotMention();

    std::shared_ptr<KNPublisherAccessoryBar> accessoryBar_;
    std::shared_ptr<KNPublishBigCommentViewController> editor_;
    base::Dictionary currentPrgam_;
    int32_t publishType_ = kStatus;
    std::weak_ptr<KNPublishRequestProto> requestDelegate_;
    std::optional<std::string> shareChain_;
    std::optional<std::string> checkInfo_;
    bool isAddedChickenWords_ = false;
};
