/*
 * Offers up to three given schools as touchable rows and submits the chosen one. initWithParams
 * has to run before viewDidLoad, which builds the rows and hangs the label and the two lower
 * buttons beneath them. A touch records the row in selectedSchool_, repaints the rows and enables
 * goNextButton_; goNextAction then passes that school to the submission calls inherited from the
 * base. One index serves schoolNameList_, rows_ and buttonArray_, so they must stay in step.
 */
#include "KNClasses/Accounts/KNSelectSchoolRegisterViewController.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"

namespace {

// The image may be empty when the skin has no picture for the key; createSchoolViewCompenent tests
// for that on the plain arrow.
ui::ImageViewPtr skinImageView(const gfx::Rect& frame, std::string_view key) {
    auto view = ui::ImageView::create(frame);
    view->setImage(KCResManager::sharedInstance()->imageForKey(key));
    return view;
}

// Normal and disabled share one picture, so disabling goNextButton_ leaves its background
// unchanged.
void setRowBackgrounds(ui::Button& button, std::string_view normal, std::string_view highlighted) {
    button.setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(normal));
    button.setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(normal), ui::ControlStateDisabled);
    button.setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(highlighted),
                              ui::ControlStateHighlighted);
}

} // namespace

void KNSelectSchoolRegisterViewController::initWithParams(const base::Value& params) {
    schoolNameList_ = schoolsOfValue(params["schools"]);
    readStepParams(params);
    selectedSchool_ = 0;
    buttonArray_.clear();
}

void KNSelectSchoolRegisterViewController::viewDidLoad() {
    KNSchoolStepViewController::viewDidLoad();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(grey(246));
    // rows_ has room for kMaxRows entries, so the cap is also a bounds guard: with five schools
    // the last two get no row.
    for (size_t i = 0; i < std::min(kMaxRows, schoolNameList_.size()); ++i) {
        createSchoolViewCompenent(i);
    }
    createLabel();

    const double width = gfx::Screen::bounds().width() - 46;
    // The buttons hang from the label, so createLabel must have run. With three rows the label
    // spans 244 to 259, which puts goNextButton_ at 313 and nextButton_ at 313 + 43 + 15 = 371.
    const double labelBottom = descLabel_->frame().maxY();
    goNextButton_ = ui::Button::create({23, labelBottom + 54, width, 43});
    goNextButton_->setTitle(std::string("下一步"));
    goNextButton_->titleLabel()->setFont(gfx::Font::systemFont(16));
    goNextButton_->setTitleColor(grey(51));
    setRowBackgrounds(*goNextButton_, "school_select_gonextbutton_bg", "school_select_gonextbutton_bg_hl");
    // selectedSchool_ starts at 0, a valid index, so this disabled button is what demands a touch
    // before the first submission.
    goNextButton_->setEnabled(false);
    addAction(*goNextButton_, &KNSelectSchoolRegisterViewController::goNextAction);
    view()->addSubview(goNextButton_);

    nextButton_ = ui::Button::create({23, goNextButton_->frame().maxY() + 15, width, 43});
    nextButton_->setTitle(std::string("点击自己填写"));
    nextButton_->titleLabel()->setFont(gfx::Font::systemFont(16));
    nextButton_->setTitleColor(grey(51));
    nextButton_->setTitleColor(gfx::Color::white(1, 0.5), ui::ControlStateDisabled);
    setRowBackgrounds(*nextButton_, "school_select_button_bg", "school_select_button_bg_hl");
    addAction(*nextButton_, &KNSelectSchoolRegisterViewController::goFill);
    view()->addSubview(nextButton_);

    progressHD_ = makeWaitView(std::string(kWaitText));
    recordUsage();
}

// The order of the addSubview calls sets the first look: arrowSelected goes in before the button
// and lies beneath it, while the plain arrow goes in last and shows. Touches later move one of the
// two to the front instead of hiding the other.
void KNSelectSchoolRegisterViewController::createSchoolViewCompenent(size_t index) {
    const double width = gfx::Screen::bounds().width() - 46;
    // Rows are 43 high and 60 apart, with tops at 71, 131 and 191; the fixed positions in
    // createLabel rely on this.
    const gfx::Rect frame{23, 71 + 60.0 * static_cast<double>(index), width, 43};
    Row& row = rows_[index];
    row.background = skinImageView(frame, "school_select_bar");
    view()->addSubview(row.background);
    // On a 320 wide screen the row runs from 23 to 297 and the arrow from 272 to 282. The right
    // title inset of 25 keeps a long name clear of it.
    const gfx::Rect arrowFrame{frame.maxX() - 25, frame.y() + 16, 10, 10};
    row.arrowSelected = skinImageView(arrowFrame, "school_arrow_select");
    view()->addSubview(row.arrowSelected);

    auto button = ui::Button::create(frame);
    button->setTitle(schoolNameList_[index].name());
    button->titleLabel()->setFont(gfx::Font::systemFont(16));
    button->titleLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    button->setTitleColor(grey(51));
    button->setTitleColor(grey(15), ui::ControlStateHighlighted);
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    button->setContentEdgeInsets({0, 15, 0, 0});
    button->setTitleEdgeInsets({0, 0, 0, 25});
    setRowBackgrounds(*button, "school_select_button_bg", "school_select_button_bg_hl");
    // The controller owns the button through buttonArray_, so the handlers hold the controller
    // weakly to avoid a reference cycle.
    const auto weak = weakSelf<KNSelectSchoolRegisterViewController>();
    button->addTarget(this, ui::ControlEventTouchDown, [weak, index](ui::Control&) {
        withSelf<KNSelectSchoolRegisterViewController>(weak, [&](auto& self) { self.touchDown(index); });
    });
    button->addTarget(this, ui::ControlEventTouchUpOutside, [weak, index](ui::Control&) {
        withSelf<KNSelectSchoolRegisterViewController>(weak, [&](auto& self) { self.touchUpOutside(index); });
    });
    view()->addSubview(button);
    buttonArray_.push_back(button);

    row.arrow = skinImageView(arrowFrame, "school_arrow");
    if (!row.arrow->image()) {
        // Skins without the plain arrow show the buttons' arrow.
        row.arrow->setImage(KCResManager::sharedInstance()->imageForKey("btn_arrow"));
    }
    view()->addSubview(row.arrow);
}

void KNSelectSchoolRegisterViewController::createLabel() {
    const size_t count = std::min(kMaxRows, schoolNameList_.size());
    // Puts the label 10 below the last row: one row ends at 71 + 43 = 114, two at 174, three at
    // 234. An empty list also takes 244.
    const double top = count == 1 ? 124 : (count == 2 ? 184 : 244);
    descLabel_ = ui::Label::create({23, top, gfx::Screen::bounds().width() - 46, 15});
    descLabel_->setText("请选择你现在或曾经所在的学校");
    descLabel_->setFont(gfx::Font::systemFont(12));
    descLabel_->setTextColor(grey(128));
    descLabel_->setBackgroundColor(gfx::Color::clearColor());
    descLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    descLabel_->setNumberOfLines(0);
    view()->addSubview(descLabel_);
}

// The school list and selectedSchool_ survive, so viewDidLoad can build the screen again.
// buttonArray_ must be emptied because viewDidLoad appends to it, and leftovers would shift the
// new buttons away from their row numbers.
void KNSelectSchoolRegisterViewController::kelvorViewDidUnload() {
    buttonArray_.clear();
    rows_ = {};
    descLabel_.reset();
    goNextButton_.reset();
    nextButton_.reset();
    progressHD_.reset();
    KNSchoolStepViewController::kelvorViewDidUnload();
}

// --- Choosing a row

void KNSelectSchoolRegisterViewController::touchDown(size_t row) {
    // Choosing happens on the press, not the release. selectedSchool_ has to be set before
    // schoolButtonClick, which reads it to decide which row to paint as chosen.
    goNextButton_->setEnabled(true);
    selectedSchool_ = static_cast<int64_t>(row);
    view()->bringSubviewToFront(rows_[row].arrowSelected);
    schoolButtonClick();
}

void KNSelectSchoolRegisterViewController::touchUpOutside(size_t row) {
    // Letting go outside the row puts the plain arrow back but keeps the row chosen.
    goNextButton_->setEnabled(true);
    selectedSchool_ = static_cast<int64_t>(row);
    view()->bringSubviewToFront(rows_[row].arrow);
    schoolButtonClick();
}

bool KNSelectSchoolRegisterViewController::isArrowHighlighted(size_t row) const {
    // Later subviews lie in front, so the arrow with the greater position is on top. For a row
    // that was not built the list is empty, both searches return its end and the answer is false.
    // row must be below kMaxRows.
    const auto& subviews = rows_[row].arrow ? rows_[row].arrow->superview()->subviews() : std::vector<ui::ViewPtr>{};
    const auto position = [&](const ui::ViewPtr& view) { return std::find(subviews.begin(), subviews.end(), view); };
    return position(rows_[row].arrowSelected) > position(rows_[row].arrow);
}

void KNSelectSchoolRegisterViewController::schoolButtonClick() {
    if (schoolNameList_.empty()) {
        return;
    }
    // The other rows are repainted too, because the one chosen before must lose its selected
    // background.
    for (size_t i = 0; i < buttonArray_.size(); ++i) {
        auto& button = *buttonArray_[i];
        if (static_cast<int64_t>(i) == selectedSchool_) {
            button.setBackgroundImage(KCResManager::sharedInstance()->imageForKey("school_selected_bar"));
            button.setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("school_selected_bar_hl"),
                                      ui::ControlStateHighlighted);
        } else {
            button.setBackgroundImage(KCResManager::sharedInstance()->imageForKey("school_select_button_bg"));
            button.setBackgroundImage(KCResManager::sharedInstance()->imageForKey("school_select_button_bg_hl"),
                                      ui::ControlStateHighlighted);
        }
    }
}

// --- Moving on

void KNSelectSchoolRegisterViewController::goNextAction() {
    // The sign is tested before the cast, since a negative value would become a huge size_t.
    // buttonArray_ is the bound because it can be shorter than the school list and is empty once
    // the view has unloaded.
    if (selectedSchool_ >= 0 && static_cast<size_t>(selectedSchool_) < buttonArray_.size()) {
        goFillSchool(static_cast<size_t>(selectedSchool_));
    }
}

void KNSelectSchoolRegisterViewController::goFillSchool(size_t index) {
    view()->bringSubviewToFront(rows_[index].arrow);
    const KCSchoolBaseInfo& school = schoolNameList_[index];
    beginSubmission();
    // An empty real name is passed on as no name, just like a missing one.
    fillUserInfo(realName_ && !realName_->empty() ? realName_ : std::nullopt, school);
    getRecommend(school);
}

void KNSelectSchoolRegisterViewController::goFill() {
    // Missing values go out as empty strings, so the four keys are present whatever this step was
    // given.
    continueGuide(4, base::Value(base::Dictionary{{"phoneNumber", base::Value(phoneNumber_.value_or(""))},
                                                  {"realName", base::Value(realName_.value_or(""))},
                                                  {"lat", base::Value(lat_.value_or(""))},
                                                  {"lon", base::Value(lon_.value_or(""))}}));
}

void KNSelectSchoolRegisterViewController::submitFailed(const std::string& text) {
    // Ending the wait enables the rows again, so the member can choose another school after the
    // alert.
    cancelWaitView();
    showAlertView(text);
}

void KNSelectSchoolRegisterViewController::showWaitView() {
    // progressHD_ exists from the end of viewDidLoad until the unload; outside that time the rows
    // are left alone as well.
    if (!progressHD_) {
        return;
    }
    progressHD_->show(true);
    // Locked rows keep selectedSchool_ from changing by touch while a submission runs;
    // cancelWaitView unlocks them.
    for (const auto& button : buttonArray_) {
        button->setEnabled(false);
    }
}

void KNSelectSchoolRegisterViewController::cancelWaitView() {
    if (!progressHD_) {
        return;
    }
    progressHD_->hide(true);
    for (const auto& button : buttonArray_) {
        button->setEnabled(true);
    }
}
