#include "KNClasses/Photos/Viewer/KNFriendPhotoViewController.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>

namespace {

std::shared_ptr<KNNPhotoFeedItem> friendPhotoItemOf(const std::any& row) {
    const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row);
    return item ? std::dynamic_pointer_cast<KNNPhotoFeedItem>(*item) : nullptr;
}

} // namespace

void KNFriendPhotoViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNFriendPhotoViewController>(std::string(kClassName)));
}

bool KNFriendPhotoViewController::isSuportFeedType(int32_t type) {
    return type == 701 || type == 709 || type == 710 || type == 8024 || type == 8026 || type == 8028;
}

void KNFriendPhotoViewController::createModel() {
    if (model()) {
        return;
    }
    setTitle(std::string(kTitle));
    setDragToRefresh(true);
    auto feeds = KNNNewsFeedListModel::create(kListType);
    feeds->setCellType(kCellType);
    setModel(feeds);
}

std::shared_ptr<KNNNewsFeedListModel> KNFriendPhotoViewController::feedModel() const {
    return std::dynamic_pointer_cast<KNNNewsFeedListModel>(model());
}

void KNFriendPhotoViewController::viewDidLoad() {
    setTitle(std::string(kTitle));
    setDragToRefresh(true);
    KNNavigationTableViewController::viewDidLoad();
    view()->setBackgroundColor(gfx::Color::blackColor());
    if (const auto table = tableView()) {
        table->setBackgroundColor(gfx::Color::blackColor());
        table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }
    if (const auto bar = navBar()) {
        bar->cleanExtendButtons();
        bar->setExpandEnable(false);
        const auto skin = KCResManager::sharedInstance();
        const std::weak_ptr<KNFriendPhotoViewController> weak =
            std::dynamic_pointer_cast<KNFriendPhotoViewController>(shared_from_this());
        bar->addExtendButtonWithTarget(
            [weak](ui::Control&) {
                if (const auto screen = weak.lock()) {
                    screen->showImagePickerContoller();
                }
            },
            skin->imageForKey("navigationbar_btn_camera"), skin->imageForKey("navigationbar_btn_camera_hl"));
    }
    selectedImageView_.reset();
    popupPhotoView_ = ui::ScrollView::create(
        gfx::Rect(0, 0, UIDeviceIdentifierAddition::screenWidth(), UIDeviceIdentifierAddition::mainScreenHeight()));
    popupPhotoView_->setHidden(true);
    view()->addSubview(popupPhotoView_);
    if (const auto feeds = feedModel()) {
        feeds->setPageSize(kPageSize);
        feeds->loadMore(false, true);
    }
}

void KNFriendPhotoViewController::viewWillAppear(bool animated) {
    KNNavigationTableViewController::viewWillAppear(animated);
    if (!popupPhotoView_) {
        return;
    }
    const auto zoomed = selectedImageView_;
    const auto image = popupPhotoView_->viewWithTag(kPopupImageTag);
    if (!zoomed || !image || !zoomed->superview()) {
        popupPhotoView_->setHidden(true);
        selectedImageView_.reset();
        return;
    }
    // The photo shrinks back into its place in the row.
    popupPhotoView_->setBackgroundColor(gfx::Color::clearColor());
    popupPhotoView_->setHidden(false);
    const gfx::Rect target = zoomed->superview()->convertRectTo(zoomed->frame(), view().get());
    const std::weak_ptr<KNFriendPhotoViewController> weak =
        std::dynamic_pointer_cast<KNFriendPhotoViewController>(shared_from_this());
    ui::View::animate(
        kZoomDuration,
        [image, target, this] { image->setFrame(popupPhotoView_->convertRectFrom(target, view().get())); },
        [weak](bool) {
            if (const auto screen = weak.lock()) {
                screen->popupPhotoView_->setHidden(true);
                screen->selectedImageView_.reset();
            }
        });
}

void KNFriendPhotoViewController::viewDidAppear(bool animated) {
    KNNavigationTableViewController::viewDidAppear(animated);
    cleanTipsNum();
}

void KNFriendPhotoViewController::cleanTipsNum() {
    const auto tip = KNSettingManager::tipNumWithIndexPath(0, kMenuRow);
    const int64_t count = tip ? tip->find("tipNumInfoKeyNum")
                                    .asInt64()
                                    .value_or(base::text::longLongValue(
                                        std::string(tip->find("tipNumInfoKeyNum").asString().value_or(""))))
                              : 0;
    if (count > 0) {
        const auto main = KCMainUser::sharedInstance();
        auto request = KCBaseRequest::create();
        request->setAutoShowError(false);
        request->sendQuery(base::Dictionary{{"session_key", base::Value(main->sessionKey())},
                                            {"uid", base::Value(main->userId().value_or(0))}},
                           kResetMethod);
    }
    base::NotificationCenter::defaultCenter().post(
        kMainCatalogClearTipNumNotification, std::make_shared<const ui::IndexPath>(ui::IndexPath::forRow(kMenuRow, 0)));
}

void KNFriendPhotoViewController::setOverlayStatus(int32_t status) {
    if (status == KNOverlayView::kStatusEmpty && overlayView()) {
        overlayView()->setEmptyText(std::string(kEmptyText));
    }
    KNNavigationTableViewController::setOverlayStatus(status);
}

// --- Model

void KNFriendPhotoViewController::rebuildItems() {
    items_.clear();
    const auto feeds = feedModel();
    if (!feeds) {
        return;
    }
    const auto main = KCMainUser::sharedInstance();
    for (const auto& row : feeds->resultAry()) {
        const auto item = friendPhotoItemOf(row);
        if (item && !KCUser::isPageUser(item->userId()) && !main->isMainUserId(item->userId())) {
            items_.push_back(item);
        }
    }
}

void KNFriendPhotoViewController::modelDidStartLoad(KNModel& model) {
    KNNavigationTableViewController::modelDidStartLoad(model);
    if (items_.empty()) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
}

void KNFriendPhotoViewController::modelDidFinishLoad(KNModel& model) {
    if (getMoreButton_) {
        getMoreButton_->hideIndicator();
    }
    KNNavigationTableViewController::modelDidFinishLoad(model);
    rebuildItems();
    setOverlayStatus(items_.empty() ? KNOverlayView::kStatusEmpty : KNOverlayView::kStatusNone);
    if (const auto table = tableView()) {
        table->reloadData();
    }
}

void KNFriendPhotoViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    if (items_.empty()) {
        setOverlayStatus(KNOverlayView::kStatusError);
    }
    if (getMoreButton_) {
        getMoreButton_->hideIndicator();
    }
}

void KNFriendPhotoViewController::setTableViewDelegate(bool attached) {
    const auto table = tableView();
    if (!table) {
        return;
    }
    if (attached) {
        const auto self = std::dynamic_pointer_cast<KNFriendPhotoViewController>(shared_from_this());
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    } else {
        table->setDelegate({});
        table->setDataSource({});
    }
}

void KNFriendPhotoViewController::finishGetNewsFeedFromCache() {
    rebuildItems();
    if (const auto table = tableView()) {
        table->reloadData();
    }
}

void KNFriendPhotoViewController::startLoadingAction() {
    if (const auto feeds = feedModel(); feeds && !feeds->isLoadingData()) {
        if (getMoreButton_) {
            getMoreButton_->showIndicator();
        }
        feeds->loadMore(true, true);
    }
}

// --- Table

int KNFriendPhotoViewController::numberOfRowsInSection(ui::TableView&, int) {
    return items_.empty() ? 0 : static_cast<int>(items_.size()) + 1;
}

std::optional<double> KNFriendPhotoViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                           const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(std::max(indexPath.row, 0));
    if (row < items_.size()) {
        return KNFriendPhotoCell::heightForPhotoCount(items_[row]->photos().size());
    }
    return row == items_.size() ? KNNGetMoreTableViewCell::height() : 0.0;
}

ui::TableViewCellPtr KNFriendPhotoViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(std::max(indexPath.row, 0));
    const auto self = std::dynamic_pointer_cast<KNFriendPhotoViewController>(shared_from_this());
    if (row >= items_.size()) {
        const auto feeds = feedModel();
        if (feeds && feeds->isFeedListHasMore()) {
            getMoreButton_ = KNNGetMoreTableViewCell::create(std::string(KNNGetMoreTableViewCell::identifier()),
                                                             std::string(kMoreText));
            getMoreButton_->setGetMoreTableViewCellDelegate(
                std::static_pointer_cast<KNNGetMoreTableViewCellDelegate>(self));
            getMoreButton_->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            return getMoreButton_;
        }
        return KNNGetMoreTableViewCell::create(std::string(KNNGetMoreTableViewCell::noMoreIdentifier()),
                                               std::string(kNoMoreText));
    }
    const auto& item = items_[row];
    const std::string identifier = "KNFriendPhotoCell_" + std::to_string(item->photos().size());
    auto cell = std::dynamic_pointer_cast<KNFriendPhotoCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNFriendPhotoCell::create(identifier);
    }
    cell->setDelegate(std::static_pointer_cast<KNFriendPhotoCellDelegate>(self));
    cell->setObject(item);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (!table.isDragging() && !table.isDecelerating()) {
        cell->loadMyImage();
    }
    return cell;
}

std::optional<ui::IndexPath> KNFriendPhotoViewController::willSelectRowAtIndexPath(ui::TableView&,
                                                                                   const ui::IndexPath& indexPath) {
    // Only the last row (load more) takes a tap.
    return static_cast<size_t>(std::max(indexPath.row, 0)) == items_.size() ? std::optional(indexPath) : std::nullopt;
}

// --- Rows

void KNFriendPhotoViewController::enterUserHome(const KNNPhotoFeedItem& item) {
    HomeRoutes::kUserHome.pushOn(navigationController(), {item.userId(), item.userName(), item.headUrl()});
}

void KNFriendPhotoViewController::photoCellTapHeadView(KNFriendPhotoCell& cell) {
    if (cell.item()) {
        enterUserHome(*cell.item());
    }
}

void KNFriendPhotoViewController::photoCellTapNameLabel(KNFriendPhotoCell& cell) {
    photoCellTapHeadView(cell);
}

void KNFriendPhotoViewController::photoCellMoreButtonClick(KNFriendPhotoCell& cell) {
    const auto& item = cell.item();
    if (!item || !isSuportFeedType(item->type()) || !navigationController()) {
        return;
    }
    auto album = KNBaseViewController::make<KNAlbumWaterViewController>();
    album->initWithUid(item->userId(), base::text::longLongValue(item->albumId()));
    album->setNoWhisper("");
    navigationController()->pushViewController(album, true);
}

void KNFriendPhotoViewController::photoCellPopupPhotoView(KNFriendPhotoCell& cell, const ui::ImageViewPtr& view,
                                                          gfx::Rect frame) {
    const auto& item = cell.item();
    if (selectedImageView_ || !item || !isSuportFeedType(item->type()) || !popupPhotoView_) {
        return;
    }
    const auto index = item->clickedPhotoIndex();
    const auto& photos = item->photos();
    const int64_t pid = index >= 0 && static_cast<size_t>(index) < photos.size() && photos[size_t(index)]
                            ? photos[size_t(index)]->mediaID()
                            : 0;
    const int64_t uid = item->userId();
    selectedImageView_ = view;
    auto image = std::dynamic_pointer_cast<ui::ImageView>(popupPhotoView_->viewWithTag(kPopupImageTag));
    if (!image) {
        image = ui::ImageView::create();
        image->setClipsToBounds(true);
        image->setContentMode(ui::ContentMode::ScaleAspectFill);
        image->setTag(kPopupImageTag);
        popupPhotoView_->addSubview(image);
    }
    const gfx::ImagePtr picture = view->image();
    image->setImage(picture);
    const gfx::Rect from = view->window() ? this->view()->convertRectFrom(frame, nullptr) : frame;
    const auto heightFor = [&picture](double width) {
        return picture && picture->size().width > 0 ? width * picture->size().height / picture->size().width : 0.0;
    };
    popupPhotoView_->setBackgroundColor(gfx::Color::blackColor());
    popupPhotoView_->setFrame(from);
    const double h = heightFor(from.width());
    image->setFrame(gfx::Rect(0, (from.height() - h) / 2, from.width(), h));
    popupPhotoView_->setHidden(false);
    this->view()->bringSubviewToFront(popupPhotoView_);
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    const std::weak_ptr<KNFriendPhotoViewController> weak =
        std::dynamic_pointer_cast<KNFriendPhotoViewController>(shared_from_this());
    ui::View::animate(
        kZoomDuration,
        [this, image, width, height, heightFor] {
            popupPhotoView_->setFrame(gfx::Rect(0, 0, width, height));
            const double full = heightFor(width);
            popupPhotoView_->setContentSize(gfx::Size(width, std::max(full, height)));
            image->setFrame(gfx::Rect(0, full > height ? -20 : (height - full - 20) / 2, width, full));
        },
        [weak, uid, pid, picture](bool) {
            if (const auto screen = weak.lock()) {
                screen->presentViewer(uid, pid, picture);
            }
        });
}

void KNFriendPhotoViewController::presentViewer(int64_t uid, int64_t pid, gfx::ImagePtr image) {
    auto viewer = KNBaseViewController::make<KNPhotoViewController>();
    viewer->initWithUid(uid, pid, std::nullopt, std::nullopt, base::Value(), std::move(image));
    viewer->setNoWhisper("");
    auto wrapper = KNNavigationController::create(viewer);
    wrapper->setNavigationBarHidden(true, false);
    const auto root = KNNavigation::appRootNavController();
    if (root) {
        if (root->presentedViewController()) {
            root->dismissModalViewControllerAnimated(false);
        }
        root->presentModalViewController(wrapper, false);
    }
    if (popupPhotoView_) {
        popupPhotoView_->setHidden(true);
    }
}

// --- Camera

void KNFriendPhotoViewController::showImagePickerContoller() {
    const auto app = KSAppDelegate::sharedInstance();
    if (!app) {
        return;
    }
    auto picker = KNImagePickerController::initWithDefaultAsset();
    const std::weak_ptr<KNFriendPhotoViewController> weak =
        std::dynamic_pointer_cast<KNFriendPhotoViewController>(shared_from_this());
    pickerAnswers_ = std::make_shared<KNImagePickerAnswers>(
        base::bindWeak(
            weak,
            [](KNFriendPhotoViewController& screen, KNImagePickerController& picker, const base::Value& info) {
                screen.knImagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
            }),
        base::bindWeak(weak, [](KNFriendPhotoViewController& screen, KNImagePickerController& picker) {
            screen.knImagePickerControllerDidCancel(picker);
        }));
    picker->setImagePickerControllerDelegate(pickerAnswers_);
    app->presentModelViewController(picker, 1);
}

void KNFriendPhotoViewController::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController&,
                                                                                       const base::Value& info) {
    const auto app = KSAppDelegate::sharedInstance();
    if (!app) {
        return;
    }
    app->dismissModelViewController(0);
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(base::Dictionary{{"KNPublisherViewControllerInfoMediaProperty", info}}));
    publisher->setPublishType(KNPublisherViewController::kPhoto);
    app->presentModelViewController(publisher, 1);
}

void KNFriendPhotoViewController::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    // What was filtered or marked on this visit is of no use now.
    picker.deleteImageFromDisk();
    picker.dismissModalViewController();
}
