#pragma once
// The chat background settings: the recommended templates in a grid (download one, then choose it) and a row
// for an own photo, which goes through the client's photo picker to the preview. One choice per member, for every
// conversation. Pushed above a conversation, so that the preview's confirmation returns there.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Chat/Background/KNChatBackgroundImagesView.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <memory>

class KNChatBackgroundSettingListener;

// The templates and the photo picker reach the screen through a listener it keeps.
class KNChatBackgroundSettingViewController : public KNNavigationViewController,
                                              public KNNavigationViewControllerDelegate,
                                              public ui::TableViewDataSource {
public:
    static constexpr std::string_view kTitle = "设置聊天背景";
    static constexpr std::string_view kTemplatesCaption = "推荐模板";
    static constexpr std::string_view kOwnPhotoTitle = "自定义背景";

    void initWithParams(const base::Value& params) override { (void)params; }
    void viewDidLoad() override;

    // A template became the one in use: the info says so and the list is kept.
    void changeImageStatus(const KNChatBackgroundImageItemPtr& item);
    // The client's picker, which returns the tapped photo at once, then the preview of that photo.
    void chooseOwnPhoto();
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker, const base::Value& info);
    void knImagePickerControllerDidCancel(KNImagePickerController& picker);

    const std::shared_ptr<ui::TableView>& mytableView() const { return mytableView_; }
    const std::shared_ptr<KNChatBackgroundImagesView>& imagesView() const { return imagesView_; }
    const KNChatBackgroundImageItem::List& cellItemArray() const { return cellItemArray_; }

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    const std::shared_ptr<ui::Label>& detailLabel();
    const std::shared_ptr<KNChatBackgroundSettingListener>& listener();

    std::shared_ptr<ui::TableView> mytableView_;
    KNChatBackgroundImageItem::List cellItemArray_;
    std::shared_ptr<KNChatBackgroundImagesView> imagesView_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<KNChatBackgroundSettingListener> listener_;
};
