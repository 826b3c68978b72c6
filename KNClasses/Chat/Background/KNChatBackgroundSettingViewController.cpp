/*
 * Shows a grid of templates and a row for an own photo, and saves the template choice. viewDidLoad
 * builds the table and the grid from the stored list; the table then asks this screen for cells
 * and heights. The grid and the photo picker answer through one listener, which forwards to the
 * screen's methods of the same names. A template put in use is saved here at once, while a picked
 * photo is handed to the preview pushed on the navigation stack.
 */
#include "KNClasses/Chat/Background/KNChatBackgroundSettingViewController.h"

#include "KNClasses/Chat/Background/KNChatBackgroundPreViewController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KSToolHelper.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

namespace {

// One limit for both steps on a picked photo: reading it from the picker's info, then scaling and
// rotating it for the preview.
constexpr int kChatBackgroundPhotoMaxLength = 1024;

} // namespace

// The templates' choice and the photo picker's answers, handed to the screen while it lives.
class KNChatBackgroundSettingListener final : public KNChatBackgroundImageInfoViewDelegate,
                                              public KNImagePickerControllerDelegate {
public:
    // The pointer is weak because the screen owns this listener: a strong one would form a cycle
    // and neither would be freed.
    explicit KNChatBackgroundSettingListener(std::weak_ptr<KNChatBackgroundSettingViewController> screen)
        : screen_(std::move(screen)) {}
    // Locking keeps the screen alive until the call returns; an answer that comes after the screen
    // is gone does nothing.
    void changeImageStatus(const KNChatBackgroundImageItemPtr& item) override {
        if (const auto screen = screen_.lock()) {
            screen->changeImageStatus(item);
        }
    }
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                              const base::Value& info) override {
        if (const auto screen = screen_.lock()) {
            screen->knImagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
        }
    }
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override {
        if (const auto screen = screen_.lock()) {
            screen->knImagePickerControllerDidCancel(picker);
        }
    }

private:
    std::weak_ptr<KNChatBackgroundSettingViewController> screen_;
};

// Built on first use rather than in a constructor, since sharedFromThis needs the screen to be
// owned by a shared pointer already. The grid and the picker get the same object.
const std::shared_ptr<KNChatBackgroundSettingListener>& KNChatBackgroundSettingViewController::listener() {
    if (!listener_) {
        listener_ = std::make_shared<KNChatBackgroundSettingListener>(
            std::dynamic_pointer_cast<KNChatBackgroundSettingViewController>(sharedFromThis()));
    }
    return listener_;
}

void KNChatBackgroundSettingViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    auto skin = KCResManager::sharedInstance();
    const gfx::Size screen = gfx::Screen::size();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(skin->colorForKey("_comment_cell_bg_color"));
    mytableView_ =
        ui::TableView::create(gfx::Rect(0, 44, screen.width, screen.height - 20 - 44), ui::TableViewStyle::Grouped);
    mytableView_->setBackgroundColor(gfx::Color::clearColor());
    mytableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    mytableView_->setContentInset(gfx::EdgeInsets(10, 0, 10, 0));
    std::weak_ptr<KNChatBackgroundSettingViewController> weak =
        std::dynamic_pointer_cast<KNChatBackgroundSettingViewController>(sharedFromThis());
    mytableView_->setDataSource(weak);
    mytableView_->setDelegate(weak);
    view()->addSubview(mytableView_);
    // The table was added after the bar, so the bar has to be raised above it again.
    view()->bringSubviewToFront(navBar());

    cellItemArray_ = KNChatBackgroundImageItem::storedList();
    // An empty stored list means the default templates. They are not saved here; changeImageStatus
    // does that at the first change.
    if (cellItemArray_.empty()) {
        cellItemArray_ = KNChatBackgroundImageItem::defaultList();
    }
    // The grid is sized once, from the row count at load. heightForRowAtIndexPath uses the same
    // rowsFor count, so the two have to change together.
    const int rows = KNChatBackgroundImagesView::rowsFor(cellItemArray_.size());
    imagesView_ = KNChatBackgroundImagesView::initWithMembers(
        cellItemArray_,
        gfx::Rect(0, KNChatBackgroundImagesView::kTop, screen.width,
                  rows * KNChatBackgroundImagesView::kRowHeight + KNChatBackgroundImagesView::kTop),
        listener());
}

const std::shared_ptr<ui::Label>& KNChatBackgroundSettingViewController::detailLabel() {
    if (!detailLabel_) {
        detailLabel_ = ui::Label::create(gfx::Rect(5, 10, 70, 15));
        detailLabel_->setBackgroundColor(gfx::Color::clearColor());
        detailLabel_->setText(std::string(kTemplatesCaption));
    }
    return detailLabel_;
}

// An item that is null or not in use leaves the background info alone, but the list is saved in
// every case, so other status changes are kept too.
void KNChatBackgroundSettingViewController::changeImageStatus(const KNChatBackgroundImageItemPtr& item) {
    if (item && item->status == KNChatBackgroundImageItem::kInUse) {
        KCDataPersistenceAssistant::saveChatBackgroundInfo(
            base::Value(base::Dictionary{{"isPatternImage", base::Value(false)},
                                         {"imageKey", base::Value(item->imageKey)},
                                         {"isUserDefine", base::Value(false)}}));
    }
    KNChatBackgroundImageItem::saveList(cellItemArray_);
}

void KNChatBackgroundSettingViewController::chooseOwnPhoto() {
    KNImagePickerController::presentFor(listener(), KNAssetsController::kPickerTypeOnePhoto,
                                        {.immediateReturn = true, .showLeftButton = true});
}

// The order matters: the picture is read out of info first, and the picked files are deleted last,
// when the preview already has its picture. If none can be read, no preview opens but the files
// are still deleted.
void KNChatBackgroundSettingViewController::knImagePickerControllerDidFinishPickingMediaWithInfo(
    KNImagePickerController& picker, const base::Value& info) {
    const auto picture = KNImagePickerController::pickedImage(info, kChatBackgroundPhotoMaxLength);
    // Closed without animation, so no closing transition is still running when the preview is
    // pushed right after.
    picker.dismissModalViewControllerWithoutAnimation();
    if (picture) {
        auto preview = KNBaseViewController::make<KNChatBackgroundPreViewController>();
        preview->initWithSelectedImage(
            KSToolHelper::sharedInstance().scaleAndRotateImage(picture, kChatBackgroundPhotoMaxLength));
        if (const auto navigation = navigationController()) {
            navigation->pushViewController(preview, true);
        }
    }
    KNImagePickerController::deletePickedFiles(info);
}

void KNChatBackgroundSettingViewController::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    picker.deleteImageFromDisk();
    picker.dismissModalViewController();
}

// --- Table

int KNChatBackgroundSettingViewController::numberOfSectionsInTableView(ui::TableView&) {
    // Section 0 is the template grid, section 1 the own photo. With one row each, the other table
    // methods tell them apart by section alone.
    return 2;
}

int KNChatBackgroundSettingViewController::numberOfRowsInSection(ui::TableView&, int) {
    return 1;
}

std::optional<double> KNChatBackgroundSettingViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                     const ui::IndexPath& indexPath) {
    if (indexPath.section == 1) {
        return 43.0;
    }
    // Two rows of templates give 2 * kRowHeight + 30. The caption, at 10 with a height of 15, ends
    // at 25, within the extra 30.
    return KNChatBackgroundImagesView::rowsFor(cellItemArray_.size()) * KNChatBackgroundImagesView::kRowHeight + 30;
}

std::optional<double> KNChatBackgroundSettingViewController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 1 ? 15.0 : 0.0;
}

ui::ViewPtr KNChatBackgroundSettingViewController::viewForHeaderInSection(ui::TableView&, int) {
    auto header = ui::View::create(gfx::Rect(0, 0, gfx::Screen::size().width, 15));
    header->setBackgroundColor(gfx::Color::clearColor());
    return header;
}

ui::TableViewCellPtr KNChatBackgroundSettingViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                                  const ui::IndexPath& indexPath) {
    auto skin = KCResManager::sharedInstance();
    // A new cell each time instead of a reused one, so content added for one section cannot turn
    // up in the other.
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "backgroundCell");
    cell->setBackgroundColor(skin->colorForKey("systemSettingBgColor"));
    cell->textLabel()->setTextColor(skin->colorForKey("chatSettingLableColor").value_or(gfx::Color::blackColor()));
    cell->textLabel()->setFont(gfx::Font::systemFont(15));
    cell->textLabel()->setBackgroundColor(gfx::Color::clearColor());
    // The caption and the grid are single objects kept by the screen, so a rebuilt cell shows the
    // same grid with its state. Selection is off because this row has no action of its own.
    if (indexPath.section == 0) {
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->contentView()->addSubview(detailLabel());
        cell->contentView()->addSubview(imagesView_);
        return cell;
    }
    auto background = ui::ImageView::create();
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey("chat_name_Setting_background"));
    cell->setBackgroundView(background);
    cell->textLabel()->setText(std::string(kOwnPhotoTitle));
    auto arrow = ui::Button::create();
    const auto arrowImage = skin->imageForKey("btn_arrow");
    arrow->setImage(arrowImage, ui::ControlStateNormal);
    arrow->setImage(skin->imageForKey("btn_arrow_select"), ui::ControlStateHighlighted);
    if (arrowImage) {
        arrow->setFrame(gfx::Rect(0, 0, arrowImage->size().width, arrowImage->size().height));
    }
    arrow->setEnabled(false);
    cell->setAccessoryView(arrow);
    return cell;
}

void KNChatBackgroundSettingViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    // Deselected before the picker opens, so the row is not left highlighted when the member comes
    // back.
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == 1) {
        chooseOwnPhoto();
    }
}
