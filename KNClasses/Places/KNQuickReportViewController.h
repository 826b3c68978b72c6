#pragma once
// The small modal chooser of a quick check-in: the places of the last pre-location (the site, then the first
// page), never asked of the server, and a footer to type a place instead. The choice goes to the delegate and
// the chooser closes; back closes it without a word.
//
// Opened by class name ("KNQuickReportViewController") through the places' face. Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Location/KNPoiListModel.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string_view>

class KNQuickReportViewController : public KNNavigationTableViewController,
                                    public KNQuickReport,
                                    public ui::TextFieldDelegate {
public:
    static constexpr std::string_view kClassName = PlacesRoutes::kQuickReportClass;
    static constexpr std::string_view kTitle = "地点选择";
    static constexpr std::string_view kPlaceholder = "输入我所在地点";
    static constexpr std::string_view kEmptyNameTitle = "提示";
    static constexpr std::string_view kEmptyNameMessage = "地点名称不能为空";
    static constexpr double kRowHeight = 59;
    static constexpr double kFooterHeight = 52;
    static constexpr int kTextFieldTag = 1;
    // The first 21 rows count their own action code from here.
    static constexpr int kFirstRowAction = 12007;
    static constexpr int kCountedRows = 21;

    static void registerClass();

    KNQuickReportViewController() = default;
    ~KNQuickReportViewController() override;
    void setDelegate(std::weak_ptr<KNQuickReportViewControllerDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }

    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    std::shared_ptr<KNQuickReportModel> quickModel() const;
    // The footer with the text field and the OK button, built on first use.
    const std::shared_ptr<ui::View>& footView();
    std::shared_ptr<ui::TextField> textField();
    void buttonAction();
    void backButtonAction();
    void keyboardWillChangeFrame(const base::Notification& notice);

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForFooterInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    bool textFieldShouldReturn(ui::TextField& textField) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void close();
    void forgetCacheManager();

    std::shared_ptr<ui::View> footView_;
    std::weak_ptr<KNQuickReportViewControllerDelegate> delegate_;
    base::ObserverToken keyboardShow_;
    base::ObserverToken keyboardHide_;
};
