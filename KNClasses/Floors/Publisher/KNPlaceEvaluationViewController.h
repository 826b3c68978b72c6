#pragma once
// The place-review editor: a review sent with the opener's information, or, with a photo, a photo upload that
// carries the place. Leaving never asks.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

class KNPlaceEvaluationViewController : public KNPublishBigCommentViewController {
public:
    explicit KNPlaceEvaluationViewController(const base::Value& info);

    void onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) override;
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;
};
