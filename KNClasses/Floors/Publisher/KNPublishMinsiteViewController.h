#pragma once
// The mini-site share editor: "site/entryShare" for an entry (f_share 1) or "site/postShare" for a post
// (f_share 2). Any other kind is refused and the editor keeps its text.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

class KNPublishMinsiteViewController : public KNPublishBigCommentViewController {
public:
    explicit KNPublishMinsiteViewController(const base::Value& info);

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;
};
