#pragma once
// "相册选择": the signed-in member's own online albums in a list, from which the multi-photo publisher picks
// the album its photos go to. A tap on an album hands it to the delegate and leaves the screen. Albums the
// member cannot upload into (types 2 and 3) are not offered. The first row opens the create-album form; the
// new album goes to the delegate as if chosen.
//
// Main thread only.

#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Photos/KNAlbumItem.h"
#include "KNClasses/Photos/KNCreateAlbumViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/ui/TableView.h"

#include <memory>
#include <string_view>
#include <vector>

class KNNetWorkAlbumDidFinishSelectedDelegeate {
public:
    virtual ~KNNetWorkAlbumDidFinishSelectedDelegeate() = default;
    virtual void didFinishSelectedAlbum(const KNAlbumItem& album) = 0;
};

class KNNetworkAlbumViewController : public KNNavigationViewController,
                                     public ui::TableViewDataSource,
                                     public KNCreateAlbumFinishDelegate {
public:
    static constexpr std::string_view kTitle = "相册选择";
    static constexpr std::string_view kMethod = "photos/getAlbums";
    static constexpr std::string_view kLoadingText = "正在加载";
    static constexpr std::string_view kLoadFailedText = "获取相册失败,请稍后重试";
    static constexpr int64_t kPageSize = 1600;
    static constexpr double kRowHeight = 56;
    static constexpr double kCreateRowHeight = 52;
    static constexpr std::string_view kCreateText = "想创建个相册？点击这里";

    void setDelegate(std::weak_ptr<KNNetWorkAlbumDidFinishSelectedDelegeate> delegate) {
        delegate_ = std::move(delegate);
    }

    void loadView() override;
    void viewDidLoad() override;
    // Shown on the application delegate's own stack (no navigation controller), the back button closes it.
    void viewWillAppear(bool animated) override;
    // Back to the screen that opened the list.
    void close();

    const std::vector<KNAlbumItem>& albums() const { return albums_; }
    bool isRequesting() const { return isRequesting_; }
    const std::shared_ptr<ui::TableView>& contentTableView() const { return contentTableView_; }
    void loadAlbumsFromNetwork();

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- The form of the first row
    void openCreateAlbum();
    void finishCreateAlbum(const base::Dictionary& album) override;

private:
    // Closes the modal that holds the list, whatever lies on top of it.
    void dismissStack();
    void requestDidSucceed(const base::Value& reply);
    void requestDidError();

    std::weak_ptr<KNNetWorkAlbumDidFinishSelectedDelegeate> delegate_;
    std::vector<KNAlbumItem> albums_;
    bool isRequesting_ = false;
    std::shared_ptr<KCBaseRequest> request_;
    std::shared_ptr<ui::TableView> contentTableView_;
    std::shared_ptr<KVAlertView> alertView_;
};
