#pragma once
// The screens behind the own profile's school and work sections: the school list (one row per kind entered,
// a row opens the school editor on that kind, "添加" the kind chooser), the kind chooser (five buttons, each
// adding a school of its kind) and the work list (one row per work place, a row or "添加" opens the work-place
// editor). They send nothing themselves: they mirror what the single-entry editors saved and pass it on.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNNProfileEditViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <vector>

class KNNProfileSchoolInfoEditViewController : public KNNProfileEditViewController,
                                               public ui::TableViewDataSource,
                                               public KNNProfileEditDelegate {
public:
    KNNProfileSchoolInfoEditViewController() : KNNProfileEditViewController(2, "学校信息") {}

    void loadView() override;
    void onAddSchoolInfo();
    void formRightAction() override { onAddSchoolInfo(); }
    // The kinds of the rows, in row order.
    const std::vector<int32_t>& rowKinds() const { return rowKinds_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    void addSchool(const std::vector<KNNSchoolItem>& schools, int32_t kind) override;
    void editSchool(const std::vector<KNNSchoolItem>& schools, int32_t kind) override { addSchool(schools, kind); }

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void makeSourceView();
    std::shared_ptr<KNNSchoolLists> lists();

    std::shared_ptr<ui::TableView> tableView_;
    std::vector<ui::ViewPtr> sourceView_;
    std::vector<int32_t> rowKinds_;
};

class KNNAddSchoolInfoViewController : public KNNProfileEditViewController {
public:
    KNNAddSchoolInfoViewController() : KNNProfileEditViewController(2, "添加学校") {}

    // The school lists of the list editor that opened the chooser; none from the home.
    void setOriginSourceData(std::shared_ptr<KNNSchoolLists> lists) { originSourceData_ = std::move(lists); }
    void loadView() override;
    void onPressedButton(int32_t kind);
    const std::vector<ui::ButtonPtr>& buttons() const { return buttons_; }

private:
    std::shared_ptr<KNNSchoolLists> originSourceData_;
    std::vector<ui::ButtonPtr> buttons_;
};

class KNNProfileWorkInfoEditViewController : public KNNProfileEditViewController,
                                             public ui::TableViewDataSource,
                                             public KNNProfileEditDelegate {
public:
    KNNProfileWorkInfoEditViewController() : KNNProfileEditViewController(3, "公司信息") {}

    void loadView() override;
    void onAddWorkInfo();
    void formRightAction() override { onAddWorkInfo(); }
    // The company line and the period line of a work place ("2008年3月--至今").
    static std::vector<std::string> rowTexts(const KNNWorkPlaceItem& place);
    const KNNWorkPlaces& places() const { return places_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    void updateWork(const KNNWorkPlaces& places, bool isAddNew) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void makeSourceView();
    void openEditor(bool addNew, int32_t index);

    std::shared_ptr<ui::TableView> tableView_;
    KNNWorkPlaces places_;
    std::vector<ui::ViewPtr> sourceView_;
};
