/*
 * Filters the cached friends by the typed text and shows the matches in a table laid over a parent
 * view. friendData_ keeps the whole list as annotate prepared it; search copies matching entries
 * into searchData_, which the table's rows index. showFastAtFriendView adds or removes the view
 * depending on whether anything matched, and a tapped row goes to the delegate as mention text
 * before the view hides. If the pinyin table is not there yet, PinyinWatch repeats annotate and
 * the current search when it arrives.
 */
#include "KNClasses/Floors/Publisher/KNFastAtFriendView.h"

#include "KNClasses/Floors/Lists/KNAtFriendsModel.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

// Sorts the cached friends again once the pinyin table has arrived.
class KNFastAtFriendView::PinyinWatch final : public PinyinObserver {
public:
    // The view owns the watch, so the watch holds the view weakly; a shared_ptr here would keep
    // both alive for good.
    explicit PinyinWatch(std::weak_ptr<KNFastAtFriendView> view) : view_(std::move(view)) {}
    void pinyinLoaded() override {
        if (const auto view = view_.lock()) {
            view->annotate();
            // The rows on show were matched without pinyin, so the same text may now give other
            // matches. With no text there is no search to repeat.
            if (!view->searchText_.empty()) {
                view->search(view->searchText_);
            }
        }
    }

private:
    std::weak_ptr<KNFastAtFriendView> view_;
};

// --- Row

KNFastAtFriendViewCellCell::KNFastAtFriendViewCellCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kIdentifier)) {}

std::shared_ptr<KNFastAtFriendViewCellCell> KNFastAtFriendViewCellCell::create() {
    auto cell = std::make_shared<KNFastAtFriendViewCellCell>();
    cell->build();
    return cell;
}

void KNFastAtFriendViewCellCell::styleFriendRow(ui::TableViewCell& cell, ui::Label& name, ui::Label& detail) {
    auto skin = KCResManager::sharedInstance();
    cell.setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto background = ui::ImageView::create();
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg"));
    background->setHighlightedImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
    cell.setBackgroundView(background);
    name.setBackgroundColor(gfx::Color::clearColor());
    name.setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    skin->setLabel(&name, "4ListMainLabel");
    detail.setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(&detail, "5ListViceLabel");
    // Comes after the skin's style so that a font set there does not replace size 12.
    detail.setFont(gfx::Font::systemFont(12));
}

void KNFastAtFriendViewCellCell::build() {
    headImageView_ = KNUserHead::create(gfx::Rect(8, 2, 41, 41));
    nameLabel_ = ui::Label::create();
    detailLabel_ = ui::Label::create();
    styleFriendRow(*this, *nameLabel_, *detailLabel_);
    contentView()->addSubview(headImageView_);
    contentView()->addSubview(nameLabel_);
    contentView()->addSubview(detailLabel_);
}

// Missing fields become empty text, so a reused row does not keep the previous friend's name or
// network. flex_url is used only when head_url is missing or empty. An entry that is no dictionary
// leaves the row as it was.
void KNFastAtFriendViewCellCell::setObject(const base::Value& friendEntry) {
    if (!friendEntry.isDictionary()) {
        return;
    }
    nameLabel_->setText(std::string(friendEntry.find("user_name").asString().value_or("")));
    detailLabel_->setText(std::string(friendEntry.find("network").asString().value_or("")));
    std::string head(friendEntry.find("head_url").asString().value_or(""));
    if (head.empty()) {
        head = std::string(friendEntry.find("flex_url").asString().value_or(""));
    }
    headImageView_->setImageWithResetURL(head, gfx::Size(41, 41),
                                         KCResManager::sharedInstance()->imageForKey("main_head_profile"));
    // The label widths are measured from the texts, so a reused row has to be laid out again.
    setNeedsLayout();
}

void KNFastAtFriendViewCellCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double height = bounds().height();
    // In a row of 45 the head sits at y (45 - 41) / 2 = 2, and the two labels cover 3 to 23.5 and
    // 23.5 to 44.
    headImageView_->setFrame(gfx::Rect(8, (height - 41) / 2, 41, 41).integral());
    const double nameWidth = std::ceil(gfx::TextMeasure::width(nameLabel_->text(), nameLabel_->font()));
    nameLabel_->setFrame(gfx::Rect(54, 3, nameWidth, 20.5));
    // On a screen 320 wide the detail gets at most 259, so from x 54 it ends at 313 at the latest.
    const double detailWidth = std::min(std::ceil(gfx::TextMeasure::width(detailLabel_->text(), detailLabel_->font())),
                                        gfx::Screen::size().width - 61);
    detailLabel_->setFrame(gfx::Rect(54, 23.5, detailWidth, 20.5));
}

// --- List

KNFastAtFriendView::KNFastAtFriendView(const gfx::Rect& frame) : ui::View(frame) {}

// The watch exists only if the pinyin table was missing when annotate ran. Nothing else in the
// class unregisters it.
KNFastAtFriendView::~KNFastAtFriendView() {
    if (pinyinWatch_) {
        Pinyin::sharedInstance().removeObserver(pinyinWatch_.get());
    }
}

std::shared_ptr<KNFastAtFriendView> KNFastAtFriendView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNFastAtFriendView>(frame);
    view->build();
    return view;
}

std::string KNFastAtFriendView::mentionText(std::string_view name, int64_t id) {
    return "@" + std::string(name) + "(" + std::to_string(id) + ")";
}

void KNFastAtFriendView::build() {
    tableView_ = ui::TableView::create(gfx::Rect(0, 0, frame().width(), frame().height()));
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The table needs shared pointers to this view, which is why create calls build after
    // construction.
    auto self = std::static_pointer_cast<KNFastAtFriendView>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    if (auto colour = KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor")) {
        tableView_->setBackgroundColor(*colour);
    }
    addSubview(tableView_);
    // An empty cache is no error here: searches then find nobody until getFriendListFromCache is
    // called again and finds friends.
    getFriendListFromCache();
}

void KNFastAtFriendView::layoutSubviews() {
    ui::View::layoutSubviews();
    tableView_->setFrame(gfx::Rect(0, 0, bounds().width(), bounds().height()));
}

void KNFastAtFriendView::annotate() {
    const auto map = Pinyin::sharedInstance().map();
    // Registration happens once: pinyinWatch_ stays set, so later calls skip it even while the
    // table is still missing. The observer is added before loadMap so that the end of the load is
    // not missed. Until then withPinyin gets a null table.
    if (!map && !pinyinWatch_) {
        // Matched as written now, and by pinyin once the table is read.
        pinyinWatch_ = std::make_shared<PinyinWatch>(std::static_pointer_cast<KNFastAtFriendView>(shared_from_this()));
        Pinyin::sharedInstance().addObserver(pinyinWatch_);
        Pinyin::sharedInstance().loadMap();
    }
    friendData_ = KNAtFriendsModel::withPinyin(friendData_, map.get());
}

bool KNFastAtFriendView::getFriendListFromCache() {
    const base::Value cached = KCDataPersistenceAssistant::getFriendList();
    friendData_ = cached.asArray().toArray();
    // Without friends annotate is skipped, so the pinyin table is not requested either.
    if (friendData_.empty()) {
        return false;
    }
    annotate();
    return true;
}

// Empty text matches nobody, not everybody. The table is reloaded even when nothing matches,
// because its rows index searchData_ and the old ones are gone.
void KNFastAtFriendView::search(const std::string& text) {
    searchData_.clear();
    if (!text.empty()) {
        for (const base::Value& entry : friendData_) {
            if (KNAtFriendsModel::matches(entry, "user_name", text)) {
                searchData_.push_back(entry);
            }
        }
    }
    tableView_->reloadData();
}

bool KNFastAtFriendView::showFastAtFriendView(const std::string& text) {
    searchText_ = text;
    search(text);
    // The result says whether there are matches, not whether the list is visible: without a living
    // parent it is true although nothing is added.
    if (!searchData_.empty()) {
        const auto parent = parentview_.lock();
        if (!superview() && parent) {
            parent->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
        }
        if (parent) {
            parent->bringSubviewToFront(std::static_pointer_cast<ui::View>(shared_from_this()));
        }
        return true;
    }
    if (superview()) {
        removeFromSuperview();
    }
    return false;
}

void KNFastAtFriendView::hideFastAtFriendView() {
    if (superview()) {
        removeFromSuperview();
        // The rows go without a reload, so the table may still count the old ones; the bounds
        // checks in cellForRowAtIndexPath and didSelectRowAtIndexPath cover that.
        searchData_.clear();
    }
}

int KNFastAtFriendView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(searchData_.size());
}

ui::TableViewCellPtr KNFastAtFriendView::cellForRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNFastAtFriendViewCellCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(KNFastAtFriendViewCellCell::kIdentifier)));
    if (!cell) {
        cell = KNFastAtFriendViewCellCell::create();
    }
    if (indexPath.row < static_cast<int>(searchData_.size())) {
        cell->setObject(searchData_[static_cast<size_t>(indexPath.row)]);
    }
    return cell;
}

std::optional<double> KNFastAtFriendView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void KNFastAtFriendView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.row >= static_cast<int>(searchData_.size())) {
        return;
    }
    // The mention is built before the delegate is called, since entry refers into searchData_,
    // which a search or hide from the delegate would clear. For the name Li without a user_id it
    // is "@Li(0)".
    const base::Value& entry = searchData_[static_cast<size_t>(indexPath.row)];
    const std::string mention =
        mentionText(entry.find("user_name").asString().value_or(""), entry.find("user_id").asInt64().value_or(0));
    if (const auto delegate = delegate_.lock()) {
        delegate->didSelectUser(mention);
    }
    hideFastAtFriendView();
}
