/*
 * Shows a vector of std::any entries as one-line rows in a table. The general list takes the
 * entries for strings; the school list stores KNNSearchSchoolResultItem and overrides cellText, so
 * both share the same cell building. resetSourceData replaces the school entries and reloads the
 * table. A tap passes the stored entry on to the delegate, which is held weakly and may be gone.
 */
#include "KNClasses/Home/UserHome/KNNSearchSchoolResultView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/ui/ImageView.h"

#include <cstdlib>

// The table's data source and delegate are not set here, because no shared_ptr to the view exists
// yet during construction. create() sets them, so make the lists through it.
KNNSearchResultView::KNNSearchResultView(const gfx::Rect& frame) : KNView(frame) {
    sourceItems_.reserve(10);
    tableView_ = ui::TableView::create(gfx::Rect(0, 0, frame.width(), frame.height()), ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(gfx::Color::clearColor());
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    auto background =
        ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("profile_search_view_bg"));
    background->setFrame(tableView_->bounds());
    tableView_->setBackgroundView(background);
    addSubview(tableView_);
}

std::string KNNSearchResultView::cellText(const ui::IndexPath& indexPath) const {
    const auto row = static_cast<size_t>(indexPath.row);
    // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
    // entry, like a row past the end, shows as empty text.
    const std::string* text = row < sourceItems_.size() ? std::any_cast<std::string>(&sourceItems_[row]) : nullptr;
    return text ? *text : std::string();
}

int KNNSearchResultView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(sourceItems_.size());
}

std::optional<double> KNNSearchResultView::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNNSearchResultView::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
    static const std::string kIdentifier = "cell123";
    auto cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
    // Font, colour and line break are set once, when a cell is made; a reused cell keeps them.
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kIdentifier);
        cell->setBackgroundColor(gfx::Color::clearColor());
        const auto& label = cell->textLabel();
        label->setFont(gfx::Font::systemFont(13));
        label->setTextColor(
            KCResManager::sharedInstance()->colorForKey("profileRowColor").value_or(gfx::Color::white(0.2)));
        label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    }
    // Set at every request, since a reused cell still holds the text of its former row. The call
    // is virtual, which lets the school list supply its names.
    cell->textLabel()->setText(cellText(indexPath));
    return cell;
}

void KNNSearchResultView::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    // The locked pointer keeps the delegate alive during the call.
    if (const auto delegate = delegate_.lock(); delegate && row < sourceItems_.size()) {
        delegate->searchResultViewSelected(*this, sourceItems_[row]);
    }
    // Hides the inner table, not this view, and does so even when no delegate was told. Nothing in
    // this class shows it again.
    tableView.setHidden(true);
}

void KNNSearchSchoolResultView::resetSourceData(base::ArrayView texts, std::weak_ptr<ui::View> buddy) {
    setBuddy(std::move(buddy));
    sourceItems().clear();
    for (const base::Value& value : texts) {
        const std::string text(value.asString().value_or(""));
        // For "12,North,Hall" the first comma is at 2 and the next at 8, so the id is 12 and the
        // name is the 5 characters from 3, "North".
        const size_t comma = text.find(',');
        if (comma == std::string::npos) {
            continue;
        }
        // A text without a leading number gives 0, which the test on the id below then drops.
        const int64_t id = std::strtoll(text.substr(0, comma).c_str(), nullptr, 10);
        const size_t end = text.find(',', comma + 1);
        std::string name = text.substr(comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1);
        if (id > 0 && !name.empty()) {
            sourceItems().emplace_back(KNNSearchSchoolResultItem{std::move(name), id});
        }
    }
    // Back to the top without animation, so a new result is not shown from the scroll position of
    // the previous one.
    tableView()->setContentOffset({0, 0}, false);
    tableView()->reloadData();
}

// The pointer leads into the entry vector: it holds only until the entries change. Null for a row
// past the end or an entry of another type.
const KNNSearchSchoolResultItem* KNNSearchSchoolResultView::itemAt(size_t row) const {
    return row < sourceItems().size() ? std::any_cast<KNNSearchSchoolResultItem>(&sourceItems()[row]) : nullptr;
}

std::string KNNSearchSchoolResultView::cellText(const ui::IndexPath& indexPath) const {
    const auto* item = itemAt(static_cast<size_t>(indexPath.row));
    return item ? item->schoolName : std::string();
}

// Does not call the base method, which would hide the table after the report.
void KNNSearchSchoolResultView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (const auto d = delegate(); d && row < sourceItems().size()) {
        d->searchResultViewSelected(*this, sourceItems()[row]);
    }
}
