#pragma once
// The members list's search over the friends to invite: the search bar's news, the letter sections narrowed as
// the text grows or shaped again from the full list, and the keyboard with the tap on the list that puts it
// away.
//
// Main thread only.

#include "platform/ui/SearchBar.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNGroupMembersListViewController;

class KNGroupMembersSearch final : public std::enable_shared_from_this<KNGroupMembersSearch>,
                                   public ui::SearchBarDelegate {
public:
    explicit KNGroupMembersSearch(KNGroupMembersListViewController& screen) : screen_(screen) {}

    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    void textDidChange(ui::SearchBar& searchBar, std::string_view searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;

    // The keyboard goes, with the tap that closes it; the cancel button too.
    void resignKeyBoard();
    bool isKeyBoardShow() const { return isKeyBoardShow_; }

private:
    void endSearch(const std::optional<std::string>& text, std::string_view emptyText);

    KNGroupMembersListViewController& screen_;
    std::string lastSearchText_;
    bool isKeyBoardShow_ = false;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    bool tapAttached_ = false;
};
