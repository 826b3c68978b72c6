#pragma once
// The small pages the settings screen opens: the feedback form of the help site in a web view, the about
// screen with the version and, when the update check found one, a button that hands the new version's link
// to the system, and the reading mode of the feed (words only or with pictures).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebView.h"

#include <memory>
#include <optional>
#include <string>

class KNFeedBackViewController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNFeedBackViewController";

    static void registerClass();
    // The form's address: the help page with the client's stage, device, model, system and version, and the
    // member's ticket.
    static std::string feedbackUrl();

    void initWithParams(const base::Value& params) override { (void)params; }
    void loadView() override;
    void kelvorViewDidUnload() override;
    void handleSwipeRight() override;

    const std::shared_ptr<web::WebView>& webView() const { return webView_; }

private:
    std::shared_ptr<web::WebView> webView_;
};

class KNAboutKelVorViewController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNAboutKelVorViewController";

    static void registerClass();
    // The edition line: the version, and the build after a blank when there is one.
    static std::string editionText(const std::string& version, const std::string& build);

    KNAboutKelVorViewController() = default;
    explicit KNAboutKelVorViewController(std::optional<std::string> updateUrl) : updateUrl_(std::move(updateUrl)) {}

    // "updateUrl": the new version's link, when the update check found one.
    void initWithParams(const base::Value& params) override;
    void loadView() override;
    void kelvorViewDidUnload() override;
    void handleSwipeRight() override;
    // Hands the link to the system.
    void download();
    // The developer's server switch (a long press on the edition line).
    void openServerSwitch();

    const std::shared_ptr<ui::Label>& editionInfoLabel() const { return editionInfoLabel_; }
    const std::shared_ptr<ui::Button>& updateBtn() const { return updateBtn_; }

private:
    std::shared_ptr<ui::ImageView> kelvorLogoView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> editionInfoLabel_;
    std::shared_ptr<ui::Button> updateBtn_;
    std::shared_ptr<ui::ImageView> ownerInfo_;
    std::optional<std::string> updateUrl_;
};

// The feed's reading mode: text mode (row 0) or picture mode (row 1), kept in the member's record. Leaving the
// page tells the feeds to read the mode again.
class KNReadModelSetViewController : public KNNavigationViewController,
                                     public KNNavigationViewControllerDelegate,
                                     public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNReadModelSetViewController";
    static constexpr std::string_view kTitle = "阅读模式";
    // Heard by the feed screens, which re-read the mode.
    static constexpr std::string_view kStyleChanged = "NewsFeedStyleChanged";

    static void registerClass();

    void initWithParams(const base::Value& params) override { (void)params; }
    void loadView() override;
    void kelvorViewDidUnload() override;
    void handleSwipeRight() override;

    int numberOfSectionsInTableView(ui::TableView& tableView) override { return (void)tableView, 1; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

private:
    std::shared_ptr<ui::TableView> tableView_;
};
