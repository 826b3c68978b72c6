#pragma once
// People search with its own search bar above the results, so the member searches again in place, and the
// "高级搜索" button that opens the network's search page for classmates and colleagues. Signed out, the bar
// takes no touches. A scroll that stops at the bottom loads the next page while there is one.
//
// Opened by route (FriendsRoutes::kFindPeopleSearch) with the text the find-people hub was given.
// Main thread only.

#include "KNClasses/Friends/KNFriendsOnlineSearchViewController.h"

#include "platform/ui/SearchBar.h"

#include <string>
#include <string_view>

class KNFindPeopleSearchViewController final : public KNFriendsOnlineSearchViewController,
                                               public ui::SearchBarDelegate {
public:
    static constexpr std::string_view kPlaceholder = "可按凯沃ID、姓名、拼音搜索";
    static constexpr std::string_view kSignedOutPlaceholder = "登录后可按凯沃ID、姓名、拼音搜索";
    static constexpr std::string_view kAdvancedTitle = "高级搜索";
    static constexpr std::string_view kAdvancedPageTitle = "找同学找同事";
    static constexpr std::string_view kAdvancedPath = "/client/search";

    // Under its route's name.
    static void registerClass();

    // The advanced search page: the member's ticket and client information, each encoded.
    static std::string advancedSearchURL();

    void loadView() override;
    void kelvorViewDidUnload() override;
    void navBarRightBtnAction();
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }

    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    void searchBarTextDidEndEditing(ui::SearchBar& searchBar) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    std::shared_ptr<ui::SearchBar> searchBar_;
};
