#pragma once
// "好友照片": the friends' photo uploads (feed list 103, "701,709,2013"), one black row each with its mosaic,
// the uploader and the date, fifty a page with a last row that loads more, pull to refresh. The member's own
// uploads and public pages' are left out. A photo zooms to full screen into the photo viewer, the head or name
// opens the uploader's home, "查看更多" the album, and the bar's camera the picker and then the photo publisher.
// Showing the screen clears the main menu's friends'-photos count (and the server's, when there was one).
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/NewsFeedCell/KNNGetMoreTableViewCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListObserver.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Photos/Viewer/KNFriendPhotoCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class KNFriendPhotoViewController : public KNNavigationTableViewController,
                                    public KNFriendPhotoCellDelegate,
                                    public KNNGetMoreTableViewCellDelegate,
                                    public KNNNewsFeedListObserver {
public:
    static constexpr std::string_view kClassName = "KNFriendPhotoViewController";
    static constexpr std::string_view kTitle = "好友照片";
    static constexpr std::string_view kEmptyText = "暂无照片";
    static constexpr std::string_view kMoreText = "点击查看更多";
    static constexpr std::string_view kNoMoreText = "无更多内容";
    static constexpr std::string_view kResetMethod = "photos/resetUnreadFriendsPhotoCount";
    static constexpr int32_t kListType = 103;
    static constexpr int32_t kCellType = 2;
    static constexpr int32_t kPageSize = 50;
    static constexpr int kMenuRow = 300;
    static constexpr int kPopupImageTag = 9999;
    static constexpr double kZoomDuration = 0.3;

    static void registerClass();
    // The feed types whose album and photos open: 701, 709, 710, 8024, 8026, 8028.
    static bool isSuportFeedType(int32_t type);

    void createModel() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void setOverlayStatus(int32_t status) override;

    const std::vector<std::shared_ptr<KNNPhotoFeedItem>>& items() const { return items_; }
    std::shared_ptr<KNNNewsFeedListModel> feedModel() const;
    const std::shared_ptr<ui::ScrollView>& popupPhotoView() const { return popupPhotoView_; }
    bool isZooming() const { return selectedImageView_ != nullptr; }

    void showImagePickerContoller();
    // The main menu's count of the row goes; the server's too when one was stored.
    void cleanTipsNum();

    // --- Model
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView& tableView,
                                                          const ui::IndexPath& indexPath) override;

    // --- KNFriendPhotoCellDelegate
    void photoCellPopupPhotoView(KNFriendPhotoCell& cell, const ui::ImageViewPtr& view, gfx::Rect frame) override;
    void photoCellTapHeadView(KNFriendPhotoCell& cell) override;
    void photoCellTapNameLabel(KNFriendPhotoCell& cell) override;
    void photoCellMoreButtonClick(KNFriendPhotoCell& cell) override;

    // --- KNNGetMoreTableViewCellDelegate
    void startLoadingAction() override;

    // --- The picker's answers
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker, const base::Value& info);
    void knImagePickerControllerDidCancel(KNImagePickerController& picker);

    // --- KNNNewsFeedListObserver
    void setTableViewDelegate(bool attached) override;
    void finishGetNewsFeedFromCache() override;
    bool tableViewIsGettingCellHeight() const override { return false; }

private:
    void rebuildItems();
    void enterUserHome(const KNNPhotoFeedItem& item);
    void presentViewer(int64_t uid, int64_t pid, gfx::ImagePtr image);

    std::vector<std::shared_ptr<KNNPhotoFeedItem>> items_;
    std::shared_ptr<KNNGetMoreTableViewCell> getMoreButton_;
    ui::ImageViewPtr selectedImageView_;
    std::shared_ptr<ui::ScrollView> popupPhotoView_;
    std::shared_ptr<KNImagePickerAnswers> pickerAnswers_;
};
