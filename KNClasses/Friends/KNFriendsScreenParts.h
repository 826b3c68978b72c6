#pragma once
// What the people screens of this folder do alike: opening a person's home (a public page's home for page ids),
// the load-more row, and the find-people search bars, whose editing shows the cancel button and stops the
// navigation's pan back until it ends.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNNavigationBar;

namespace KNFriendsScreenParts {

// Nothing without a navigation.
void openHome(const std::shared_ptr<ui::NavigationController>& navigation, int64_t uid, std::optional<std::string> name,
              std::optional<std::string> headURL);
// A reused or new load-more row, showing its text.
ui::TableViewCellPtr inactiveLoadMoreCell(ui::TableView& tableView, std::string_view identifier);

// The bar's right button as a plain title in the bar's button style, enabled; the caller attaches its action.
std::shared_ptr<ui::Button> titleButton(KNNavigationBar& bar, const std::string& title);

void searchBarBeganEditing(ui::SearchBar& searchBar, const ui::ViewController& screen);
void searchBarEndedEditing(const ui::ViewController& screen);
void searchBarCancelled(ui::SearchBar& searchBar);

} // namespace KNFriendsScreenParts
