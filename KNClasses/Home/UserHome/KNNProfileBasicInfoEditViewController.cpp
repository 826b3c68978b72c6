/*
 * Runs the form for a member's gender, birthday, home town and region, with the name shown but
 * locked. loadView builds the rows and fills them from the origin source, keeping the first values
 * for later comparison. A tap on a text row opens a wheel instead of the keyboard, and the wheel
 * answers through KNNBasicInfoPickers, which passes each call on to the form. Confirmed picks are
 * kept apart from the displayed texts: onSave sends the picks, while isBasicInfoChanged and
 * updateViewData read the texts. After a successful save the displayed rows go to the profile and
 * the editor closes.
 */
#include "KNClasses/Home/UserHome/KNNProfileBasicInfoEditViewController.h"

#include "KNClasses/Home/UserHome/KNNProfileView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

#include <cstdlib>

namespace {

constexpr double kLabelWidth = 72;
constexpr double kFieldWidth = 291;
constexpr double kFieldLeft = 13;
// The area wheel's toolbar lies 260 points above the screen's bottom; the moved table ends 5 above it.
constexpr double kAreaPanelTop = 260;
constexpr double kAreaPanelGap = 5;
constexpr const char* kMale = "男生";
constexpr const char* kFemale = "女生";

// The values serve as the text fields' tags, by which textFieldShouldBeginEditing finds the wheel
// to open. They follow the order of sourceViewArray_, which decides what each table row shows.
enum Row { kNameRow, kGenderRow, kBirthRow, kHomeRow, kAddressRow };

// The first item of that name wins. A missing item and an empty value both give an empty string,
// so callers that must tell whether there is a value ask hasItemNamed.
std::string valueNamed(const KNNProfileItems& items, std::string_view name) {
    for (const KNNProfileItem& item : items) {
        if (item.name == name) {
            return item.value;
        }
    }
    return {};
}

// An item with an empty value counts as missing, so a blank gender is treated like none at all.
bool hasItemNamed(const KNNProfileItems& items, std::string_view name) {
    for (const KNNProfileItem& item : items) {
        if (item.name == name && !item.value.empty()) {
            return true;
        }
    }
    return false;
}

std::string areaText(const KNLocation& location) {
    return location.province + " " + location.cityName;
}

} // namespace

KNNProfileBasicInfoEditViewController::KNNProfileBasicInfoEditViewController()
    : KNNProfileEditViewController(1, "个人资料") {}

KNNProfileBasicInfoEditViewController::~KNNProfileBasicInfoEditViewController() = default;

// Uses shared_from_this, so it works only once a shared pointer owns the controller: the fields
// are made in loadView, not in the constructor.
std::shared_ptr<ui::TextField> KNNProfileBasicInfoEditViewController::makeTextField(const std::string& title, int tag) {
    return KNNProfileUpdate::makeTextField(gfx::Rect(kFieldLeft, 0, kFieldWidth, kRowHeight), kLabelWidth, title, tag,
                                           std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
}

void KNNProfileBasicInfoEditViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    KCResManager& skin = *KCResManager::sharedInstance();
    const double barHeight = KNNavigationBar::kBarHeight;
    // Takes its height from the view's bounds, so the view's frame has to be set first.
    auto background = ui::View::create({0, barHeight, screen.width, view()->bounds().height() - barHeight});
    background->setBackgroundColor(skin.colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    view()->addSubview(background);

    tableView_ =
        ui::TableView::create({(screen.width - kTableWidth) / 2, barHeight + kTableTop, kTableWidth, kRowHeight * 5},
                              ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The table is exactly five rows high and does not scroll; a sixth row would need a greater
    // height to be seen.
    tableView_->setScrollEnabled(false);
    view()->addSubview(tableView_);

    if (const auto& bar = navBar()) {
        KNNProfileUpdate::showSaveButton(*bar, [this] { onSave(); });
        view()->bringSubviewToFront(bar);
    }
    replaceBackButton();

    // One listener serves all three wheels through two interfaces. The form keeps it in pickers_,
    // and the wheels get it in place of the form itself.
    pickers_ = std::make_shared<KNNBasicInfoPickers>(
        std::static_pointer_cast<KNNProfileBasicInfoEditViewController>(shared_from_this()));
    const std::shared_ptr<KNPickerViewDelegate> pickerDelegate = pickers_;
    const std::shared_ptr<KNAreaPickerDelegate> areaDelegate = pickers_;
    // The wheel starts at kDefaultBirthday, not at the birthday on the form. The text is read with
    // the wheel's own format and locale, and a text that does not parse gives a default Date.
    birthPicker_ = KNView::make<KNDatePickerView>(
        base::Date::parse(kDefaultBirthday, KNDatePickerView::kDateFormat, {}, KNDatePickerView::kLocale)
            .value_or(base::Date()));
    birthPicker_->setDelegate(pickerDelegate);
    homePicker_ = KNAreaPickerView::create(0, areaDelegate);
    addressPicker_ = KNAreaPickerView::create(1, areaDelegate);

    nameField_ = makeTextField("姓名", kNameRow);
    // The name is for display only: without interaction the field gets no taps, and onSave has no
    // parameter for it.
    nameField_->setUserInteractionEnabled(false);
    genderPicker_ = KNNPairPicker::create({0, 0, kTableWidth, kRowHeight});
    genderPicker_->label()->setText("性别");
    genderPicker_->setLeftImages({skin.imageForKey("profile_male_on"), skin.imageForKey("profile_male_off")});
    genderPicker_->setRightImages({skin.imageForKey("profile_female_on"), skin.imageForKey("profile_female_off")});
    genderPicker_->setSpaceBetween(22);
    // layout measures the label's text and the left picture and reads the spacing, so all of them
    // are set before it.
    genderPicker_->layout();
    birthField_ = makeTextField("生日", kBirthRow);
    homeField_ = makeTextField("家乡", kHomeRow);
    addressField_ = makeTextField("所在地", kAddressRow);
    // The position here is the table row. The array also keeps the row views alive while no cell
    // holds them.
    sourceViewArray_ = {nameField_, genderPicker_, birthField_, homeField_, addressField_};

    // With no source or no basic info the form starts from an empty list, and the fields stay
    // blank.
    const KNNProfileItems rows =
        originSource() && originSource()->basicInfo() ? *originSource()->basicInfo() : KNNProfileItems();
    nameField_->setText(valueNamed(rows, "姓名"));
    // Without a gender the form shows male but saves none until one is chosen.
    const std::string gender = valueNamed(rows, "性别");
    // 0 stands for male, 1 for any other non-empty value and -1 for no gender given. The last one
    // keeps gender out of the save and out of the change check.
    firstGender_ = hasItemNamed(rows, "性别") ? (gender == kMale ? 0 : 1) : -1;
    // The picker starts at -1, so either number counts as a change and draws the pictures. The
    // callback is attached further down and does not run for this first choice.
    genderPicker_->setSelectedNumber(firstGender_ == 1 ? 1 : 0);
    birthField_->setText(valueNamed(rows, "生日"));
    homeField_->setText(valueNamed(rows, "家乡"));
    addressField_->setText(valueNamed(rows, "所在地"));
    // Taken from the fields after they are filled, so an untouched form compares equal in
    // isBasicInfoChanged.
    firstTexts_ = {birthField_->text(), homeField_->text(), addressField_->text()};
    const std::weak_ptr<KNNProfileBasicInfoEditViewController> weak =
        std::static_pointer_cast<KNNProfileBasicInfoEditViewController>(shared_from_this());
    // The first gender is set to the opposite of the choice. A tap on male, already shown, makes
    // it 1 while the picker stays at 0: the two differ, so the form counts as changed, and the
    // value is no longer negative, so onSave includes gender. This relies on the picker calling
    // back even when its number stays the same.
    genderPicker_->setOnChange([weak](int32_t chosen) {
        if (const auto self = weak.lock(); self && self->firstGender_ < 0) {
            // A chosen gender is saved even when it is the one shown at first.
            self->firstGender_ = chosen == 0 ? 1 : 0;
        }
    });

    // Connected only now that sourceViewArray_ is filled, since the row count and the cells come
    // from it.
    tableView_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
    tableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    tableView_->reloadData();
}

int KNNProfileBasicInfoEditViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(sourceViewArray_.size());
}

std::optional<double> KNNProfileBasicInfoEditViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                     const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNNProfileBasicInfoEditViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                  const ui::IndexPath& indexPath) {
    static const std::string kIdentifier = "basicInfoCell";
    auto cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kIdentifier);
    }
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Walks a copy of the list, because each removal changes the original. A reused cell may still
    // hold another row's view, which survives its removal as sourceViewArray_ owns it too.
    for (const auto& subview : std::vector<ui::ViewPtr>(cell->contentView()->subviews())) {
        subview->removeFromSuperview();
    }
    const size_t row = static_cast<size_t>(indexPath.row);
    const size_t count = sourceViewArray_.size();
    // The plate goes in before the row's view and so lies beneath it.
    KNNProfileUpdate::addRowPlate(*cell->contentView(), row, count, {kTableWidth, kRowHeight}, kRowHeight - 1);
    if (row < count) {
        cell->contentView()->addSubview(sourceViewArray_[row]);
    }
    return cell;
}

// Returning false keeps the keyboard away from the three wheel rows. The area rows also lift the
// table clear of the wheel, while the birthday row leaves it in place.
bool KNNProfileBasicInfoEditViewController::textFieldShouldBeginEditing(ui::TextField& textField) {
    if (const auto current = currentTextField_.lock()) {
        current->resignFirstResponder();
    }
    currentTextField_ = std::static_pointer_cast<ui::TextField>(textField.shared_from_this());
    switch (textField.tag()) {
    case kBirthRow:
        birthPicker_->showInView(view());
        return false;
    case kHomeRow:
        moveTable(true);
        homePicker_->showInView(view());
        return false;
    case kAddressRow:
        moveTable(true);
        addressPicker_->showInView(view());
        return false;
    default:
        return true;
    }
}

void KNNProfileBasicInfoEditViewController::moveTable(bool up) {
    gfx::Rect frame = tableView_->frame();
    // Both positions are computed from fixed values, not from the current one, so repeated calls
    // do not add up. On a 568-point screen a table 220 high goes to 568 - 260 - 5 - 220 = 83 and
    // ends at 303, 5 above the toolbar at 308.
    frame.origin.y = up ? gfx::Screen::size().height - kAreaPanelTop - kAreaPanelGap - frame.height()
                        : KNNavigationBar::kBarHeight + kTableTop;
    const auto table = tableView_;
    ui::View::animate(kMoveDuration, [table, frame] { table->setFrame(frame); });
}

void KNNProfileBasicInfoEditViewController::confirmPickerView(ui::View&, const std::string& content) {
    birthField_->setText(content);
    // "yyyy-MM-dd"
    const int64_t year = std::strtoll(content.c_str(), nullptr, 10);
    // Parsing stops at the next dash and ignores leading zeros: "1990-05-20" gives 1990, 5 and 20.
    // The length checks keep the offsets inside the text; a part that is too short becomes 0.
    const int64_t month = content.size() >= 7 ? std::strtoll(content.c_str() + 5, nullptr, 10) : 0;
    const int64_t day = content.size() >= 10 ? std::strtoll(content.c_str() + 8, nullptr, 10) : 0;
    // Set only by a confirmed pick, and its presence is what makes onSave send a birthday.
    birthday_ = std::array<int64_t, 3>{year, month, day};
    birthField_->resignFirstResponder();
    birthPicker_->cancelPicker();
}

void KNNProfileBasicInfoEditViewController::cancelPickerView(ui::View&) {
    // A birthday confirmed before stays the one to save.
    birthPicker_->cancelPicker();
}

void KNNProfileBasicInfoEditViewController::pickerAreaDidFinish(KNAreaPickerView& picker) {
    // A copy: the wheel changes its pick in place as it turns later.
    const KNLocation pick = picker.locate();
    // Both area wheels report here and are told apart by address, so the caller must pass the
    // wheel itself.
    const bool home = &picker == homePicker_.get();
    (home ? homeLocation_ : addressLocation_) = pick;
    const auto& field = home ? homeField_ : addressField_;
    field->setText(areaText(pick));
    field->resignFirstResponder();
    picker.cancelPicker();
    moveTable(false);
}

// Leaves texts and earlier picks as they were; only the table goes back down.
void KNNProfileBasicInfoEditViewController::pickerAreaDidCancel(KNAreaPickerView&) {
    moveTable(false);
}

// Compares what is shown with what was first filled in, not whether a wheel was used. Picking the
// same birthday again counts as no change here, though onSave would still send it.
bool KNNProfileBasicInfoEditViewController::isBasicInfoChanged() const {
    const std::array<std::string, 3> texts = {birthField_->text(), homeField_->text(), addressField_->text()};
    const bool genderChanged = firstGender_ >= 0 && genderPicker_->selectedNumber() != firstGender_;
    return texts != firstTexts_ || genderChanged;
}

// The names must match those loadView looks up, as these rows go back to the profile. Gender stays
// empty while none is known, even though the picker shows male.
KNNProfileItems KNNProfileBasicInfoEditViewController::updateViewData() const {
    const int32_t gender = genderPicker_->selectedNumber();
    const bool genderKnown = firstGender_ >= 0;
    return {{"姓名", nameField_->text()},
            {"性别", genderKnown ? (gender == 0 ? kMale : kFemale) : std::string()},
            {"生日", birthField_->text()},
            {"家乡", homeField_->text()},
            {"所在地", addressField_->text()}};
}

void KNNProfileBasicInfoEditViewController::onSave() {
    base::Dictionary params;
    // Each value put into params also adds its own constant to type, so the two have to be kept in
    // step. Text values go in only after a confirmed pick; a text loaded at the start is not sent
    // back.
    int64_t type = 0;
    if (firstGender_ >= 0) {
        // Sent whenever a gender is known, changed or not: 0 for the left button, 1 for the right.
        params.set("update_gender", static_cast<int64_t>(genderPicker_->selectedNumber() == 0 ? 0 : 1));
        type += KNNProfileUpdate::kGender;
    }
    if (birthday_) {
        // The three numbers travel as one JSON text under a single key, with year 1990, month 5
        // and day 20 as plain integers.
        params.set("update_birthday",
                   base::Json::write(base::Value(base::Dictionary{{"year", base::Value((*birthday_)[0])},
                                                                  {"month", base::Value((*birthday_)[1])},
                                                                  {"day", base::Value((*birthday_)[2])}})));
        type += KNNProfileUpdate::kBirthday;
    }
    if (homeLocation_) {
        // The city's ID is called cityCode here but region_id in the region below, so the two
        // blocks cannot share one set of keys.
        params.set("update_home_city",
                   base::Json::write(base::Value(base::Dictionary{{"province", base::Value(homeLocation_->province)},
                                                                  {"city", base::Value(homeLocation_->cityName)},
                                                                  {"cityCode", base::Value(homeLocation_->cityID)}})));
        type += KNNProfileUpdate::kHometown;
    }
    if (addressLocation_) {
        params.set("update_region", base::Json::write(base::Value(
                                        base::Dictionary{{"province", base::Value(addressLocation_->province)},
                                                         {"city", base::Value(addressLocation_->cityName)},
                                                         {"region_id", base::Value(addressLocation_->cityID)}})));
        type += KNNProfileUpdate::kRegion;
    }
    // The answer may come after the form is gone; the weak pointer then makes it do nothing.
    const std::weak_ptr<KNNProfileBasicInfoEditViewController> weak =
        std::static_pointer_cast<KNNProfileBasicInfoEditViewController>(shared_from_this());
    sendUpdate(std::move(params), type, [weak] {
        if (const auto self = weak.lock()) {
            self->saved();
        }
    });
}

void KNNProfileBasicInfoEditViewController::saved() {
    // The rows come from the form's own fields, not from the answer, and are handed over before
    // the editor is popped.
    const KNNProfileItems rows = updateViewData();
    birthday_.reset();
    if (const auto profile = updateDelegate()) {
        profile->editBasicInfomation(rows);
    }
    popEditor();
}

void KNNProfileBasicInfoEditViewController::backAction() {
    // The comparison is made at the moment of leaving, so it covers every pick up to then.
    leave(isBasicInfoChanged());
}

// --- The pickers' listener

void KNNBasicInfoPickers::confirmPickerView(ui::View& picker, const std::string& content) {
    // The lambda refers to the arguments of this call, so it must run before the call returns and
    // must not be stored.
    with([&](KNNProfileBasicInfoEditViewController& form) { form.confirmPickerView(picker, content); });
}

void KNNBasicInfoPickers::cancelPickerView(ui::View& picker) {
    with([&](KNNProfileBasicInfoEditViewController& form) { form.cancelPickerView(picker); });
}

void KNNBasicInfoPickers::pickerAreaDidFinish(KNAreaPickerView& picker) {
    // Hands on the same wheel object, since the form compares its address to tell home town from
    // region.
    with([&](KNNProfileBasicInfoEditViewController& form) { form.pickerAreaDidFinish(picker); });
}

void KNNBasicInfoPickers::pickerAreaDidCancel(KNAreaPickerView& picker) {
    with([&](KNNProfileBasicInfoEditViewController& form) { form.pickerAreaDidCancel(picker); });
}
