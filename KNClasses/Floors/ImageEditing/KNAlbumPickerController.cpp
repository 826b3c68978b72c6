/*
 * Lists the photo groups that hold a photo and hands the tapped one to the completion block. The
 * first read of assetsGroups starts a load, which enumerates the library group and then all
 * groups, and comes back on the main queue to fill the list and reload the table. A library change
 * starts the same load again. Because the list is emptied when a load starts and filled when it
 * answers, the table can still show rows the list no longer has, so the row methods check their
 * index.
 */
#include "KNClasses/Floors/ImageEditing/KNAlbumPickerController.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"

#include <cstdio>

namespace {

// A row that draws its own highlight: the pressed picture, else the stretched cell picture.
class KNAlbumPickerCell : public ui::TableViewCell {
public:
    KNAlbumPickerCell() : ui::TableViewCell(ui::TableViewCellStyle::Value1, "Cell") {}
    // Builds a new background view on each call and ignores the animation flag, so the change is
    // immediate.
    void setHighlighted(bool highlighted, bool) override {
        setBackgroundView(
            highlighted
                ? ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg"))
                : ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg")));
    }
};

} // namespace

KNAlbumPickerController::KNAlbumPickerController() = default;

// Observing starts here and not in the constructor, since shared_from_this needs a shared_ptr that
// already owns the object.
void KNAlbumPickerController::didAttachToOwner() {
    std::weak_ptr<KNAlbumPickerController> weak =
        std::dynamic_pointer_cast<KNAlbumPickerController>(shared_from_this());
    // The observer holds the screen weakly, so being registered does not keep a closed screen
    // alive.
    libraryChanged_ = base::NotificationCenter::defaultCenter().addObserver(
        device::PhotoLibrary::kLibraryChangedNotification, base::mainQueue(), [weak](const base::Notification&) {
            if (const auto self = weak.lock()) {
                self->loadAssetsGroups();
            }
        });
}

const std::vector<device::PhotoGroup>& KNAlbumPickerController::assetsGroups() {
    // The flag, not an empty list, decides whether to load; otherwise a library without photos
    // would be listed again on every read. The answer is posted to the main queue, so the read
    // that starts the load returns an empty list.
    if (!loadStarted_) {
        loadAssetsGroups();
    }
    return assetsGroups_;
}

void KNAlbumPickerController::listGroupsWithPhotos(std::function<void(std::vector<device::PhotoGroup>)> done,
                                                   std::function<void(int error)> refused) {
    // Shared by the callbacks of both enumerations, which append to the same list and may run
    // after this function has returned.
    struct Load {
        std::vector<device::PhotoGroup> found;
        std::function<void(std::vector<device::PhotoGroup>)> done;
    };
    auto load = std::make_shared<Load>(Load{{}, std::move(done)});
    // Used for both enumerations, so a refusal of either one reaches the caller on the main queue.
    const auto failed = [refused = std::move(refused)](int error) {
        base::mainQueue().async([refused, error] { refused(error); });
    };
    const auto collect = [load](const device::PhotoGroup& group) {
        if (device::PhotoLibrary::numberOfAssets(group) > 0) {
            load->found.push_back(group);
        }
    };
    // One list after the other on the background queue, so that the library group comes first.
    device::PhotoLibrary::enumerateGroups(
        device::PhotoGroup::kLibrary,
        [load, failed, collect](const device::PhotoGroup* group) {
            // A null group marks the end of an enumeration. The second one starts from there,
            // which keeps the order and means the two never append at the same time.
            if (group) {
                collect(*group);
                return;
            }
            device::PhotoLibrary::enumerateGroups(
                device::PhotoGroup::kAll,
                [load, collect](const device::PhotoGroup* other) {
                    if (other) {
                        collect(*other);
                        return;
                    }
                    // Both lists are through, so the result can be moved out of the shared state
                    // without a copy.
                    base::mainQueue().async([load] { load->done(std::move(load->found)); });
                },
                failed);
        },
        failed);
}

void KNAlbumPickerController::loadAssetsGroups() {
    // Set before anything else, so that reads of assetsGroups during the load return the list
    // instead of starting another load.
    loadStarted_ = true;
    assetsGroups_.clear();
    // Each load remembers its own number: if the library changes while load 1 runs, load 2 raises
    // the counter to 2 and the answer of load 1 no longer matches.
    const unsigned generation = ++loadGeneration_;
    std::weak_ptr<KNAlbumPickerController> weak =
        std::dynamic_pointer_cast<KNAlbumPickerController>(shared_from_this());
    listGroupsWithPhotos(
        [weak, generation](std::vector<device::PhotoGroup> groups) {
            const auto self = weak.lock();
            if (self && self->loadGeneration_ == generation) {
                self->assetsGroups_ = std::move(groups);
                self->reloadData();
            }
        },
        // A refused library leaves the list as it is and closes it.
        [weak](int) {
            // The wait holds the screen weakly too. If the screen has gone by then, or is in no
            // navigation controller, nothing is popped.
            base::mainQueue().after(kRefusedCloseDelay, [weak] {
                const auto self = weak.lock();
                if (const auto navigation = self ? self->navigationController() : nullptr) {
                    navigation->popViewControllerAnimated(true);
                }
            });
        });
}

void KNAlbumPickerController::reloadData() {
    // Chooses between table and hint before the rows are read again; tableView_ is still null when
    // the groups arrive before the view is loaded.
    configToShowNonPhotosRemindView();
    if (tableView_) {
        tableView_->reloadData();
    }
}

void KNAlbumPickerController::configToShowNonPhotosRemindView() {
    // Without a loaded view there is no table to hide and nowhere to put the hint; loadView calls
    // this method again at its end.
    if (!isViewLoaded()) {
        return;
    }
    // This read may itself start the first load. When the answer comes, reloadData runs this
    // method again and the table can take the hint's place.
    if (!assetsGroups().empty()) {
        tableView_->setHidden(false);
        if (noPhotosRemindView_) {
            noPhotosRemindView_->removeFromSuperview();
        }
        return;
    }
    tableView_->setHidden(true);
    // Made on first need and then kept, so later changes between table and hint merely add or
    // remove the same view.
    if (!noPhotosRemindView_) {
        const gfx::Rect bounds = view()->bounds();
        noPhotosRemindView_ = KNImagePickerRemindView::create(gfx::Rect(
            0, KNImagePickerTitleBar::kHeight, bounds.width(), bounds.height() - KNImagePickerTitleBar::kHeight));
        noPhotosRemindView_->setRemindType(KNImagePickerRemindView::kNoAlbum);
    }
    view()->addSubview(noPhotosRemindView_);
}

void KNAlbumPickerController::loadView() {
    KNBaseViewController::loadView();
    setTitle("拾取照片");
    const auto skin = KCResManager::sharedInstance();
    const gfx::Color background = skin->colorForKey("networkAlbumBgColor").value_or(gfx::Color::white(0.95));
    view()->setBackgroundColor(background);
    const gfx::Rect bounds = view()->bounds();
    tableView_ = ui::TableView::create(
        gfx::Rect(0, KNImagePickerTitleBar::kHeight, bounds.width(), bounds.height() - KNImagePickerTitleBar::kHeight),
        ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(background);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    auto self = std::dynamic_pointer_cast<KNAlbumPickerController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);

    // The title bar is kept in titleBar_, so a strong pointer in its callback would make the
    // screen hold itself.
    std::weak_ptr<KNAlbumPickerController> weak = self;
    titleBar_ = KNImagePickerTitleBar::make(bounds.width(), std::string(kTitle), [weak] {
        if (const auto screen = weak.lock()) {
            screen->clickCancelItem();
        }
    });
    view()->addSubview(titleBar_.bar);
    // Comes last because it hides or shows tableView_, which has to exist by now.
    configToShowNonPhotosRemindView();
}

void KNAlbumPickerController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    // A tapped row stays selected while another screen is in front; it is deselected when this one
    // appears again.
    if (const auto selected = tableView_ ? tableView_->indexPathForSelectedRow() : std::nullopt) {
        tableView_->deselectRowAtIndexPath(*selected, true);
    }
}

void KNAlbumPickerController::clickCancelItem() {
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

int KNAlbumPickerController::numberOfRowsInSection(ui::TableView&, int) {
    // The table's first question for its rows can also be what starts the load; it then gets 0 and
    // is asked again by reloadData.
    return static_cast<int>(assetsGroups().size());
}

std::optional<double> KNAlbumPickerController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNAlbumPickerController::cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    // Few rows: none is reused.
    auto cell = std::make_shared<KNAlbumPickerCell>();
    const auto& groups = assetsGroups();
    // The list may have been emptied by a new load since the table counted its rows; such a row
    // gets a plain cell.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= groups.size()) {
        return cell;
    }
    const device::PhotoGroup& group = groups[static_cast<size_t>(indexPath.row)];
    const auto skin = KCResManager::sharedInstance();
    const gfx::Color text = skin->colorForKey("networkAlbumCellTextColor").value_or(gfx::Color::white(0.2));
    auto name = ui::Label::create(gfx::Rect(60, 0, 200, 30));
    name->setBackgroundColor(gfx::Color::clearColor());
    name->setTextColor(text);
    name->setFont(gfx::Font::boldSystemFont(18));
    name->setText(group.name);
    name->setCenter(gfx::Point(name->center().x, cell->frame().height() / 2 + 5));
    cell->addSubview(name);
    char count[16];
    // snprintf is bounded by the buffer, so a count of more than 15 digits would be cut short and
    // not run past the end.
    std::snprintf(count, sizeof count, "%zu", device::PhotoLibrary::numberOfAssets(group));
    cell->textLabel()->setBackgroundColor(gfx::Color::clearColor());
    cell->detailTextLabel()->setBackgroundColor(gfx::Color::clearColor());
    cell->detailTextLabel()->setText(count);
    cell->detailTextLabel()->setTextColor(text);
    cell->textLabel()->setTextColor(text);
    // setHighlighted already swaps the background picture, so the table's own selection look is
    // turned off.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The poster a square left of the name (which starts at 60), not the library's pixel size stretched.
    if (const auto poster = device::PhotoLibrary::posterImage(group); poster && poster->pixelWidth() > 0) {
        // The scale is pixels per point, taken from the width: a poster 96 pixels wide gets 96 /
        // 48 = 2 and is shown 48 points wide. The width check above keeps the scale from becoming
        // 0.
        cell->imageView()->setImage(poster->withScale(double(poster->pixelWidth()) / kPosterSide));
    }
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setBackgroundColor(skin->colorForKey("networkAlbumCellBgColor").value_or(gfx::Color::whiteColor()));
    return cell;
}

void KNAlbumPickerController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto& groups = assetsGroups();
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= groups.size()) {
        return;
    }
    // The group is copied first and the block gets the copy, so it stays valid even if the block
    // causes a reload that empties the list.
    selectAssetsGroup_ = groups[static_cast<size_t>(indexPath.row)];
    if (completionBlock_) {
        completionBlock_(*selectAssetsGroup_);
    }
}
