/*
 * Filters the friends who can be invited as the user types, and puts the keyboard away when the
 * search ends. Each change of text either narrows the sections the screen already shows or has the
 * screen build them again, then reloads the table and sets the overlay. The search and cancel
 * buttons both finish through endSearch(), which rebuilds, reloads and closes the keyboard. The
 * last typed text decides which way the next change goes.
 */
#include "KNClasses/Groups/KNGroupMembersSearch.h"

#include "KNClasses/Groups/KNGroupMembersListViewController.h"

#include "platform/base/MainThread.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

using Screen = KNGroupMembersListViewController;

// Walks the whole view tree, children before their parent. The loop runs over a copy of the
// subviews, so it stays valid if giving up focus changes the hierarchy.
void resignTextInputs(ui::View& root) {
    for (const auto& child : std::vector(root.subviews())) {
        resignTextInputs(*child);
        if (dynamic_cast<ui::TextField*>(child.get()) || dynamic_cast<ui::TextView*>(child.get())) {
            child->resignFirstResponder();
        }
    }
}

bool foldedContains(std::string_view text, std::string_view needle) {
    return base::text::contains(base::text::foldCase(text), base::text::foldCase(needle));
}

} // namespace

void KNGroupMembersSearch::searchBarTextDidBeginEditing(ui::SearchBar& searchBar) {
    base::assertMainThread();
    isKeyBoardShow_ = true;
    searchBar.setShowsCancelButton(true, true);
    // Created once and kept. The weak binding avoids a cycle, since this object owns the
    // recognizer.
    if (!tap_) {
        tap_ = ui::TapGestureRecognizer::create(base::bindWeak(
            this, [](KNGroupMembersSearch& search, ui::TapGestureRecognizer&) { search.resignKeyBoard(); }));
    }
    // Keeps the recognizer from being added twice when editing begins again before
    // resignKeyBoard() ran.
    if (!tapAttached_) {
        screen_.view()->addGestureRecognizer(tap_);
        tapAttached_ = true;
    }
}

void KNGroupMembersSearch::textDidChange(ui::SearchBar&, std::string_view searchText) {
    base::assertMainThread();
    isKeyBoardShow_ = true;
    const std::string text(searchText);
    // After "li", the text "lin" contains the old one, so the shown sections are filtered; "la"
    // does not, so the sections are built anew, as they are for the first text.
    if (!lastSearchText_.empty() && foldedContains(text, lastSearchText_)) {
        // A longer text narrows what is shown.
        std::vector<std::vector<KNGroupMemberItemPtr>> narrowed;
        // Each section is copied, so erasing leaves the screen's own list untouched until
        // setShownSections().
        for (auto section : screen_.shownSections()) {
            std::erase_if(section, [&](const KNGroupMemberItemPtr& friendItem) {
                return !base::text::contains(friendItem->userName, text) &&
                       !foldedContains(friendItem->alphabetName, text);
            });
            // A section without matches is dropped, so no letter is left without rows.
            if (!section.empty()) {
                narrowed.push_back(std::move(section));
            }
        }
        screen_.setShownSections(std::move(narrowed));
    } else {
        screen_.setTableModel(text);
    }
    screen_.groupMemberListView()->reloadData();
    lastSearchText_ = text;
    screen_.setOverlay(1);
    if (screen_.isShownListEmpty()) {
        screen_.setOverlay(3, Screen::kNoResultText);
    }
}

void KNGroupMembersSearch::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    base::assertMainThread();
    endSearch(searchBar.text(), Screen::kNoResultText);
}

void KNGroupMembersSearch::searchBarCancelButtonClicked(ui::SearchBar& searchBar) {
    base::assertMainThread();
    searchBar.setText("");
    endSearch(std::nullopt, Screen::kNoMembersText);
}

void KNGroupMembersSearch::endSearch(const std::optional<std::string>& text, std::string_view emptyText) {
    screen_.setTableModel(text);
    screen_.groupMemberListView()->reloadData();
    screen_.setOverlay(1);
    resignKeyBoard();
    screen_.showFirstRowOr(emptyText);
}

void KNGroupMembersSearch::resignKeyBoard() {
    base::assertMainThread();
    resignTextInputs(*screen_.view());
    // Detached but kept in tap_, so the next edit attaches the same recognizer.
    if (tapAttached_) {
        screen_.view()->removeGestureRecognizer(tap_);
        tapAttached_ = false;
    }
    if (const auto& bar = screen_.searchBar()) {
        bar->setShowsCancelButton(false, true);
    }
    isKeyBoardShow_ = false;
}
