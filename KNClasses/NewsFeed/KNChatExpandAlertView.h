#pragma once
// The author card over the dimmed screen: made for one member, it shows the member's cover (cached for a day,
// then fetched with "photos/getCover"), and reports the member's choice (0 chat, 1 home page, 2 close) to its
// completion before it closes. A tap outside the card closes it without a choice.
//
// Main thread only. The shared dimming window keeps the controller alive while its card shows.

#include "KNClasses/NewsFeed/KNNewsFeedChatExpandView.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCUser.h"

#include <functional>
#include <memory>

class KNChatExpandAlertView : public KNChatExpandViewDelegate,
                              public std::enable_shared_from_this<KNChatExpandAlertView> {
public:
    static constexpr int32_t kChoiceChat = 0;
    static constexpr int32_t kChoiceHomePage = 1;
    static constexpr int32_t kChoiceClose = 2;
    static constexpr double kCoverFreshSeconds = 86400;
    static constexpr std::string_view kDefaultCover = "newfeed_popup_default_uicover_view";

    // initWithFeedItem: the card for the member, already on the dimming window (still hidden).
    static std::shared_ptr<KNChatExpandAlertView> initWithFeedItem(const KCUser& user);
    ~KNChatExpandAlertView() override;

    void show();
    void close() { removeViewFromParent(); }
    void setChatExpandDone(std::function<void(int32_t)> done) { chatExpandDone_ = std::move(done); }

    void goChat(int32_t) override { choose(kChoiceChat); }
    void goHomePage(int32_t) override { choose(kChoiceHomePage); }
    void closePopup(int32_t) override { choose(kChoiceClose); }

    void getCoverImageUrl(bool noCoverShown);
    void loadCoverInfoFromCacheWithUserId(int64_t userId);
    // Nothing: the default cover.
    void updateCoverInfo(const base::Value& info);
    // The time of the last fetch; the first look-up stamps now.
    double getLastUpdatedTimeStampWithUserId(int64_t userId);
    void successLoadCoverInfoWithUserId(int64_t userId, const base::Value& info);
    void removeViewFromParent();

    const KCUser& currentUser() const { return currentUser_; }
    const ui::ViewPtr& contentView() const { return contentView_; }
    const std::shared_ptr<KNNewsFeedChatExpandView>& newsFeedChatExView() const { return newsFeedChatExView_; }

private:
    KNChatExpandAlertView() = default;
    void initContentView();
    void pressAction(const gfx::Point& location);
    void choose(int32_t choice);

    KCUser currentUser_;
    ui::ViewPtr contentView_;
    std::function<void(int32_t)> chatExpandDone_;
    int32_t type_ = 0;
    std::shared_ptr<KCBaseRequest> coverInfoRequest_;
    std::shared_ptr<KNNewsFeedChatExpandView> newsFeedChatExView_;
};
