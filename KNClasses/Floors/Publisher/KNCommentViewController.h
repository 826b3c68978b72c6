#pragma once
// The share, forward and collect editor: an item (blog, photo, album, link, video or status) shared with a
// comment of one's own through "share/publish", a status forwarded through "status/forward" (optionally also
// commented to its owner), or an item collected into the favourites.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include <memory>
#include <string>

class KNCommentViewController : public KNPublishBigCommentViewController {
public:
    static constexpr int kStatusKind = 12;

    explicit KNCommentViewController(const base::Value& info);
    ~KNCommentViewController() override;

    void loadView() override;

    int sharetype() const { return sharetype_; }
    int pageType() const { return pageType_; }
    const std::string& title() const { return title_; }
    const std::string& atRequestMethod() const { return atRequestMethod_; }
    const std::string& originalCommentMethod() const { return originalCommentMethod_; }
    // Who may be mentioned on the shared item.
    void getAtPermissions();

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

private:
    int sharetype_ = 0;
    int pageType_ = 0;
    std::string title_;
    std::string sendTitle_;
    std::string atRequestMethod_;
    std::string originalCommentMethod_ = "share/addComment";
    std::shared_ptr<KCBaseRequest> requestPermissions_;
};
