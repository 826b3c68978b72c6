#pragma once
// The link-share editor: "share/publishLink" with the opener's information, the link (rebuilt with the common
// query for the product's own pages), the reason as "comment" and the page's title, picture and description.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

class KNPublishLinkViewController : public KNPublishBigCommentViewController {
public:
    // Links of this kind go out exactly as given.
    static constexpr std::string_view kUnchangedLinkKind = "8001";

    explicit KNPublishLinkViewController(const base::Value& info);

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;
};
