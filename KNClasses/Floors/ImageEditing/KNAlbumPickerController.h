#pragma once
// "相簿": the groups of the device's photo library that hold a photo, each with its poster, name and count; a
// tap hands the group to the completion block (the album grid pops the list and shows the group). The list
// loads on first need and again whenever the library changes; a refused library closes it after half a
// second, and a library without any photo shows the "您还没有相簿" hint.
//
// Main thread only; the groups are listed on a background queue.

#include "KNClasses/Floors/ImageEditing/KNImagePickerRemindView.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerTitleBar.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KNAlbumPickerController : public KNBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    static constexpr std::string_view kTitle = "相簿";
    static constexpr double kRowHeight = 57;
    static constexpr double kPosterSide = 48;
    static constexpr double kRefusedCloseDelay = 0.5;

    KNAlbumPickerController();

    void setCompletionBlock(std::function<void(const device::PhotoGroup&)> block) {
        completionBlock_ = std::move(block);
    }
    const std::optional<device::PhotoGroup>& selectAssetsGroup() const { return selectAssetsGroup_; }
    // The groups listed; the first read starts the load.
    const std::vector<device::PhotoGroup>& assetsGroups();
    // Lists the groups again: the library group, then every other one, each only with a photo.
    void loadAssetsGroups();
    // The same listing for any caller: the groups or the library's refusal, on the main queue.
    static void listGroupsWithPhotos(std::function<void(std::vector<device::PhotoGroup>)> done,
                                     std::function<void(int error)> refused);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void clickCancelItem();

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KNImagePickerRemindView>& noPhotosRemindView() const { return noPhotosRemindView_; }
    const KNImagePickerTitleBar& titleBar() const { return titleBar_; }

    // --- Table
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    void didAttachToOwner() override;

private:
    void reloadData();
    void configToShowNonPhotosRemindView();

    std::function<void(const device::PhotoGroup&)> completionBlock_;
    std::optional<device::PhotoGroup> selectAssetsGroup_;
    std::vector<device::PhotoGroup> assetsGroups_;
    bool loadStarted_ = false;
    // Bumped by each load, so that a late answer of an earlier one is dropped.
    unsigned loadGeneration_ = 0;
    std::shared_ptr<ui::TableView> tableView_;
    KNImagePickerTitleBar titleBar_;
    std::shared_ptr<KNImagePickerRemindView> noPhotosRemindView_;
    base::ObserverToken libraryChanged_;
};
