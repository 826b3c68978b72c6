/*
 * Lets the member tick friends and pages from up to three lists and hands the picks to a client.
 * currentAtType_ says which of the model's lists the table shows, and isSearch_ puts the search
 * results in its place; entryAt turns a row into an entry under both. A tick is held in four
 * places, the model, the token field, stateDictionary_ and atDataForRecordView_, which
 * isCheckedCell and customTextDidDelete keep in step. initWithOwnerId has to run before loadView,
 * which reads the owner to choose the hint and the tabs.
 */
#include "KNClasses/Floors/Publisher/KNAtFriendViewController.h"

#include "KNClasses/Floors/Publisher/KNFastAtFriendView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace {

// The token field starts at 44 and is 41 high, so the tabs start at 85 and the table at 85 + 44 =
// 129. customTextDidChangeSize arrives at the same numbers for a field of height 41.
constexpr double kTabTop = 85;
constexpr double kTabHeight = 44;
constexpr double kFieldHeight = 41;

// Pages carry their id under another key than people, so the list decides where to look. The id
// may be a number or text; 0 is the answer when neither can be read.
int64_t idOf(const base::Value& entry, int list) {
    const base::Value& id = entry.find(list == KNAtFriendsModel::kPages ? "id" : "user_id");
    if (auto number = id.asInt64()) {
        return *number;
    }
    if (auto text = id.asString()) {
        try {
            // Text that does not start with a number, or whose number is too large, makes stoll
            // throw, and the entry then gets id 0.
            return std::stoll(std::string(*text));
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

std::string nameOf(const base::Value& entry, int list) {
    return std::string(
        entry.find(list == KNAtFriendsModel::kPages ? "page_name" : "user_name").asString().value_or(""));
}

} // namespace

// --- Cell

KNAtFriendsTableItemCell::KNAtFriendsTableItemCell(double indexViewWidth)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kIdentifier)), indexViewWidth_(indexViewWidth) {}

// The subviews are null until build() has run, so a cell made with the constructor alone cannot
// take setObject or a layout.
std::shared_ptr<KNAtFriendsTableItemCell> KNAtFriendsTableItemCell::create(double indexViewWidth) {
    auto cell = std::make_shared<KNAtFriendsTableItemCell>(indexViewWidth);
    cell->build();
    return cell;
}

void KNAtFriendsTableItemCell::build() {
    auto skin = KCResManager::sharedInstance();
    selectImageView_ = ui::ImageView::create();
    headImageView_ = KNUserHead::create(gfx::Rect(58, 12, 35, 35));
    nameLabel_ = ui::Label::create();
    detailLabel_ = ui::Label::create();
    KNFastAtFriendViewCellCell::styleFriendRow(*this, *nameLabel_, *detailLabel_);
    publicImage_ = ui::ImageView::create();
    publicImage_->setImage(skin->imageForKey("publish_at_page"));
    for (const auto& part : std::initializer_list<std::shared_ptr<ui::View>>{selectImageView_, headImageView_,
                                                                             nameLabel_, detailLabel_, publicImage_}) {
        contentView()->addSubview(part);
    }
    setCellUnChecked();
}

void KNAtFriendsTableItemCell::setCellChecked() {
    selectImageView_->setImage(KCResManager::sharedInstance()->imageForKey("chat_checkbox_sel"));
}

void KNAtFriendsTableItemCell::setCellUnChecked() {
    selectImageView_->setImage(KCResManager::sharedInstance()->imageForKey("chat_checkbox"));
}

// Fills the row from a person's or a page's keys. Type 0 counts as a person, and an entry that is
// no dictionary leaves the old texts and id. The tick is not touched here, so the caller sets it
// afterwards from friendId().
void KNAtFriendsTableItemCell::setObject(const base::Value& entry, int cellType) {
    cellType_ = cellType == 0 ? kPerson : cellType;
    if (!entry.isDictionary()) {
        return;
    }
    const int list = cellType_ == kPage ? KNAtFriendsModel::kPages : KNAtFriendsModel::kFriends;
    friendId_ = idOf(entry, list);
    nameLabel_->setText(nameOf(entry, list));
    detailLabel_->setText(cellType_ == kPage ? "好友:" + std::string(entry.find("fans_count").asString().value_or("0"))
                                             : std::string(entry.find("network").asString().value_or("")));
    publicImage_->setHidden(cellType_ != kPage);
    headImageView_->setImageWithResetURL(entry.find("head_url").asString().value_or(""), gfx::Size(35, 35),
                                         KCResManager::sharedInstance()->imageForKey("main_head_profile"));
    // The label widths and the badge position follow from the new texts, so they have to be worked
    // out again.
    setNeedsLayout();
}

// The name starts at 98 and takes its text's width, up to a limit that leaves room for the letter
// index. In a row 320 wide that limit is 320 - (20 + 108) = 192 with an index of 20, and 212
// without one.
void KNAtFriendsTableItemCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double h = bounds().height();
    const double w = bounds().width();
    selectImageView_->setFrame(gfx::Rect(11, (h - 26) / 2, 26, 26));
    headImageView_->setFrame(gfx::Rect(58, (h - 35) / 2, 35, 35).integral());
    double nameWidth = std::min(std::ceil(gfx::TextMeasure::width(nameLabel_->text(), nameLabel_->font())),
                                w - (indexViewWidth_ + 108));
    if (cellType_ == kPage) {
        const auto badge = publicImage_->image();
        const gfx::Size b = badge ? badge->size() : gfx::Size(16, 16);
        // A page's name also leaves room for the badge behind it. With a badge 16 wide in a row of
        // 320 the name gets at most 320 - 15 - 16 - 5 - 98 = 186, so the badge starts at 98 + 186
        // + 5 = 289 and ends at 305, 15 before the edge.
        nameWidth = std::min(nameWidth, w - 15 - b.width - 5 - 98);
        publicImage_->setFrame(gfx::Rect(98 + nameWidth + 5, 15, b.width, b.height));
    }
    nameLabel_->setFrame(gfx::Rect(98, 15, nameWidth, 17.5));
    // The second line is cut at 80 for a page's count and at 150 for a person's network.
    const double detailWidth = std::min(std::ceil(gfx::TextMeasure::width(detailLabel_->text(), detailLabel_->font())),
                                        cellType_ == kPage ? 80.0 : 150.0);
    detailLabel_->setFrame(gfx::Rect(98, 32.5, detailWidth, 17.5));
}

// --- Picker

void KNAtFriendViewController::createModel() {
    setModel(KNAtFriendsModel::create());
}

// Chooses the first list and starts loading it: the friends list when there is an owner, otherwise
// the frequent list. The type is set on the model before the load because modelDidFinishLoad reads
// the current list back from there.
void KNAtFriendViewController::initWithOwnerId(std::optional<int64_t> ownerId) {
    ownerId_ = ownerId;
    if (ownerId) {
        atModel().setOwnerId(*ownerId);
    }
    currentAtType_ = ownerId ? KNAtFriendsModel::kFriends : KNAtFriendsModel::kRecent;
    atModel().setFriendListType(currentAtType_);
    ownerId ? atModel().loadAllFriends() : atModel().loadRecentlyAttedFriends();
}

void KNAtFriendViewController::loadView() {
    KNPublishBaseViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    auto skin = KCResManager::sharedInstance();
    accessoryBar()->setTitle("点名");
    accessoryBar()->setRightButtonEnable(true);
    accessoryBar()->rightButton()->setBackgroundImage(nullptr, ui::ControlStateNormal);
    accessoryBar()->rightButton()->setImage(skin->imageForKey("navigationbar_btn_complete"), ui::ControlStateNormal);
    const gfx::Color background = skin->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor());
    view()->setBackgroundColor(background);
    tableView()->setBackgroundColor(background);

    // The field gets this controller as its delegate and the tab buttons get a weak pointer made
    // from it, so the controller must already be owned by a shared pointer here.
    auto self = std::dynamic_pointer_cast<KNAtFriendViewController>(shared_from_this());
    searchBar_ = KNCustomText::create(gfx::Rect(0, 44, screen.width, kFieldHeight),
                                      std::static_pointer_cast<KNCustomTextDelegate>(self));
    searchBar_->textField()->setReturnKeyType(ui::ReturnKeyType::Done);
    searchBar_->textField()->setPlaceholder(ownerId_ ? "由于隐私仅可@共同好友(最多10次)" : "想用@提到谁?(最多10次)");
    auto left = ui::Label::create(gfx::Rect(13, 5.5, 63, 30));
    left->setText("@好友:");
    left->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(left.get(), "13WhiteTextViewPlaceholder");
    searchBar_->setLeftView(left);
    searchBar_->setTokenImages(UIImageKNAdditions::middleStretchableImageWithKey("atfriend_name_bg"),
                               UIImageKNAdditions::middleStretchableImageWithKey("atfriend_name_bg_sl"));
    auto basemap = ui::ImageView::create(gfx::Rect(0, 0, screen.width, 45));
    basemap->setImage(UIImageKNAdditions::middleStretchableImageWithKey("search_basemap"));
    searchBar_->setBackgroundView(basemap);
    view()->addSubview(searchBar_);

    tabview_ = std::make_shared<ui::View>(gfx::Rect(0, kTabTop, screen.width, kTabHeight));
    auto strip = ui::ImageView::create(gfx::Rect(0, 0, screen.width, 49));
    strip->setImage(UIImageKNAdditions::middleStretchableImageWithKey("publish_at_tabBackgroundView"));
    tabview_->addSubview(strip);
    struct Tab {
        int tag;
        const char* title;
        const char* image;
    };
    // The tags carry the list number: tag % 100 - 1 turns 101, 102 and 103 into 0, 1 and 2, which
    // have to match the model's list constants. With an owner there is no frequent tab, and the
    // remaining tabs keep their tags.
    std::vector<Tab> tabs =
        ownerId_ ? std::vector<Tab>{{102, "好友", "publsih_at_left_bg"}, {103, "公共主页", "publsih_at_right_bg"}}
                 : std::vector<Tab>{{101, "常用", "publsih_at_left_bg"},
                                    {102, "好友", "publsih_at_mid_bg"},
                                    {103, "公共主页", "publsih_at_right_bg"}};
    const double width = ownerId_ ? 130 : 88;
    // The row of tabs is centred: on a screen 320 wide, three tabs of 88 take 264 and start at 28,
    // and two of 130 take 260 and start at 30.
    double x = (screen.width - width * static_cast<double>(tabs.size())) / 2;
    std::weak_ptr<KNAtFriendViewController> weak = self;
    for (const Tab& tab : tabs) {
        auto button = ui::Button::create(gfx::Rect(x, 8, width, 28));
        button->setTag(tab.tag);
        button->setTitle(std::string(tab.title), ui::ControlStateNormal);
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(tab.image),
                                   ui::ControlStateNormal);
        // The pressed picture also serves the selected state, so the current tab looks held down.
        const auto pressed = UIImageKNAdditions::middleStretchableImageWithKey(std::string(tab.image) + "_hl");
        button->setBackgroundImage(pressed, ui::ControlStateHighlighted);
        button->setBackgroundImage(pressed, ui::ControlStateSelected);
        skin->setButton(button.get(), "56AtFunctionCategoryButton", false);
        button->setAdjustsImageWhenHighlighted(false);
        button->setSelected(tab.tag % 100 - 1 == currentAtType_);
        // The view tree holds the buttons and they hold this callback; the weak binding keeps them
        // from holding the controller in turn.
        button->addTarget(this, ui::ControlEventTouchDown,
                          base::bindWeak(weak, [list = tab.tag % 100 - 1](KNAtFriendViewController& picker,
                                                                          ui::Control&) { picker.selectTab(list); }));
        tabview_->addSubview(button);
        tabButtons_.push_back(button);
        x += width;
    }
    view()->addSubview(tabview_);

    // On a screen 480 high this gives 480 - 20 - 85 - 44 = 331. customTextDidChangeSize takes off
    // the same 20, so the two have to be changed together.
    tableView()->setFrame(gfx::Rect(0, kTabTop + kTabHeight, screen.width, screen.height - 20 - kTabTop - kTabHeight));
    setOverlayStatus(KNOverlayView::kStatusLoading);
}

// Switches the table to another list and loads that list if the model holds nothing for it yet. A
// tap on the current tab skips this and just refreshes the buttons and the field.
void KNAtFriendViewController::selectTab(int list) {
    if (list != currentAtType_) {
        // The type changes before the reload, because the table's answers are looked up through
        // it.
        currentAtType_ = list;
        reloadTable();
        setOverlayStatus(KNOverlayView::kStatusNone);
        atModel().setFriendListType(list);
        // Only emptiness is tested, so a list that came back empty is asked for again the next
        // time its tab is chosen.
        const bool held = (list == KNAtFriendsModel::kRecent && !atModel().recentlyAttedFriendsList().empty()) ||
                          (list == KNAtFriendsModel::kFriends && !atModel().allFriendsList().empty()) ||
                          (list == KNAtFriendsModel::kPages && !atModel().publicPageFriendsList().empty());
        if (!held) {
            list == KNAtFriendsModel::kRecent  ? atModel().loadRecentlyAttedFriends()
            : list == KNAtFriendsModel::kPages ? atModel().loadPublicPageFriends()
                                               : atModel().loadAllFriends();
            setOverlayStatus(KNOverlayView::kStatusLoading);
        }
    }
    for (const auto& button : tabButtons_) {
        button->setSelected(button->tag() % 100 - 1 == list);
    }
    // The field does not exist before loadView.
    if (searchBar_) {
        searchBar_->resResponderAct();
    }
}

// Gives the flat list behind the current tab. The table itself reads the friends from the model's
// sectioned list; the flat one serves there for the test whether there are any.
const base::Array& KNAtFriendViewController::shownList() const {
    switch (currentAtType_) {
    case KNAtFriendsModel::kRecent:
        return atModel().recentlyAttedFriendsList();
    case KNAtFriendsModel::kPages:
        return atModel().publicPageFriendsList();
    default:
        return atModel().allFriendsList();
    }
}

void KNAtFriendViewController::reloadTable() {
    if (tableView()) {
        tableView()->reloadData();
    }
}

void KNAtFriendViewController::setEmptyState() {
    const char* text = currentAtType_ == KNAtFriendsModel::kRecent    ? "当前无常用好友"
                       : currentAtType_ == KNAtFriendsModel::kFriends ? "当前无好友"
                                                                      : "当前无内容";
    // The overlay belongs to the view, so an answer that comes before the view is loaded leaves it
    // alone.
    if (!isViewLoaded()) {
        return;
    }
    if (shownList().empty()) {
        overlayView()->setEmptyText(text);
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

// Handles the answer for whichever list the model says is current. The first answer may also move
// the picker on to the friends list, or start a second load beside the first.
void KNAtFriendViewController::modelDidFinishLoad(KNModel&) {
    currentAtType_ = atModel().friendListType();
    if (isfirstLoad_) {
        isfirstLoad_ = false;
        const base::Value recent = KCDataPersistenceAssistant::getRecentlyAttedFriendsList();
        // The locally stored frequent list is what counts here. When it is empty the picker goes
        // to the friends tab and returns without a reload, since the answer to the load started
        // here comes through this method again and fills the table.
        if (currentAtType_ == KNAtFriendsModel::kRecent && (!recent.isArray() || recent.size() == 0)) {
            currentAtType_ = KNAtFriendsModel::kFriends;
            atModel().setFriendListType(KNAtFriendsModel::kFriends);
            for (const auto& button : tabButtons_) {
                button->setSelected(button->tag() == 102);
            }
            atModel().loadAllFriends();
            return;
        }
        // The friends are fetched beside the frequent list, for the search and the other tab.
        if (!ownerId_ && atModel().allFriendsList().empty()) {
            // The list type stays as it is, so this load is not a change of tab.
            atModel().setMethod("friends/getFriends");
            atModel().load(false);
        }
    }
    reloadTable();
    setEmptyState();
}

void KNAtFriendViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    setOverlayStatus(KNOverlayView::kStatusError);
}

// A missing id and a stored false both mean unticked, because unticking keeps the key and sets it
// to false.
bool KNAtFriendViewController::isChecked(int64_t id) const {
    const auto it = stateDictionary_.find(id);
    return it != stateDictionary_.end() && it->second;
}

// --- Table

int KNAtFriendViewController::numberOfSectionsInTableView(ui::TableView&) {
    if (currentAtType_ == KNAtFriendsModel::kFriends && !isSearch_) {
        return std::max<int>(1, static_cast<int>(atModel().sectionedFriendsList().size()));
    }
    return 1;
}

int KNAtFriendViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (isSearch_) {
        // An empty result still counts as one row. entryAt finds nothing for it, so
        // cellForRowAtIndexPath shows the no-result text there.
        return std::max<int>(1, static_cast<int>(atModel().searchData().size()));
    }
    if (currentAtType_ == KNAtFriendsModel::kFriends) {
        const base::Array& sections = atModel().sectionedFriendsList();
        // With no friends there is still section 0, which lies past the end of the empty list and
        // so gets 0 rows.
        return section < static_cast<int>(sections.size())
                   ? static_cast<int>(sections[static_cast<size_t>(section)].find("personsInfo").size())
                   : 0;
    }
    return static_cast<int>(shownList().size());
}

// Finds the entry behind a row in the search results, the friends sections or the flat list, in
// that order, and gives null when the row or section lies past the end. The pointer leads into the
// model's own array, so it must not be kept across a search or a load.
const base::Value* KNAtFriendViewController::entryAt(const ui::IndexPath& indexPath) const {
    const auto row = static_cast<size_t>(indexPath.row);
    if (isSearch_) {
        return row < atModel().searchData().size() ? &atModel().searchData()[row] : nullptr;
    }
    if (currentAtType_ == KNAtFriendsModel::kFriends) {
        const base::Array& sections = atModel().sectionedFriendsList();
        if (static_cast<size_t>(indexPath.section) >= sections.size()) {
            return nullptr;
        }
        const base::Value& persons = sections[static_cast<size_t>(indexPath.section)].find("personsInfo");
        return row < persons.size() ? &persons.asArray()[row] : nullptr;
    }
    return row < shownList().size() ? &shownList()[row] : nullptr;
}

ui::TableViewCellPtr KNAtFriendViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
    const base::Value* entry = entryAt(indexPath);
    // No entry means the single row of an empty search, which gets its own cell kind, so its
    // centred grey text does not mix with the friend rows.
    if (!entry) {
        auto cell = tableView.dequeueReusableCellWithIdentifier("emptycell");
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "emptycell");
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            cell->textLabel()->setText(std::string(kNoResultText));
            cell->textLabel()->setTextAlignment(gfx::TextAlignment::Center);
            cell->textLabel()->setFont(
                gfx::Font::fontWithName("STHeitiSC-Medium", 12).value_or(gfx::Font::systemFont(12)));
            cell->textLabel()->setTextColor(gfx::Color::rgb255(150, 150, 150));
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KNAtFriendsTableItemCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(KNAtFriendsTableItemCell::kIdentifier)));
    if (!cell) {
        cell = KNAtFriendsTableItemCell::create(currentAtType_ == KNAtFriendsModel::kFriends ? 20 : 0);
    }
    // The frequent list holds people, so it is read with the same keys as the friends list.
    cell->setObject(*entry, currentAtType_ == KNAtFriendsModel::kPages ? KNAtFriendsTableItemCell::kPage
                                                                       : KNAtFriendsTableItemCell::kPerson);
    // A reused cell still shows the tick of its former row, so the state is set both ways.
    isChecked(cell->friendId()) ? cell->setCellChecked() : cell->setCellUnChecked();
    return cell;
}

// Headings belong to the friends list outside a search; elsewhere there is one section without a
// title.
std::optional<std::string> KNAtFriendViewController::titleForHeaderInSection(ui::TableView&, int section) {
    if (currentAtType_ != KNAtFriendsModel::kFriends || isSearch_) {
        return std::nullopt;
    }
    const base::Array& sections = atModel().sectionedFriendsList();
    if (static_cast<size_t>(section) >= sections.size()) {
        return std::nullopt;
    }
    return std::string(sections[static_cast<size_t>(section)].find("letter").asString().value_or(""));
}

// The letters come from the same sections and in the same order as the headings, so position n in
// the index stands for section n.
std::vector<std::string> KNAtFriendViewController::sectionIndexTitlesForTableView(ui::TableView&) {
    std::vector<std::string> letters;
    if (currentAtType_ == KNAtFriendsModel::kFriends && !isSearch_) {
        for (const base::Value& section : atModel().sectionedFriendsList()) {
            letters.emplace_back(section.find("letter").asString().value_or(""));
        }
    }
    return letters;
}

// Despite the name this toggles the row: it ticks an unticked entry and unticks a ticked one, in
// the model, the field and both local records.
void KNAtFriendViewController::isCheckedCell(const ui::IndexPath& indexPath) {
    const base::Value* entry = entryAt(indexPath);
    if (!entry) {
        return;
    }
    const int list = currentAtType_ == KNAtFriendsModel::kPages ? KNAtFriendsModel::kPages : KNAtFriendsModel::kFriends;
    // The id and the name are copied out first, because the calls below change the model that the
    // entry points into.
    const int64_t id = idOf(*entry, list);
    const std::string name = nameOf(*entry, list);
    // This may be null, for instance for a row that is not on screen, hence the tests before the
    // tick is drawn.
    const auto cell =
        std::dynamic_pointer_cast<KNAtFriendsTableItemCell>(tableView()->cellForRowAtIndexPath(indexPath));
    if (!isChecked(id)) {
        // The model is asked first because it can refuse another friend. On a refusal the alert is
        // shown and the method returns with the field, the tick and the records unchanged.
        if (!atModel().AtAFriend(id, name)) {
            if (alertView_) {
                // The alert about to be replaced loses its delegate, so it can no longer call back
                // here.
                alertView_->setDelegate({});
            }
            alertView_ = KVAlertView::alertViewWith(
                KCError::errorWithCode(kTooManyCode, std::nullopt).titleForError(), std::nullopt,
                std::weak_ptr<KVAlertViewDelegate>(std::dynamic_pointer_cast<KVAlertViewDelegate>(shared_from_this())),
                false);
            alertView_->show();
            return;
        }
        searchBar_->addItemWithKey(id, name, false);
        if (cell) {
            cell->setCellChecked();
        }
        stateDictionary_[id] = true;
        // A record is a dictionary with the id as text for its key, such as "123" holding the
        // userName. Removal finds it again by that same text.
        atDataForRecordView_.push_back(base::Value(
            base::Dictionary{{std::to_string(id), base::Value(base::Dictionary{{"userName", base::Value(name)}})}}));
    } else {
        atModel().removeAttedFriendForKey(id);
        std::erase_if(atDataForRecordView_,
                      [&](const base::Value& record) { return record.contains(std::to_string(id)); });
        searchBar_->deleteItemWithKey(id);
        stateDictionary_[id] = false;
        if (cell) {
            cell->setCellUnChecked();
        }
    }
}

void KNAtFriendViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (isSearch_) {
        // The row with the no-result text can be tapped too, but there is nothing to pick.
        if (atModel().searchData().empty()) {
            return;
        }
        // The pick has to come before isSearch_ is cleared, since entryAt would otherwise look up
        // the same row number in the tab's list and tick somebody else.
        isCheckedCell(indexPath);
        isSearch_ = false;
        // Called by hand because the end of the search brings the tabs back even if the field
        // keeps its size.
        customTextDidChangeSize(*searchBar_, searchBar_->frame().size);
        reloadTable();
    } else {
        isCheckedCell(indexPath);
    }
    searchBar_->resResponderAct();
}

// --- Token field

void KNAtFriendViewController::customTextDidChangeSize(KNCustomText&, gfx::Size size) {
    // loadView makes the field before the tabs, so a size may be reported while there is nothing
    // to move yet.
    if (!tabview_ || !tableView()) {
        return;
    }
    const double screenHeight = gfx::Screen::size().height;
    const double h = size.height;
    gfx::Rect strip = tabview_->frame();
    tabview_->setFrame(gfx::Rect(strip.x(), h + 44, strip.width(), strip.height()));
    gfx::Rect table = tableView()->frame();
    if (isSearch_) {
        tabview_->setHidden(true);
        tableView()->setFrame(gfx::Rect(table.x(), h + 44, table.width(), screenHeight - 20 - 44 - h));
    } else {
        tabview_->setHidden(false);
        const double y = h + 44 + kTabHeight;
        tableView()->setFrame(gfx::Rect(table.x(), y, table.width(), screenHeight - 20 - y));
    }
}

// The way back from the field: a token deleted there is taken out of the model and the records,
// and a ticked key becomes unticked. The table is reloaded because the row may be visible in the
// current list.
void KNAtFriendViewController::customTextDidDelete(int64_t key) {
    atModel().removeAttedFriendForKey(key);
    std::erase_if(atDataForRecordView_,
                  [&](const base::Value& record) { return record.contains(std::to_string(key)); });
    stateDictionary_[key] = !isChecked(key);
    reloadTable();
}

bool KNAtFriendViewController::customTextShouldReturn(KNCustomText& field) {
    // Without results, or with nothing or a single blank typed, the search ends and the unmatched
    // text is cleared. Otherwise the results stay for the member to choose from.
    if (atModel().searchData().empty() || atModel().searchText().empty() || atModel().searchText() == " ") {
        isSearch_ = false;
        field.clearNotMatchText();
        reloadTable();
    }
    customTextDidChangeSize(field, field.frame().size);
    return true;
}

void KNAtFriendViewController::textDidChange(KNCustomText&, const std::string& text) {
    if (!text.empty()) {
        isSearch_ = true;
        // The search runs before the reload below, which reads the row count and the entries from
        // searchData().
        atModel().search(text);
    } else {
        isSearch_ = false;
    }
    reloadTable();
}

// --- Bar

void KNAtFriendViewController::dismiss() {
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->dismissModelViewController(1);
    }
}

void KNAtFriendViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    if (const auto client = client_.lock()) {
        // The client gets a pointer to the model's own data, so it has to copy whatever it wants
        // to keep.
        client->atFriendFinished(&atModel().atData());
    }
    // The frequent list is updated from the picks whether or not the client still exists;
    // cancelling leaves it as it was.
    atModel().updateRecentlyAttedFriendsLocally(atModel().atData());
    dismiss();
}

void KNAtFriendViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    if (const auto client = client_.lock()) {
        // Cancelling makes two calls, first a finish with null and then the cancel, so a client
        // has to accept null in atFriendFinished.
        client->atFriendFinished(nullptr);
        client->atFriendCancel();
    }
    dismiss();
}
