/*
 * Declares a table screen that joins a fixed group of rows to a paged list of people, together
 * with the two cell types for the fixed rows. The screen is at once the table's source, the
 * model's listener and the search bar's delegate, so taps, load results and searches all arrive at
 * one object. Rows are told apart first by section and then by the row constants. The fixed cells
 * are held by the screen itself, while the people come from the model.
 */
#pragma once
// "找人": the member's own id, the finders (address book, nearby people, QR code) and the people the member
// may know, 20 a page with a load-more row. The search bar shows nothing live: its search button opens the
// people search with the typed text. Opened by the name "findPeople" (the main menu's entry), which first
// opens the address-book match unless the address says "NotFindInAddressBook"; a may-know notice (message
// kind 4) reloads the list.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNHeadViewForFind.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Friends/KNRecommendFriendsModel.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A finder's row: icon and title, with the list's two separator lines unless it is the last row above the
// may-know list.
class KNFindPeopleCell final : public ui::TableViewCell {
public:
    // Static, so a row's height can be given before its cell exists. One id line and three finder
    // rows take 29 + 3 * 64 = 221 in height.
    static double cellHeight() { return 64; }
    static std::shared_ptr<KNFindPeopleCell> create(const std::string& reuseIdentifier, std::string imgName);
    KNFindPeopleCell(const std::string& reuseIdentifier, std::string imgName);

    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

    const std::shared_ptr<ui::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::string& imgName() const { return imgName_; }
    bool suitMoreSection() const { return suitMoreSection_; }
    // Only stores the flag: no layout or redraw is asked for here, so a caller changing it on a
    // visible cell has to see to that itself.
    void setSuitMoreSection(bool suit) { suitMoreSection_ = suit; }

private:
    void build();

    std::shared_ptr<ui::ImageView> iconView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::string imgName_;
    bool suitMoreSection_ = false;
};

// "我的凯沃ID：…", fixed when the hub is made.
class KNFindPeopleInfoCell final : public ui::TableViewCell {
public:
    // The text for a member without a session, kept here so that the cell and its users share one
    // spelling.
    static constexpr std::string_view kSignedOut = "未登录";
    static double cellHeight() { return 29; }
    static std::shared_ptr<KNFindPeopleInfoCell> create(const std::string& reuseIdentifier);
    explicit KNFindPeopleInfoCell(const std::string& reuseIdentifier);

    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    // The pointer is const but the label is not: a caller may change the label's text or look, yet
    // cannot swap in another label.
    const std::shared_ptr<ui::Label>& idLabel() const { return idLabel_; }

private:
    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<ui::Label> idLabel_;
};

// The search bar reports to this same object, so its callbacks can reach the table and the model
// without a go-between.
class KNFindPeopleViewController final : public KNNavigationTableViewController,
                                         public KNNavigationViewControllerDelegate,
                                         public ui::SearchBarDelegate {
public:
    static constexpr std::string_view kClassName = "KNFindPeopleViewController";
    static constexpr std::string_view kTitle = "找人";
    static constexpr std::string_view kPlaceholder = "可按凯沃ID、姓名、拼音搜索";
    static constexpr std::string_view kSignedOutPlaceholder = "登录后可按凯沃ID、姓名、拼音搜索";
    // A key looked up in the opening parameters, so its spelling must match what callers put in
    // the address.
    static constexpr std::string_view kSkipMatchKey = "NotFindInAddressBook";
    // Person rows and the load-more row need different reuse ids. With a shared id, a cell
    // dequeued for a person could be a load-more cell.
    static constexpr std::string_view kPersonCellId = "recommendFriendCell";
    static constexpr std::string_view kLoadMoreId = "recommendLoadmoreCell";
    static constexpr int64_t kMayKnowNoticeKind = 4;
    static constexpr int kFindersSection = 0;
    static constexpr int kPeopleSection = 1;
    // Rows inside kFindersSection. They count from 1, so row 0 is not a finder, and an index taken
    // from the finders alone would be off by one.
    static constexpr int kAddressBookRow = 1;
    static constexpr int kNearbyRow = 2;
    static constexpr int kQRRow = 3;
    static constexpr int kShakeRow = 4;
    static constexpr int32_t kExtendItemsCode = 60010;

    // Needs no instance, so it can run before the first screen is made.
    static void registerClass();

    KNFindPeopleViewController();
    ~KNFindPeopleViewController() override;

    // Opening parameters arrive here for a new screen and through refreshWithParams for one that
    // already exists, so a key that matters in both cases has to be read in both.
    void initWithParams(const base::Value& params) override;
    void refreshWithParams(const base::Value& params) override;
    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;
    void viewWillOutside() override;

    void findInAddressBook();
    void enterNearbyUserViewContoller();
    void enterQRViewContoller();
    void enterShakeView();

    // No field of this class holds the model, so it is returned by value, unlike the references
    // given out below.
    std::shared_ptr<KNRecommendFriendsModel> recommendModel() const;
    const std::vector<std::shared_ptr<ui::TableViewCell>>& cellsArray() const { return cellsArray_; }
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<KNHeadViewForFind>& headerView() const { return headerView_; }
    bool findsInAddressBookAfterLoad() const { return findAfterViewDidLoad_; }

    // The section and row answers must agree with one another: a row counted in
    // numberOfRowsInSection also needs a cell, a height and a tap result for the same index.
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // Both outcomes of a load end here, whether it was the first page, a further page or a reload
    // started by a notice.
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    void searchBarTextDidEndEditing(ui::SearchBar& searchBar) override;

    // A "kKNMessageNotification": kind 4 loads the first page again.
    void notifyMessage(const base::Notification& notice);

private:
    // Unsigned, while the table counts rows in int, so convert before comparing it with a row
    // index or subtracting from it.
    size_t peopleCount() const;
    bool hasPeopleHeader() const;
    void styleSearchBar();

    // Held as base pointers so that one list can mix both cell types above. Reaching iconView() or
    // idLabel() takes a cast first.
    std::vector<std::shared_ptr<ui::TableViewCell>> cellsArray_;
    // Carries the wish for an address-book match from the opening parameters to the moment the
    // view has loaded. It starts as false.
    bool findAfterViewDidLoad_ = false;
    std::shared_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<KNHeadViewForFind> headerView_;
    std::shared_ptr<ui::View> searchBarLine_;
    // Declared last and therefore destroyed first: the tokens are gone before the views and cells
    // above them.
    std::vector<base::ObserverToken> observations_;
};
