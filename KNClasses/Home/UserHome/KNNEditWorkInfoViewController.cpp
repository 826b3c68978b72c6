/*
 * Runs the form for one work place, from filling its fields to merging the entry into the list and
 * sending it. loadView builds the fields from updateData_, a copy of the chosen entry, and the
 * text field and picker callbacks write changes back into that copy. editingField_ joins the two:
 * it is set when a field is tapped and tells pickerViewDateDidFinish whether the start or the end
 * was meant. onClickCompletion checks the copy, puts it into a copy of workList_ and sends that;
 * workList_ itself is replaced only in the callback given to sendUpdate.
 */
#include "KNClasses/Home/UserHome/KNNEditWorkInfoViewController.h"

#include "KNClasses/Home/UserHome/KNNProfileEditing.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kWorkFieldLeft = 13;
constexpr double kWorkFieldWidth = 288;
// Used only for a field with a title; the period fields have none and get a label width of 0.
constexpr double kWorkLabelWidth = 83;
constexpr double kPeriodFieldWidth = 70;

// A month of 0 or less is left out: 2010 and 5 give "2010年5月", 2010 and 0 just "2010年".
std::string monthText(int64_t year, int64_t month) {
    std::string text = std::to_string(year) + "年";
    if (month > 0) {
        text += std::to_string(month) + "月";
    }
    return text;
}

// Months since year 0, for the order of two periods.
int64_t monthIndex(int64_t year, int64_t month) {
    // With months from 1 to 12 the order holds across the turn of a year: December 2010 gives
    // 24132 and January 2011 gives 24133.
    return year * 12 + month;
}

} // namespace

KNNEditWorkInfoViewController::KNNEditWorkInfoViewController() : KNNProfileEditViewController(3, "公司信息") {}

// The field takes this controller as its delegate through shared_from_this(), so a shared_ptr must
// already own the controller; a call from the constructor would fail. The tag is what the delegate
// methods tell the fields apart by.
std::shared_ptr<ui::TextField> KNNEditWorkInfoViewController::makeTextField(const std::string& title,
                                                                            const std::string& placeholder, int tag,
                                                                            double width) {
    auto field = KNNProfileUpdate::makeTextField(
        gfx::Rect(kWorkFieldLeft, 0, width, kRowHeight), title.empty() ? 0 : kWorkLabelWidth, title, tag,
        std::static_pointer_cast<ui::TextFieldDelegate>(
            std::static_pointer_cast<KNNEditWorkInfoViewController>(shared_from_this())));
    if (title.empty()) {
        field->setLeftView(nullptr);
    }
    field->setPlaceholder(placeholder);
    ui::TextInputTraits traits = field->textInputTraits();
    traits.returnKeyType = ui::ReturnKeyType::Done;
    field->setTextInputTraits(traits);
    return field;
}

void KNNEditWorkInfoViewController::loadView() {
    const std::weak_ptr<KNNEditWorkInfoViewController> weak =
        std::static_pointer_cast<KNNEditWorkInfoViewController>(shared_from_this());
    tableView_ = makeFormTable("完成");
    setRightButtonEnabled(false);
    replaceBackButton();
    // The rows must exist before reloadData(), since the data source methods read
    // sourceViewArray_.
    makeSourceViewArray();
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(weak.lock()));
    tableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    tableView_->reloadData();
}

void KNNEditWorkInfoViewController::makeSourceViewArray() {
    // When adding, or with an index outside the list, updateData_ is not loaded from the list, and
    // onClickCompletion appends the entry in the same cases. With two entries, index 1 is edited
    // and index 2 is treated as new.
    if (!addNew_ && workList_ && selectedIndex_ >= 0 && selectedIndex_ < static_cast<int32_t>(workList_->size())) {
        updateData_ = (*workList_)[static_cast<size_t>(selectedIndex_)];
    }
    workPlaceField_ = makeTextField("公司", "请填写", kCompanyTag, kWorkFieldWidth);
    workPlaceField_->setText(updateData_.workPlaceName);
    joinField_ = makeTextField("", "开始时间", kJoinTag, kPeriodFieldWidth);
    quiteField_ = makeTextField("", "结束时间", kQuitTag, kPeriodFieldWidth);
    if (updateData_.joinYear > 0) {
        joinField_->setText(monthText(updateData_.joinYear, updateData_.joinMonth));
    }
    if (updateData_.quitYear > 0) {
        quiteField_->setText(monthText(updateData_.quitYear, updateData_.quitMonth));
    } else if (updateData_.type == 1) {
        quiteField_->setText(std::string(KNMonthYearPickerView::kSoFar));
    }
    // Both ends of the period share one row, so the form has two rows but three fields.
    auto period = KNNInformationView::create({0, 0, kFormWidth, 43}, KNNInformationView::kHorizontal);
    period->leftLabel()->setText("工作时间");
    auto dash = ui::Label::create();
    dash->setFont(gfx::Font::systemFont(13));
    dash->setTextColor(KCResManager::sharedInstance()->colorForKey("profileRowColor").value_or(gfx::Color::white(0.2)));
    dash->setBackgroundColor(gfx::Color::clearColor());
    dash->setText("--  ");
    dash->sizeToFit();
    period->updateRightView({joinField_, dash, quiteField_});
    sourceViewArray_ = {workPlaceField_, period};
}

int KNNEditWorkInfoViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(sourceViewArray_.size());
}

std::optional<double> KNNEditWorkInfoViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNNEditWorkInfoViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                          const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // A row past the end gets a cell without a content view instead of reading outside the array.
    return KNNProfileUpdate::formCell(tableView, row, sourceViewArray_.size(), {kFormWidth, kRowHeight},
                                      row < sourceViewArray_.size() ? sourceViewArray_[row] : nullptr);
}

bool KNNEditWorkInfoViewController::textFieldShouldBeginEditing(ui::TextField& textField) {
    // Ending the company field runs textFieldShouldEndEditing, which stores the name and clears
    // editingField_. The new field must therefore be noted after this, or the picker's answer
    // would find no field.
    if (const auto editing = editingField_.lock(); editing && editing.get() != &textField) {
        editing->resignFirstResponder();
    }
    editingField_ = std::static_pointer_cast<ui::TextField>(textField.shared_from_this());
    if (textField.tag() == kCompanyTag) {
        return true;
    }
    const bool start = textField.tag() == kJoinTag;
    picker_ = KNMonthYearPickerView::create(
        start ? KNMonthYearPickerView::kMonthsAndYears : KNMonthYearPickerView::kMonthsAndYearsSoFar,
        start ? "开始时间" : "结束时间",
        std::static_pointer_cast<KNMonthYearPickerViewDelegate>(
            std::static_pointer_cast<KNNEditWorkInfoViewController>(shared_from_this())));
    const base::Date earliest = base::Date::parse("1900-01", "yyyy-MM").value_or(base::Date());
    const base::Date latest = base::Date::now();
    picker_->setMinimumDate(earliest);
    picker_->setMaximumDate(latest);
    // The month the field shows, within the picker's bounds; "至今" as it is; January 2010 for an empty field.
    const int32_t year = start ? updateData_.joinYear : updateData_.quitYear;
    const int32_t month = start ? updateData_.joinMonth : updateData_.quitMonth;
    // A month outside 1 to 12 counts as January: 2008 and 7 give "2008-07", 2008 and 0 give
    // "2008-01".
    const auto shown =
        year > 0
            ? base::Date::parse(base::text::format("%04d-%02d", year, month >= 1 && month <= 12 ? month : 1), "yyyy-MM")
            : base::Date::parse("2010-01", "yyyy-MM");
    const base::Date date = shown.value_or(base::Date::parse("2010-01", "yyyy-MM").value_or(base::Date()));
    // A stored month before 1900 or after today is pulled to the nearer bound; 1850-03 opens the
    // wheel on 1900-01.
    picker_->setDate(std::clamp(date, earliest, latest));
    if (!start && updateData_.type == 1) {
        picker_->selectSoFar();
    }
    picker_->showInView(view());
    // Refusing the edit keeps the keyboard away from a period field. editingField_ stays set, as
    // pickerViewDateDidFinish needs it.
    return false;
}

bool KNNEditWorkInfoViewController::textFieldShouldEndEditing(ui::TextField& textField) {
    // Only the company is read from its text; the period values reach updateData_ as numbers from
    // the picker.
    if (textField.tag() == kCompanyTag) {
        setRightButtonEnabled(!textField.text().empty());
        updateData_.workPlaceName = textField.text();
    }
    isTipContentChanged_ = true;
    editingField_.reset();
    return true;
}

bool KNNEditWorkInfoViewController::textFieldShouldReturn(ui::TextField& textField) {
    textField.resignFirstResponder();
    return true;
}

// The date is either kSoFar or a year and month joined by a dash. "2012-07" has its dash at 4, so
// the year is read from the start up to the dash and the month from position 5, giving 2012 and 7.
void KNNEditWorkInfoViewController::pickerViewDateDidFinish(ui::PickerView&, const std::string& date) {
    const auto field = editingField_.lock();
    if (date == KNMonthYearPickerView::kSoFar) {
        // Only the end can be "至今". The stored quit year and month are kept, but type 1 keeps them
        // out of the check and out of the saved object.
        if (field == quiteField_) {
            updateData_.type = 1;
            quiteField_->setText(date);
        }
    } else if (field) {
        const size_t dash = date.find('-');
        const int64_t year = std::strtoll(date.c_str(), nullptr, 10);
        const int64_t month = dash == std::string::npos ? 0 : std::strtoll(date.c_str() + dash + 1, nullptr, 10);
        if (field == joinField_) {
            updateData_.joinYear = year;
            updateData_.joinMonth = month;
        } else if (field == quiteField_) {
            updateData_.quitYear = year;
            updateData_.quitMonth = month;
            // A real end month takes back an earlier choice of "至今"; with type still 1 the month
            // would not be sent.
            updateData_.type = 0;
        }
        field->setText(std::to_string(year) + "年" + std::to_string(month) + "月");
    }
    isTipContentChanged_ = true;
    setRightButtonEnabled(true);
    if (field) {
        field->resignFirstResponder();
    }
}

base::Array KNNEditWorkInfoViewController::objectsToSave(const KNNWorkPlaces& places) {
    base::Array objects;
    for (const KNNWorkPlaceItem& place : places) {
        if (place.workPlaceName.empty()) {
            continue;
        }
        base::Value object;
        object.set("workplace_name", place.workPlaceName);
        if (place.joinYear > 0) {
            object.set("join_year", place.joinYear);
            object.set("join_month", place.joinMonth);
        }
        object.set("type", place.type);
        // A work place that goes on may still carry an end month from before, which must not be
        // sent along with type 1.
        if (place.type != 1 && place.quitYear > 0) {
            object.set("quit_year", place.quitYear);
            object.set("quit_month", place.quitMonth);
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

void KNNEditWorkInfoViewController::onClickCompletion() {
    // A name still being typed counts too.
    if (workPlaceField_->isFirstResponder()) {
        // Giving up the focus makes textFieldShouldEndEditing copy the text into updateData_, so
        // this has to come before the entry is copied from it.
        workPlaceField_->resignFirstResponder();
    }
    KNNWorkPlaceItem entry = updateData_;
    if (entry.workPlaceName.empty()) {
        showSimpleHUD(std::string(kNoName));
        return;
    }
    const bool hasStart = entry.joinYear >= 1 && entry.joinMonth >= 1;
    const bool hasEnd = entry.quitYear >= 1 && entry.quitMonth >= 1;
    // An ongoing job needs a start. Otherwise both ends or neither must be given, and the start
    // must lie before the end: the same month for both is refused.
    if (entry.type == 1) {
        if (!hasStart) {
            showSimpleHUD(std::string(kIncomplete));
            return;
        }
    } else if (hasStart && hasEnd) {
        if (monthIndex(entry.joinYear, entry.joinMonth) >= monthIndex(entry.quitYear, entry.quitMonth)) {
            showSimpleHUD(std::string(kStartAfterEnd));
            return;
        }
    } else if (hasStart != hasEnd) {
        showSimpleHUD(std::string(kIncomplete));
        return;
    }
    // Working on a copy leaves workList_ as it was if the update does not succeed, so another try
    // starts from the same list and does not add the entry twice.
    KNNWorkPlaces places = workList_.value_or(KNNWorkPlaces());
    if (addNew_ || selectedIndex_ < 0 || selectedIndex_ >= static_cast<int32_t>(places.size())) {
        places.push_back(entry);
    } else {
        places[static_cast<size_t>(selectedIndex_)] = entry;
    }
    // The list travels as JSON text, a string inside the update's own dictionary, not as a nested
    // object.
    const std::string list =
        base::Json::write(base::Value(base::Dictionary{{"workplace_list", base::Value(objectsToSave(places))}}));
    const std::weak_ptr<KNNEditWorkInfoViewController> weak =
        std::static_pointer_cast<KNNEditWorkInfoViewController>(shared_from_this());
    // The callback holds the form weakly, so a pending update does not keep a closed form alive,
    // and it carries its own copy of the list that was sent.
    sendUpdate(base::Dictionary{{"save_workplace_info", base::Value(list)}}, kWorkPlaces, [weak, places] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->setRightButtonEnabled(false);
        self->workList_ = places;
        self->isTipContentChanged_ = false;
        if (const auto delegate = self->editDelegate()) {
            delegate->updateWork(places, self->addNew_);
        }
        self->popEditor();
    });
}
