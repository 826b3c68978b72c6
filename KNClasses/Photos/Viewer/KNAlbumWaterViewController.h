#pragma once
// The album screen: the album asked for first ("photos/getAlbums"), then its photos as a three-column waterfall
// under the album's name, a page of 15 at a time through the page turners above and below the grid (a first
// page that does not fill the grid is followed by the next), each opening the photo viewer over the photos
// loaded with a zoom out of its cell and back into it. Cells show a cached picture or download the main one
// while the grid is at rest; on mobile data a photo whose small picture is cached costs nothing more. The dark
// comment bar at the bottom comments on the album, or on the share through which the album was reached. A
// protected album asks for its password; an empty one says so; an upload into the album loads it again from
// its first page. Opened without an album it asks nothing and shows the empty state.
//
// The bar's buttons share an album of another member or upload into the member's own, and open the more sheet:
// share the member's own album, collect it, look at the author of one reached through a share or a list. The
// comment bar's count opens the comment list with a flip; a like given there shows on the bar on return.
//
// Other objects reach the screen through its listeners, one per delegate interface, which hold it weakly.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Alert/KVPromptView.h"
#include "KNClasses/Floors/Components/Table/KVNextPageFooterView.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"
#include "KNClasses/Floors/PhotosShared/KNPickPhotoHelper.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Photos/KNPhotoListFollower.h"
#include "KNClasses/Photos/KNPhotoListModel.h"
#include "KNClasses/Photos/KNWaterFlowView.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNNNewsFeedItemBase;
class NetvaneEngine;

class KNAlbumWaterViewController : public KNNavigationViewController,
                                   public KNNavigationViewControllerDelegate,
                                   public KNWaterFlowViewDelegate,
                                   public KNPhotoListFollower {
public:
    static constexpr std::string_view kClassName = "KNAlbumWaterViewController";
    static constexpr std::string_view kPhotosMethod = "photos/get";
    static constexpr std::string_view kAlbumMethod = "photos/getAlbums";
    static constexpr std::string_view kEmptyText = "当前相册无任何照片";
    static constexpr std::string_view kCellIdentifier = "cell";
    static constexpr int64_t kPageSize = 15;
    static constexpr uint32_t kColumns = 3;
    static constexpr uint32_t kColumnGap = 3;
    static constexpr uint32_t kRowGap = 2;
    // A first page shorter than the grid and this much loads the next without a pull.
    static constexpr double kFillSlack = 50;
    static constexpr double kBarHeight = 303;
    static constexpr double kBarVisibleHeight = 44;
    static constexpr double kBarSlideDuration = 0.4;
    static constexpr double kFlipDuration = 0.5;
    // The zoom between a cell and the full-screen viewer, and the fade of a downloaded picture.
    static constexpr double kZoomDuration = 0.3;
    static constexpr int kZoomImageTag = 9999;
    static constexpr double kFadeDuration = 0.4;
    static constexpr double kTurnerHeight = 200;
    // The black ground behind the flip to and from the comment list.
    static constexpr int kFlipGroundTag = 20120516;
    // How the screen was reached: plainly, through a share, a photo list or an address, or an address of the
    // member's collection.
    enum StartSource : int32_t { kStartPlain = 1, kStartShared = 2, kStartCollection = 4 };

    static void registerClass();

    void initWithUid(int64_t uid, int64_t albumId);
    // An album reached through a share: comments go to the share.
    void initWithUid(int64_t uid, int64_t albumId, int64_t shareId, int64_t shareUid, base::Value shareLikeInfo);
    // {"uid", "aid", "shareId", "shareUid", "shareLikeInfo", "noWhisper", "startSource"}, as the feeds, homes
    // and pages open it.
    void initWithParams(const base::Value& params) override;
    // From a page's link: /album/<owner>/<album>, or a share or collection of one (the sharer as owner, the album
    // as source). Fewer than two path values open nothing in particular.
    void initWithURLAction(const base::Dictionary& pathValues, const base::Dictionary& query);
    // Over the viewer's list (shared) and album: no album request, the photos it holds shown at once.
    void initWithPhotoesData(std::shared_ptr<KNPhotoListModel> model, std::optional<KNAlbumItem> album);
    void setNoWhisper(std::string text) { noWhisper_ = std::move(text); }
    void setInvokeIndex(std::optional<size_t> index) { invokeIndex_ = index; }
    std::optional<size_t> invokeIndex() const { return invokeIndex_; }
    void setNeedScrollToInvokeIndexFirstLoaded(bool need) { needScrollToInvokeIndexFirstLoaded_ = need; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Pending album requests go with the screen.
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    void handleSwipeRight() override { backAction(); }

    size_t photoCount() const;
    int64_t total() const { return total_; }
    // What the bar comments on.
    base::Dictionary commentTarget() const;
    const std::shared_ptr<KNWaterFlowView>& flowView() const { return flowView_; }
    // The shown cell of a photo, if it is in view.
    std::shared_ptr<KNWaterFlowCell> cellAt(size_t index) const;
    const std::optional<KNAlbumItem>& albumInfo() const { return albumInfo_; }
    const std::optional<std::string>& password() const { return password_; }
    const std::shared_ptr<KVPromptView>& passwordPrompt() const { return passwordPrompt_; }
    const std::shared_ptr<KVAlertView>& errorAlert() const { return errorAlert_; }
    const std::shared_ptr<KNMiniPublisherView>& miniPublisherView() const { return miniPublisherView_; }

    // The viewer over the loaded photos at the index, presented without animation.
    void showPhotoPage(size_t index);
    // The black layer the picture zooms in from its cell and back into it.
    const std::shared_ptr<ui::ScrollView>& fullScreenView() const { return fullScreenView_; }
    // The pull-up turner below the grid's content and the pull-down one above it.
    const std::shared_ptr<KVNextPageFooterView>& nextPageFooterView() const { return nextPageFooterView_; }
    const std::shared_ptr<KVNextPageFooterView>& previousPageHeaderView() const { return previousPageHeaderView_; }
    void kvRefreshNextPageFooterDidTriggerRefresh(KVNextPageFooterView& turner);

    // --- Pictures
    // The main picture on Wi-Fi; on a mobile connection only when it is cached already, else the small one.
    std::string suitableImageURL(const KNPhotoItem& photo) const;
    // Downloads the pictures of the cells in view that have nothing cached to show.
    void loadImagesForVisibleCell();
    // The cell's main picture, cached whatever happens and shown while the cell still shows its photo.
    void requestImageData(const std::shared_ptr<KNWaterFlowCell>& cell);
    // The next page when the loaded ones do not hold the whole album.
    void loadMore();
    // The page before the first one loaded, for a list that starts inside the album.
    void loadPrevious();
    // --- Actions
    // The bar's buttons once the album is known: share (another member's album) or upload (the member's own,
    // but a type-3 album), then more; the comment bar's target and like state with them.
    void loadRightButtons();
    void showMore();
    void shareAlbum();
    void favAlbum();
    void lookupAuthor();
    // With a camera it asks first: a photo taken now goes through the single-photo editor into this album, the
    // library's photos through the own picker.
    void uploadPhoto();
    void showImagePickerContoller();
    void takePhotoIntoAlbum();
    // The photo publisher over the picked photo.
    void showphotoPage(base::Dictionary info);
    const std::shared_ptr<KVActionSheet>& uploadSheet() const { return uploadSheet_; }
    const std::shared_ptr<KNPickPhotoHelper>& pickPhotoHelper() const { return iphotocon_; }
    // The back button: an open comment bar collapses first.
    void backAction();
    const std::shared_ptr<KVActionSheet>& moreSheet() const { return moreSheet_; }
    int32_t startSource() const { return startSource_; }
    void setStartSource(int32_t source) { startSource_ = source; }

    // --- The pickers' answers
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker, const base::Value& info);
    void knImagePickerControllerDidCancel(KNImagePickerController& picker);
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic);
    void pickPhotoCanceled();

    // --- Comment bar
    // The like state the bar shows: the comment list's item after a visit, else the album's last reply (or the
    // share's like).
    void resetMiniPublisherLikeInfo();
    const base::Dictionary& likeInfoDic() const { return likeInfoDic_; }
    const base::Dictionary& statisticalParams() const { return statisticalParams_; }
    // The comment list of the album (or the share), flipped in over the screen.
    void onClickCommentCountButton();
    // Flips back from the comment list.
    void back();
    const std::shared_ptr<ui::ViewController>& commentList() const { return viewController_; }
    void onClickLikeButton(bool liked);
    void pullUpFinished();
    void pullDownFinished();
    bool atFriendFinished(const base::Array& friends, bool dismissed);
    void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo);

    // --- KNPhotoListFollower
    void reloadFlowViewData() override;
    void scrollToFlowViewAtIndex(size_t index) override;
    void followPhotoList(std::shared_ptr<KNPhotoListModel> model, std::optional<KNAlbumItem> album, size_t index,
                         std::string noWhisper) override;
    void requestAlbumInfo();
    // 20003 and 20105 ask for the password; another error says so and leaves the screen.
    void showErrorAlert(const KCError& error);
    void showAlertForPwd(const KCError& error);
    // An upload into this album loads it again from its first page.
    void uploadPhotoSuccess(const base::Notification& notification);

    // The album's photos as loaded, shared with the viewer it opens.
    const std::shared_ptr<KNPhotoListModel>& listModel() const { return listModel_; }

    // --- The photo list's news
    void modelDidFinishLoad(KNModel& model);
    void modelDidHitCache(KNModel& model);
    void modelDidFailLoadWithError(KNModel& model, const KCError& error);

    // --- KNWaterFlowViewDelegate
    uint32_t numberOfColumnsInFlowView(KNWaterFlowView& flowView) override;
    uint32_t columsSpan(KNWaterFlowView& flowView) override;
    uint32_t rowSpan(KNWaterFlowView& flowView) override;
    uint32_t numberofCellsInFlowView(KNWaterFlowView& flowView) override;
    std::shared_ptr<KNWaterFlowCell> cellForIndex(KNWaterFlowView& flowView, int32_t index) override;
    void didSelectCellAtIndex(KNWaterFlowView& flowView, int32_t index) override;
    double cellWHRateAtIndex(KNWaterFlowView& flowView, int32_t index) override;
    void reloadFinish(KNWaterFlowView& flowView) override;
    // A touch beside the cells closes an open comment bar.
    void touchesBegan(KNWaterFlowView& flowView) override;
    using KNNavigationViewController::touchesBegan;

    // --- The grid scrolls
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    // The listeners, made once the screen is shared.
    void makeListeners();
    std::shared_ptr<KNMiniPublisherDelegate> barDelegate();
    std::shared_ptr<KNImagePickerControllerDelegate> pickerDelegate();
    std::shared_ptr<KNPickPhotoHelperDelegate> photoHelperDelegate();
    void loadPage(int64_t page);
    void takePage();
    void requestAlbumInfoCompletion(const base::Value& reply);
    void loadNextPageIfNeed();
    void buildMiniPublisherView();
    void showMiniPublisherViewAnimation();
    std::shared_ptr<KNAlbumWaterViewController> self();
    // A cell's rectangle in the screen's view, and the picture's frame across the cell's width.
    gfx::Rect cellRectInView(size_t index) const;
    static gfx::Rect fittedPictureFrame(const gfx::ImagePtr& picture, double width, double height);
    const std::shared_ptr<ui::ImageView>& zoomImageView();
    // The picture leaves the full screen for the cell of invokeIndex.
    void zoomBack();
    void showCellPicture(const std::shared_ptr<KNWaterFlowCell>& cell, const KNPhotoItem& photo);
    // Both page turners back at rest after a load.
    void finishTurners();
    // The album's owner (the one asked for until the album is known).
    int64_t ownerId() const { return albumInfo_ ? albumInfo_->uid : userId_; }
    // Puts the black ground under the content of the root container for a flip; removed by the returned call.
    std::function<void()> insertFlipGround();

    int64_t userId_ = 0;
    int64_t albumId_ = 0;
    std::optional<int64_t> shareId_;
    int64_t shareUid_ = 0;
    base::Value shareLikeInfo_;
    std::string noWhisper_;
    std::optional<size_t> invokeIndex_;
    bool needScrollToInvokeIndexFirstLoaded_ = false;
    int64_t total_ = 0;
    int64_t loadedPages_ = 0;
    bool loading_ = false;
    std::shared_ptr<KNPhotoListModel> listModel_;
    std::shared_ptr<KNWaterFlowView> flowView_;
    std::optional<KNAlbumItem> albumInfo_;
    std::optional<std::string> password_;
    bool albumRequested_ = false;
    std::shared_ptr<KCBaseRequest> albumRequest_;
    std::shared_ptr<KVPromptView> passwordPrompt_;
    std::shared_ptr<KVAlertView> errorAlert_;
    std::shared_ptr<KVActionSheet> moreSheet_;
    std::shared_ptr<KVActionSheet> uploadSheet_;
    std::shared_ptr<KNPickPhotoHelper> iphotocon_;
    base::ObserverToken uploadObserver_;
    std::shared_ptr<KNMiniPublisherView> miniPublisherView_;
    int32_t startSource_ = kStartPlain;
    base::Dictionary statisticalParams_;
    base::Array atFriendsInfo_;
    base::Dictionary likeInfoDic_;
    std::shared_ptr<KNNNewsFeedItemBase> itemBase_;
    std::shared_ptr<ui::ViewController> viewController_;
    bool isLoadingOver_ = false;
    int32_t usedPanType_ = 0;
    std::shared_ptr<KVNextPageFooterView> nextPageFooterView_;
    std::shared_ptr<KVNextPageFooterView> previousPageHeaderView_;
    std::shared_ptr<ui::ScrollView> fullScreenView_;
    std::shared_ptr<ui::ImageView> zoomImageView_;
    std::shared_ptr<NetvaneEngine> networkEngine_;

    // The listeners.
    class ListListener;
    class BarListener;
    class PickerListener;
    class TurnerListener;
    std::shared_ptr<ListListener> listListener_;
    std::shared_ptr<BarListener> barListener_;
    std::shared_ptr<PickerListener> pickerListener_;
    std::shared_ptr<TurnerListener> turnerListener_;
};
