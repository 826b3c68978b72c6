#include "KNClasses/Places/KNNearbyUsersViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/RichText/KNCoreTextView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr std::string_view kNearbyCellId = "NearbyUsersCell";
constexpr std::string_view kNearbyMoreCellId = "NearbyUsersCellMoreCell";
constexpr double kNearbyGoBackDelay = 1.0;

} // namespace

// --- The permission bar and screen

std::shared_ptr<KNNearbyUsersPermissionBottomView> KNNearbyUsersPermissionBottomView::create(const gfx::Rect& frame) {
    return std::make_shared<KNNearbyUsersPermissionBottomView>(frame);
}

KNNearbyUsersPermissionBottomView::KNNearbyUsersPermissionBottomView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    permissionButton_ = blueCustomButtonWithFrame(
        {(frame.width() - kCentredWidth) / 2, (frame.height() - kButtonHeight) / 2, kCentredWidth, kButtonHeight},
        "进入附近的人");
    addSubview(permissionButton_);
}

std::string KNNearbyUsersPermissionViewController::keyForRecordingPermission() {
    return PlacesRoutes::nearbyPermissionKey();
}

bool KNNearbyUsersPermissionViewController::isNearbyDetectionPermissive() {
    return base::UserDefaults::standardUserDefaults().boolForKey(keyForRecordingPermission());
}

void KNNearbyUsersPermissionViewController::permitNearByDetection() {
    base::UserDefaults::standardUserDefaults().setBool(true, keyForRecordingPermission());
}

void KNNearbyUsersPermissionViewController::removeNearByDetection() {
    base::UserDefaults::standardUserDefaults().removeObjectForKey(keyForRecordingPermission());
}

void KNNearbyUsersPermissionViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(gfx::Color::rgb255(243, 243, 243));
    const double width = view()->bounds().width();
    const auto icon = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("nearbyusers_lbs_icon"));
    const gfx::Size iconSize = icon->frame().size;
    icon->setFrame({(width - iconSize.width) / 2, 94, iconSize.width, iconSize.height});
    view()->addSubview(icon);

    auto tipBox = ui::View::create({(width - 280) / 2, 304, 280, 45});
    tipBox->setBackgroundColor(gfx::Color::rgb255(230, 237, 240));
    tipBox->layer()->setCornerRadius(10);
    // The text sits 15 points down and 10 in, in the layout's y-up terms.
    auto tip = std::make_shared<KNCoreTextView>(gfx::Rect(0, 0, 280, 45), std::string(kTip), std::string(), 14, 4,
                                                gfx::Rect(10, -15, 280, 45));
    tip->setBackgroundColor(gfx::Color::clearColor());
    tipBox->addSubview(tip);
    view()->addSubview(tipBox);

    const double height = view()->bounds().height();
    bottomView_ = KNNearbyUsersPermissionBottomView::create({0, height - 69, width, 69});
    bottomView_->permissionButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(
            this, [](KNNearbyUsersPermissionViewController& screen, ui::Control&) { screen.clickPermissionButton(); }));
    view()->addSubview(bottomView_);
}

void KNNearbyUsersPermissionViewController::clickPermissionButton() {
    if (!KCLBSCacheManager::sharedInstance()->isLocationServicesEnabled()) {
        KLUtility::showOpenLocationAlertView();
        return;
    }
    permitNearByDetection();
    if (const auto navigation = navigationController()) {
        PlacesRoutes::kNearbyUsers.pushOn(navigation, {});
    }
}

// --- A person

std::shared_ptr<KNNearbyUserCell> KNNearbyUserCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNNearbyUserCell>(reuseIdentifier);
    cell->build();
    return cell;
}

KNNearbyUserCell::KNNearbyUserCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

void KNNearbyUserCell::build() {
    const auto skin = KCResManager::sharedInstance();
    background_ = ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg"));
    setBackgroundView(background_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    headView_ = KNUserHead::create({10, 10, 35, 35});
    contentView()->addSubview(headView_);
    nameLabel_ = ui::Label::create({});
    skin->setLabel(nameLabel_.get(), "4ListMainLabel");
    universityLabel_ = ui::Label::create({});
    skin->setLabel(universityLabel_.get(), "5ListViceLabel");
    explanationsLabel_ = ui::Label::create({});
    skin->setLabel(explanationsLabel_.get(), "5ListViceLabel");
    for (const auto& label : {nameLabel_, universityLabel_, explanationsLabel_}) {
        label->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(label);
    }
    genderView_ = ui::ImageView::create(gfx::Rect());
    contentView()->addSubview(genderView_);
}

void KNNearbyUserCell::resetItem(const KNNearbyUserItem& item) {
    const auto skin = KCResManager::sharedInstance();
    UIImageViewWebCache::setImageWithURL(headView_, item.headUrl, skin->imageForKey("cell_head_bg"));
    nameLabel_->setText(item.userName);
    universityLabel_->setText(item.university);
    explanationsLabel_->setText(item.explanations);
    genderView_->setHidden(item.gender != 0 && item.gender != 1);
    genderView_->setImage(skin->imageForKey(item.gender == 1 ? "nearbyuser_male_icon" : "nearbyuser_female_icon"));
    setNeedsLayout();
}

void KNNearbyUserCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double left = headView_->frame().maxX() + 10;
    const gfx::Size name = nameLabel_->sizeThatFits({120, 20});
    nameLabel_->setFrame({left, 13, std::min(name.width, 120.0), std::min(name.height, 20.0)});
    const auto female = KCResManager::sharedInstance()->imageForKey("nearbyuser_female_icon");
    const gfx::Size icon = female ? female->size() : gfx::Size(12, 12);
    genderView_->setFrame({nameLabel_->frame().maxX() + 8,
                           nameLabel_->frame().y() + (nameLabel_->frame().height() - icon.height) / 2, icon.width,
                           icon.height});
    universityLabel_->setFrame({left, nameLabel_->frame().maxY() + 3, 120, 14});
    const gfx::Size distance = explanationsLabel_->sizeThatFits({100, 20});
    const double width = std::min(distance.width, 100.0);
    const double height = std::min(distance.height, 20.0);
    explanationsLabel_->setFrame({bounds().width() - 46 - width, (bounds().height() - height) / 2, width, height});
}

void KNNearbyUserCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(highlighted ? "kn_common_cell_select_bg"
                                                                                        : "kn_common_cell_bg"));
}

// --- The list

KNNearbyUsersViewController::KNNearbyUsersViewController() = default;

KNNearbyUsersViewController::~KNNearbyUsersViewController() {
    const auto manager = KCLBSCacheManager::sharedInstance();
    if (locationAnswers_ && manager->delegate() == locationAnswers_) {
        manager->setDelegate({});
    }
    if (request_) {
        request_->cancelRequest();
    }
    model_->setDelegate({});
}

void KNNearbyUsersViewController::didAttachToOwner() {
    KNNavigationViewController::didAttachToOwner();
    model_->setDelegate(std::dynamic_pointer_cast<KNNearbyUsersModelDelegate>(shared_from_this()));
    const std::weak_ptr<KNNearbyUsersViewController> weak =
        std::dynamic_pointer_cast<KNNearbyUsersViewController>(shared_from_this());
    locationAnswers_ = std::make_shared<KCLBSCacheAnswers>(
        base::bindWeak(weak, [](KNNearbyUsersViewController& screen,
                                const KCLocationCache& location) { screen.preLocateFinished(location); }),
        base::bindWeak(
            weak, [](KNNearbyUsersViewController& screen, const KCError& error) { screen.preLocateFailed(error); }));
    KCLBSCacheManager::sharedInstance()->setDelegate(locationAnswers_);
}

void KNNearbyUsersViewController::loadView() {
    KNNavigationViewController::loadView();
    const auto skin = KCResManager::sharedInstance();
    const gfx::Size screen = gfx::Screen::size();
    tableView_ = ui::TableView::create({0, 44, screen.width, screen.height - 20 - 44}, ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(skin->colorForKey("networkAlbumBgColor").value_or(gfx::Color::whiteColor()));
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    const auto self = std::dynamic_pointer_cast<KNNearbyUsersViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    resetTitle();
    if (const auto& bar = navBar()) {
        bar->clearBackBtn();
        bar->backButton()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNNearbyUsersViewController& screen, ui::Control&) { screen.goBack(); }));
        bar->setRightButtonEnable(true);
        bar->rightButton()->setImage(skin->imageForKey("navigationbar_btn_more"), ui::ControlStateNormal);
        bar->rightButton()->setImage(skin->imageForKey("navigationbar_btn_more_hl"), ui::ControlStateHighlighted);
        bar->rightButton()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNNearbyUsersViewController& screen, ui::Control&) { screen.clickMoreButton(); }));
        view()->bringSubviewToFront(bar);
    }
    KCLBSCacheManager::sharedInstance()->getLocCache();
    showLoadingView(kLoadingText);
}

std::string KNNearbyUsersViewController::titleString() const {
    const int32_t gender = model_->usersGender();
    const std::string filter = gender == KNNearbyUsersModel::kMen     ? "男生"
                               : gender == KNNearbyUsersModel::kWomen ? "女生"
                                                                      : "全部";
    return std::string(kTitle) + "（" + filter + "）";
}

void KNNearbyUsersViewController::resetTitle() {
    setTitle(titleString());
}

void KNNearbyUsersViewController::showLoadingView(std::string_view text) {
    if (!tableView_) {
        return;
    }
    if (!loading_ || !loading_->superview()) {
        loading_ = ui::HUD::create(tableView_->frame());
        loading_->setTag(kLoadingTag);
        loading_->setLabelText(std::string(text));
        loading_->setMargin(10);
        loading_->setRemoveFromSuperViewOnHide(true);
        view()->addSubview(loading_);
        loading_->show(false);
    }
    if (navBar()) {
        navBar()->rightButton()->setEnabled(false);
    }
}

void KNNearbyUsersViewController::hideLoadingView() {
    if (loading_) {
        loading_->hide(false);
        loading_ = nullptr;
    }
    if (navBar()) {
        navBar()->rightButton()->setEnabled(true);
    }
}

void KNNearbyUsersViewController::goBack() {
    if (const auto navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
    }
}

void KNNearbyUsersViewController::clickMoreButton() {
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    const auto filter = [this](int32_t gender) {
        return base::bindWeak(this,
                              [gender](KNNearbyUsersViewController& screen) { screen.reloadModelWithGender(gender); });
    };
    sheet->addButtonWithTitle("查看全部", filter(KNNearbyUsersModel::kEverybody));
    sheet->addButtonWithTitle("只看男生", filter(KNNearbyUsersModel::kMen));
    sheet->addButtonWithTitle("只看女生", filter(KNNearbyUsersModel::kWomen));
    sheet->setDestructiveButtonWithTitle(
        "清除位置信息并退出",
        base::bindWeak(this, [](KNNearbyUsersViewController& screen) { screen.removeNearByDetection(); }));
    sheet->setCancelButtonWithTitle("取消", nullptr);
    sheet->showInView(view());
}

void KNNearbyUsersViewController::reloadModelWithGender(int32_t gender) {
    model_->setUsersGender(gender);
    resetTitle();
    if (tableView_) {
        tableView_->reloadData();
    }
    model_->loadMore();
    needScrollToTop_ = true;
    showLoadingView(kLoadingText);
}

void KNNearbyUsersViewController::removeNearByDetection() {
    if (request_) {
        request_->cancelRequest();
    }
    request_ = KNNearbyUsersModel::removeLocateInfo(
        base::bindWeak(this, [](KNNearbyUsersViewController& screen, bool removed) {
            if (!removed) {
                // The request's own heads-up message says why; the agreement stays.
                return;
            }
            KLUtility::showSimpleAlertView(kRemovedText, screen.view());
            KNNearbyUsersPermissionViewController::removeNearByDetection();
            base::postWeakAfter(base::mainQueue(), kNearbyGoBackDelay, &screen,
                                [](KNNearbyUsersViewController& self) { self.goBack(); });
        }));
}

void KNNearbyUsersViewController::preLocateFinished(const KCLocationCache& cache) {
    model_->setLongitude(cache.longitude());
    model_->setLatitude(cache.latitude());
    model_->loadMore();
    showLoadingView(kLoadingText);
}

void KNNearbyUsersViewController::preLocateFailed(const KCError& error) {
    hideLoadingView();
    if (error.code() == KCLBSCacheManager::kLocationOffCode) {
        auto alert = KVAlertView::alertViewWith(
            error.titleForError(), std::nullopt,
            base::bindWeak(this, [](KNNearbyUsersViewController& screen) { screen.goBack(); }), nullptr);
        alert->show();
        return;
    }
    if (const auto& overlay = overlayView()) {
        overlay->setErrorText(error.titleForError());
    }
    setOverlayStatus(KNOverlayView::kStatusError);
}

void KNNearbyUsersViewController::nearbyUsersModelDidFinishLoad(KNNearbyUsersModel& model) {
    hideLoadingView();
    resetTitle();
    if (tableView_) {
        tableView_->reloadData();
        if (needScrollToTop_) {
            needScrollToTop_ = false;
            tableView_->setContentOffset({0, 0}, true);
        }
    }
    if (model.hasMore() || !model.userItems().empty()) {
        setOverlayStatus(KNOverlayView::kStatusNone);
    } else {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kEmptyText));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    }
}

void KNNearbyUsersViewController::nearbyUsersModelDidFailLoad(KNNearbyUsersModel&, const KCError& error) {
    if (const auto& overlay = overlayView()) {
        overlay->setErrorText(error.titleForError());
    }
    setOverlayStatus(KNOverlayView::kStatusError);
    if (tableView_) {
        tableView_->reloadData();
    }
    hideLoadingView();
}

int KNNearbyUsersViewController::numberOfRowsInSection(ui::TableView&, int) {
    const int rows = static_cast<int>(model_->userItems().size());
    return rows + (rows > 0 && model_->hasMore() ? 1 : 0);
}

ui::TableViewCellPtr KNNearbyUsersViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= model_->userItems().size()) {
        auto more = tableView.dequeueReusableCellWithIdentifier(std::string(kNearbyMoreCellId));
        if (!more) {
            more = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, std::string(kNearbyMoreCellId));
        }
        if (auto* loadMore = dynamic_cast<KNLoadMoreCell*>(more.get())) {
            loadMore->setActive(false);
        }
        return more;
    }
    auto cell = std::dynamic_pointer_cast<KNNearbyUserCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kNearbyCellId)));
    if (!cell) {
        cell = KNNearbyUserCell::create(std::string(kNearbyCellId));
    }
    cell->resetItem(model_->userItems()[row]);
    return cell;
}

std::optional<double> KNNearbyUsersViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                           const ui::IndexPath& indexPath) {
    return static_cast<size_t>(indexPath.row) < model_->userItems().size() ? kRowHeight
                                                                           : KNLoadMoreCell::heightLoadMoreCell();
}

void KNNearbyUsersViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<size_t>(indexPath.row);
    if (row >= model_->userItems().size()) {
        if (const auto cell = tableView.cellForRowAtIndexPath(indexPath)) {
            if (auto* loadMore = dynamic_cast<KNLoadMoreCell*>(cell.get())) {
                loadMore->setActive(true);
            }
        }
        model_->loadMore();
        return;
    }
    const KNNearbyUserItem& person = model_->userItems()[row];
    if (const auto navigation = navigationController()) {
        HomeRoutes::kUserHome.pushOn(
            navigation, {person.userId, person.userName,
                         person.headUrl.empty() ? std::nullopt : std::optional<std::string>(person.headUrl), true});
    }
}

void KNNearbyUsersViewController::judgeToLoadMore(ui::ScrollView& scrollView) {
    const double viewHeight = scrollView.bounds().height();
    double content = scrollView.contentSize().height;
    if (content > 0 && content < viewHeight) {
        content = viewHeight;
    }
    if (scrollView.contentOffset().y <= content - (viewHeight + 10) || !model_->hasMore() || !tableView_) {
        return;
    }
    const auto visible = tableView_->visibleCells();
    auto* loadMore = visible.empty() ? nullptr : dynamic_cast<KNLoadMoreCell*>(visible.back().get());
    if (!loadMore) {
        return;
    }
    loadMore->setActive(true);
    model_->loadMore();
    showLoadingView(kLoadingText);
}

void KNNearbyUsersViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    judgeToLoadMore(scrollView);
}

void KNNearbyUsersViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    judgeToLoadMore(scrollView);
}
