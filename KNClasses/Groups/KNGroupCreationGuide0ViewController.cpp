/*
 * Drives one screen from a single shared record, guideItem_, which the init methods set and the
 * rows, the create button and the pushed screens use. loadView builds the views once. Later
 * changes show only through reloadData, which makes cellForRowAtIndexPath read the record again.
 * Tapping an open row pushes the screen that fulfils it, and the way back is either the delegate
 * call of the personal information step or the callback given to the web page, which starts a new
 * qualification request. An init method should run before the condition checks, since they use the
 * record without a null test; loadView fills in an empty one if none was set.
 */
#include "KNClasses/Groups/KNGroupCreationGuide0ViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Groups/KNBlockTesWebViewController.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNGroupPlaceList.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

namespace {

// The fallback applies when the skin has no colour under the key, so a skin lacking it still gives
// a usable colour.
gfx::Color guideColour(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

std::shared_ptr<ui::Label> guideLabel(const std::string& text, std::string_view colour) {
    auto label = ui::Label::create();
    label->setText(text);
    label->setFont(gfx::Font::systemFont(13));
    label->setTextColor(guideColour(colour, gfx::Color::darkGrayColor()));
    label->setBackgroundColor(gfx::Color::clearColor());
    // Sizing comes after the text and font are set, because callers read the label's frame to
    // place it and would otherwise get a size that doesn't fit the text.
    label->sizeToFit();
    return label;
}

// The place kinds of the sheet, in its order, with the place list's codes.
constexpr std::pair<std::string_view, int32_t> kPlaceKinds[] = {
    {"我在学校里", 1}, {"我在小区里", 3}, {"我在商用楼里", 2}};

} // namespace

// The class name doubles as the URL, so both registrations must use the same kClassName for the
// screen to be found either way.
void KNGroupCreationGuide0ViewController::registerClass() {
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNGroupCreationGuide0ViewController>(std::string(kClassName)));
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

// Opening parameters go through the same parser as the server's reply, so a key left out counts as
// 0 or false and its condition shows as not fulfilled.
void KNGroupCreationGuide0ViewController::initWithParams(const base::Value& params) {
    initWithGroupCreationGuideItem(
        std::make_shared<KNGroupCreationGuideItem>(KNGroupCreationGuideItem::initWithDictionary(params)));
}

// The record is shared with the caller, not copied: a change made here is seen by everyone holding
// the pointer. A null item becomes an empty record, with which both rows start as incomplete.
void KNGroupCreationGuide0ViewController::initWithGroupCreationGuideItem(
    std::shared_ptr<KNGroupCreationGuideItem> item) {
    guideItem_ = item ? std::move(item) : std::make_shared<KNGroupCreationGuideItem>();
}

// The phone is left out on purpose of the result, as it has its own row. School and company are
// alternatives: head, name, gender and a company give true without a school, while a missing
// gender gives false whatever else is there.
bool KNGroupCreationGuide0ViewController::checkHasCompletePersonalInfo() const {
    return guideItem_->hasTrueHead && guideItem_->hasTrueName && (guideItem_->hasSchool || guideItem_->hasCompany) &&
           guideItem_->hasGender;
}

void KNGroupCreationGuide0ViewController::loadView() {
    KNNavigationViewController::loadView();
    // Covers a screen shown without either init method; the table's cells would otherwise
    // dereference a null record.
    if (!guideItem_) {
        guideItem_ = std::make_shared<KNGroupCreationGuideItem>();
    }
    setTitle(std::string(kTitle));
    if (navBar()) {
        navBar()->setRightButtonEnable(false);
    }
    const gfx::Size screen = gfx::Screen::size();
    const double width = view()->bounds().width();
    // The content starts 44 below the top of the view and is 64 shorter than the screen. On a
    // screen 480 high it is 416 high and ends at 460.
    auto content = ui::View::create(gfx::Rect(0, 44, width, screen.height - 64));
    content->setBackgroundColor(guideColour("profileBackgroundColor", gfx::Color::white(0.94)));
    view()->addSubview(content);
    // Centres the column that the tip, the table and the button share: a view 320 wide gives 160 -
    // 152 = 8.
    const double left = width / 2 - kColumnWidth / 2;

    auto map = ui::ImageView::create();
    map->setImage(KCResManager::sharedInstance()->imageForKey("group_creation_guide_map"));
    // Without the image the map takes no room, and what follows moves up with it: its bottom edge
    // is then 81 and the tip starts at 115.
    const gfx::Size mapSize = map->image() ? map->image()->size() : gfx::Size(0, 0);
    map->setFrame(gfx::Rect((width - mapSize.width) / 2, 81, mapSize.width, mapSize.height));
    content->addSubview(map);

    tipLabel_ = guideLabel(std::string(kTipText), "profileTitleColor");
    // Only the position changes here; width and height are those guideLabel measured.
    tipLabel_->setFrame(
        gfx::Rect(left, map->frame().maxY() + 34, tipLabel_->frame().width(), tipLabel_->frame().height()));
    content->addSubview(tipLabel_);

    // The height 86 is two rows of kRowHeight, 43 each. Scrolling is off, so a change to the row
    // count or the row height needs this number changed too, or rows are cut off.
    conditionTableView_ = ui::TableView::create(gfx::Rect(left, tipLabel_->frame().maxY() + 11, kColumnWidth, 86),
                                                ui::TableViewStyle::Plain);
    conditionTableView_->setBackgroundColor(gfx::Color::clearColor());
    conditionTableView_->setScrollEnabled(false);
    conditionTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // shared_from_this needs the controller to be owned by a shared_ptr already, which is why this
    // is done here and could not be done in a constructor. The cast is needed to reach the table
    // interfaces this class adds.
    const auto self = std::static_pointer_cast<KNGroupCreationGuide0ViewController>(shared_from_this());
    conditionTableView_->setDataSource(self);
    conditionTableView_->setDelegate(self);
    content->addSubview(conditionTableView_);

    // The offset counts from the top of the table, not its bottom: 102 less the table's 86 leaves
    // a gap of 16.
    creationButton_ = ui::Button::create(gfx::Rect(left, conditionTableView_->frame().y() + 102, kColumnWidth, 43));
    creationButton_->setTitle(std::string(kCreateTitle));
    creationButton_->titleLabel()->setFont(gfx::Font::systemFont(20));
    creationButton_->setTitleColor(gfx::Color::whiteColor());
    creationButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button"));
    creationButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_hl"), ui::ControlStateHighlighted);
    creationButton_->addTarget(this, ui::ControlEventTouchUpInside,
                               [this](ui::Control&) { onClickedCreationButton(); });
    content->addSubview(creationButton_);
    // The content was added after the base class built the bar, so the bar is raised again to stay
    // above it.
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

// --- Rows

std::pair<gfx::ImagePtr, gfx::ImagePtr> KNGroupCreationGuide0ViewController::loadBackgroundImages(int row,
                                                                                                  int sumRows) {
    // The first row is tested before the last, so a table of one row gets the first background.
    // With two rows, row 0 takes profile_cell_bg_0 and row 1 takes profile_cell_bg_2, since 1 < 1
    // fails; the middle one needs at least three rows.
    const std::string key = row == 0            ? "profile_cell_bg_0"
                            : row < sumRows - 1 ? "profile_cell_bg_1"
                                                : "profile_cell_bg_2";
    auto& skin = *KCResManager::sharedInstance();
    const auto normal = skin.imageForKey(key);
    // A missing normal image is passed on as null instead of being stretched. The left cap of 152
    // is half of kColumnWidth.
    return {normal ? normal->stretchable(152, 6) : nullptr, skin.imageForKey(key + "_hl")};
}

// The mark is aligned by its right edge at 294, which is 10 inside the column of 304. If the image
// is missing, the assumed 16 by 16 puts the empty view at x 278 and, in a row of 43, at y 13.5.
ui::ViewPtr KNGroupCreationGuide0ViewController::makeCompleteArrowView(double height) const {
    auto mark = ui::ImageView::create();
    mark->setImage(KCResManager::sharedInstance()->imageForKey("group_creation_conditionmark_complete"));
    const gfx::Size size = mark->image() ? mark->image()->size() : gfx::Size(16, 16);
    mark->setFrame(gfx::Rect(294 - size.width, (height - size.height) / 2, size.width, size.height));
    return mark;
}

// Text and arrow sit in one view so that they can be aligned right as a pair, ending at 294 like
// the complete mark. With a text 39 wide and an arrow 8 wide the pair is 39 + 10 + 8 = 57 wide and
// starts at 237; inside it the arrow starts at 49.
ui::ViewPtr KNGroupCreationGuide0ViewController::makeIncompleteArrowView(double height) const {
    auto label = guideLabel(std::string(kIncompleteText), "profileRowColor");
    auto arrow = ui::ImageView::create();
    arrow->setImage(KCResManager::sharedInstance()->imageForKey("btn_arrow"));
    const gfx::Size arrowSize = arrow->image() ? arrow->image()->size() : gfx::Size(8, 13);
    const double labelWidth = label->frame().width();
    const double pairWidth = labelWidth + 10 + arrowSize.width;
    auto pair = ui::View::create(gfx::Rect(294 - pairWidth, 0, pairWidth, height));
    pair->setBackgroundColor(gfx::Color::clearColor());
    label->setFrame(gfx::Rect(0, (height - label->frame().height()) / 2, labelWidth, label->frame().height()));
    arrow->setFrame(gfx::Rect(labelWidth + 10, (height - arrowSize.height) / 2, arrowSize.width, arrowSize.height));
    pair->addSubview(label);
    pair->addSubview(arrow);
    return pair;
}

// A new cell is built on every call rather than reused, so nothing of an earlier state can linger:
// whether a row is done is taken from the record at this moment, and reloadData is enough to
// refresh it.
ui::TableViewCellPtr KNGroupCreationGuide0ViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                                const ui::IndexPath& indexPath) {
    auto cell = std::make_shared<KNEnableTouchCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setFrame(gfx::Rect(0, 0, kColumnWidth, kRowHeight));
    const bool first = indexPath.row == 0;
    // Row 0 stands for the personal information and the other row for the phone;
    // didSelectRowAtIndexPath relies on the same order.
    const bool done = first ? checkHasCompletePersonalInfo() : guideItem_->hasBandMobile;
    auto label = guideLabel(first ? "完善个人资料" : "绑定手机号码", "profileHeaderColor");
    // The text is inset by the margin the column has on the screen, so it depends on the screen's
    // width: 8 at a width of 320.
    const double margin = gfx::Screen::size().width / 2 - kColumnWidth / 2;
    label->setFrame(
        gfx::Rect(margin, (kRowHeight - label->frame().height()) / 2, label->frame().width(), label->frame().height()));
    cell->contentView()->addSubview(label);
    cell->contentView()->addSubview(done ? makeCompleteArrowView(kRowHeight) : makeIncompleteArrowView(kRowHeight));
    // A fulfilled row takes no touches, so its step can't be opened again.
    cell->setUserInteractionEnabled(!done);
    cell->setShowBottomSeparatorLine(indexPath.row < 1);
    // The 2 must agree with numberOfRowsInSection, otherwise the last row gets the background of a
    // middle one.
    const auto [normal, highlighted] = loadBackgroundImages(indexPath.row, 2);
    cell->setBackgroundImage(normal, highlighted);
    return cell;
}

// The conditions are tested again against the record, so a row fulfilled since its cell was drawn
// opens nothing.
void KNGroupCreationGuide0ViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    if (indexPath.row == 0 && !checkHasCompletePersonalInfo()) {
        completePersonInfomation();
    } else if (indexPath.row == 1 && !guideItem_->hasBandMobile) {
        bandPersonMobile();
    }
}

// An incomplete return leaves the rows as they are. The table is tested because it doesn't exist
// before loadView.
void KNGroupCreationGuide0ViewController::groupCompletePersonalInformationViewController(
    KNGroupCompletePersonalInformationViewController&, bool isComplete) {
    if (isComplete && conditionTableView_) {
        conditionTableView_->reloadData();
    }
}

// --- Fulfilling

void KNGroupCreationGuide0ViewController::completePersonInfomation() {
    // The step receives the same record object, not a copy, so the reload after its delegate call
    // reads whatever it has set there. Record and delegate are handed over before the push, so
    // that the step has both when it appears.
    auto screen = KNBaseViewController::make<KNGroupCompletePersonalInformationViewController>();
    screen->initWithGuideItem(guideItem_);
    screen->setDelegate(std::static_pointer_cast<KNGroupCreationGuide0ViewController>(shared_from_this()));
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(screen, true);
    }
}

// The address is the security host, kBindPath and the member's id, so id 42 ends in
// "bindmobile?id=42". With nobody signed in, or a user without an id, the id is 0.
std::string KNGroupCreationGuide0ViewController::bindingPageAddress() {
    const auto user = KCMainUser::sharedInstance();
    const int64_t uid = user && user->userId() ? *user->userId() : 0;
    return KCConfig::globalConfig()->accountSecurityHostURL() + std::string(kBindPath) + std::to_string(uid);
}

void KNGroupCreationGuide0ViewController::bandPersonMobile() {
    auto page = KNBaseViewController::make<KNBlockTesWebViewController>();
    // The callback is bound weakly, so the page doesn't keep this guide alive. The page itself
    // reports no result to the record; the phone flag changes only through the request that the
    // callback starts.
    page->initWithURLString(
        bindingPageAddress(), nullptr,
        base::bindWeak(this, [](KNGroupCreationGuide0ViewController& guide) { guide.checkBingdingMobilNumber(); }));
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(page, true);
    }
}

// Both outcomes must hide the HUD, as nothing else here takes it down. The callbacks are bound
// weakly because the answer may come after the screen has gone.
void KNGroupCreationGuide0ViewController::checkBingdingMobilNumber() {
    showLoadingHUd(std::string(kCheckingText));
    KNGroupCreationManager::sharedInstance()->isQualifiedToCreateGroup(
        base::bindWeak(this,
                       [](KNGroupCreationGuide0ViewController& guide, const KNGroupCreationGuideItem& answer) {
                           guide.hideLoadingHud();
                           // Only the phone flag is taken from the answer. The personal
                           // information in the record stays as it is, so an answer that differs
                           // there doesn't undo what the step has filled in. Writing into the
                           // existing record, instead of replacing it, keeps it shared with the
                           // other screens.
                           guide.guideItem_->hasBandMobile = answer.hasBandMobile;
                           guide.conditionTableView_->reloadData();
                       }),
        base::bindWeak(this, [](KNGroupCreationGuide0ViewController& guide, const KNGroupReply::Answer&) {
            // After a failure the record is unchanged, so the phone row shows the state it had
            // before the check.
            guide.hideLoadingHud();
            guide.conditionTableView_->reloadData();
        }));
}

// The HUD is made on first use and then kept, so repeated checks share one. It is raised each time
// because views added since could cover it.
void KNGroupCreationGuide0ViewController::showLoadingHUd(const std::string& text) {
    if (!loadingHUD_) {
        loadingHUD_ = ui::HUD::create(*view());
        view()->addSubview(loadingHUD_);
    }
    loadingHUD_->setLabelText(text);
    view()->bringSubviewToFront(loadingHUD_);
    loadingHUD_->show(true);
}

void KNGroupCreationGuide0ViewController::hideLoadingHud() {
    // Nothing to hide if no check has shown the HUD yet.
    if (loadingHUD_) {
        loadingHUD_->hide(false);
    }
}

// --- Create

void KNGroupCreationGuide0ViewController::onClickedCreationButton() {
    // Both conditions are read once, and the four combinations each get their own answer: neither,
    // both, only the information, only the phone. The button stays enabled throughout, so this is
    // where creating is held back.
    const bool info = checkHasCompletePersonalInfo();
    const bool phone = guideItem_->hasBandMobile;
    if (!info && !phone) {
        showSimpleHUD(std::string(kNeitherText));
    } else if (info && phone) {
        auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
        // The kind's code travels with its title, because the sheet's order differs from the
        // codes: the buttons from first to last give 1, 3 and 2. The code is captured by value, as
        // the loop variable is gone by the time a button is tapped.
        for (const auto& [title, type] : kPlaceKinds) {
            sheet->addButtonWithTitle(std::string(title),
                                      base::bindWeak(this, [type](KNGroupCreationGuide0ViewController& guide) {
                                          guide.openPlaceList(type);
                                      }));
        }
        sheet->setCancelButtonWithTitle("取消", nullptr);
        sheet->showInView(view());
        // Only a weak reference is kept, so placeSheet() gives null once the sheet has been
        // released.
        placeSheet_ = sheet;
    } else if (info) {
        showSimpleHUD(std::string(kNoPhoneText));
    } else {
        showSimpleHUD(std::string(kNoInfoText));
    }
}

// Hands on the shared record along with the kind. The conditions aren't tested again here, so a
// caller other than the sheet must have checked them.
void KNGroupCreationGuide0ViewController::openPlaceList(int32_t placeType) {
    auto list = KNGroupPlaceList::make(1, guideItem_, placeType);
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(list, true);
    }
}
