#pragma once
// "相册选择": the signed-in member's own online albums in a list, from which the multi-photo publisher picks
// the album its photos go to. A tap on an album hands it to the delegate and leaves the screen. Albums the
// member cannot upload into (types 2 and 3) are not offered. The first row opens the create-album form; the
// new album goes to the delegate as if chosen. A failed load says so in an alert and leaves the create row.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"
#include "KNClasses/Floors/PhotosShared/KNNetworkAlbumPicking.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Photos/KNCreateAlbumViewController.h"
#include "KNClasses/Photos/KNNetworkAlbumDataSource.h"

#include "platform/ui/HUD.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string_view>
#include <vector>

class KNNetworkAlbumViewController : public KNNavigationViewController,
                                     public ui::TableViewDataSource,
                                     public KNNetworkAlbumPicking,
                                     public KNNetworkAlbumDataSourceDelegate {
public:
    static constexpr std::string_view kTitle = "相册选择";
    static constexpr std::string_view kLoadingText = "正在加载";
    static constexpr std::string_view kCreateText = "想创建个相册？点击这里";

    // The list in the screen registry, so that the publisher makes it by name.
    static void registerClass();

    void setDelegate(std::weak_ptr<KNNetWorkAlbumDidFinishSelectedDelegeate> delegate) override {
        delegate_ = std::move(delegate);
    }

    void loadView() override;
    void viewDidLoad() override;
    // Shown on the application delegate's own stack (no navigation controller), the back button closes it.
    void viewWillAppear(bool animated) override;
    // Back to the screen that opened the list.
    void close();

    // The albums offered; none before the view is loaded.
    const std::vector<KNAlbumItem>& albums() const;
    bool isRequesting() const { return albumDataSource_ && albumDataSource_->isRequesting(); }
    const std::shared_ptr<KNNetworkAlbumDataSource>& albumDataSource() const { return albumDataSource_; }
    const std::shared_ptr<ui::TableView>& contentTableView() const { return contentTableView_; }
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }
    // The loading display over the list until the first answer.
    const std::shared_ptr<ui::HUD>& loadingView() const { return loadingView_; }

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- The form of the first row
    void openCreateAlbum();
    // The album created in the form opened from the list.
    void finishCreateAlbum(const base::Dictionary& album);

    // --- KNNetworkAlbumDataSourceDelegate
    void dataLoadFinish() override;
    void dataLoadError(const KCError& error) override;

private:
    // Hears the album form for the list, which it holds weakly.
    class FormListener;
    // Closes the modal that holds the list, whatever lies on top of it.
    void dismissStack();
    void showLoadingView(std::string_view text);
    void hideLoadingView();

    std::weak_ptr<KNNetWorkAlbumDidFinishSelectedDelegeate> delegate_;
    std::shared_ptr<KNNetworkAlbumDataSource> albumDataSource_;
    std::shared_ptr<ui::TableView> contentTableView_;
    std::shared_ptr<KVAlertView> alertView_;
    std::shared_ptr<ui::HUD> loadingView_;
    std::shared_ptr<FormListener> formListener_;
};
