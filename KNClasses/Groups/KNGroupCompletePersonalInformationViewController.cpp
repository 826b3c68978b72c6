/*
 * Runs the form a member completes before creating a group, from building the views to sending the
 * changes. Input comes in through button targets and the listener, which set the edited flags and
 * schoolId_. A commit reads those and runs as a chain of asynchronous steps, uploadHead, saveName
 * and updateProfile, where a successful callback starts the next step and a failure ends in
 * failed(). School search runs beside this with one request at a time, gated by searching_. Table
 * rows are built anew on a reload, so cellForRowAtIndexPath carries the current input over from
 * the previous controls.
 */
#include "KNClasses/Groups/KNGroupCompletePersonalInformationViewController.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCGetSearchSchoolInfoRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserInfo.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr double kRowHeight = 43;
// The server's answer to a second name and school save.
constexpr int64_t kInfoAlreadyFilled = 26003;

gfx::Color infoColour(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

// Accepts a value held either as text or as a number, so the number 1001 and the text "1001" both
// give "1001". Other kinds of value give an empty string.
std::string textOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

// Goes through text so that both forms of an id parse alike. Empty or non-numeric text parses to
// 0, which the form treats as no school chosen.
int32_t idOf(const base::Value& value) {
    return static_cast<int32_t>(std::strtol(textOf(value).c_str(), nullptr, 10));
}

// The member's first school of any kind, universities first.
std::pair<std::string, int32_t> firstSchool(const KCUserInfo& info) {
    // The first non-empty list wins, and name and id are taken from the same entry so that they
    // stay a pair.
    if (!info.universityList().empty()) {
        const auto& school = info.universityList().front();
        return {textOf(school.universityName()), idOf(school.universityId())};
    }
    if (!info.highSchoolList().empty()) {
        const auto& school = info.highSchoolList().front();
        return {textOf(school.schoolName()), idOf(school.schoolId())};
    }
    if (!info.collegeList().empty()) {
        const auto& school = info.collegeList().front();
        return {textOf(school.schoolName()), idOf(school.collegeId())};
    }
    if (!info.juniorHighSchoolList().empty()) {
        const auto& school = info.juniorHighSchoolList().front();
        return {textOf(school.schoolName()), idOf(school.schoolId())};
    }
    if (!info.elementarySchoolList().empty()) {
        const auto& school = info.elementarySchoolList().front();
        return {textOf(school.schoolName()), idOf(school.schoolId())};
    }
    // No school at all gives an empty name and id 0, which isCompleteInfo() turns down.
    return {};
}

// Women are "女…" in texts; the profile's number is 0 for a woman.
bool isWoman(const base::Value& gender) {
    if (const auto text = gender.asString()) {
        return text->starts_with("女");
    }
    // A gender that is neither text nor a number compares unequal to 0 here, so an unknown gender
    // is not taken for a woman.
    return gender.asInt64() == 0;
}

// Null when there is no main user, so callers test the result before reading from it.
std::shared_ptr<KCUserInfo> signedInInfo() {
    const auto user = KCMainUser::sharedInstance();
    return user ? user->userInfo() : nullptr;
}

// The rounded table's backgrounds: first, middle and last row.
gfx::ImagePtr rowBackground(int row, int rows) {
    // With three rows, row 0 takes _0, row 1 is below 2 and takes _1, and row 2 takes _2. A lone
    // row would take _0.
    const char* key = row == 0 ? "profile_cell_bg_0" : row < rows - 1 ? "profile_cell_bg_1" : "profile_cell_bg_2";
    const auto image = KCResManager::sharedInstance()->imageForKey(key);
    return image ? image->stretchable(152, 6) : nullptr;
}

} // namespace

// The text fields, the gender choice and the head picker, handed to the form while it lives.
class KNGroupCompleteInfoListener final : public ui::TextFieldDelegate,
                                          public KNSelectionGroupDelegate,
                                          public KNPickPhotoHelperDelegate {
public:
    // The form owns this listener through listener_, so the way back is weak. A strong pointer
    // would make a cycle and neither object would be freed. Events that come after the form has
    // gone are dropped.
    explicit KNGroupCompleteInfoListener(std::weak_ptr<KNGroupCompletePersonalInformationViewController> form)
        : form_(std::move(form)) {}
    void textFieldDidBeginEditing(ui::TextField& textField) override {
        if (const auto form = form_.lock()) {
            form->textFieldDidBeginEditing(textField);
        }
    }
    void textFieldDidEndEditing(ui::TextField& textField) override {
        if (const auto form = form_.lock()) {
            form->textFieldDidEndEditing(textField);
        }
    }
    bool textFieldShouldReturn(ui::TextField& textField) override {
        const auto form = form_.lock();
        // With no form left the answer is true, the same answer the form itself gives.
        return form ? form->textFieldShouldReturn(textField) : true;
    }
    bool textFieldShouldClear(ui::TextField& textField) override {
        const auto form = form_.lock();
        return form ? form->textFieldShouldClear(textField) : true;
    }
    void selectionGroupDidSelected(KNSelectionGroup& group, int index) override {
        if (const auto form = form_.lock()) {
            form->selectionGroupDidSelected(group, index);
        }
    }
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) override {
        if (const auto form = form_.lock()) {
            form->pickPhotoFinished(image, photoInfoDic);
        }
    }

private:
    std::weak_ptr<KNGroupCompletePersonalInformationViewController> form_;
};

// Made on first use and not in a constructor, because self() relies on shared_from_this(), which
// works only once a shared_ptr owns the form. The fields, the gender group and the picker all
// share this one listener.
const std::shared_ptr<KNGroupCompleteInfoListener>& KNGroupCompletePersonalInformationViewController::listener() {
    if (!listener_) {
        listener_ = std::make_shared<KNGroupCompleteInfoListener>(self());
    }
    return listener_;
}

void KNGroupCompletePersonalInformationViewController::initWithGuideItem(
    std::shared_ptr<KNGroupCreationGuideItem> guideItem) {
    // A null record is replaced by a blank one, since the row and commit code reads guideItem_
    // without testing it.
    guideItem_ = guideItem ? std::move(guideItem) : std::make_shared<KNGroupCreationGuideItem>();
    moveDistance_ = 0;
    // Opens the search gate again; a value left here would make searchSchool() return at once.
    searching_.reset();
    headerImageEdited_ = genderEdited_ = schoolEdited_ = false;
}

void KNGroupCompletePersonalInformationViewController::setGroupCreationGuideItem(
    std::shared_ptr<KNGroupCreationGuideItem> guideItem) {
    // The locks on the rows depend on the record, so the table is reloaded to apply the new flags.
    // Text already typed survives, because the new rows copy it from the old fields. Before
    // loadView() there is no table yet and the record is simply stored.
    guideItem_ = std::move(guideItem);
    if (profileTableView_) {
        profileTableView_->reloadData();
    }
}

std::shared_ptr<KNGroupCompletePersonalInformationViewController>
KNGroupCompletePersonalInformationViewController::self() {
    // Needs the form to be owned by a shared_ptr already; without an owner shared_from_this()
    // throws.
    return std::static_pointer_cast<KNGroupCompletePersonalInformationViewController>(shared_from_this());
}

void KNGroupCompletePersonalInformationViewController::loadView() {
    KNNavigationViewController::loadView();
    // Covers a form shown without initWithGuideItem(), as the locks below read the record.
    if (!guideItem_) {
        guideItem_ = std::make_shared<KNGroupCreationGuideItem>();
    }
    setTitle(std::string(kTitle));
    const gfx::Size screen = gfx::Screen::size();
    const double width = view()->bounds().width();
    auto background = ui::View::create(gfx::Rect(0, 44, width, screen.height - 64));
    background->setBackgroundColor(infoColour("profileBackgroundColor", gfx::Color::white(0.94)));
    view()->addSubview(background);
    if (const auto& bar = navBar()) {
        bar->setRightButtonEnable(true);
        bar->rightButton()->setBackgroundImage(
            UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_complete"));
        bar->rightButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                      [this](ui::Control&) { commitCompletePersonalInfomationButtonClicked(); });
        // Its own back button, which asks before dropping edits.
        bar->setBackButtonEnable(false);
        auto back = ui::Button::create();
        auto& skin = *KCResManager::sharedInstance();
        back->setImage(skin.imageForKey("navigationbar_btn_back"));
        back->setImage(skin.imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
        // The button takes the size of its skin image and falls back to 49 by 44 when there is
        // none, so it keeps an area to tap. The frame below centres that height in the bar.
        const gfx::Size size = back->imageForState(ui::ControlStateNormal)
                                   ? back->imageForState(ui::ControlStateNormal)->size()
                                   : gfx::Size(49, 44);
        back->setFrame(gfx::Rect(5, (KNNavigationBar::kBarHeight - size.height) / 2, size.width, size.height));
        back->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { backAction(); });
        bar->addSubview(back);
    }

    scrollView_ = ui::ScrollView::create(view()->bounds());
    scrollView_->setBackgroundColor(gfx::Color::clearColor());
    scrollView_->setShowsVerticalScrollIndicator(false);
    // Dragging is off because the content has just two positions, and moveUp() and moveDown()
    // switch between them by setting the offset.
    scrollView_->setScrollEnabled(false);
    scrollView_->setContentSize(view()->bounds().size);
    view()->addSubview(scrollView_);
    // Created here but attached in viewDidAppear(). The weak binding keeps the recogniser, which
    // the form owns, from owning the form in turn.
    tapGestureRecognizer_ = ui::TapGestureRecognizer::create(
        base::bindWeak(this, [](KNGroupCompletePersonalInformationViewController& screen, ui::TapGestureRecognizer&) {
            screen.handleTapsBackground();
        }));
    // Lets a tap that closes the keyboard still reach the button or row beneath it.
    tapGestureRecognizer_->setCancelsTouchesInView(false);

    headerImagePicker_ = std::make_shared<KNPickPhotoHelper>(0);
    headerImagePicker_->setDelegate(listener());

    // Centred across the width: on a view 320 wide, x is (320 - 106) / 2 = 107.
    headerImageButton_ = ui::Button::create(gfx::Rect((width - 106) / 2, 74, 106, 106));
    headerImageButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("group_complete_info_header_frame"));
    headerImageButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { imageViewClicked(); });
    // A real head already on record cannot be replaced, and isCompleteInfo() does not ask for one
    // in that case.
    headerImageButton_->setUserInteractionEnabled(!guideItem_->hasTrueHead);
    headerImageView_ = ui::ImageView::create(gfx::Rect(4, 3, 98, 98));
    // The picture lies on top of the button, so it has to let touches through for
    // imageViewClicked() to be called.
    headerImageView_->setUserInteractionEnabled(false);
    headerImageButton_->addSubview(headerImageView_);
    scrollView_->addSubview(headerImageButton_);

    // Three rows of 43 take 129 of the 172 points, so the table fits without scrolling.
    profileTableView_ = ui::TableView::create(gfx::Rect((width - 304) / 2, 208, 304, 172), ui::TableViewStyle::Plain);
    profileTableView_->setBackgroundColor(gfx::Color::clearColor());
    profileTableView_->setScrollEnabled(false);
    profileTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The form serves both tables. The row methods tell them apart by comparing the table's
    // address with searchSchoolResultView_.
    profileTableView_->setDataSource(self());
    profileTableView_->setDelegate(self());
    scrollView_->addSubview(profileTableView_);

    // Not added to any view yet. Its y of 0 is a placeholder until addSearchSchoolResultView()
    // works out the place under the school field.
    searchSchoolResultView_ =
        ui::TableView::create(gfx::Rect((width - 304) / 2, 0, 304, 120), ui::TableViewStyle::Plain);
    searchSchoolResultView_->setDataSource(self());
    searchSchoolResultView_->setDelegate(self());
    // The background and the full-size scroll view were added after the bar and would otherwise
    // cover it.
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

void KNGroupCompletePersonalInformationViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    scrollView_->addGestureRecognizer(tapGestureRecognizer_);
    const auto info = signedInInfo();
    // Loads the stored head only while no picture is showing, so one just picked is kept when the
    // form appears again.
    if (!headerImageView_->image() && info && info->headURL()) {
        UIImageViewWebCache::setImageWithURL(headerImageView_, *info->headURL(),
                                             KCResManager::sharedInstance()->imageForKey("main_head_profile"));
    }
}

void KNGroupCompletePersonalInformationViewController::viewDidDisappear(bool animated) {
    KNNavigationViewController::viewDidDisappear(animated);
    // Pairs with the attachment in viewDidAppear(), so repeated visits do not stack up
    // recognisers.
    scrollView_->removeGestureRecognizer(tapGestureRecognizer_);
}

// --- Rows

int KNGroupCompletePersonalInformationViewController::numberOfRowsInSection(ui::TableView& tableView, int) {
    return &tableView == searchSchoolResultView_.get() ? static_cast<int>(foundSchools_.size()) : 3;
}

std::optional<double>
KNGroupCompletePersonalInformationViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                          const ui::IndexPath&) {
    return &tableView == searchSchoolResultView_.get() ? std::optional<double>(36) : kRowHeight;
}

ui::TableViewCellPtr
KNGroupCompletePersonalInformationViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& indexPath) {
    if (&tableView == searchSchoolResultView_.get()) {
        auto cell = ui::TableViewCell::create();
        // at() throws for a row past the end, so foundSchools_ must not change without a reload of
        // this table.
        cell->textLabel()->setText(foundSchools_.at(static_cast<size_t>(indexPath.row)).schoolName);
        cell->textLabel()->setFont(gfx::Font::systemFont(15));
        return cell;
    }
    const auto info = signedInInfo();
    std::shared_ptr<KNBlankCell> cell;
    switch (indexPath.row) {
    case 0: {
        auto row = std::make_shared<KNPersonalInformationInputTextCell>();
        // The stored name is read once, for the first build of the row. Later builds take the text
        // from the previous field instead.
        if (!nameText_) {
            const auto user = KCMainUser::sharedInstance();
            nameText_ = user && user->userName() ? *user->userName() : std::string();
        }
        // The old field must be read before nameTextfield_ is pointed at the new one on the next
        // line; the other way round, a reload would lose what was typed.
        row->setTitle("姓名", nameTextfield_ ? nameTextfield_->text() : *nameText_, "输入姓名");
        nameTextfield_ = row->textField();
        nameTextfield_->setDelegate(listener());
        nameTextfield_->setUserInteractionEnabled(!guideItem_->hasTrueName);
        cell = row;
        break;
    }
    case 1: {
        auto row = std::make_shared<KNPersonalInformationViewCell>();
        auto group = KNSelectionGroup::create(gfx::Rect(0, 0, 304, kRowHeight));
        group->setTitle("性别");
        group->setButtonLeftOffset(KNPersonalInformationInputTextCell::kTitleWidth - 13);
        auto& skin = *KCResManager::sharedInstance();
        // The order of adding sets the index: male is 0 and female is 1, which genderIndex_ below
        // relies on.
        group->addButtonWithNormalImage(skin.imageForKey("profile_male_off"), skin.imageForKey("profile_male_on"));
        group->addButtonWithNormalImage(skin.imageForKey("profile_female_off"), skin.imageForKey("profile_female_on"));
        if (!genderIndex_) {
            genderIndex_ = info && isWoman(info->gender()) ? 1 : 0;
        }
        // The index is set before the delegate, so showing the starting choice cannot reach
        // selectionGroupDidSelected() and count as an edit.
        group->setSelectedIndex(genterSelectedGroup_ ? genterSelectedGroup_->selectedIndex() : *genderIndex_);
        group->setDelegate(listener());
        group->setUserInteractionEnabled(!guideItem_->hasGender);
        genterSelectedGroup_ = group;
        row->setCustomView(group);
        cell = row;
        break;
    }
    default: {
        auto row = std::make_shared<KNPersonalInformationInputTextCell>();
        // Filled from the profile once, and only if the record says a school is there. The id is
        // stored with the name because this row is then locked: without the id a commit would be
        // refused and the member could not pick a school.
        if (!schoolText_) {
            schoolText_ = std::string();
            if (guideItem_->hasSchool && info) {
                const auto [name, id] = firstSchool(*info);
                schoolText_ = name;
                schoolId_ = id;
            }
        }
        row->setTitle("学校", schoolTextfield_ ? schoolTextfield_->text() : *schoolText_, "请选择");
        schoolTextfield_ = row->textField();
        schoolTextfield_->setTag(kSchoolFieldTag);
        schoolTextfield_->setDelegate(listener());
        schoolTextfield_->addTarget(this, ui::ControlEventEditingChanged,
                                    [this](ui::Control&) { onInputSchoolNameContentChanged(); });
        schoolTextfield_->setUserInteractionEnabled(!guideItem_->hasSchool);
        cell = row;
        break;
    }
    }
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setShowBottomSeparatorLine(indexPath.row < 2);
    cell->setBackgroundImage(rowBackground(indexPath.row, 3));
    return cell;
}

void KNGroupCompletePersonalInformationViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) {
    // Taps on the form's own rows fall through here, as those rows are worked by their controls.
    // The bounds test guards the index into the list of found schools.
    if (&tableView == searchSchoolResultView_.get() && static_cast<size_t>(indexPath.row) < foundSchools_.size()) {
        chooseSchool(foundSchools_[static_cast<size_t>(indexPath.row)]);
    }
}

// --- Head picture

void KNGroupCompletePersonalInformationViewController::imageViewClicked() {
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    // The sheet's buttons hold the picker weakly, so an open sheet does not keep it alive, and a
    // tap after it has gone does nothing.
    const std::weak_ptr<KNPickPhotoHelper> picker = headerImagePicker_;
    const auto pick = [picker](int32_t source) {
        return [picker, source] {
            if (const auto helper = picker.lock()) {
                helper->pickPhotoWithSoureType(source);
            }
        };
    };
    // The camera is offered only where the device has one; the photo library is offered in any
    // case.
    if (device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera)) {
        sheet->addButtonWithTitle("立刻拍照", pick(KNPickPhotoHelper::kSourceCamera));
    }
    sheet->addButtonWithTitle("相册选择", pick(KNPickPhotoHelper::kSourceLibrary));
    sheet->setCancelButtonWithTitle("取消", nullptr);
    sheet->showInView(view());
}

void KNGroupCompletePersonalInformationViewController::pickPhotoFinished(const gfx::ImagePtr& image,
                                                                         const base::Value&) {
    setHeaderImage(image);
}

void KNGroupCompletePersonalInformationViewController::setHeaderImage(const gfx::ImagePtr& image) {
    // Without a picture the present head and the edited flag stay as they are.
    if (!image) {
        return;
    }
    // The picker's editing: the middle square.
    const double width = image->pixelWidth();
    const double height = image->pixelHeight();
    const double side = std::min(width, height);
    // A picture of 1200 by 800 has a side of 800, so the cut starts at x = (1200 - 800) / 2 = 200
    // and y = 0. If the cut yields nothing, the whole picture is used instead.
    const auto square =
        UIImageKNAdditions::getSubImage(image, gfx::Rect((width - side) / 2, (height - side) / 2, side, side));
    headerImageView_->setImage(square ? square : image);
    // Makes the next commit start with uploadHead(), which sends the image now held by
    // headerImageView_.
    headerImageEdited_ = true;
}

// --- Gender and school

void KNGroupCompletePersonalInformationViewController::selectionGroupDidSelected(KNSelectionGroup&, int) {
    // Just the fact of a choice is noted here. The index itself is read from the group when
    // updateProfile() builds its request.
    genderEdited_ = true;
}

void KNGroupCompletePersonalInformationViewController::textFieldDidBeginEditing(ui::TextField& textField) {
    // The school row is the lowest and has the result list under it, so it alone needs the content
    // shifted.
    if (&textField == schoolTextfield_.get()) {
        moveUp();
    }
}

void KNGroupCompletePersonalInformationViewController::textFieldDidEndEditing(ui::TextField& textField) {
    // Takes away the list but leaves the offset alone. Moving the content back is left to
    // textFieldShouldReturn(), handleTapsBackground() and chooseSchool().
    if (&textField == schoolTextfield_.get()) {
        removeSearchSchoolResultView();
    }
}

bool KNGroupCompletePersonalInformationViewController::textFieldShouldReturn(ui::TextField& textField) {
    textField.resignFirstResponder();
    if (&textField == schoolTextfield_.get()) {
        moveDown();
        removeSearchSchoolResultView();
    }
    return true;
}

bool KNGroupCompletePersonalInformationViewController::textFieldShouldClear(ui::TextField& textField) {
    if (&textField == schoolTextfield_.get()) {
        // The id belongs to the text being cleared, so it must go with it.
        schoolId_ = 0;
    }
    return true;
}

void KNGroupCompletePersonalInformationViewController::onInputSchoolNameContentChanged() {
    schoolEdited_ = true;
    // Typed text is not yet a school: an id counts only after a row is picked. If school 1001 was
    // chosen and one more letter is typed, the id drops to 0 and a commit shows kNoSchoolText
    // until chooseSchool() runs again.
    schoolId_ = 0;
    const std::string text = base::text::trim(schoolTextfield_->text());
    if (text.empty()) {
        return;
    }
    addSearchSchoolResultView();
    searchSchool(text);
}

void KNGroupCompletePersonalInformationViewController::searchSchool(const std::string& text) {
    // Say "ab" is being searched when the text becomes "abc". This call returns, and when the
    // answer for "ab" arrives, the answered step below sees the difference and searches for "abc".
    // Texts in between are skipped.
    if (searching_) {
        // The newest text is searched once the running search answers.
        return;
    }
    searching_ = text;
    // The local pointer keeps the request alive through the send below, even if an answer clears
    // searchRequest_ meanwhile.
    const auto request = KCGetSearchSchoolInfoRequest::create();
    searchRequest_ = request;
    const auto answered = [](KNGroupCompletePersonalInformationViewController& screen) {
        // The asked text is copied out before the reset, and the reset comes before the new
        // search, which the gate would otherwise stop.
        const std::string asked = screen.searching_.value_or("");
        screen.searching_.reset();
        screen.searchRequest_.reset();
        const std::string now = base::text::trim(screen.schoolTextfield_ ? screen.schoolTextfield_->text() : "");
        // Searches again only if the text has changed and no school was picked meanwhile. As
        // unchanged text is not repeated, a failing search does not loop.
        if (!now.empty() && now != asked && screen.schoolId_ == 0) {
            screen.searchSchool(now);
        }
    };
    searchRequest_->setOnCompletion(base::bindWeak(
        this, [answered](KNGroupCompletePersonalInformationViewController& screen, const base::Value& reply) {
            std::vector<KNGroupSchoolDepartmentItem> schools;
            for (const auto& entry : reply["university_list"].asArray()) {
                // Entries are comma-separated with the id first and the name second: "1001,Some
                // School" gives id 1001 and that name. Entries with fewer than two parts or an
                // empty name are left out.
                const auto parts = base::text::split(std::string(entry.asString().value_or("")), ",");
                if (parts.size() >= 2 && !parts[1].empty()) {
                    KNGroupSchoolDepartmentItem school;
                    school.schoolId = static_cast<uint32_t>(std::strtoul(parts[0].c_str(), nullptr, 10));
                    school.schoolName = parts[1];
                    schools.push_back(std::move(school));
                }
            }
            // The list is replaced before the reload, because the row methods read foundSchools_
            // for both the count and the text.
            screen.foundSchools_ = std::move(schools);
            screen.searchSchoolResultView_->reloadData();
            screen.searchSchoolResultView_->setHidden(screen.foundSchools_.empty());
            answered(screen);
        }));
    // After an error the earlier results stay in the list, but the gate is still opened so that
    // later typing can search.
    searchRequest_->setOnError(base::bindWeak(this, [answered](KNGroupCompletePersonalInformationViewController& screen,
                                                               const KCError&) { answered(screen); }));
    request->getSearchSchoolInfo(text, KCGetSearchSchoolInfoRequest::kFreshmanMask);
}

void KNGroupCompletePersonalInformationViewController::addSearchSchoolResultView() {
    // Typing calls this again for each change, and a list already on screen keeps its place.
    if (searchSchoolResultView_->superview() != nullptr) {
        return;
    }
    // Right under the school row, wherever the content stands.
    double y = 0;
    // Adds up the y offsets from the field up to and including the table, which gives the field's
    // place in the scroll view's content.
    for (const ui::View* view = schoolTextfield_.get(); view != nullptr; view = view->superview().get()) {
        y += view->frame().y();
        if (view == profileTableView_.get()) {
            break;
        }
    }
    gfx::Rect frame = searchSchoolResultView_->frame();
    // The list goes into view() and not into the scroll view, so the scroll offset is taken off.
    // With the table at 208, the row at 86, a field at 0 that is 43 high and an offset of 260, y
    // is 208 + 86 + 43 - 260 + 18 = 95.
    frame.origin.y = (y + schoolTextfield_->frame().height() - scrollView_->contentOffset().y + 18);
    searchSchoolResultView_->setFrame(frame);
    // Stays hidden while there is nothing to list; the search answer sets this again when it
    // arrives.
    searchSchoolResultView_->setHidden(foundSchools_.empty());
    view()->addSubview(searchSchoolResultView_);
}

void KNGroupCompletePersonalInformationViewController::removeSearchSchoolResultView() {
    searchSchoolResultView_->removeFromSuperview();
}

void KNGroupCompletePersonalInformationViewController::chooseSchool(const KNGroupSchoolDepartmentItem& school) {
    // The text is set before the id, since onInputSchoolNameContentChanged() clears the id on an
    // edit. For a tapped row, schoolEdited_ is already set by the typing that brought up the list.
    schoolTextfield_->setText(school.schoolName);
    schoolId_ = static_cast<int32_t>(school.schoolId);
    searchSchoolResultView_->setHidden(true);
    if (navBar()) {
        navBar()->rightButton()->setUserInteractionEnabled(true);
    }
    schoolTextfield_->resignFirstResponder();
    removeSearchSchoolResultView();
    moveDown();
}

void KNGroupCompletePersonalInformationViewController::moveUp() {
    // moveDistance_ doubles as the state: 0 means at rest and kMoveDistance means shifted. A
    // second call while shifted does nothing.
    if (moveDistance_ == 0) {
        moveDistance_ = kMoveDistance;
        scrollView_->setContentOffset(gfx::Point(0, kMoveDistance), true);
    }
}

void KNGroupCompletePersonalInformationViewController::moveDown() {
    if (moveDistance_ > 0) {
        scrollView_->setContentOffset(gfx::Point(0, 0), true);
        moveDistance_ = 0;
    }
}

void KNGroupCompletePersonalInformationViewController::handleTapsBackground() {
    // Acts on whichever field has the keyboard. The name field does not shift the content, so it
    // has nothing to move back.
    if (schoolTextfield_ && schoolTextfield_->isFirstResponder()) {
        schoolTextfield_->resignFirstResponder();
        moveDown();
        removeSearchSchoolResultView();
    } else if (nameTextfield_ && nameTextfield_->isFirstResponder()) {
        nameTextfield_->resignFirstResponder();
    }
}

// --- Commit

bool KNGroupCompletePersonalInformationViewController::needsName() const {
    // nameSaved_ remembers a save made by this form. If a later step fails and the member commits
    // again, the name is not sent twice, even when setGroupCreationGuideItem() has brought in a
    // record without the flag.
    return !guideItem_->hasTrueName && !nameSaved_;
}

bool KNGroupCompletePersonalInformationViewController::isCompleteInfo() {
    // The first missing item shows its message and ends the check, in the order head, name,
    // school. Gender is not checked, because the row starts with one of the two buttons selected.
    if (!guideItem_->hasTrueHead && !headerImageEdited_) {
        showSimpleHUD(std::string(kNoHeadText));
        return false;
    }
    if (!nameTextfield_ || base::text::trim(nameTextfield_->text()).empty()) {
        showSimpleHUD(std::string(kNoNameText));
        return false;
    }
    // Text alone is not enough: the id is 0 until a school is picked from the results or filled in
    // from the profile.
    if (schoolId_ == 0 || !schoolTextfield_ || schoolTextfield_->text().empty()) {
        showSimpleHUD(std::string(kNoSchoolText));
        return false;
    }
    return true;
}

bool KNGroupCompletePersonalInformationViewController::isContentEdited() const {
    // A name not yet saved counts as a change even if nobody touched it, so a commit with a
    // prefilled name still sends it.
    return headerImageEdited_ || genderEdited_ || schoolEdited_ || needsName();
}

void KNGroupCompletePersonalInformationViewController::commitCompletePersonalInfomationButtonClicked() {
    if (!isCompleteInfo()) {
        return;
    }
    // Nothing to send, so the form closes without a request and without a call to the delegate.
    if (!isContentEdited()) {
        if (const auto navigation = navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
        return;
    }
    // Also disables the commit button, so a second chain cannot be started from it until
    // hideWaiting() runs.
    showWaiting();
    if (headerImageEdited_) {
        uploadHead();
    } else {
        saveName();
    }
}

void KNGroupCompletePersonalInformationViewController::uploadHead() {
    KNGroupCreationManager::sharedInstance()->updateUserHeadPhoto(
        headerImageView_->image(),
        base::bindWeak(
            this,
            [](KNGroupCompletePersonalInformationViewController& screen, const KNGroupReply::Answer& result) {
                // This callback also receives refusals, which carry their own text to show; the
                // other callback shows the general failure text.
                if (!result.has_value()) {
                    screen.failed(KNGroupReply::text(result));
                    return;
                }
                screen.guideItem_->hasTrueHead = true;
                if (const auto user = KCMainUser::sharedInstance()) {
                    user->loadInfo();
                }
                // The next step starts from inside the callback, so the name is sent only after
                // the picture has been accepted.
                screen.saveName();
            }),
        base::bindWeak(this, [](KNGroupCompletePersonalInformationViewController& screen, const KNGroupReply::Answer&) {
            screen.failed(std::string(kFailedText));
        }));
}

// The server keeps the name with the school: a name it does not hold yet is saved so, before the flag is set.
void KNGroupCompletePersonalInformationViewController::saveName() {
    // Entered again after a successful save, when needsName() has turned false and this branch
    // carries the chain on.
    if (!needsName()) {
        if (genderEdited_ || schoolEdited_) {
            updateProfile();
        } else {
            // Reached when neither gender nor school was edited, for example after a commit that
            // changed just the head picture.
            hideWaiting();
            successCompleteUpdate();
        }
        return;
    }
    KNGroupCreationManager::sharedInstance()->completeUserSchoolInfo(
        base::text::trim(nameTextfield_->text()), schoolId_, schoolTextfield_->text(),
        base::bindWeak(this,
                       [](KNGroupCompletePersonalInformationViewController& screen, const base::Value&) {
                           // Both marks must be set before saveName() is called again, or it would
                           // send the same request once more.
                           screen.nameSaved_ = true;
                           screen.guideItem_->hasTrueName = true;
                           screen.saveName();
                       }),
        base::bindWeak(this, [](KNGroupCompletePersonalInformationViewController& screen, const KCError& error) {
            // A name saved before stays the server's.
            if (error.code() == kInfoAlreadyFilled) {
                screen.nameSaved_ = true;
                screen.guideItem_->hasTrueName = true;
                screen.saveName();
                return;
            }
            screen.failed(std::string(kFailedText));
        }));
}

void KNGroupCompletePersonalInformationViewController::updateProfile() {
    base::Dictionary params;
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    // The sum tells which fields are sent: 16 for gender, 4096 for school, 4112 for both.
    int64_t type = 0;
    if (genderEdited_) {
        params.set("update_gender", static_cast<int64_t>(genterSelectedGroup_->selectedIndex()));
        type += 16;
    }
    if (schoolEdited_ && schoolId_ != 0) {
        // The school travels as one parameter holding JSON text, with id and name together, and
        // not as nested values.
        params.set(
            "update_school_general",
            base::Json::write(base::Value(base::Dictionary{{"school_id", base::Value(int64_t{schoolId_})},
                                                           {"school_name", base::Value(schoolTextfield_->text())}})));
        type += 4096;
    }
    params.set("type", type);
    auto request = std::make_shared<KCBaseRequest>();
    request->setOnCompletion(
        base::bindWeak(this, [](KNGroupCompletePersonalInformationViewController& screen, const base::Value& reply) {
            // A reply without "result" reads as 0 and so counts as a failure; only 1 goes on.
            if (NSDictionaryKNAdditions::intForKey(reply, "result", 0) != 1) {
                screen.failed(std::string(kFailedText));
                return;
            }
            screen.guideItem_->hasGender = true;
            screen.guideItem_->hasSchool = true;
            screen.hideWaiting();
            screen.successCompleteUpdate();
        }));
    request->setOnError(base::bindWeak(this, [](KNGroupCompletePersonalInformationViewController& screen,
                                                const KCError&) { screen.failed(std::string(kFailedText)); }));
    request->sendQuery(std::move(params), "user/updateInfo");
}

void KNGroupCompletePersonalInformationViewController::successCompleteUpdate() {
    // The delegate is told before the pop, while the form is still on the navigation stack.
    // Delegate and navigation controller may each be absent, and the other step still runs.
    if (const auto delegate = delegate_.lock()) {
        delegate->groupCompletePersonalInformationViewController(*this, true);
    }
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNGroupCompletePersonalInformationViewController::failed(const std::string& text) {
    // Gives the commit button back first, so the member can try again. The edited flags are left
    // set, so the new attempt still knows what to send.
    hideWaiting();
    showSimpleHUD(text);
}

void KNGroupCompletePersonalInformationViewController::backAction() {
    // Bound weakly because the alert may outlast the form; the same action serves both the alert's
    // first button and the direct way out.
    const auto pop = base::bindWeak(this, [](KNGroupCompletePersonalInformationViewController& screen) {
        if (const auto navigation = screen.navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
    });
    // Leaves needsName() out, unlike isContentEdited(): a name merely waiting to be saved is no
    // edit by the member and needs no question.
    if (headerImageEdited_ || genderEdited_ || schoolEdited_) {
        KVAlertView::alertViewWith(std::string(kLeaveTitle), std::nullopt, "是", KVAlertView::Block(pop), "否",
                                   KVAlertView::Block([] {}))
            ->show();
        return;
    }
    pop();
}

void KNGroupCompletePersonalInformationViewController::showWaiting() {
    // Built once and reused by later commits.
    if (!progressHud_) {
        progressHud_ = ui::HUD::create(*view());
        progressHud_->setMode(ui::HUD::Mode::Text);
        progressHud_->setLabelText(std::string(kSubmittingText));
    }
    view()->addSubview(progressHud_);
    progressHud_->show(true);
    if (navBar()) {
        navBar()->rightButton()->setEnabled(false);
    }
}

// Undoes showWaiting(). Each end of the commit chain, failed() or a success, has to pass through
// here, or the commit button would stay disabled.
void KNGroupCompletePersonalInformationViewController::hideWaiting() {
    if (progressHud_) {
        progressHud_->hide(true);
    }
    if (navBar()) {
        navBar()->rightButton()->setEnabled(true);
    }
}
