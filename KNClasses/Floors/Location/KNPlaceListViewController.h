#pragma once
// The list of places around a centre with a search over it: the place picker and the place step of group
// creation are this one screen, each with a kind of its own handed in. The screen builds the views, keeps the
// search, the loading display and the pull to refresh, hears both models and dispatches both tables; the
// kind says where the centre comes from, what the list model asks, which rows each table shows, what a tap
// and the back button do.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Location/KNPlaceListSearch.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "platform/base/Value.h"
#include "platform/ui/HUD.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPlaceListViewController;

// One use of the place list. The screen owns its kind and hands itself over before its view loads, so a kind
// keeps the screen by reference.
class KNPlaceListKind : public std::enable_shared_from_this<KNPlaceListKind> {
public:
    struct Look {
        std::string_view title;
        double rowHeight = 40;
        bool separators = true;
        // The results table's section title.
        std::optional<std::string_view> resultsTitle;
        KNPlaceListSearch::Options search;
        // One search model for the screen's life, else a new one at each load of the view.
        bool keepsSearchModel = false;
        // A failed load shows the overlay's error state and empties both tables.
        bool showsFailure = false;
    };

    explicit KNPlaceListKind(Look look) : look_(look) {}
    virtual ~KNPlaceListKind() = default;
    KNPlaceListKind(const KNPlaceListKind&) = delete;
    KNPlaceListKind& operator=(const KNPlaceListKind&) = delete;

    const Look& look() const { return look_; }
    // The screen that owns this kind.
    void setScreen(KNPlaceListViewController& screen) { screen_ = &screen; }

    // A list model or a search model (the list's paging needs one of the same kind).
    virtual std::shared_ptr<KNModel> makeModel() const = 0;
    // The view was built: start loading.
    virtual void viewLoaded() = 0;
    virtual void viewDidLoad() {}
    // The view went under memory pressure; the screen lets the search's views go after.
    virtual void viewDidUnload() {}
    // The centre and the kind's own fields into the list model's query; false without a centre.
    virtual bool writeListQuery(KNModel& list) = 0;
    // A pull to refresh: loads the list anew; false when there is nothing to ask.
    virtual bool refresh() = 0;
    // Whether the end of a load ends a pull to refresh.
    virtual bool loadsEndRefresh() const = 0;

    virtual int rowCount(bool mainTable) const = 0;
    virtual ui::TableViewCellPtr cell(ui::TableView& table, bool mainTable, size_t row) = 0;
    virtual void selectInList(size_t row) = 0;
    // After the search bar gave up the keyboard.
    virtual void selectInResults(size_t row) = 0;
    // The back button, once the search pages started again.
    virtual void leave() = 0;

    KNPlaceListViewController& screen() const { return *screen_; }

private:
    const Look look_;
    KNPlaceListViewController* screen_ = nullptr;
};

class KNPlaceListViewController : public KNNavigationTableViewController {
public:
    explicit KNPlaceListViewController(std::shared_ptr<KNPlaceListKind> kind);
    ~KNPlaceListViewController() override;

    // The screen class `name` made with a new Kind; `initWithParams` (when given) opens it by name with
    // parameters. A screen of the class is one with a kind of that type.
    template <class Kind>
    static KNControllerClass screenClass(std::string name, void (Kind::*initWithParams)(const base::Value&) = nullptr) {
        KNControllerClass screenClass;
        screenClass.name = std::move(name);
        screenClass.make = [] { return withKind(std::make_shared<Kind>()); };
        screenClass.isInstance = [](const ui::ViewController& screen) { return kindOf<Kind>(screen) != nullptr; };
        if (initWithParams) {
            screenClass.initialisers.emplace(
                std::string(KNControllerInitInfo::kInitWithParams),
                [initWithParams](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
                    auto kind = std::make_shared<Kind>();
                    ((*kind).*initWithParams)(arguments.empty() ? base::Value() : arguments.front());
                    return withKind(std::move(kind));
                });
        }
        return screenClass;
    }
    static std::shared_ptr<KNPlaceListViewController> withKind(std::shared_ptr<KNPlaceListKind> kind);

    // The screen's kind when it is a Kind; nothing for another screen or kind.
    template <class Kind> static Kind* kindOf(const ui::ViewController& screen) {
        const auto* list = dynamic_cast<const KNPlaceListViewController*>(&screen);
        return list ? dynamic_cast<Kind*>(list->kind_.get()) : nullptr;
    }
    template <class Kind> static std::shared_ptr<Kind> kindOf(const std::shared_ptr<ui::ViewController>& screen) {
        const auto list = std::dynamic_pointer_cast<KNPlaceListViewController>(screen);
        return list ? std::dynamic_pointer_cast<Kind>(list->kind_) : nullptr;
    }
    KNPlaceListKind& kind() const { return *kind_; }

    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    // --- What the screen holds
    const base::Array& poiItemsAll() const { return search_->places(); }
    const base::Array& poiItemsSearchResult() const { return search_->results(); }
    bool hasMorePoiList() const { return search_->hasMorePlaces(); }
    bool hasMoreSearchList() const { return search_->hasMoreResults(); }
    // The search over the list: its bar and display, the results and their pages.
    KNPlaceListSearch& search() const { return *search_; }
    const std::shared_ptr<ui::SearchDisplayController>& kvSearchDisplayController() const {
        return search_->displayController();
    }
    const std::shared_ptr<ui::HUD>& hud() const { return hud_; }
    bool isLoading() const { return bIsLoading_; }
    void hideHud(bool animated);
    // The refresh header comes back to rest.
    void finishRefresh();
    // The back button: the search pages start again, then the kind leaves.
    void backButtonAction();

    // --- Models
    void modelDidStartLoad(KNModel& model) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void modelDidCancelLoad(KNModel& model) override;

    // --- Both tables
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Pull to refresh: the main table only
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;
    std::optional<base::Date> kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView& header) override;

private:
    bool isMainTable(const ui::TableView& table) const { return &table == tableView().get(); }

    const std::shared_ptr<KNPlaceListKind> kind_;
    const std::shared_ptr<KNPlaceListSearch> search_;
    std::shared_ptr<KNModel> searchModel_;
    std::shared_ptr<ui::HUD> hud_;
    bool bIsLoading_ = false;
};
