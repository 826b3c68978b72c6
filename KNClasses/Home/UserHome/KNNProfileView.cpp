/*
 * Shows a member's profile as a column: relation buttons, then the sections, then recent photos
 * for a nearby person, and sizes its own frame to fit. load clears the page, picks the buttons and
 * passes their lower edge to showProfileInfo, which remembers it so that reloadProfileInfo can
 * rebuild everything below the buttons without them. The editor methods write to the model first
 * and then rebuild, as sections take their data when they are made. Flags such as nearby_ are read
 * during that build, so a change shows only after the next one. Taps go to a delegate held weakly.
 */
#include "KNClasses/Home/UserHome/KNNProfileView.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr double kButtonTop = 10;
constexpr double kButtonHeight = 47;
// The gap also follows the last section and so counts towards the page's height.
constexpr double kSectionGap = 13;
constexpr double kStripHeight = 27;

// One key looks up both the font and the title color, and whatever the skin lacks stays as the
// button has it. load calls this each time, so a kept button takes up the skin of that moment.
void styleRelationButton(ui::Button& button, std::string_view labelKey, std::string_view image) {
    const auto skin = KCResManager::sharedInstance();
    if (const auto font = skin->fontForKey(labelKey)) {
        button.titleLabel()->setFont(*font);
    }
    if (const auto color = skin->colorForKey(labelKey)) {
        button.setTitleColor(*color, ui::ControlStateNormal);
    }
    // The greeting and add buttons pass this key too, so the shadow and the clear background apply
    // to them as well.
    if (labelKey == "acceptFriendBtnLabel") {
        if (const auto shadow = skin->colorForKey("acceptShadowColor")) {
            button.setTitleShadowColor(*shadow, ui::ControlStateNormal);
        }
        button.titleLabel()->setShadowOffset(gfx::Size(0, 1));
        button.setBackgroundColor(gfx::Color::clearColor());
    }
    button.setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(image), ui::ControlStateNormal);
    // The pressed picture is found by suffix: "addFriend_btn_bg" leads to "addFriend_btn_bg_hl".
    button.setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(std::string(image) + "_hl"),
                              ui::ControlStateHighlighted);
}

} // namespace

// --- Title strip

std::shared_ptr<KNNProfileCell> KNNProfileCell::initTitleCell(std::string_view title, double width, double top) {
    auto cell = KNView::make<KNNProfileCell>(gfx::Rect(0, top, width, kStripHeight));
    const gfx::Font font = gfx::Font::systemFont(12);
    // The huge height leaves the text free to wrap, so the result is its full height at this
    // width.
    const double height = gfx::TextMeasure::size(title, font, gfx::Size(width - 12, 1e6)).height;
    // Centres the text in the strip: a text 15 high starts at (27 - 15) / 2 = 6. The strip itself
    // does not grow with the text.
    cell->cellName_ = ui::Label::create(gfx::Rect(12, (kStripHeight - height) / 2, width - 12, height));
    cell->cellName_->setFont(font);
    cell->cellName_->setNumberOfLines(0);
    cell->cellName_->setText(std::string(title));
    cell->addSubview(cell->cellName_);
    // Comes last because changeSkinAction uses cellName_ without a null test.
    cell->changeSkinAction(*KCResManager::sharedInstance());
    return cell;
}

void KNNProfileCell::changeSkinAction(KCResManager& manager) {
    // If the skin has no pattern, the strip keeps the background it had.
    if (const auto pattern = manager.imageForKey("userhome_title_bg")) {
        setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    cellName_->setBackgroundColor(gfx::Color::clearColor());
    cellName_->setTextColor(manager.colorForKey("_homePageDescribeCellColor").value_or(gfx::Color::white(0.4)));
    cellName_->setShadowColor(manager.shadowColorForKey("_homePageDescribeCellShadow"));
    cellName_->setShadowOffset(manager.shadowOffSetForKey("_homePageDescribeCellShadow"));
}

// --- Page

KNNProfileView::KNNProfileView(const gfx::Rect& frame) : KNView(frame) {}

// Creates the button in the given member on first use and afterwards hands back the same one. The
// title and the tap handler are therefore set once; adding the handler on each load would report
// one tap several times.
ui::ButtonPtr KNNProfileView::relationButton(ui::ButtonPtr& button, const std::string& title, int32_t buttonId) {
    if (!button) {
        button = ui::Button::create();
        button->setTitle(title, ui::ControlStateNormal);
        // The view keeps the button, so the button's handler refers to the view weakly.
        std::weak_ptr<KNNProfileView> weak = std::static_pointer_cast<KNNProfileView>(shared_from_this());
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [buttonId](KNNProfileView& view, ui::Control&) { view.tellButton(buttonId); }));
    }
    // A kept button may have been disabled by tellButton after an earlier tap.
    button->setEnabled(true);
    return button;
}

void KNNProfileView::tellButton(int32_t buttonId) {
    const auto delegate = delegate_.lock();
    // Without a delegate or a model the tap has no effect, and the button stays enabled.
    if (!delegate || !model_) {
        return;
    }
    delegate->nativeProfileViewButtonClicked(*model_, buttonId);
    // Accept and deny can be sent once: the tapped button is disabled until load fetches it
    // through relationButton again. The other two buttons stay usable.
    if (buttonId == kAcceptButton && acceptFriendBtn_) {
        acceptFriendBtn_->setEnabled(false);
    } else if (buttonId == kDenyButton && denyFriendBtn_) {
        denyFriendBtn_->setEnabled(false);
    }
}

ui::ButtonPtr KNNProfileView::buttonWithId(int32_t buttonId) const {
    // The id is the index into this array, so the order of the entries is part of what the ids
    // mean.
    const ui::ButtonPtr* buttons[] = {&requestFriendBtn_, &acceptFriendBtn_, &denyFriendBtn_, &startChatBtn_};
    if (buttonId < 0 || buttonId >= 4) {
        return nullptr;
    }
    const ui::ButtonPtr& button = *buttons[buttonId];
    // Buttons outlive their time on the page, because load only takes them off. One that is not a
    // direct subview now counts as absent.
    return button && button->superview().get() == this ? button : nullptr;
}

// Starts the page over for a model; with null it ends as an empty page with just the background.
// The relation buttons are taken off but their members stay, to be used again.
void KNNProfileView::load(const std::shared_ptr<KNNProfileModel>& model) {
    // Iterates over a copy, since removing a view changes the list that subviews returns.
    for (const auto& subview : std::vector<ui::ViewPtr>(subviews())) {
        subview->removeFromSuperview();
    }
    sections_.clear();
    friendsInfoSection_ = nullptr;
    photoTitle_ = nullptr;
    nearbyPhotos_ = nullptr;
    model_ = model;
    const auto skin = KCResManager::sharedInstance();
    setBackgroundColor(skin->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    if (!model_) {
        return;
    }
    // The fraction is dropped so that the halves below are computed in whole numbers.
    const auto width = static_cast<int64_t>(bounds().width());
    double top = 10;
    // The member's own page and that of a friend need no buttons, so the sections start right at
    // the top.
    if (KCMainUser::sharedInstance()->isMainUserId(model_->uid()) || model_->friendship() == 1) {
        top = 10;
    } else if (model_->isRequestedAsFriend() != 0) {
        // For a width of 320 each half is 144: ignore covers 11 to 155 and accept 165 to 309,
        // which leaves 10 between them and 11 at the right edge.
        const double half = static_cast<double>((width - 32) / 2);
        auto ignore = relationButton(denyFriendBtn_, "忽略", kDenyButton);
        ignore->setFrame(gfx::Rect(11, kButtonTop, half, kButtonHeight));
        styleRelationButton(*ignore, "ignoreFriendBtnLabel", "ignoreFriend_btn_bg");
        auto accept = relationButton(acceptFriendBtn_, "接受", kAcceptButton);
        accept->setFrame(gfx::Rect(static_cast<double>((width + 10) / 2), kButtonTop, half, kButtonHeight));
        styleRelationButton(*accept, "acceptFriendBtnLabel", "acceptFriend_btn_bg");
        addSubview(ignore);
        addSubview(accept);
        // The sections start at 10 + 47 + 10 = 67, below the buttons.
        top = kButtonTop + kButtonHeight + 10;
    } else {
        // Here the halves may be fractional: a width of 320 gives 143.5, with greet from 11 to
        // 154.5 and add from 165.5 to 309, so margins and gap are all 11.
        const double half = (static_cast<double>(width) - 33) * 0.5;
        auto greet = relationButton(startChatBtn_, "打招呼", kChatButton);
        greet->setFrame(gfx::Rect(11, kButtonTop, half, kButtonHeight));
        styleRelationButton(*greet, "acceptFriendBtnLabel", "addFriend_btn_bg");
        auto add = relationButton(requestFriendBtn_, "加为好友", kAddFriendButton);
        add->setFrame(gfx::Rect(half + 22, kButtonTop, half, kButtonHeight));
        styleRelationButton(*add, "acceptFriendBtnLabel", "addFriend_btn_bg");
        addSubview(greet);
        addSubview(add);
        top = kButtonTop + kButtonHeight + 10;
    }
    showProfileInfo(top);
}

// Each call makes a new section that shares the model's data. The tags agree with the sections'
// own sectionTag; the friends section has none and is created in showProfileInfo.
std::shared_ptr<KNNProfileSection> KNNProfileView::sectionForTag(const KNNProfileModel& model, int32_t tag) {
    switch (tag) {
    case 1:
        return KNView::make<KNNProfileBasicInfoSection>(model.basicInfo());
    case 2:
        return KNView::make<KNNProfileSchoolInfoSection>(model.schoolInfo());
    case 3:
        return KNView::make<KNNProfileWorkInfoSection>(model.workplaceInfo());
    case 4:
        return KNView::make<KNNProfileContactInfoSection>(model.contactWays());
    case 5:
        return KNView::make<KNNProfileInterestSection>(model.interestInfo());
    default:
        return nullptr;
    }
}

void KNNProfileView::showProfileInfo(double top) {
    // Kept for reloadProfileInfo, which has to start at the same height without working out the
    // buttons again.
    profileInfoTop_ = top;
    const bool owner = KCMainUser::sharedInstance()->isMainUserId(userId_);
    const bool page = KCUser::isPageUser(userId_);
    // Centred on the width of the screen, not of this view.
    const double x = (gfx::Screen::size().width - profilerows::kSectionWidth) * 0.5;
    double y = top;
    std::weak_ptr<KNNProfileView> weak = std::static_pointer_cast<KNNProfileView>(shared_from_this());
    // Hooks up a section, lays it out at the current y and moves y on. The order matters: the
    // section has no height before layout, and the next one is placed by it.
    const auto place = [&](const std::shared_ptr<KNNProfileSection>& section) {
        section->setOnEdit([weak](int32_t tag) {
            const auto view = weak.lock();
            // The delegate is looked up at the time of the tap, so one that was replaced or has
            // gone since the build is handled.
            if (const auto delegate = view ? view->delegate_.lock() : nullptr) {
                delegate->nativeProfileViewUpdate(*view, tag);
            }
        });
        section->setOnFriends([weak](int32_t kind) {
            const auto view = weak.lock();
            if (const auto delegate = view ? view->delegate_.lock() : nullptr) {
                delegate->nativeProfileViewFriendsItemClicked(*view, kind);
            }
        });
        section->layout(gfx::Point(x, y), profilerows::kSectionWidth);
        addSubview(section);
        sections_.push_back(section);
        y += section->frame().height() + kSectionGap;
    };
    if (!page) {
        friendsInfoSection_ = KNNProfileFriendsInfoSection::create(model_, owner);
        // These values must be in place before place is called, because layout reads the uid and
        // the nearby flag.
        friendsInfoSection_->setUid(userId_);
        friendsInfoSection_->setIsFriend(isFriend_);
        friendsInfoSection_->setIsNearbyPerson(nearby_);
        // Placed directly, not through consider: this section does not override
        // checkEnableShowSection, and the base version would hide it.
        place(friendsInfoSection_);
    }
    const auto consider = [&](const std::shared_ptr<KNNProfileSection>& section, bool allowed) {
        if (allowed && section->checkEnableShowSection(owner)) {
            place(section);
        }
    };
    // A page user can get the basic section only, and a nearby person the friends and school
    // sections. For all others each tag is considered and then decided by its own test.
    consider(sectionForTag(*model_, 1), !nearby_);
    consider(sectionForTag(*model_, 2), !page);
    for (int32_t tag = 3; tag <= 5; ++tag) {
        consider(sectionForTag(*model_, tag), !page && !nearby_);
    }
    gfx::Rect grown = frame();
    // The y already includes the gap after the last section: with a top of 67 and a single section
    // 100 high the height is 67 + 100 + 13 = 180.
    grown.size.height = y;
    setFrame(grown);
    // Comes after the frame is set, because the photos extend that height once more.
    if (nearby_) {
        showNearbyProfileInfo(y);
    }
}

void KNNProfileView::showNearbyProfileInfo(double top) {
    const base::Array& photos = model_->newestPhotoItems();
    // Without photos there is no title strip either, and the height set by showProfileInfo stands.
    if (photos.empty()) {
        return;
    }
    const double width = bounds().width();
    photoTitle_ = KNNProfileCell::initTitleCell("最近照片", width, top);
    addSubview(photoTitle_);
    auto items = std::make_shared<std::vector<KNNearbyUserNewPhotoItem>>();
    for (const base::Value& photo : photos) {
        items->push_back(KNNearbyUserNewPhotoItem::initWithDictionary(photo));
    }
    nearbyPhotos_ = KNNearbyProfileView::create();
    nearbyPhotos_->setNeabyPhotoItems(std::move(items));
    std::weak_ptr<KNNProfileView> weak = std::static_pointer_cast<KNNProfileView>(shared_from_this());
    nearbyPhotos_->setPhotoClickBlock([weak](int32_t index) {
        const auto view = weak.lock();
        if (const auto delegate = view ? view->delegate_.lock() : nullptr) {
            delegate->nativeProfileViewPhotoClicked(*view, index);
        }
    });
    // Asked only after the items are handed over, so that the height can follow from them.
    const double height = nearbyPhotos_->nearbyProfileHeightAccordingDataSource();
    nearbyPhotos_->setFrame(gfx::Rect(0, top + kStripHeight + rowMargin_, width, height));
    addSubview(nearbyPhotos_);
    gfx::Rect grown = frame();
    // Replaces the earlier height with the lower edge of the photos. With top 180, a rowMargin_ of
    // 5 and photos 100 high that is 180 + 27 + 5 + 100 = 312.
    grown.size.height = nearbyPhotos_->frame().maxY();
    setFrame(grown);
}

// State 4 stands for an accepted request and 5 for an ignored one; any other leaves the page
// alone. The notice takes the buttons' place at the same top and height, so the sections need not
// move.
void KNNProfileView::updateFriendReqInfo(int32_t state) {
    if (state != 4 && state != 5) {
        return;
    }
    // The notice itself is in the list too, so a second report takes it off before it is added
    // again below.
    for (const ui::ButtonPtr* button : {&acceptFriendBtn_, &denyFriendBtn_, &acceptDenyBtn_}) {
        if (*button) {
            (*button)->removeFromSuperview();
        }
    }
    // Built once and kept; later calls change only the title. At a width of 320 it is 298 wide,
    // with 11 free on each side.
    if (!acceptDenyBtn_) {
        acceptDenyBtn_ = ui::Button::create(gfx::Rect(11, kButtonTop, bounds().width() - 22, kButtonHeight));
        const auto skin = KCResManager::sharedInstance();
        if (const auto font = skin->fontForKey("acceptIgnoreBtnLabel")) {
            acceptDenyBtn_->titleLabel()->setFont(*font);
        }
        if (const auto color = skin->colorForKey("acceptIgnoreBtnLabel")) {
            acceptDenyBtn_->setTitleColor(*color, ui::ControlStateNormal);
            // The button stays disabled, so the color and the title are set for that state as well
            // as for the normal one.
            acceptDenyBtn_->setTitleColor(*color, ui::ControlStateDisabled);
        }
        acceptDenyBtn_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("accept_ignore_btn_bg"),
                                           ui::ControlStateNormal);
        acceptDenyBtn_->setEnabled(false);
        acceptDenyBtn_->setUserInteractionEnabled(false);
    }
    const std::string title = state == 5 ? "已经忽略此好友申请" : "已经接受此好友申请";
    acceptDenyBtn_->setTitle(title, ui::ControlStateNormal);
    acceptDenyBtn_->setTitle(title, ui::ControlStateDisabled);
    addSubview(acceptDenyBtn_);
}

// Undoes what showProfileInfo added, apart from the frame's height. The relation buttons and the
// notice stay where they are.
void KNNProfileView::clearProfileInfo() {
    for (const auto& section : sections_) {
        section->removeFromSuperview();
    }
    sections_.clear();
    friendsInfoSection_ = nullptr;
    // Both are converted to the common view type so that one loop can serve them; either may be
    // null.
    for (const ui::ViewPtr& view : {ui::ViewPtr(photoTitle_), ui::ViewPtr(nearbyPhotos_)}) {
        if (view) {
            view->removeFromSuperview();
        }
    }
    photoTitle_ = nullptr;
    nearbyPhotos_ = nullptr;
}

void KNNProfileView::reloadProfileInfo() {
    if (!model_) {
        return;
    }
    // Must come before the build, or the new sections would be laid over the old ones.
    clearProfileInfo();
    showProfileInfo(profileInfoTop_);
    // The rebuilt sections can differ in height, so the delegate is told once the new frame is
    // set. load sends no such message.
    if (const auto delegate = delegate_.lock()) {
        delegate->nativeProfileViewFrameChanged(*this);
    }
}

void KNNProfileView::rebuild() {
    reloadProfileInfo();
}

void KNNProfileView::changeSkinAction(KCResManager& manager) {
    // New sections fetch their pictures and colors as they are laid out, so rebuilding brings in
    // the skin. Without a model only the background below changes.
    reloadProfileInfo();
    setBackgroundColor(manager.colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
}

// Sections without a button are left out, so the list is empty on another member's profile; the
// order is that of the page.
std::vector<ui::ButtonPtr> KNNProfileView::editButtons() const {
    std::vector<ui::ButtonPtr> buttons;
    for (const auto& section : sections_) {
        if (const auto& button = section->editButton()) {
            buttons.push_back(button);
        }
    }
    return buttons;
}

// --- Editor reports

void KNNProfileView::editBasicInfomation(const KNNProfileItems& items) {
    if (model_) {
        // The editor reports its five rows; the others (the member's ID) stay, and rows keep the page's order.
        static constexpr std::string_view kOrder[] = {"姓名", "凯沃ID", "性别", "生日", "家乡", "所在地"};
        // A copy, so the merge below reads the old rows while it fills a new list.
        const KNNProfileItems shown = model_->basicInfo() ? *model_->basicInfo() : KNNProfileItems();
        // Returns a pointer into the given list, or null if the name is missing; of several rows
        // with one name the first wins.
        const auto valueIn = [](const KNNProfileItems& rows, std::string_view name) -> const std::string* {
            const auto it =
                std::find_if(rows.begin(), rows.end(), [name](const auto& row) { return row.name == name; });
            return it == rows.end() ? nullptr : &it->value;
        };
        auto merged = std::make_shared<KNNProfileItems>();
        for (const std::string_view name : kOrder) {
            const std::string* value = valueIn(items, name);
            // The old value is used only for a name the editor did not report. A reported empty
            // value stands and removes the row: "家乡" sent as "" disappears, while "家乡" not sent at
            // all stays.
            if (!value) {
                value = valueIn(shown, name);
            }
            if (value && !value->empty()) {
                merged->push_back({std::string(name), *value});
            }
        }
        // Rows with names outside the fixed order are kept and follow at the end, in their old
        // sequence.
        for (const KNNProfileItem& row : shown) {
            if (std::find(std::begin(kOrder), std::end(kOrder), row.name) == std::end(kOrder)) {
                merged->push_back(row);
            }
        }
        model_->setBasicInfo(std::move(merged));
    }
    rebuild();
}

void KNNProfileView::editSchool() {
    rebuild();
}

void KNNProfileView::addSchool(const std::vector<KNNSchoolItem>& schools, int32_t kind) {
    if (!model_) {
        return;
    }
    // The model may have no school lists yet, and the assignment below needs a map to write to.
    if (!model_->schoolInfo()) {
        model_->setSchoolInfo(std::make_shared<KNNSchoolLists>());
    }
    // The kind is an index into kSchoolKinds. The given schools replace that kind's whole list
    // instead of being appended, and a kind out of range changes no data but still rebuilds.
    if (kind >= 0 && kind < static_cast<int32_t>(kSchoolKinds.size())) {
        (*model_->schoolInfo())[std::string(kSchoolKinds[static_cast<size_t>(kind)].listKey)] = schools;
    }
    editSchool();
}

void KNNProfileView::editWork(const KNNWorkPlaces& places) {
    if (model_) {
        // The model gets its own copy, so the caller's list may change or go away afterwards.
        model_->setWorkplaceInfo(std::make_shared<KNNWorkPlaces>(places));
    }
    rebuild();
}

void KNNProfileView::updateWork(const KNNWorkPlaces& places, bool) {
    editWork(places);
}

// Replaces all interests at once: a key that is missing or has an empty text is gone afterwards.
// The caller must therefore send the unchanged texts too, unlike with editBasicInfomation, where
// unreported rows stay.
void KNNProfileView::editInterest(const std::map<std::string, std::string>& texts) {
    auto lists = std::make_shared<KNNInterestLists>();
    for (std::string_view key : kInterestKeys) {
        if (const auto it = texts.find(std::string(key)); it != texts.end() && !it->second.empty()) {
            (*lists)[std::string(key)] = KNNSplitInterestText(it->second);
        }
    }
    if (model_) {
        model_->setInterestInfo(std::move(lists));
    }
    rebuild();
}
