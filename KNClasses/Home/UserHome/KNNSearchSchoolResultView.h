#pragma once
// The drop-down lists under a search field: the general list of texts, and the school list that shows the
// schools found for a typed name ("id,name" texts of "user/searchInfo") and reports the one tapped. The school
// list stays shown after a tap; its owner hides it.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct KNNSearchSchoolResultItem {
    std::string schoolName;
    int64_t schoolId = 0;
};

class KNNSearchResultView;

class KNNSearchResultViewDelegate {
public:
    virtual ~KNNSearchResultViewDelegate() = default;
    // The entry is a text for the general list, a KNNSearchSchoolResultItem for the school list.
    virtual void searchResultViewSelected(KNNSearchResultView& view, const std::any& entry) = 0;
};

class KNNSearchResultView : public KNView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 20;

    template <class T = KNNSearchResultView> static std::shared_ptr<T> create(const gfx::Rect& frame) {
        auto view = KNView::make<T>(frame);
        view->tableView_->setDataSource(view);
        view->tableView_->setDelegate(view);
        return view;
    }
    explicit KNNSearchResultView(const gfx::Rect& frame);

    void setDelegate(std::weak_ptr<KNNSearchResultViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KNNSearchResultViewDelegate> delegate() const { return delegate_.lock(); }
    // The view the list belongs to (the search field); not kept alive.
    void setBuddy(std::weak_ptr<ui::View> buddy) { buddy_ = std::move(buddy); }
    std::shared_ptr<ui::View> buddy() const { return buddy_.lock(); }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    std::vector<std::any>& sourceItems() { return sourceItems_; }
    const std::vector<std::any>& sourceItems() const { return sourceItems_; }

    // The text of a row.
    virtual std::string cellText(const ui::IndexPath& indexPath) const;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::weak_ptr<KNNSearchResultViewDelegate> delegate_;
    std::weak_ptr<ui::View> buddy_;
    std::shared_ptr<ui::TableView> tableView_;
    std::vector<std::any> sourceItems_;
};

class KNNSearchSchoolResultView : public KNNSearchResultView {
public:
    static std::shared_ptr<KNNSearchSchoolResultView> create(const gfx::Rect& frame) {
        return KNNSearchResultView::create<KNNSearchSchoolResultView>(frame);
    }
    using KNNSearchResultView::KNNSearchResultView;

    // The entries from "id,name" texts (a text without an id above 0 or without a name is skipped; a name ends at
    // a further comma), the buddy given, the list at its top.
    void resetSourceData(base::ArrayView texts, std::weak_ptr<ui::View> buddy);
    const KNNSearchSchoolResultItem* itemAt(size_t row) const;

    std::string cellText(const ui::IndexPath& indexPath) const override;
    // Reports the tapped school and stays shown.
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
};
