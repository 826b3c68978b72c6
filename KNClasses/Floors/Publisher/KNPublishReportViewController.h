#pragma once
// The check-in editor: it opens with the opener's place in the bottom bar and checks in there with the text,
// or uploads a photo that carries the place. A check-in for a web page takes only the first picked photo.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"

class KNPublishReportViewController : public KNPublishBigCommentViewController {
public:
    // The opener's place (place_data, or the information itself) with the cached position, in the bottom bar.
    explicit KNPublishReportViewController(const base::Value& info);

    void viewDidLoad() override;
    void onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) override;
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

private:
    bool hasSelectedAssets() const;
};
