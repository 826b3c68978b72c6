#pragma once
// The own home's summary over its statuses: the newest-photo strip and the latest-visitor strip, each shown
// once its source has loaded entries. The strips' loads are their own: a failure leaves the strip out and
// never reaches the home's page state. The photos load again whenever a photo upload of the member succeeds.
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/base/SequenceChecker.h"

#include "KNClasses/Floors/Lists/KNModelDelegate.h"
#include "KNClasses/Home/UserHome/KNLatestPhotoDataSource.h"
#include "KNClasses/Home/UserHome/KNNVisitorDataSource.h"
#include "KNClasses/Home/UserHome/KNNVisitorReview.h"

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>

class KNNHomeReviewStrips : public KNModelDelegate, public std::enable_shared_from_this<KNNHomeReviewStrips> {
public:
    // Each row of cells runs past its grid's stated height (title 27, photos at 17 + 56 in a 68-point grid):
    // a strip is as high as its row ends, and 6 more, as under the visitors (27 + 6 + 60).
    static constexpr double kAlbumStripHeight = 27 + 17 + 56 + 6;
    static constexpr double kVisitorStripHeight = 99;

    // `changed` hears of each new header (none while both sources are empty).
    static std::shared_ptr<KNNHomeReviewStrips> create(double width, std::weak_ptr<KNNVisitorReviewDelegate> delegate,
                                                       std::function<void()> changed);
    void loadWithUid(int64_t uid);

    // The strips stacked, the photos over the visitors; none until a source has entries.
    const ui::ViewPtr& header() const { return header_; }
    const std::shared_ptr<KNLatestPhotoDataSource>& photos() const { return photos_; }
    const std::shared_ptr<KNNVisitorDataSource>& visitors() const { return visitors_; }

    void modelDidFinishLoad(KNModel& model) override;

private:
    void rebuild();
    void reloadPhotos();

    double width_ = 0;
    std::weak_ptr<KNNVisitorReviewDelegate> delegate_;
    std::function<void()> changed_;
    std::shared_ptr<KNLatestPhotoDataSource> photos_;
    std::shared_ptr<KNNVisitorDataSource> visitors_;
    ui::ViewPtr header_;
    int64_t uid_ = 0;
    base::ObserverToken uploadObserver_;
    base::SequenceChecker sequence_;
};
