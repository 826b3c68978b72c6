#pragma once
// The place-recommendation editor: with a place, "place/recommend", or the first picked photo uploaded with
// the place; without one, a plain status.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

class KNRecommendViewController : public KNPublishBigCommentViewController {
public:
    explicit KNRecommendViewController(const base::Value& info);

    void viewDidLoad() override;
    // A photo's own place is not used here.
    void onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) override;
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

private:
    // The picture of the first rendered photo of the picker, else of its first asset's file; none without.
    gfx::ImagePtr firstPickedPhoto() const;
};
