/*
 * Builds a form from a fixed table of titles and keys, with one text field per entry that lives as
 * long as the screen and is placed in whichever cell shows its row. The profile's lists become
 * comma-joined text on loading, and that text is kept as the baseline for detecting changes.
 * Starting to edit a row turns completion off and records where the row lies, which the keyboard
 * handler then tests for overlap. Return turns completion on again and recomputes the changed flag
 * from all rows. Completion sends the fields' current texts, and its callback passes them to the
 * profile before closing the screen.
 */
#include "KNClasses/Home/UserHome/KNNProfileInterestEditViewController.h"

#include "KNClasses/Home/UserHome/KNNProfileEditing.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"

#include "platform/base/Json.h"
#include "platform/base/WeakCallback.h"
#include "platform/base/Text.h"
#include "platform/ui/Keyboard.h"

namespace {

// Left and width add up to 304, the x at which each field ends.
constexpr double kInterestFieldLeft = 13;
constexpr double kInterestFieldWidth = 291;
constexpr double kInterestLabelWidth = 53;
// Three points more than kRowHeight, so a plate reaches past the bottom of its 44-point row.
constexpr double kPlateHeight = 47;

} // namespace

// The fields and their first texts must exist before reloadData, because the data source takes its
// row count and its cell contents from fields_.
void KNNProfileInterestEditViewController::loadView() {
    const std::weak_ptr<KNNProfileInterestEditViewController> weak =
        std::static_pointer_cast<KNNProfileInterestEditViewController>(shared_from_this());
    tableView_ = makeFormTable("完成");
    setRightButtonEnabled(false);
    replaceBackButton();
    // Without a source, or with a source that has no interest lists, every field stays empty and
    // no row gets a first text.
    const auto& lists = originSource() ? originSource()->interestInfo() : nullptr;
    for (size_t row = 0; row < kRows.size(); ++row) {
        auto field =
            KNNProfileUpdate::makeTextField(gfx::Rect(kInterestFieldLeft, 0, kInterestFieldWidth, kRowHeight),
                                            kInterestLabelWidth, std::string(kRows[row].first), static_cast<int>(row),
                                            std::static_pointer_cast<ui::TextFieldDelegate>(weak.lock()));
        field->setPlaceholder("输入多项，请用逗号分隔");
        ui::TextInputTraits traits = field->textInputTraits();
        traits.returnKeyType = ui::ReturnKeyType::Done;
        field->setTextInputTraits(traits);
        if (lists) {
            if (const auto it = lists->find(kRows[row].second); it != lists->end()) {
                std::string text;
                // A list of "a" and "b" becomes "a,b". An empty list still stores "" as the first
                // text, which textFieldShouldReturn treats differently from having no list at all.
                for (size_t i = 0; i < it->second.size(); ++i) {
                    text += (i ? "," : "") + it->second[i];
                }
                field->setText(text);
                firstTexts_[row] = text;
            }
        }
        fields_[row] = std::move(field);
    }
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(weak.lock()));
    tableView_->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(shared_from_this()));
    tableView_->reloadData();
    auto& center = base::NotificationCenter::defaultCenter();
    // Both observers are bound weakly to the screen, so registering them does not keep it alive.
    keyboardShow_ = center.addObserver(
        ui::kKeyboardWillShowNotification,
        base::bindWeak(this, [](KNNProfileInterestEditViewController& screen, const base::Notification& notice) {
            screen.keyboardWillShow(notice.userInfo());
        }));
    keyboardHide_ = center.addObserver(
        ui::kKeyboardWillHideNotification,
        base::bindWeak(this, [](KNNProfileInterestEditViewController& screen, const base::Notification& notice) {
            screen.keyboardWillHide(notice.userInfo());
        }));
}

// Scrolls only when the row's lower-left corner lies within the keyboard's rectangle, edges
// included. With the table unscrolled, a row ending at 400 and a keyboard starting at 264 give an
// offset of 400 - 264 + 30 = 166, which puts the row's end at 234.
void KNNProfileInterestEditViewController::keyboardWillShow(const base::Value& userInfo) {
    if (!tableView_) {
        return;
    }
    const gfx::Rect keyboard = ui::Keyboard::rectForKey(userInfo, ui::kKeyboardFrameEndUserInfoKey);
    const gfx::Rect& row = currentEditTextFieldRect_;
    // The row's lower-left corner under the keyboard.
    if (row.x() >= keyboard.x() && row.x() <= keyboard.maxX() && row.maxY() >= keyboard.y() &&
        row.maxY() <= keyboard.maxY()) {
        tableView_->setContentOffset({0, row.maxY() - keyboard.y() + 30}, true);
    }
}

void KNNProfileInterestEditViewController::keyboardWillHide(const base::Value& userInfo) {
    if (!tableView_) {
        return;
    }
    const double duration =
        userInfo.find(ui::kKeyboardAnimationDurationUserInfoKey).asDouble().value_or(ui::Keyboard::kAnimationDuration);
    // The animation holds the table weakly, so a pending block neither prolongs its life nor
    // touches it once it is gone.
    const std::weak_ptr<ui::TableView> table = tableView_;
    ui::View::animate(duration, [table] {
        if (const auto shown = table.lock()) {
            shown->setContentOffset({0, 0});
        }
    });
}

// Reads the state back from the bar's button instead of keeping a flag of its own; without a bar
// the answer is false.
bool KNNProfileInterestEditViewController::completionEnabled() const {
    const auto& bar = navBar();
    return bar && bar->rightButton()->isUserInteractionEnabled();
}

int KNNProfileInterestEditViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(fields_.size());
}

std::optional<double> KNNProfileInterestEditViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                    const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNNProfileInterestEditViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    auto cell = KNNProfileUpdate::formCell(tableView, row, fields_.size(), {kFormWidth, kRowHeight}, nullptr);
    // The taller plate of this form, its line 46 below the top.
    for (const auto& subview : std::vector<ui::ViewPtr>(cell->contentView()->subviews())) {
        subview->removeFromSuperview();
    }
    KNNProfileUpdate::addRowPlate(*cell->contentView(), row, fields_.size(), {kFormWidth, kPlateHeight}, 46);
    // The field goes in after the plate so that it is drawn above it. It is the same object each
    // time the row is shown, which is why typed text survives a reload.
    if (row < fields_.size()) {
        cell->contentView()->addSubview(fields_[row]);
    }
    return cell;
}

// The field's tag is its row index. The row's rectangle is converted to the coordinates of the
// screen's view here, and keyboardWillShow relies on it to describe the row being edited.
void KNNProfileInterestEditViewController::textFieldDidBeginEditing(ui::TextField& textField) {
    setRightButtonEnabled(false);
    const auto row = static_cast<size_t>(textField.tag());
    if (tableView_ && row < fields_.size()) {
        currentEditTextFieldRect_ = tableView_->convertRectTo(
            tableView_->rectForRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(row), 0)), view().get());
    }
}

bool KNNProfileInterestEditViewController::shouldChangeCharactersInRange(ui::TextField& textField,
                                                                         base::text::Range range,
                                                                         std::string_view replacement) {
    const size_t length = base::text::utf16Length(textField.text());
    // Clamps the range to the text, so the subtraction cannot wrap below zero: with 198 units, a
    // range of 10 starting at 195 counts as 3 replaced.
    const size_t replaced = std::min(range.length, length - std::min(range.location, length));
    // Replacing 3 of 198 units with 5 gives exactly 200 and passes; with 6 it gives 201, and the
    // whole change is refused rather than cut short.
    if (length - replaced + base::text::utf16Length(replacement) > kMaxLength) {
        showSimpleHUD(std::string(kTooLong));
        return false;
    }
    return true;
}

bool KNNProfileInterestEditViewController::textFieldShouldReturn(ui::TextField& textField) {
    textField.resignFirstResponder();
    setRightButtonEnabled(true);
    const auto row = static_cast<size_t>(textField.tag());
    // Must be set before the loop below, which reads it for this row too.
    if (row < finished_.size()) {
        finished_[row] = true;
    }
    // Every row against its first text, not only this one; a finished row that had none counts as changed.
    isInterestContentChanged_ = false;
    // Starting from false lets a row restored to its first text stop counting as changed. A
    // finished row that had no list counts even when empty, while one whose list was empty does
    // not.
    for (size_t i = 0; i < fields_.size(); ++i) {
        const std::string& text = fields_[i]->text();
        if (text != firstTexts_[i].value_or("") || (finished_[i] && !firstTexts_[i])) {
            isInterestContentChanged_ = true;
        }
    }
    return true;
}

// Collects every row, including empty and unchanged ones, once for the profile view and once for
// the request, where the texts travel as a JSON string inside a single field.
void KNNProfileInterestEditViewController::onClickCompletion() {
    base::Dictionary texts;
    for (size_t row = 0; row < kRows.size(); ++row) {
        const std::string key(kRows[row].second);
        updateSource_[key] = fields_[row]->text();
        texts.set(key, fields_[row]->text());
    }
    const std::weak_ptr<KNNProfileInterestEditViewController> weak =
        std::static_pointer_cast<KNNProfileInterestEditViewController>(shared_from_this());
    sendUpdate(
        base::Dictionary{{"update_personal_info", base::Value(base::Json::write(base::Value(std::move(texts))))}},
        KNNProfileUpdate::kInterests, [weak] {
            // The request does not keep the screen alive; if it is gone when the callback runs,
            // the profile view is not told. Otherwise the locked pointer holds the screen until
            // popEditor has returned.
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (const auto profile = self->updateDelegate()) {
                profile->editInterest(self->updateSource_);
            }
            self->popEditor();
        });
}
