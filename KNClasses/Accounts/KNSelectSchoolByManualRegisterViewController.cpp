/*
 * Lets the member type a school name, searches the server as the text changes and offers the
 * matches in a list under the box. Typing leads through textFieldDidChange to a search,
 * searchAnswered fills the list, and tapping a row stores the id and name that the action button
 * needs; typing something else clears that choice again. The freshman setting selects both the
 * kind of search and the ending: a freshman's choice goes to the finish block and the screen is
 * popped, while otherwise it is submitted through the shared school step. One request object
 * serves all searches and is cancelled before each new one.
 */
#include "KNClasses/Accounts/KNSelectSchoolByManualRegisterViewController.h"

#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

namespace {

// Marks the separator image inside a cell's content view.
constexpr int kSeparatorTag = 7001;

} // namespace

UISchoolListTableViewCell::UISchoolListTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

KNSelectSchoolByManualRegisterViewController::~KNSelectSchoolByManualRegisterViewController() {
    // The request exists only once the view has loaded. Cancelling it and clearing its handlers
    // keeps a search still under way from reporting to a screen that is gone.
    if (searchSchoolInfoRequest_) {
        searchSchoolInfoRequest_->cancelRequest();
        searchSchoolInfoRequest_->setOnCompletion(nullptr);
        searchSchoolInfoRequest_->setOnError(nullptr);
    }
}

// Also the common start for initWithFinishBlock, so state that both ways of opening the screen
// need belongs here.
void KNSelectSchoolByManualRegisterViewController::initWithParams(const base::Value& params) {
    readStepParams(params);
    isAlertViewShow_ = false;
    currentSchoolViewNumber_ = kPageOfMatches;
    clearChoice();
}

void KNSelectSchoolByManualRegisterViewController::initWithFinishBlock(FinishBlock block) {
    // Empty parameters leave the phone number and real name without a value; this way of opening
    // the screen returns its result through the block.
    initWithParams(base::Value());
    selectSchoolDidfinishBlock_ = std::move(block);
}

bool KNSelectSchoolByManualRegisterViewController::isFreshman() {
    return KNSettingManager::userRegisterIsFreshman();
}

// An entry reads "id,name" and whatever follows a second comma is dropped: "12,North School,City"
// gives id "12" and name "North School". Without a comma the whole entry becomes the name and the
// id stays empty, which makes the entry impossible to submit.
KCSchoolBaseInfo KNSelectSchoolByManualRegisterViewController::schoolOfEntry(std::string_view entry) {
    const size_t comma = entry.find(',');
    if (comma == std::string_view::npos) {
        return {std::string(), std::string(entry)};
    }
    const std::string_view rest = entry.substr(comma + 1);
    return {std::string(entry.substr(0, comma)), std::string(rest.substr(0, rest.find(',')))};
}

void KNSelectSchoolByManualRegisterViewController::viewDidLoad() {
    KNSchoolStepViewController::viewDidLoad();
    const double width = gfx::Screen::bounds().width();
    auto skin = KCResManager::sharedInstance();
    view()->setBackgroundColor(skin->colorForKey("FreshmanRegistListBackgroundColor").value_or(grey(246)));
    setTitle(std::string(kTitle));
    const bool freshman = isFreshman();

    // The list begins at 108, exactly where the input box ends (64 + 44), and stays hidden until a
    // search brings matches.
    schoolNameListTableView_ = ui::TableView::create({34, 108, width - 68, 333}, ui::TableViewStyle::Plain);
    schoolNameListTableView_->layer()->setCornerRadius(5);
    schoolNameListTableView_->setBackgroundColor(gfx::Color::whiteColor());
    schoolNameListTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    schoolNameListTableView_->setDataSource(weakSelf<KNSelectSchoolByManualRegisterViewController>());
    schoolNameListTableView_->setDelegate(weakSelf<KNSelectSchoolByManualRegisterViewController>());
    schoolNameListTableView_->setHidden(true);
    view()->addSubview(schoolNameListTableView_);

    // The box lies above the list.
    schoolNameEdit_ = makeInputBox({34, 64, width - 68, 44}, "school_select_bar");
    // The field is placed inside the box. On a screen 320 wide the box is 252 wide and the field
    // 235, so starting at 17 it reaches the box's right edge.
    schoolNameField_ =
        makeField({17, 2, width - 85, 40}, "请填写你所在的学校",
                  freshman ? ui::ReturnKeyType::Done : ui::ReturnKeyType::Next, ui::KeyboardType::Default);
    schoolNameEdit_->addSubview(schoolNameField_);
    const auto weak = weakSelf<KNSelectSchoolByManualRegisterViewController>();
    schoolNameField_->addTarget(this, ui::ControlEventEditingChanged, [weak](ui::Control&) {
        withSelf<KNSelectSchoolByManualRegisterViewController>(weak, [](auto& self) { self.textFieldDidChange(); });
    });

    progressHD_ = makeWaitView(std::string(kWaitText));
    // Created once and reused by each search; textFieldDidChange relies on it being there.
    searchSchoolInfoRequest_ = KCGetSearchSchoolInfoRequest::create();
    recordUsage();

    const auto& right = navBar()->rightButton();
    navBar()->setRightButtonEnable(true);
    right->setFrame({right->frame().x(), right->frame().y(), 60, 44});
    right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
    right->setTitle(std::string(freshman ? "完成" : "下一步"));
    skin->setButton(right.get(), "3NavigationBarTitleButton", false);
    // The action is bound once, when the view loads, and must agree with the button title and with
    // the return key handled in textFieldShouldReturn.
    addAction(*right, freshman ? &KNSelectSchoolByManualRegisterViewController::finishBtnAction
                               : &KNSelectSchoolByManualRegisterViewController::nextBtnAction);
    // Stays off until didSelectRowAtIndexPath accepts a match with an id; typed text alone is not
    // enough.
    right->setEnabled(false);
    navBar()->layoutIfNeeded();
    setFocusBand(64, 110, schoolNameField_);
}

void KNSelectSchoolByManualRegisterViewController::viewDidAppear(bool animated) {
    KNSchoolStepViewController::viewDidAppear(animated);
    if (schoolNameField_) {
        schoolNameField_->becomeFirstResponder();
    }
}

void KNSelectSchoolByManualRegisterViewController::kelvorViewDidUnload() {
    schoolNameEdit_.reset();
    schoolNameField_.reset();
    schoolNameListTableView_.reset();
    progressHD_.reset();
    KNSchoolStepViewController::kelvorViewDidUnload();
}

// Name and id are set and cleared as a pair, since the actions demand both.
void KNSelectSchoolByManualRegisterViewController::clearChoice() {
    selectedSchoolName_.reset();
    selectedSchoolId_.reset();
}

// --- Searching

void KNSelectSchoolByManualRegisterViewController::textFieldDidChange() {
    const std::string text = schoolNameField_->text();
    // Empty text starts no search, and neither does text equal to what was last searched or
    // chosen.
    if (text.empty() || text == currentSchoolName_) {
        rightButton()->setEnabled(false);
        return;
    }
    currentSchoolName_ = text;
    // With nothing chosen the optional is empty and differs from any text, so this branch also
    // runs then. Once a school is chosen, an edit drops it, so that an old id is not submitted
    // under a new name.
    if (text != selectedSchoolName_) {
        clearChoice();
        rightButton()->setEnabled(false);
    }
    const auto weak = weakSelf<KNSelectSchoolByManualRegisterViewController>();
    searchSchoolInfoRequest_->setOnCompletion([weak](const base::Value& reply) {
        withSelf<KNSelectSchoolByManualRegisterViewController>(weak, [&](auto& self) { self.searchAnswered(reply); });
    });
    searchSchoolInfoRequest_->setOnError([weak](const KCError& error) {
        withSelf<KNSelectSchoolByManualRegisterViewController>(
            weak, [&](auto& self) { self.showAlertView(error.titleForError(), false); });
    });
    // Dropping the previous search first keeps the answer for "No" from replacing the list for
    // "North".
    searchSchoolInfoRequest_->cancelRequest();
    if (isFreshman()) {
        searchSchoolInfoRequest_->getSearchUniversityInfo(text);
    } else {
        searchSchoolInfoRequest_->getSearchSchoolInfo(text);
    }
}

void KNSelectSchoolByManualRegisterViewController::searchAnswered(const base::Value& reply) {
    const base::ArrayView entries = reply["university_list"].asArray();
    // An answer without matches only hides the list; the previous entries stay in memory but
    // cannot be tapped.
    if (entries.empty()) {
        schoolNameListTableView_->setHidden(true);
        return;
    }
    schoolNameList_.clear();
    for (const base::Value& entry : entries) {
        // An entry without text becomes an empty string, so row numbers still match the positions
        // in the reply.
        schoolNameList_.emplace_back(entry.asString().value_or(""));
    }
    // A new result starts again at the first page and at the top, however far the previous list
    // was opened or scrolled.
    currentSchoolViewNumber_ = kPageOfMatches;
    schoolNameListTableView_->reloadData();
    schoolNameListTableView_->setContentOffset({0, 0});
    schoolNameListTableView_->setHidden(false);
}

// --- The match list

int KNSelectSchoolByManualRegisterViewController::numberOfRowsInSection(ui::TableView& tableView, int section) {
    (void)tableView;
    (void)section;
    const int matches = static_cast<int>(schoolNameList_.size());
    // While matches remain beyond the current limit, one extra row offers more, until the limit
    // reaches kMaxMatchesBeforeMore. For example, with a limit of 10 still below that maximum and
    // 25 matches there are 11 rows; with 8 matches there are 8.
    if (currentSchoolViewNumber_ < matches) {
        return currentSchoolViewNumber_ + (currentSchoolViewNumber_ < kMaxMatchesBeforeMore ? 1 : 0);
    }
    return matches;
}

ui::TableViewCellPtr
KNSelectSchoolByManualRegisterViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<UISchoolListTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier)));
    if (!cell) {
        cell = std::make_shared<UISchoolListTableViewCell>(std::string(kCellIdentifier));
        cell->textLabel()->setFont(schoolNameField_->font());
        cell->textLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        auto separator = ui::ImageView::create({0, 32, tableView.bounds().width(), 2});
        separator->setImage(UIImageKNAdditions::middleStretchableImageWithKey("login_email_slider"));
        separator->setTag(kSeparatorTag);
        cell->contentView()->addSubview(separator);
    }
    const int row = indexPath.row;
    // The row right after the visible matches is the "show more" row. Its index can equal the
    // limit only when numberOfRowsInSection added the extra row. The id and name are cleared
    // because a reused cell may still hold a school.
    if (row == currentSchoolViewNumber_) {
        cell->schoolId.clear();
        cell->schoolName.clear();
        cell->textLabel()->setText(std::string(kShowMoreText));
    } else if (row >= 0 && static_cast<size_t>(row) < schoolNameList_.size()) {
        const KCSchoolBaseInfo school = schoolOfEntry(schoolNameList_[static_cast<size_t>(row)]);
        cell->schoolId = school.id();
        cell->schoolName = school.name();
        cell->textLabel()->setText(school.name());
    }
    return cell;
}

std::optional<double>
KNSelectSchoolByManualRegisterViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return kRowHeight;
}

void KNSelectSchoolByManualRegisterViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
    const int row = indexPath.row;
    if (row == currentSchoolViewNumber_) {
        // Raising the limit by a page may pass the number of matches; numberOfRowsInSection then
        // falls back to the real count.
        currentSchoolViewNumber_ += kPageOfMatches;
        tableView.reloadData();
        return;
    }
    // Checked before indexing, as the row comes from the table and not from the list itself.
    if (row < 0 || static_cast<size_t>(row) >= schoolNameList_.size()) {
        return;
    }
    const KCSchoolBaseInfo school = schoolOfEntry(schoolNameList_[static_cast<size_t>(row)]);
    selectedSchoolId_ = school.id();
    selectedSchoolName_ = school.name();
    // The trimmed name is remembered as the current text before it is put into the field, so a
    // change notice carrying the same text starts no new search. The name to submit keeps the
    // server's spelling.
    currentSchoolName_ = base::text::trim(school.name());
    schoolNameField_->setText(currentSchoolName_);
    tableView.setHidden(true);
    // An entry without an id cannot be stored: the button stays off.
    rightButton()->setEnabled(!school.id().empty());
}

void KNSelectSchoolByManualRegisterViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    (void)scrollView;
    // Dragging the list puts the keyboard away so that more of the matches can be seen.
    schoolNameField_->resignFirstResponder();
}

bool KNSelectSchoolByManualRegisterViewController::textFieldShouldReturn(ui::TextField& textField) {
    (void)textField;
    // The return key runs the same action as the right button. It is not disabled along with that
    // button, so both actions check the choice themselves.
    isFreshman() ? finishBtnAction() : nextBtnAction();
    return true;
}

// --- Choosing

void KNSelectSchoolByManualRegisterViewController::nextBtnAction() {
    if (!selectedSchoolId_ || selectedSchoolId_->empty() || !selectedSchoolName_ || selectedSchoolName_->empty()) {
        return;
    }
    const KCSchoolBaseInfo school(*selectedSchoolId_, *selectedSchoolName_);
    // The order matters: the reset clears both flags, and fillUserInfo may set its flag at once
    // when there is no real name. Resetting later would erase that and the step would wait
    // forever.
    beginSubmission();
    fillUserInfo(realName_, school);
    getRecommend(school);
}

void KNSelectSchoolByManualRegisterViewController::finishBtnAction() {
    if (!selectedSchoolId_ || selectedSchoolId_->empty() || !selectedSchoolName_ || selectedSchoolName_->empty()) {
        return;
    }
    // The block receives the name first and the id second, the reverse of the KCSchoolBaseInfo
    // constructor. It runs before the screen is popped and may be absent.
    if (selectSchoolDidfinishBlock_) {
        selectSchoolDidfinishBlock_(*selectedSchoolName_, *selectedSchoolId_);
    }
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNSelectSchoolByManualRegisterViewController::submitFailed(const std::string& text) {
    // Both requests of one attempt can fail, and each failure arrives here; the second text is
    // dropped while the first alert is still open. The true makes closing the alert leave the
    // guide, unlike a failed search, which lets the member go on typing.
    showAlertView(text, true);
    cancelWaitView();
}

void KNSelectSchoolByManualRegisterViewController::showWaitView() {
    if (progressHD_) {
        progressHD_->show(true);
        // The field is locked so that the text cannot change while the chosen school is being
        // submitted; cancelWaitView unlocks it.
        schoolNameField_->setEnabled(false);
    }
}

void KNSelectSchoolByManualRegisterViewController::cancelWaitView() {
    if (progressHD_) {
        progressHD_->hide(true);
        schoolNameField_->setEnabled(true);
    }
}

void KNSelectSchoolByManualRegisterViewController::showAlertView(const std::string& text, bool autoJump) {
    // Only one alert is open at a time. Searches run while typing, so several errors could
    // otherwise pile up on one another.
    if (text.empty() || isAlertViewShow_) {
        return;
    }
    isAlertViewShow_ = true;
    const auto weak = weakSelf<KNSelectSchoolByManualRegisterViewController>();
    KNSchoolStepViewController::showAlertView(text, [weak, autoJump] {
        // Leaving the guide needs nothing from this screen and therefore stands outside withSelf.
        if (autoJump) {
            KNRegisterGuideManager::sharedInstance().enterMainViewController();
        }
        withSelf<KNSelectSchoolByManualRegisterViewController>(weak, [](auto& self) {
            // Lowering the flag lets the next error show again; without it the screen would stay
            // silent after its first alert.
            self.isAlertViewShow_ = false;
            self.schoolNameField_->setText("");
            self.oldInput_.clear();
        });
    });
}
