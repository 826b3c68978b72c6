#pragma once
// The want-to-go editor: "place/wantTo" with the text and, when the opener named a place, its id.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

class KNLBSPlaceViewController : public KNPublishBigCommentViewController {
public:
    explicit KNLBSPlaceViewController(const base::Value& info);

    // The photo's album and quality are kept, not sent.
    void onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) override;
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;
};
