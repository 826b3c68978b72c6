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
class KNNavigationTableViewController;

namespace KNFriendsScreenParts {

// Nothing without a navigation.
void openHome(const std::shared_ptr<ui::NavigationController>& navigation, int64_t uid, std::optional<std::string> name,
              std::optional<std::string> headURL);
// A reused or new load-more row, showing its text.
ui::TableViewCellPtr inactiveLoadMoreCell(ui::TableView& tableView, std::string_view identifier);

// The address-book people lists that end in "确定": no title menu, the friends list's ground, the title, the
// back button gone and "确定" in the bar's button style, which the caller gives its action.
std::shared_ptr<ui::Button> confirmingListLook(KNNavigationTableViewController& screen, const std::string& title);

// The bar's right button as a plain title in the bar's button style, enabled; the caller attaches its action.
std::shared_ptr<ui::Button> titleButton(KNNavigationBar& bar, const std::string& title);

// An invitation by text message to one number with the body given: the composer slides up over the screen's
// navigation (the night skin's dimming lifted meanwhile) and goes once the member is done with it; a sent
// message counts as an added friend at once, a failed one says "短信发送失败" on the screen's view.
void composeInvitation(ui::ViewController& screen, const std::string& body, const std::string& recipient,
                       bool dismissAnimated);

void searchBarBeganEditing(ui::SearchBar& searchBar, const ui::ViewController& screen);
void searchBarEndedEditing(const ui::ViewController& screen);
void searchBarCancelled(ui::SearchBar& searchBar);

} // namespace KNFriendsScreenParts
