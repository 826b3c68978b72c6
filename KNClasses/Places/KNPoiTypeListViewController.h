#pragma once
// A full-screen list of place categories: a tapped row goes to the delegate as its code (the row) and name,
// and the list closes; back closes it without a choice. The create form uses its own inline picker, so the
// list is for an opener that wants the whole screen.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNPublishBaseViewController.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNPoiTypeListDelegate {
public:
    virtual ~KNPoiTypeListDelegate() = default;
    virtual void didSelectedType(int32_t code, const std::string& name) = 0;
};

class KNPoiTypeListViewController : public KNPublishBaseViewController {
public:
    static constexpr std::string_view kTitle = "请分类选择";
    static constexpr double kTypeRowHeight = 35;
    static constexpr std::string_view kCellId = "poiTypeListIdentifier";

    KNPoiTypeListViewController();

    void setDelegate(std::weak_ptr<KNPoiTypeListDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<int32_t>& poiTypeArray() const { return poiTypeArray_; }
    const std::vector<std::string>& poiTypeNameArray() const { return poiTypeNameArray_; }

    void loadView() override;
    void kelvorViewDidUnload() override;

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;

private:
    std::vector<int32_t> poiTypeArray_;
    std::vector<std::string> poiTypeNameArray_;
    std::weak_ptr<KNPoiTypeListDelegate> delegate_;
};
