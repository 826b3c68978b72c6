#include "KNClasses/Groups/KNGroupCreationViewController.h"

#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Components/Browser/KNTextView.h"
#include "KNClasses/Groups/Shared/KNGroupCreationManager.h"
#include "KNClasses/Groups/Shared/KNGroupUtility.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

using D = NSDictionaryKNAdditions;

gfx::Color creationColour(std::string_view key, gfx::Color fallback) {
    return KCResManager::getInstance()->colorForKey(key).value_or(fallback);
}

std::shared_ptr<ui::ImageView> sectionBackground(const gfx::Rect& frame, std::string_view key) {
    auto background = ui::ImageView::create(frame);
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey(key));
    return background;
}

} // namespace

std::shared_ptr<KNGroupPlacePoiItem> KNGroupPlacePoiItem::initWithDictionary(const base::Value& dictionary) {
    if (!dictionary.isDictionary()) {
        return nullptr;
    }
    auto place = std::make_shared<KNGroupPlacePoiItem>();
    if (const std::string pid = D::stringForKey(dictionary, "pid", ""); !pid.empty()) {
        place->pid = pid;
    }
    place->poiName = D::stringForKey(dictionary, "poi_name", "");
    place->address = D::stringForKey(dictionary, "address", "");
    place->latitude = D::longLongForKey(dictionary, "lat", 0);
    place->longitude = D::longLongForKey(dictionary, "lon", 0);
    return place;
}

// --- Form

void KNGroupCreationViewController::initWithCreationType(int32_t groupCategory,
                                                         std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                                                         KNGroupPlacePoiItemPtr place) {
    groupCategory_ = groupCategory;
    creationGuideItem_ = guideItem ? std::move(guideItem) : std::make_shared<KNGroupCreationGuideItem>();
    placePoiItem_ = std::move(place);
}

std::string KNGroupCreationViewController::textFix(std::string_view text) {
    return base::text::trim(text);
}

std::string KNGroupCreationViewController::creationCountTip(const KNGroupCreationGuideItem& guide) {
    std::string tip = "您最多可创建" + std::to_string(guide.canCreatedCount) + "个群";
    if (guide.alreadyCreatedGroup > 0) {
        tip += "，已创建" + std::to_string(guide.alreadyCreatedGroup) + "个";
    }
    if (guide.auditGroupCount > 0) {
        tip += ", 其中" + std::to_string(guide.auditGroupCount) + "个正在审核";
    }
    return tip;
}

void KNGroupCreationViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const double width = view()->bounds().width();
    groupInfoScrollView_ = ui::ScrollView::create(gfx::Rect(0, top, width, view()->bounds().height() - top));
    groupInfoScrollView_->setBackgroundColor(creationColour("profileBackgroundColor", gfx::Color::white(0.94)));
    groupInfoScrollView_->setAlwaysBounceVertical(true);
    const auto self = std::static_pointer_cast<KNGroupCreationViewController>(shared_from_this());
    groupInfoScrollView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(groupInfoScrollView_);

    // The information area: name and introduction; a tap on it only ends editing.
    auto commonInfoView = ui::View::create(gfx::Rect(10, 10, 300, 170));
    commonInfoView->addGestureRecognizer(ui::TapGestureRecognizer::create(base::bindWeak(
        this, [](KNGroupCreationViewController& form, ui::TapGestureRecognizer&) { form.endAllEditing(); })));
    groupInfoScrollView_->addSubview(commonInfoView);
    commonInfoView->addSubview(sectionBackground(gfx::Rect(0, 0, 300, 44), "profile_section_bg"));
    groupNameTextField_ = ui::TextField::create(gfx::Rect(10, 7, 280, 30));
    groupNameTextField_->setFont(gfx::Font::systemFont(15));
    groupNameTextField_->setPlaceholder("群名称，4-10个字");
    groupNameTextField_->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
    commonInfoView->addSubview(groupNameTextField_);
    commonInfoView->addSubview(sectionBackground(gfx::Rect(0, 54, 300, 116), "profile_section_bg"));
    groupIntroductionTextView_ = KNTextView::create(gfx::Rect(5, 58, 290, 108));
    groupIntroductionTextView_->setFont(gfx::Font::systemFont(15));
    groupIntroductionTextView_->setBackgroundColor(gfx::Color::clearColor());
    groupIntroductionTextView_->setPlaceHolder(std::string(kPlaceholder));
    groupIntroductionTextView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
    commonInfoView->addSubview(groupIntroductionTextView_);

    creationCountTipLabel_ = ui::Label::create(gfx::Rect(14, 186, 296, 18));
    creationCountTipLabel_->setFont(gfx::Font::systemFont(12));
    creationCountTipLabel_->setTextColor(creationColour("profileHeaderColor", gfx::Color::grayColor()));
    creationCountTipLabel_->setBackgroundColor(gfx::Color::clearColor());
    creationCountTipLabel_->setText(creationCountTip(*creationGuideItem_));
    groupInfoScrollView_->addSubview(creationCountTipLabel_);

    // The place row goes back to the place list.
    poiSelectionButtonView_ = ui::View::create(gfx::Rect(10, 212, 300, 50));
    poiSelectionButtonView_->addSubview(sectionBackground(gfx::Rect(0, 0, 300, 50), "profile_section_bg"));
    auto poiTitle = ui::Label::create(gfx::Rect(10, 15, 60, 20));
    poiTitle->setText("位置");
    poiTitle->setFont(gfx::Font::fontWithName("Heiti SC", 15).value_or(gfx::Font::systemFont(15)));
    poiTitle->setTextColor(creationColour("colorGroupTitle", gfx::Color::blackColor()));
    poiTitle->setBackgroundColor(gfx::Color::clearColor());
    poiSelectionButtonView_->addSubview(poiTitle);
    poiSelectionButtonContent_ = ui::Label::create(gfx::Rect(70, 15, 200, 20));
    poiSelectionButtonContent_->setFont(gfx::Font::systemFont(15));
    poiSelectionButtonContent_->setTextColor(creationColour("colorGroupContent", gfx::Color::grayColor()));
    poiSelectionButtonContent_->setTextAlignment(gfx::TextAlignment::Right);
    poiSelectionButtonContent_->setBackgroundColor(gfx::Color::clearColor());
    poiSelectionButtonView_->addSubview(poiSelectionButtonContent_);
    auto arrow = ui::ImageView::create(gfx::Rect(275, 18, 15, 15));
    arrow->setImage(KCResManager::getInstance()->imageForKey("profile_arrow"));
    poiSelectionButtonView_->addSubview(arrow);
    poiSelectionButtonView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        base::bindWeak(this, [](KNGroupCreationViewController& form, ui::TapGestureRecognizer&) {
            form.poiSelectionButtonClicked();
        })));
    groupInfoScrollView_->addSubview(poiSelectionButtonView_);

    // The map of the place, with a fixed marker over its centre.
    groupInfoScrollView_->addSubview(sectionBackground(gfx::Rect(10, 272, 300, 130), "profile_map_fg"));
    mapView_ = ui::MapView::create(gfx::Rect(14, 276, 292, 122));
    mapView_->layer()->setCornerRadius(5);
    mapView_->setClipsToBounds(true);
    // Neither zoom nor scroll: the map only shows the place.
    mapView_->setUserInteractionEnabled(false);
    groupInfoScrollView_->addSubview(mapView_);
    auto mark = ui::ImageView::create(gfx::Rect(150, 322, 20, 30));
    mark->setImage(KCResManager::getInstance()->imageForKey("mark_location_icon"));
    groupInfoScrollView_->addSubview(mark);

    commitButton_ = ui::Button::create(gfx::Rect(10, 414, 300, 45));
    commitButton_->setTitle("提交审核");
    commitButton_->setTitleColor(gfx::Color::whiteColor());
    commitButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button"));
    commitButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_hl"),
                                      ui::ControlStateHighlighted);
    commitButton_->addTarget(this, ui::ControlEventTouchUpInside,
                             [this](ui::Control&) { commitGroupCreationButtonClicked(); });
    groupInfoScrollView_->addSubview(commitButton_);
    groupInfoScrollView_->setContentSize(gfx::Size(width, commitButton_->frame().maxY() + 40));
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

void KNGroupCreationViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    if (poiSelectionButtonContent_) {
        poiSelectionButtonContent_->setText(placePoiItem_ ? placePoiItem_->poiName : std::string());
    }
}

void KNGroupCreationViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    reloadMapView(true);
}

void KNGroupCreationViewController::viewWillDisappear(bool animated) {
    endAllEditing();
    KNNavigationViewController::viewWillDisappear(animated);
}

void KNGroupCreationViewController::reloadMapView(bool animated) {
    if (!mapView_ || !placePoiItem_) {
        return;
    }
    const ui::MapCoordinate centre{static_cast<double>(placePoiItem_->latitude) / 1000000,
                                   static_cast<double>(placePoiItem_->longitude) / 1000000};
    mapView_->setRegion(ui::MapView::regionMakeWithDistance(centre, 1500, 1500), animated);
}

void KNGroupCreationViewController::endAllEditing() {
    if (groupNameTextField_) {
        groupNameTextField_->resignFirstResponder();
    }
    if (groupIntroductionTextView_) {
        groupIntroductionTextView_->resignFirstResponder();
    }
}

void KNGroupCreationViewController::poiSelectionButtonClicked() {
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

bool KNGroupCreationViewController::textFieldShouldReturn(ui::TextField&) {
    if (groupIntroductionTextView_) {
        groupIntroductionTextView_->becomeFirstResponder();
    }
    return false;
}

bool KNGroupCreationViewController::shouldChangeTextInRange(ui::TextView& textView, base::text::Range,
                                                            std::string_view text) {
    if (text == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

void KNGroupCreationViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    endAllEditing();
}

bool KNGroupCreationViewController::validateGroupInfo() {
    const std::string name = base::text::trim(groupNameTextField_ ? groupNameTextField_->text() : "");
    const std::string introduction =
        base::text::trim(groupIntroductionTextView_ ? groupIntroductionTextView_->text() : "");
    const size_t nameLength = base::text::utf16Length(name);
    const size_t introductionLength = base::text::utf16Length(introduction);
    bool valid = false;
    if (name.empty() || introduction.empty()) {
        showSimpleHUD(std::string(kEmptyText));
    } else if (nameLength < 4 || nameLength > 10) {
        showSimpleHUD(std::string(kNameLengthText));
    } else if (introductionLength < 10 || introductionLength > 100) {
        showSimpleHUD(std::string(kIntroductionLengthText));
    } else {
        valid = true;
    }
    if (creationGuideItem_->isAtLimit()) {
        showSimpleHUD(std::string(kLimitText));
        return false;
    }
    return valid;
}

base::Value KNGroupCreationViewController::constructGroupInfo() const {
    const auto& place = placePoiItem_ ? *placePoiItem_ : KNGroupPlacePoiItem{};
    return base::Value(
        base::Dictionary{{"groupName", base::Value(textFix(groupNameTextField_ ? groupNameTextField_->text() : ""))},
                         {"groupType", base::Value(textFix(std::to_string(groupCategory_)))},
                         {"groupDescription",
                          base::Value(textFix(groupIntroductionTextView_ ? groupIntroductionTextView_->text() : ""))},
                         {"groupVisibleState", base::Value(1)},
                         {"latitude", base::Value(static_cast<double>(place.latitude) / 1000000)},
                         {"longitude", base::Value(static_cast<double>(place.longitude) / 1000000)},
                         {"poiId", base::Value(textFix(place.pid.value_or("")))}});
}

void KNGroupCreationViewController::commitGroupCreationButtonClicked() {
    if (!validateGroupInfo()) {
        return;
    }
    endAllEditing();
    showWaitView();
    if (!placePoiItem_ || placePoiItem_->pid) {
        createLbsGroup();
        return;
    }
    // A place typed in is made on the server first; it keeps its id if the group then fails.
    placeRequest_ = KCBaseRequest::create();
    placeRequest_->setAutoShowError(false);
    placeRequest_->setOnCompletion(
        base::bindWeak(this, [](KNGroupCreationViewController& form, const base::Value& reply) {
            std::string pid = D::stringForKey(reply, "pid", "");
            if (pid.empty()) {
                pid = D::stringForKey(reply["base_info"], "pid", "");
            }
            form.placePoiItem_->pid = pid;
            form.createLbsGroup();
        }));
    placeRequest_->setOnError(base::bindWeak(this, [](KNGroupCreationViewController& form, const KCError& error) {
        KVAlertView::alertViewWith(
            std::string(kPlaceFailedTitle), error.titleForError(),
            base::bindWeak(&form, [](KNGroupCreationViewController& self) { self.cancelWaitView(); }),
            KVAlertView::Block(nullptr))
            ->show();
    }));
    placeRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                              {"name", base::Value(placePoiItem_->poiName)},
                                              {"lat_gps", base::Value(placePoiItem_->latitude)},
                                              {"lon_gps", base::Value(placePoiItem_->longitude)}},
                             "place/addPoi");
}

void KNGroupCreationViewController::createLbsGroup() {
    KNGroupCreationManager::sharedInstance()->createGroupWithInfo(
        constructGroupInfo(),
        base::bindWeak(this,
                       [](KNGroupCreationViewController& form, const KNGroupResultCommonItem& result) {
                           form.cancelWaitView();
                           auto finish = KNBaseViewController::make<KNGroupCreationFinishViewController>();
                           finish->initWithRecommendSummary(result.resultMessage);
                           ++form.creationGuideItem_->alreadyCreatedGroup;
                           // Pushed on the next turn, once the waiting display has gone.
                           base::mainQueue().async(base::bindWeak(&form, [finish](KNGroupCreationViewController& self) {
                               self.cancelWaitView();
                               if (const auto navigation = self.navigationController()) {
                                   navigation->pushViewController(finish, true);
                               }
                           }));
                       }),
        base::bindWeak(this, [](KNGroupCreationViewController& form, const KNGroupResultCommonItem& result) {
            KVAlertView::alertViewWith(
                std::string(kSendFailedTitle), result.resultMessage,
                base::bindWeak(&form, [](KNGroupCreationViewController& self) { self.cancelWaitView(); }),
                KVAlertView::Block(nullptr))
                ->show();
        }));
}

void KNGroupCreationViewController::showWaitView() {
    if (!progressHud_) {
        progressHud_ = ui::HUD::create(*view());
        progressHud_->setMode(ui::HUD::Mode::Text);
        progressHud_->setLabelText(std::string(kSubmittingText));
        view()->addSubview(progressHud_);
    }
    progressHud_->show(true);
    if (navBar()) {
        navBar()->setBackButtonEnable(false);
    }
    if (commitButton_) {
        commitButton_->setEnabled(false);
    }
}

void KNGroupCreationViewController::cancelWaitView() {
    if (progressHud_) {
        progressHud_->hide(true);
    }
    if (navBar()) {
        navBar()->setBackButtonEnable(true);
    }
    if (commitButton_) {
        commitButton_->setEnabled(true);
    }
}

// --- Finish page

void KNGroupCreationFinishViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    if (navBar()) {
        navBar()->setBackButtonEnable(false);
        navBar()->setRightButtonEnable(true);
        navBar()->rightButton()->setBackgroundImage(
            UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_complete"));
        navBar()->rightButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                           [this](ui::Control&) { completeButtonClicked(); });
    }
    const double width = view()->bounds().width();
    auto content = ui::View::create(gfx::Rect(0, 44, width, view()->bounds().height() - 44));
    content->setBackgroundColor(creationColour("profileBackgroundColor", gfx::Color::white(0.94)));
    view()->addSubview(content);
    auto image = ui::ImageView::create();
    image->setImage(KCResManager::getInstance()->imageForKey("group_creation_success"));
    const gfx::Size size = image->image() ? image->image()->size() : gfx::Size(100, 100);
    image->setFrame(gfx::Rect((width - size.width) / 2, 84 - 44, size.width, size.height));
    content->addSubview(image);
    auto box = ui::View::create(gfx::Rect((width - 250) / 2, image->frame().maxY() + 20, 250, 62));
    box->layer()->setCornerRadius(10);
    box->setClipsToBounds(true);
    box->setBackgroundColor(gfx::Color(205 / 255.0, 224 / 255.0, 232 / 255.0, 1));
    content->addSubview(box);
    // One line sized to its text, centred across the given width.
    const auto centredLabel = [](const std::string& text, double size, std::string_view colour, double y,
                                 double across) {
        auto label = ui::Label::create();
        label->setText(text);
        label->setFont(gfx::Font::systemFont(size));
        label->setTextColor(creationColour(colour, gfx::Color::darkGrayColor()));
        label->setBackgroundColor(gfx::Color::clearColor());
        label->sizeToFit();
        const double textWidth = label->frame().width();
        label->setFrame(gfx::Rect((across - textWidth) / 2, y, textWidth, label->frame().height()));
        return label;
    };
    auto status = centredLabel("创建完毕，等待审核", 16, "profileHeaderColor", 10, 250);
    box->addSubview(status);
    box->addSubview(centredLabel("审核日期为1-2个工作日", 12, "profileRowColor", status->frame().maxY() + 10, 250));
    nearbyGroupTipLabel_ =
        centredLabel(poiSummary_.value_or(""), 12, "profileRowColor", box->frame().maxY() + 37, width);
    content->addSubview(nearbyGroupTipLabel_);
    findButton_ = ui::Button::create(gfx::Rect((width - 304) / 2, nearbyGroupTipLabel_->frame().maxY() + 12, 304, 43));
    findButton_->setTitle(std::string(kFindTitle));
    findButton_->titleLabel()->setFont(gfx::Font::systemFont(20));
    findButton_->setTitleColor(gfx::Color::whiteColor());
    findButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button"));
    findButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_hl"),
                                    ui::ControlStateHighlighted);
    findButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { completeButtonClicked(); });
    content->addSubview(findButton_);
    if (!poiSummary_) {
        findButton_->setHidden(true);
        nearbyGroupTipLabel_->setHidden(true);
    }
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

void KNGroupCreationFinishViewController::completeButtonClicked() {
    KNNavigation::showIMNavigatorAnimated(false);
}

// --- Place list

void KNGroupPoiListViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNGroupPoiListViewController>(std::string(kClassName)));
    // Opened by its class name, which the launch list does not hold.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

void KNGroupPoiListViewController::initWithParams(const base::Value& params) {
    // The qualification comes along when the opener has it.
    std::shared_ptr<KNGroupCreationGuideItem> guide;
    if (params.isDictionary() && !params.find("canCreateCount").isNull()) {
        guide = std::make_shared<KNGroupCreationGuideItem>(KNGroupCreationGuideItem::initWithDictionary(params));
    }
    initWithGroupCategory(static_cast<int32_t>(D::intForKey(params, "groupCategory", 1)), std::move(guide),
                          static_cast<int32_t>(D::intForKey(params, "groupPoiCategoryType", 1)));
}

void KNGroupPoiListViewController::initWithGroupCategory(int32_t groupCategory,
                                                         std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                                                         int32_t placeType) {
    groupCategory_ = groupCategory;
    guideItem_ = std::move(guideItem);
    placeType_ = placeType;
}

void KNGroupPoiListViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitles[std::clamp(placeType_, 1, 3) - 1]));
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const double width = view()->bounds().width();
    view()->setBackgroundColor(creationColour("profileBackgroundColor", gfx::Color::white(0.94)));
    searchField_ = ui::TextField::create(gfx::Rect(10, top + 8, width - 20, 32));
    searchField_->setFont(gfx::Font::systemFont(15));
    searchField_->setBackgroundColor(gfx::Color::whiteColor());
    searchField_->setPlaceholder("搜索地点，或输入新地点的名称");
    searchField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    const auto self = std::static_pointer_cast<KNGroupPoiListViewController>(shared_from_this());
    searchField_->addTarget(this, ui::ControlEventEditingChanged,
                            [this](ui::Control&) { filter(searchField_->text()); });
    view()->addSubview(searchField_);
    tableView_ = ui::TableView::create(gfx::Rect(0, top + 48, width, view()->bounds().height() - top - 48),
                                       ui::TableViewStyle::Plain);
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
    loadPlaces();
}

void KNGroupPoiListViewController::loadPlaces() {
    KNGroupUtility::showLoadingHud(loadingHud_, view(), std::string(kLoadingText));
    const std::weak_ptr<KNGroupPoiListViewController> weak =
        std::static_pointer_cast<KNGroupPoiListViewController>(shared_from_this());
    const auto failed = [weak](const KNGroupResultCommonItem& result) {
        if (const auto self = weak.lock()) {
            KNGroupUtility::hideLoadingHud(self->loadingHud_);
            self->failure_ = result.resultMessage;
            self->showSimpleHUD(result.resultMessage);
        }
    };
    const auto manager = KNGroupCreationManager::sharedInstance();
    // The qualification travels with the form; asked here when the opener had none.
    if (!guideItem_) {
        guideItem_ = std::make_shared<KNGroupCreationGuideItem>();
        manager->isQualifiedToCreateGroup(
            [weak](const KNGroupCreationGuideItem& item) {
                if (const auto self = weak.lock()) {
                    *self->guideItem_ = item;
                }
            },
            nullptr);
    }
    manager->getUserLocation([weak, failed](const std::optional<base::Value>& location, const auto&) {
        if (!location) {
            failed(KNGroupResultCommonItem::failure(std::string(KNGroupCreationManager::kLocateFailedText)));
            return;
        }
        KNGroupCreationManager::sharedInstance()->getPoiList(
            base::Value(base::Dictionary{}),
            [weak](const base::Value& places) {
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                KNGroupUtility::hideLoadingHud(self->loadingHud_);
                self->places_.clear();
                for (const auto& entry : places.asArray()) {
                    if (auto place = KNGroupPlacePoiItem::initWithDictionary(entry)) {
                        self->places_.push_back(std::move(place));
                    }
                }
                self->filter(self->searchField_ ? self->searchField_->text() : "");
            },
            failed);
    });
}

void KNGroupPoiListViewController::filter(const std::string& typed) {
    const std::string text = base::text::trim(typed);
    shown_.clear();
    bool named = false;
    for (const auto& place : places_) {
        if (text.empty() || place->poiName.find(text) != std::string::npos) {
            shown_.push_back(place);
            named = named || place->poiName == text;
        }
    }
    // A name no place has is a new place at the member's position.
    if (!text.empty() && !named) {
        auto created = std::make_shared<KNGroupPlacePoiItem>();
        created->poiName = text;
        if (const auto& location = KNGroupCreationManager::sharedInstance()->userLocation()) {
            created->latitude = static_cast<int64_t>(location->latitude * 1000000);
            created->longitude = static_cast<int64_t>(location->longitude * 1000000);
        }
        shown_.push_back(std::move(created));
    }
    if (tableView_) {
        tableView_->reloadData();
    }
}

int KNGroupPoiListViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(shown_.size());
}

std::shared_ptr<ui::TableViewCell> KNGroupPoiListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                       const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("GroupPoiCell");
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, "GroupPoiCell");
    }
    const auto& place = shown_.at(static_cast<size_t>(indexPath.row));
    cell->textLabel()->setText(place->pid || place->poiName.empty() ? place->poiName
                                                                    : std::string(kNewPlaceFormat) + place->poiName);
    cell->detailTextLabel()->setText(place->address);
    return cell;
}

void KNGroupPoiListViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (static_cast<size_t>(indexPath.row) < shown_.size()) {
        choose(shown_[static_cast<size_t>(indexPath.row)]);
    }
}

void KNGroupPoiListViewController::choose(const KNGroupPlacePoiItemPtr& place) {
    if (!form_) {
        form_ = KNBaseViewController::make<KNGroupCreationViewController>();
        form_->initWithCreationType(groupCategory_, guideItem_, place);
    } else {
        form_->setPlaceWithGroupPlacePoiItem(place);
    }
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(form_, true);
    }
}
