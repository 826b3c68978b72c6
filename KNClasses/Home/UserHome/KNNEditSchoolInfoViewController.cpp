/*
 * Edits a list of schools as a table with one section for each school, and saves the list in one
 * update. Every section has a KNNViewAndData entry, whose schoolInfo is the record that gets
 * saved, and a row list in sourceView_ at the same index. Choices from the search results, the
 * department picker and the year picker arrive through KNNSchoolFormPickers and are written both
 * to the field and to its record. editingTextfield_ tells the pickers which field they serve.
 * Saving reads the records, not the texts on screen, so new code that changes a field must update
 * schoolInfo too.
 */
#include "KNClasses/Home/UserHome/KNNEditSchoolInfoViewController.h"

#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"
#include "KNClasses/Home/UserHome/KNNProfileEditing.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/ui/HUD.h"

#include <cstdlib>

namespace {

constexpr double kSchoolFieldLeft = 13;
constexpr double kSchoolFieldWidth = 291;
constexpr double kSchoolLabelWidth = 90;
constexpr double kResultHeight = 120;

// Turns a year such as "2010" into a date the year picker can take. Text that does not parse gives
// the present date, so callers never have to handle a missing value.
base::Date yearDate(std::string_view year) {
    return base::Date::parse(year, "yyyy").value_or(base::Date::now());
}

} // namespace

KNNEditSchoolInfoViewController::KNNEditSchoolInfoViewController() : KNNProfileEditViewController(2, "") {}

KNNEditSchoolInfoViewController::~KNNEditSchoolInfoViewController() {
    // The search handlers hold the form weakly, so this cancel is there to stop work that nobody
    // waits for any more.
    if (searchRequest_) {
        searchRequest_->cancelRequest();
    }
}

void KNNEditSchoolInfoViewController::loadView() {
    const std::weak_ptr<KNNEditSchoolInfoViewController> weak =
        std::static_pointer_cast<KNNEditSchoolInfoViewController>(shared_from_this());
    tableView_ = makeFormTable("完成");
    replaceBackButton();

    // The listener gets a weak pointer because the form owns the listener; a strong one would make
    // the two keep each other alive. It has to exist before the pickers below are created, since
    // they take it as their delegate.
    pickers_ = std::make_shared<KNNSchoolFormPickers>(weak);
    datePicker_ = KNMonthYearPickerView::create(KNMonthYearPickerView::kYears, std::nullopt, pickers_);
    // The choice runs from 1900 to the current year, and the wheel starts at 2010 until a field
    // with a year of its own is opened.
    datePicker_->setMinimumDate(yearDate("1900"));
    datePicker_->setMaximumDate(base::Date::now());
    datePicker_->setDate(yearDate("2010"));

    // type_ is used as an index into kSchoolSaveKinds here, in the search and in the save without
    // another check, so it is forced into range first. A value of -1 becomes 0, and one past the
    // end becomes the last kind.
    type_ = std::clamp(type_, 0, static_cast<int32_t>(kSchoolSaveKinds.size()) - 1);
    setTitle(std::string(kSchoolSaveKinds[static_cast<size_t>(type_)].title));
    if (const auto& bar = navBar()) {
        bar->setTitle(title());
    }
    // Both lists are emptied together, so loading the view again does not add the same sections
    // twice and the indexes stay in step.
    viewAndData_.clear();
    sourceView_.clear();
    // Adding shows one blank school and leaves the existing ones off the screen; listToSave puts
    // them back in front. Editing shows a section for each existing school.
    if (addNew_) {
        configureOneSchool(KNNSchoolItem{});
    } else {
        for (const KNNSchoolItem& school : originData_.value_or(std::vector<KNNSchoolItem>())) {
            configureOneSchool(school);
        }
    }

    searchSchoolResultView_ =
        KNNSearchSchoolResultView::create({tableView_->frame().x(), 0, kFormWidth, kResultHeight});
    searchSchoolResultView_->setDelegate(pickers_);
    departmentPickview_ = KNDepartmentPickView::create(pickers_);
    // There is nothing to save until an edit enables the button.
    setRightButtonEnabled(false);
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(weak.lock()));
    tableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    tableView_->reloadData();
}

std::shared_ptr<ui::TextField> KNNEditSchoolInfoViewController::makeTextField(const std::string& title,
                                                                              const std::string& placeholder, int tag) {
    // The tag says what kind of row the field is, and the delegate methods branch on it. The inner
    // cast goes to this class first, because a static cast cannot go straight from the base
    // pointer to the unrelated delegate interface.
    auto field = KNNProfileUpdate::makeTextField(
        gfx::Rect(kSchoolFieldLeft, 0, kSchoolFieldWidth, kRowHeight), kSchoolLabelWidth, title, tag,
        std::static_pointer_cast<ui::TextFieldDelegate>(
            std::static_pointer_cast<KNNEditSchoolInfoViewController>(shared_from_this())));
    field->setPlaceholder(placeholder);
    ui::TextInputTraits traits = field->textInputTraits();
    traits.returnKeyType = ui::ReturnKeyType::Done;
    field->setTextInputTraits(traits);
    return field;
}

// Adds one school as a new section. The texts come from the record, and a missing value leaves the
// field blank so that its placeholder shows.
void KNNEditSchoolInfoViewController::configureOneSchool(const KNNSchoolItem& school) {
    // The department field starts as null and is made only for type 0, so code that uses it must
    // allow for null.
    KNNViewAndData entry{school, makeTextField("学校", "请填写", kSchoolRow), nullptr,
                         makeTextField("入学时间", "请选择", kEnrollRow)};
    if (!school.schoolName.empty()) {
        entry.schoolField->setText(school.schoolName);
    }
    // A year of 0 means none is known and must not appear as the text "0".
    if (school.enrollYear > 0) {
        entry.enrollField->setText(std::to_string(school.enrollYear));
    }
    const std::weak_ptr<KNNEditSchoolInfoViewController> weak =
        std::static_pointer_cast<KNNEditSchoolInfoViewController>(shared_from_this());
    // The form owns the field and the field owns this handler, so a strong capture would be a
    // cycle that keeps the form from being released.
    entry.schoolField->addTarget(this, ui::ControlEventEditingChanged, [weak](ui::Control& control) {
        if (const auto self = weak.lock()) {
            self->onInputSchoolNameContentChanged(static_cast<ui::TextField&>(control));
        }
    });
    // The order in this list is the order on screen. Type 0 gives three rows, school, department
    // and year; other types give two.
    std::vector<std::shared_ptr<ui::TextField>> rows{entry.schoolField};
    if (type_ == 0) {
        entry.departmentField = makeTextField("院系", "请填写", kDepartmentRow);
        if (!school.department.empty()) {
            entry.departmentField->setText(school.department);
        }
        rows.push_back(entry.departmentField);
    }
    rows.push_back(entry.enrollField);
    // The fields are shared by both lists. Each push adds one element at the same index, which is
    // what lets an index from findIdForTextField stand for a table section.
    sourceView_.push_back(std::move(rows));
    viewAndData_.push_back(std::move(entry));
}

// Finds the school a field belongs to by comparing addresses, so two fields with equal text are
// still told apart. A null department field matches nothing, and -1 means the field is not part of
// the form.
int KNNEditSchoolInfoViewController::findIdForTextField(const ui::TextField& field) const {
    for (size_t i = 0; i < viewAndData_.size(); ++i) {
        const KNNViewAndData& entry = viewAndData_[i];
        if (entry.schoolField.get() == &field || entry.departmentField.get() == &field ||
            entry.enrollField.get() == &field) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool KNNEditSchoolInfoViewController::completionEnabled() const {
    // Without a navigation bar there is no button to press, so the answer is false.
    const auto& bar = navBar();
    return bar && bar->rightButton()->isUserInteractionEnabled();
}

// Runs after a choice from the search results, the department picker or the year picker. A picker
// that is cancelled does not come here, so it leaves the form's state as it was.
void KNNEditSchoolInfoViewController::edited() {
    isTipContentChanged_ = true;
    setRightButtonEnabled(true);
}

int KNNEditSchoolInfoViewController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(sourceView_.size());
}

int KNNEditSchoolInfoViewController::numberOfRowsInSection(ui::TableView&, int section) {
    // A section past the end has no rows instead of reading outside the list.
    return section < static_cast<int>(sourceView_.size()) ? static_cast<int>(sourceView_[section].size()) : 0;
}

std::optional<double> KNNEditSchoolInfoViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<double> KNNEditSchoolInfoViewController::heightForFooterInSection(ui::TableView&, int) {
    return kFooterHeight;
}

ui::ViewPtr KNNEditSchoolInfoViewController::viewForFooterInSection(ui::TableView&, int) {
    auto footer = ui::View::create({0, 0, kFormWidth, kFooterHeight});
    footer->setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    return footer;
}

ui::TableViewCellPtr KNNEditSchoolInfoViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    // at() throws for a section that does not exist, while a row past the end is passed on as a
    // null field.
    const auto& rows = sourceView_.at(static_cast<size_t>(indexPath.section));
    const auto row = static_cast<size_t>(indexPath.row);
    return KNNProfileUpdate::formCell(tableView, row, rows.size(), {kFormWidth, kRowHeight},
                                      row < rows.size() ? rows[row] : nullptr);
}

// Decides how a field is edited. The school field gets the keyboard, while the department and year
// fields return false and open a picker in its place.
bool KNNEditSchoolInfoViewController::textFieldShouldBeginEditing(ui::TextField& textField) {
    // An open picker writes its result to editingTextfield_. Letting another field take over now
    // would send that result to the wrong row.
    if (datePicker_->superview() || departmentPickview_->superview()) {
        return false;
    }
    // The previous field gives up the keyboard before the new one is recorded, so only one field
    // is being edited.
    if (const auto editing = editingTextfield_.lock(); editing && editing.get() != &textField) {
        editing->resignFirstResponder();
    }
    // Recorded even when the method goes on to return false, because the pickers look here for the
    // field to fill. The pointer is weak, so it does not prolong the field's life.
    editingTextfield_ = std::static_pointer_cast<ui::TextField>(textField.shared_from_this());
    const int index = findIdForTextField(textField);
    if (index < 0) {
        return false;
    }
    moveUp(index);
    const KNNSchoolItem& school = viewAndData_[static_cast<size_t>(index)].schoolInfo;
    switch (textField.tag()) {
    case kDepartmentRow:
        // Departments are listed by school id, so a school must have been chosen first. -1 is the
        // id that textFieldShouldClear leaves behind.
        if (!school.schoolName.empty() && school.schoolId != -1) {
            getDepartmentListFromServer(school.schoolId);
        } else {
            showSimpleHUD(std::string(kNoSchool));
        }
        return false;
    case kEnrollRow:
        // The wheel opens on the year already in the field; an empty field leaves the wheel where
        // it last stood.
        if (!textField.text().empty()) {
            datePicker_->setDate(yearDate(textField.text()));
        }
        datePicker_->showInView(view());
        return false;
    default:
        return true;
    }
}

// Scrolls the school being edited to the top and remembers the old position for moveDown. The
// offset is the height of the sections before it: for section 2 with three rows in each earlier
// one, that is 2 * (3 * kRowHeight + kFooterHeight). Section 0 gives 0.
void KNNEditSchoolInfoViewController::moveUp(int section) {
    tableViewContentOriginOffset_ = tableView_->contentOffset();
    double offset = 0;
    for (int i = 0; i < section; ++i) {
        offset += static_cast<double>(sourceView_[static_cast<size_t>(i)].size()) * kRowHeight + kFooterHeight;
    }
    tableView_->setContentOffset({0, offset}, true);
}

void KNNEditSchoolInfoViewController::moveDown() {
    // Skips the animation when the table already stands at the remembered position.
    if (tableView_->contentOffset() != tableViewContentOriginOffset_) {
        tableView_->setContentOffset(tableViewContentOriginOffset_, true);
    }
}

void KNNEditSchoolInfoViewController::onInputSchoolNameContentChanged(ui::TextField& field) {
    // Deleting the last character counts as clearing the field, so the record loses its school and
    // the result list goes away.
    if (field.text().empty()) {
        textFieldShouldClear(field);
        return;
    }
    addSearchSchoolResultView(field);
    // One search runs at a time. If "ab" is typed while the search for "a" is out, nothing is sent
    // here; searched() sees that the text differs from searchedText_ and starts the next one.
    if (!isRequest_) {
        searchField_ = std::static_pointer_cast<ui::TextField>(field.shared_from_this());
        search(field.text());
    }
}

void KNNEditSchoolInfoViewController::search(const std::string& text) {
    // Set before the request goes out and cleared in searched(). Both the success and the error
    // handler must lead there, or typing would never start another search.
    isRequest_ = true;
    searchedText_ = text;
    ui::HUD::showHUDAddedTo(view(), true)->setRemoveFromSuperViewOnHide(true);
    const std::weak_ptr<KNNEditSchoolInfoViewController> weak =
        std::static_pointer_cast<KNNEditSchoolInfoViewController>(shared_from_this());
    searchRequest_ = KCGetSearchSchoolInfoRequest::create();
    searchRequest_->setOnCompletion([weak](const base::Value& reply) {
        if (const auto self = weak.lock()) {
            self->searched(&reply);
        }
    });
    searchRequest_->setOnError([weak](const KCError&) {
        if (const auto self = weak.lock()) {
            self->searched(nullptr);
        }
    });
    // The handlers above are attached first, so that the reply has somewhere to go. The mask
    // limits the search to what the form's type asks for.
    searchRequest_->getSearchSchoolInfo(text, kSchoolSaveKinds[static_cast<size_t>(type_)].searchMask);
}

// Ends a search, with a null reply standing for a failure. A failure leaves the result list as it
// was, while a reply without schools hides it.
void KNNEditSchoolInfoViewController::searched(const base::Value* reply) {
    ui::HUD::hideAllHUDsForView(*view(), false);
    // Must be cleared before the follow-up search below, which sets it again for its own request.
    isRequest_ = false;
    // The field is held weakly and may be gone by now, in which case the reply is dropped.
    const auto field = searchField_.lock();
    if (reply && field) {
        const base::Value& list = (*reply)["university_list"];
        if (list.isArray() && !list.asArray().empty()) {
            searchSchoolResultView_->resetSourceData(list.asArray(), field);
            searchSchoolResultView_->setHidden(false);
        } else {
            searchSchoolResultView_->setHidden(true);
        }
    }
    // Text typed while the search ran is searched now, so the list always follows the latest text.
    if (field && field->isFirstResponder() && !field->text().empty() && field->text() != searchedText_) {
        search(field->text());
    }
}

void KNNEditSchoolInfoViewController::addSearchSchoolResultView(ui::TextField& field) {
    // Once in place the list stays where it is, so further typing does not move it or add it
    // again.
    if (searchSchoolResultView_->superview()) {
        return;
    }
    // The field's bounds are converted to the form's view, because the list is a child of that
    // view and not of the cell. A field that ends at y 144 there gets the list with its top at
    // 144.
    const gfx::Rect inView = field.convertRectTo(field.bounds(), view().get());
    gfx::Rect frame = searchSchoolResultView_->frame();
    frame.origin.y = inView.maxY();
    searchSchoolResultView_->setFrame(frame);
    view()->addSubview(searchSchoolResultView_);
}

void KNNEditSchoolInfoViewController::hideSearchSchoolResultView() {
    // The buddy is the field that receives a chosen school. Without it, searchResultViewSelected
    // has no field to write to.
    searchSchoolResultView_->setBuddy({});
    searchSchoolResultView_->removeFromSuperview();
}

void KNNEditSchoolInfoViewController::searchResultViewSelected(KNNSearchResultView& view, const std::any& entry) {
    // The pointer form of any_cast yields null for an entry of another type instead of throwing,
    // so such an entry is ignored below.
    const auto* school = std::any_cast<KNNSearchSchoolResultItem>(&entry);
    if (&view != searchSchoolResultView_.get() || !school) {
        return;
    }
    if (const auto buddy = std::dynamic_pointer_cast<ui::TextField>(view.buddy())) {
        buddy->setText(school->schoolName);
        if (const int index = findIdForTextField(*buddy); index >= 0) {
            KNNSchoolItem& item = viewAndData_[static_cast<size_t>(index)].schoolInfo;
            // Name and id are set together, because the department row needs the name for its
            // check and the id for its request.
            item.schoolName = buddy->text();
            item.schoolId = school->schoolId;
        }
    }
    // The list is only hidden, not removed, so a later search with results can show it again in
    // the same place.
    view.setHidden(true);
    edited();
}

bool KNNEditSchoolInfoViewController::textFieldShouldReturn(ui::TextField& textField) {
    textField.resignFirstResponder();
    moveDown();
    isTipContentChanged_ = true;
    if (textField.tag() == kSchoolRow) {
        if (!textField.text().empty()) {
            setRightButtonEnabled(true);
        }
        // The list belongs to the school row, so it goes when editing there ends.
        hideSearchSchoolResultView();
    }
    return true;
}

bool KNNEditSchoolInfoViewController::textFieldShouldClear(ui::TextField& textField) {
    const int index = findIdForTextField(textField);
    if (index >= 0) {
        KNNSchoolItem& school = viewAndData_[static_cast<size_t>(index)].schoolInfo;
        if (textField.tag() == kSchoolRow) {
            // The id must go with the name. Were it kept, the record would still point to a school
            // that the field no longer shows.
            school.schoolName.clear();
            school.schoolId = -1;
            setRightButtonEnabled(false);
            hideSearchSchoolResultView();
        } else if (textField.tag() == kDepartmentRow) {
            school.department.clear();
        }
    }
    // This sets the text directly, which matters when the method is called from the change handler
    // and not by the field itself.
    textField.setText("");
    return true;
}

void KNNEditSchoolInfoViewController::getDepartmentListFromServer(int64_t schoolId) {
    // Both handlers below take this indicator away again, so neither a reply nor an error leaves
    // it covering the form.
    ui::HUD::showHUDAddedTo(view(), true)->setRemoveFromSuperViewOnHide(true);
    const std::weak_ptr<KNNEditSchoolInfoViewController> weak =
        std::static_pointer_cast<KNNEditSchoolInfoViewController>(shared_from_this());
    KNGroupNetworkCommon::getDepartmentList(
        base::Dictionary{{"type", base::Value(int64_t{8})},
                         {"university", base::Value(base::Dictionary{{"university_id", base::Value(schoolId)}})}},
        [weak](const base::Value& result) {
            if (const auto self = weak.lock()) {
                ui::HUD::hideAllHUDsForView(*self->view(), false);
                const base::Value& list = result["departmentList"];
                // The picker reports back through the listener, ending in
                // departmentPickViewDidFinishSelect or departmentPickViewDidCancel.
                self->departmentPickview_->showInView(self->view(), list.asArray());
            }
        },
        [weak](const KCError& error) {
            if (const auto self = weak.lock()) {
                ui::HUD::hideAllHUDsForView(*self->view(), false);
                self->showSimpleHUD(error.titleForError());
            }
        });
}

void KNNEditSchoolInfoViewController::departmentPickViewDidFinishSelect(KNDepartmentPickView&,
                                                                        const KNNSearchDepartmentResultItem& item) {
    // The department field never took the keyboard, but textFieldShouldBeginEditing recorded it
    // before opening the picker.
    if (const auto field = editingTextfield_.lock()) {
        field->setText(item.departmentName);
        if (const int index = findIdForTextField(*field); index >= 0) {
            viewAndData_[static_cast<size_t>(index)].schoolInfo.department = field->text();
        }
    }
    moveDown();
    edited();
}

void KNNEditSchoolInfoViewController::departmentPickViewDidCancel(KNDepartmentPickView&) {
    moveDown();
}

void KNNEditSchoolInfoViewController::pickerViewDateDidFinish(ui::PickerView&, const std::string& date) {
    if (const auto field = editingTextfield_.lock()) {
        if (const int index = findIdForTextField(*field); index >= 0) {
            // strtoll turns "2010" into 2010. Text without leading digits gives 0, which the rest
            // of the form treats as no year.
            viewAndData_[static_cast<size_t>(index)].schoolInfo.enrollYear = std::strtoll(date.c_str(), nullptr, 10);
        }
        field->setText(date);
        field->resignFirstResponder();
    }
    moveDown();
    edited();
}

void KNNEditSchoolInfoViewController::pickerViewDidCancel(KNMonthYearPickerView&) {
    moveDown();
}

// Gives the full list the server is to hold, not just the change. With two existing schools,
// adding one gives three records, the old ones first. When editing, the entries on screen already
// stand for the whole list, so putting originData_ in front would double them.
std::vector<KNNSchoolItem> KNNEditSchoolInfoViewController::listToSave() const {
    std::vector<KNNSchoolItem> schools;
    if (addNew_ && originData_) {
        schools = *originData_;
    }
    for (const KNNViewAndData& entry : viewAndData_) {
        schools.push_back(entry.schoolInfo);
    }
    return schools;
}

// Turns the records into the objects that are sent, with key names that depend on the form's type.
// Unknown values are left out instead of sent as 0 or -1: a school with id -1 and year 2010
// carries just its name and "enroll_year".
base::Array KNNEditSchoolInfoViewController::objectsToSave(const std::vector<KNNSchoolItem>& schools) const {
    const KNNSchoolSaveKind& kind = kSchoolSaveKinds[static_cast<size_t>(type_)];
    base::Array objects;
    for (const KNNSchoolItem& school : schools) {
        if (school.schoolName.empty()) {
            continue; // left off the list, so the server drops it
        }
        base::Value object;
        object.set(std::string(kind.nameKey), school.schoolName);
        if (school.schoolId > 0) {
            object.set(std::string(kind.idKey), school.schoolId);
        }
        if (!school.department.empty()) {
            object.set("department", school.department);
        }
        if (school.enrollYear > 0) {
            object.set("enroll_year", school.enrollYear);
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

void KNNEditSchoolInfoViewController::onClickCompletion() {
    std::vector<KNNSchoolItem> schools = listToSave();
    base::Array objects = objectsToSave(schools);
    // Nothing to add sends nothing; a kind whose every school was cleared goes as an empty list, so that the
    // server drops them.
    if (objects.empty() && (addNew_ || !originData_ || originData_->empty())) {
        return;
    }
    // objectsToSave skips nameless schools, so they are dropped here as well. The list kept after
    // the save then matches what was sent.
    std::erase_if(schools, [](const KNNSchoolItem& school) { return school.schoolName.empty(); });
    const KNNSchoolSaveKind& kind = kSchoolSaveKinds[static_cast<size_t>(type_)];
    // The array is wrapped under the kind's list key and written as JSON text, which becomes the
    // value of a single parameter.
    const std::string list =
        base::Json::write(base::Value(base::Dictionary{{std::string(kind.listKey), base::Value(std::move(objects))}}));
    const std::weak_ptr<KNNEditSchoolInfoViewController> weak =
        std::static_pointer_cast<KNNEditSchoolInfoViewController>(shared_from_this());
    sendUpdate(base::Dictionary{{std::string(kind.parameter), base::Value(list)}}, kind.bit,
               [weak, schools = std::move(schools)] {
                   // The strong pointer keeps the form alive until the end of this handler, even
                   // while popEditor takes it off the screen.
                   const auto self = weak.lock();
                   if (!self) {
                       return;
                   }
                   // The saved list becomes the new starting point before the delegate hears of
                   // it, so both hold the same schools. The handler's own copy is const, so this
                   // copies and leaves schools intact for the calls below.
                   self->originData_ = schools;
                   // Cleared before popEditor, so the form no longer counts as changed when it
                   // leaves.
                   self->isTipContentChanged_ = false;
                   self->setRightButtonEnabled(false);
                   if (const auto delegate = self->editDelegate()) {
                       if (self->addNew_) {
                           delegate->addSchool(schools, self->type_);
                       } else {
                           delegate->editSchool(schools, self->type_);
                       }
                   }
                   self->popEditor();
               });
}

// --- The pickers' listener

void KNNSchoolFormPickers::searchResultViewSelected(KNNSearchResultView& view, const std::any& entry) {
    // This listener keeps no state of the edit. Each of its callbacks is handed to the form's
    // method of the same name, so changes in behaviour belong there. The lambda captures by
    // reference, which holds because the arguments live until this call returns.
    with([&](KNNEditSchoolInfoViewController& form) { form.searchResultViewSelected(view, entry); });
}

void KNNSchoolFormPickers::departmentPickViewDidFinishSelect(KNDepartmentPickView& picker,
                                                             const KNNSearchDepartmentResultItem& item) {
    with([&](KNNEditSchoolInfoViewController& form) { form.departmentPickViewDidFinishSelect(picker, item); });
}

void KNNSchoolFormPickers::departmentPickViewDidCancel(KNDepartmentPickView& picker) {
    with([&](KNNEditSchoolInfoViewController& form) { form.departmentPickViewDidCancel(picker); });
}

void KNNSchoolFormPickers::pickerViewDateDidFinish(ui::PickerView& wheel, const std::string& date) {
    // The chosen year goes on as text, and the form does the conversion to a number.
    with([&](KNNEditSchoolInfoViewController& form) { form.pickerViewDateDidFinish(wheel, date); });
}

void KNNSchoolFormPickers::pickerViewDidCancel(KNMonthYearPickerView& picker) {
    with([&](KNNEditSchoolInfoViewController& form) { form.pickerViewDidCancel(picker); });
}
