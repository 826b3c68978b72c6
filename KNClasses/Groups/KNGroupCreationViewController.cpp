/*
 * Runs a submission from filled form to confirmation page: it builds the form, checks the two
 * texts, registers a typed-in place if needed, then asks the group creation manager to make the
 * group. A place without a pid needs two requests in a row, and the second starts only from the
 * first one's completion. Between commit and answer the form is in a waiting state, with its
 * commit and back buttons disabled, and each outcome has to end that state. The init methods of
 * both screens have to run before loadView, which reads what they stored. On success the finish
 * page is pushed over the form, and it leaves for the chat home instead of going back.
 */
#include "KNClasses/Groups/KNGroupCreationViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Browser/KNTextView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupUtility.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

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

// Skin colours are optional: a key the current skin does not define gives the caller's fallback,
// so the screens can be drawn with any skin.
gfx::Color creationColour(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

// The image is stretched from its middle, so one skin picture serves boxes of different heights,
// here from 44 to 130 points.
std::shared_ptr<ui::ImageView> sectionBackground(const gfx::Rect& frame, std::string_view key) {
    auto background = ui::ImageView::create(frame);
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey(key));
    return background;
}

} // namespace

// --- Form

void KNGroupCreationViewController::initWithCreationType(int32_t groupCategory,
                                                         std::shared_ptr<KNGroupCreationGuideItem> guideItem,
                                                         KNGroupPlacePoiItemPtr place) {
    // Has to run before loadView, which dereferences creationGuideItem_ without a check; the
    // member is null until then. A null guide is replaced by a default one to keep that rule. A
    // guide that is passed in is shared with the caller, not copied, so the count raised after a
    // successful creation shows there too. The place may be null: the form then shows no name,
    // leaves the map alone and sends an empty poiId.
    groupCategory_ = groupCategory;
    creationGuideItem_ = guideItem ? std::move(guideItem) : std::make_shared<KNGroupCreationGuideItem>();
    placePoiItem_ = std::move(place);
}

// Applies the same trim as validateGroupInfo, so the text whose length was checked is the text
// that is sent. White space inside the text stays.
std::string KNGroupCreationViewController::textFix(std::string_view text) {
    return base::text::trim(text);
}

// Each optional part depends on its own counter and is left out at zero. With 5 allowed, 2 created
// and 1 under review the result is "您最多可创建5个群，已创建2个, 其中1个正在审核"; with 5, 0 and 0 it is just
// "您最多可创建5个群".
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

// Lays the form out at fixed positions for a column 300 points wide, with only the scroll view
// following the size of the screen. The y values form one chain (information area to 180, tip 186
// to 204, place row 212 to 262, map frame 272 to 402, button from 414), so a change of one height
// means moving everything below it. The place name and the map region are not set here but when
// the screen appears.
void KNGroupCreationViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    // Without a navigation bar the standard bar height is still left free at the top.
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const double width = view()->bounds().width();
    groupInfoScrollView_ = ui::ScrollView::create(gfx::Rect(0, top, width, view()->bounds().height() - top));
    groupInfoScrollView_->setBackgroundColor(creationColour("profileBackgroundColor", gfx::Color::white(0.94)));
    groupInfoScrollView_->setAlwaysBounceVertical(true);
    // The delegate setters take shared pointers, so the form must already be owned by a shared_ptr
    // when its view is loaded.
    const auto self = std::static_pointer_cast<KNGroupCreationViewController>(shared_from_this());
    // This delegate is what brings scrollViewWillBeginDragging here, which puts the keyboard away
    // as soon as the form is dragged.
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
    arrow->setImage(KCResManager::sharedInstance()->imageForKey("profile_arrow"));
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
    // The marker is a sibling laid over the map, not an annotation in it. Its centre (150 + 10,
    // 322 + 15) = (160, 337) equals the map's centre (14 + 146, 276 + 61), so it points at the
    // place only while the map region is centred there. Moving or resizing the map means moving
    // the marker as well.
    auto mark = ui::ImageView::create(gfx::Rect(150, 322, 20, 30));
    mark->setImage(KCResManager::sharedInstance()->imageForKey("mark_location_icon"));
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
    // The button ends at 414 + 45 = 459, so the content is 499 high and leaves 40 points free
    // below it. On a shorter screen the button is reached by scrolling.
    groupInfoScrollView_->setContentSize(gfx::Size(width, commitButton_->frame().maxY() + 40));
    if (navBar()) {
        // The scroll view was added after the bar, so the bar has to be raised again to stay on
        // top.
        view()->bringSubviewToFront(navBar());
    }
}

void KNGroupCreationViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // The name is read again at each appearance because setPlaceWithGroupPlacePoiItem only stores
    // the new place and does not touch the label. Without a place the row is blank.
    if (poiSelectionButtonContent_) {
        poiSelectionButtonContent_->setText(placePoiItem_ ? placePoiItem_->poiName : std::string());
    }
}

void KNGroupCreationViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    // Centres the map again each time, since the place may have been replaced while the form was
    // off screen.
    reloadMapView(true);
}

void KNGroupCreationViewController::viewWillDisappear(bool animated) {
    endAllEditing();
    KNNavigationViewController::viewWillDisappear(animated);
}

// Does nothing before loadView or without a place. Positions are stored in millionths of a degree
// and the map wants degrees, so 39908000 becomes 39.908; the cast to double comes first because an
// integer division would drop the fraction. The region covers 1500 by 1500 metres around the
// place.
void KNGroupCreationViewController::reloadMapView(bool animated) {
    if (!mapView_ || !placePoiItem_) {
        return;
    }
    const ui::MapCoordinate centre{static_cast<double>(placePoiItem_->latitude.value_or(0)) / 1000000,
                                   static_cast<double>(placePoiItem_->longitude.value_or(0)) / 1000000};
    mapView_->setRegion(ui::MapView::regionMakeWithDistance(centre, 1500, 1500), animated);
}

// Both fields are asked because the caller does not know which one has the keyboard. The checks
// allow a call before loadView has made the fields.
void KNGroupCreationViewController::endAllEditing() {
    if (groupNameTextField_) {
        groupNameTextField_->resignFirstResponder();
    }
    if (groupIntroductionTextView_) {
        groupIntroductionTextView_->resignFirstResponder();
    }
}

// Relies on the place list being the screen below this one. A new choice reaches the form through
// setPlaceWithGroupPlacePoiItem and is shown by viewWillAppear.
void KNGroupCreationViewController::poiSelectionButtonClicked() {
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

bool KNGroupCreationViewController::textFieldShouldReturn(ui::TextField&) {
    if (groupIntroductionTextView_) {
        // Return in the name field moves on to the introduction; false keeps the field from
        // handling the key itself.
        groupIntroductionTextView_->becomeFirstResponder();
    }
    return false;
}

bool KNGroupCreationViewController::shouldChangeTextInRange(ui::TextView& textView, base::text::Range,
                                                            std::string_view text) {
    // The return key arrives as a text of exactly one line end and closes the keyboard instead of
    // being inserted. Pasted text that merely contains line ends does not match and goes in
    // unchanged.
    if (text == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

void KNGroupCreationViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
    endAllEditing();
}

// Reports the first field problem found: an empty text, then the name's length, then the
// introduction's. Both ranges include their ends, 4 to 10 and 10 to 100. Texts are trimmed before
// counting, so "  读书会 " counts as 3 and is refused, while "周末读书会" counts as 5 and passes.
bool KNGroupCreationViewController::validateGroupInfo() {
    const std::string name = base::text::trim(groupNameTextField_ ? groupNameTextField_->text() : "");
    const std::string introduction =
        base::text::trim(groupIntroductionTextView_ ? groupIntroductionTextView_->text() : "");
    // Length is counted in UTF-16 units, not in bytes: a common Chinese character is three bytes
    // in UTF-8 but counts as 1, and an emoji outside the basic plane counts as 2.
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
    // Checked whatever the fields hold, so correctly filled texts are still refused once the
    // member has reached the limit.
    if (creationGuideItem_->isAtLimit()) {
        showSimpleHUD(std::string(kLimitText));
        return false;
    }
    return valid;
}

// Reads the fields and the place at the moment of the call. After a typed-in place was registered
// it must therefore run only once the new pid is stored, or poiId would be sent empty.
base::Value KNGroupCreationViewController::constructGroupInfo() const {
    // The conditional yields a temporary copy in both cases, and the const reference keeps it
    // alive to the end of the method.
    const auto& place = placePoiItem_ ? *placePoiItem_ : KNGroupPlacePoiItem{};
    base::Value info(
        base::Dictionary{{"groupName", base::Value(textFix(groupNameTextField_ ? groupNameTextField_->text() : ""))},
                         {"groupType", base::Value(textFix(std::to_string(groupCategory_)))},
                         {"groupDescription",
                          base::Value(textFix(groupIntroductionTextView_ ? groupIntroductionTextView_->text() : ""))},
                         {"groupVisibleState", base::Value(1)},
                         {"poiId", base::Value(textFix(place.pid.value_or("")))}});
    // A place without a position leaves the group without one, which the creation refuses.
    if (place.latitude && place.longitude) {
        // The group takes its position in degrees, unlike the place request, which sends the
        // stored millionths: 116397000 is sent here as 116.397. Both values are set together or
        // not at all.
        info.set("latitude", static_cast<double>(*place.latitude) / 1000000);
        info.set("longitude", static_cast<double>(*place.longitude) / 1000000);
    }
    return info;
}

// Chooses between one request and two. A place from the server's list already has a pid and goes
// straight to createLbsGroup, as does a form without a place; a place named by the member is
// registered first. The waiting state starts before the choice, so it covers both ways.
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
    // The error handler below shows its own alert, so the request's automatic error display is
    // turned off.
    placeRequest_->setAutoShowError(false);
    placeRequest_->setOnCompletion(
        base::bindWeak(this, [](KNGroupCreationViewController& form, const base::Value& reply) {
            // The id is looked for at the top level of the reply first, then inside "base_info".
            std::string pid = D::stringForKey(reply, "pid", "");
            if (pid.empty()) {
                pid = D::stringForKey(reply["base_info"], "pid", "");
            }
            // Stored in the shared place item before createLbsGroup, because constructGroupInfo
            // takes poiId from there. A later commit then finds a pid and does not register the
            // same place twice.
            form.placePoiItem_->pid = pid;
            form.createLbsGroup();
        }));
    placeRequest_->setOnError(base::bindWeak(this, [](KNGroupCreationViewController& form, const KCError& error) {
        // The waiting state is not ended here but in the block given to the alert, so the form's
        // commit and back buttons stay disabled while the message is up.
        KVAlertView::alertViewWith(
            std::string(kPlaceFailedTitle), error.titleForError(),
            base::bindWeak(&form, [](KNGroupCreationViewController& self) { self.cancelWaitView(); }),
            KVAlertView::Block(nullptr))
            ->show();
    }));
    // The position goes out as whole millionths of a degree, just as the item stores it.
    placeRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                              {"name", base::Value(placePoiItem_->poiName)},
                                              {"lat_gps", base::Value(placePoiItem_->latitude.value_or(0))},
                                              {"lon_gps", base::Value(placePoiItem_->longitude.value_or(0))}},
                             "place/addPoi");
}

// Second half of a commit, reached directly or from the place request's completion; the waiting
// state is already on. The group information is built here, not at the tap, so that it includes a
// pid received in between. Both callbacks are bound weakly to the form, and both end the waiting
// state, the failure one through its alert.
void KNGroupCreationViewController::createLbsGroup() {
    KNGroupCreationManager::sharedInstance()->createGroupWithInfo(
        constructGroupInfo(),
        base::bindWeak(this,
                       [](KNGroupCreationViewController& form, const KNGroupReply::Answer& result) {
                           form.cancelWaitView();
                           auto finish = KNBaseViewController::make<KNGroupCreationFinishViewController>();
                           // Has to come before the push: the finish page reads the summary once,
                           // while loading its view, to set the tip and decide whether it is
                           // shown.
                           finish->initWithRecommendSummary(KNGroupReply::text(result));
                           // Counts the new group locally in the shared guide item, without asking
                           // the server for fresh numbers.
                           ++form.creationGuideItem_->alreadyCreatedGroup;
                           // Pushed on the next turn, once the waiting display has gone.
                           base::postWeak(base::mainQueue(), &form, [finish](KNGroupCreationViewController& self) {
                               // The lambda holds the finish page by value, which keeps it alive
                               // until this turn comes. The navigation controller is looked up
                               // only now, and without one nothing is pushed.
                               self.cancelWaitView();
                               if (const auto navigation = self.navigationController()) {
                                   navigation->pushViewController(finish, true);
                               }
                           });
                       }),
        base::bindWeak(this, [](KNGroupCreationViewController& form, const KNGroupReply::Answer& result) {
            KVAlertView::alertViewWith(
                std::string(kSendFailedTitle), KNGroupReply::text(result),
                base::bindWeak(&form, [](KNGroupCreationViewController& self) { self.cancelWaitView(); }),
                KVAlertView::Block(nullptr))
                ->show();
        }));
}

// The HUD is made on first use and kept, so a retry after a failure shows the same one again.
// Disabling the commit button stops a second tap from sending the same group twice, and disabling
// the back button keeps the member on the form until the answer is there. Every call needs a
// matching cancelWaitView, or the form stays locked.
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

// Undoes showWaitView and checks each part by itself, so it can also be called when no HUD was
// ever made.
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
        // The filled-in form still lies below this page on the navigation stack; with back
        // disabled the member does not return to it after the group was sent.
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
    image->setImage(KCResManager::sharedInstance()->imageForKey("group_creation_success"));
    // The picture is shown at its own size; 100 by 100 only stands in for the layout when the skin
    // has no such image, so that everything below still gets a position.
    const gfx::Size size = image->image() ? image->image()->size() : gfx::Size(100, 100);
    // The content view starts at 44, so 84 - 44 = 40 puts the picture at 84 in the whole view. On
    // a view 320 wide a 100-point picture gets x = (320 - 100) / 2 = 110.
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
        // The label must be sized to its text before it is centred, since x comes from the
        // measured width: a text 150 wide in a box of 250 starts at 50.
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
    // Added to the content and not to the box, so it is centred across the full width and its y
    // counts from the content's top. With a 100-point picture the box runs from 160 to 222 and the
    // tip starts at 259.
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
    // Without a summary the tip and the find button are still made and placed, then hidden, so the
    // accessors return real objects after loadView. The bar's right button is then the only way
    // out. A summary that is present but empty does not hide them.
    if (!poiSummary_) {
        findButton_->setHidden(true);
        nearbyGroupTipLabel_->setHidden(true);
    }
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

// Target of both the bar's right button and the find button.
void KNGroupCreationFinishViewController::completeButtonClicked() {
    KNNavigation::showIMNavigatorAnimated(false);
}
