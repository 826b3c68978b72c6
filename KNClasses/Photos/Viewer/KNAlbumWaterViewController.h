#pragma once
// The album screen: the photos of one album as a grid of pictures under the album's name, a page of 15 at a
// time as the member scrolls, each opening the photo viewer over the photos loaded; the dark comment bar at the
// bottom comments on the album, or on the share through which the album was reached.
//
// Not for: sharing, collecting or uploading into the album, its more sheet or its comment list.
//
// Main thread only.

#include "KNClasses/Photos/KNPhotoListModel.h"
#include "KNClasses/Publishing/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNAlbumWaterViewController : public KNNavigationViewController,
                                   public KNNavigationViewControllerDelegate,
                                   public KNMiniPublisherDelegate,
                                   public KNPhotoListModelDelegate {
public:
    static constexpr std::string_view kClassName = "KNAlbumWaterViewController";
    static constexpr std::string_view kPhotosMethod = "photos/get";
    static constexpr int64_t kPageSize = 15;
    static constexpr int kColumns = 3;
    static constexpr double kGap = 4;
    static constexpr double kBarHeight = 303;
    static constexpr double kBarVisibleHeight = 44;
    static constexpr double kBarSlideDuration = 0.4;

    static void registerClass();

    void initWithUid(int64_t uid, int64_t albumId);
    // An album reached through a share: comments go to the share.
    void initWithUid(int64_t uid, int64_t albumId, int64_t shareId, int64_t shareUid, base::Value shareLikeInfo);
    // {"uid", "aid", "shareId", "shareUid", "shareLikeInfo", "noWhisper"}, as the feeds and homes open it.
    void initWithParams(const base::Value& params) override;
    void setNoWhisper(std::string text) { noWhisper_ = std::move(text); }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    const base::Array& photos() const { return photos_; }
    int64_t total() const { return total_; }
    // What the bar comments on.
    base::Dictionary commentTarget() const;
    const std::shared_ptr<ui::ScrollView>& gridView() const { return gridView_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& cells() const { return cells_; }
    const std::shared_ptr<KNMiniPublisherView>& miniPublisherView() const { return miniPublisherView_; }

    // The viewer over the loaded photos at the index, presented without animation.
    void showPhotoPage(size_t index);
    // The next page when the loaded ones do not hold the whole album.
    void loadMore();
    // A photo deleted in the viewer leaves the grid.
    void removePhoto(int64_t pid);

    // The album's photos as loaded, shared with the viewer it opens.
    const std::shared_ptr<KNPhotoListModel>& listModel() const { return listModel_; }

    // --- KNPhotoListModelDelegate
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidHitCache(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    // --- The grid scrolls
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    void loadPage(int64_t page);
    void takePage();
    void layoutCells();
    void buildMiniPublisherView();
    void showMiniPublisherViewAnimation();

    int64_t userId_ = 0;
    int64_t albumId_ = 0;
    std::optional<int64_t> shareId_;
    int64_t shareUid_ = 0;
    base::Value shareLikeInfo_;
    std::string noWhisper_;
    base::Array photos_;
    int64_t total_ = 0;
    int64_t loadedPages_ = 0;
    bool loading_ = false;
    std::shared_ptr<KNPhotoListModel> listModel_;
    std::shared_ptr<ui::ScrollView> gridView_;
    std::vector<std::shared_ptr<ui::ImageView>> cells_;
    std::shared_ptr<KNMiniPublisherView> miniPublisherView_;
};
