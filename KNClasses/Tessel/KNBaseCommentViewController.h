#pragma once
// The comment page of one item (status, photo, album, blog, share, check-in, place review, want-to-go or
// mini-site entry): the server's comment list with the comment bar docked at the bottom, and share and
// favourite buttons in the bar. The item comes from the page's address (the URL map's captured values and the
// query). The buttons and the comment bar work once the page has loaded.
//
// Main thread only.

#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include "platform/base/Value.h"

#include <memory>
#include <string>
#include <string_view>

class KNBaseCommentViewController : public KNTesViewController {
public:
    static constexpr std::string_view kClassName = "KNBaseCommentViewController";
    static constexpr double kHUDSeconds = 1.3;

    explicit KNBaseCommentViewController(std::string_view urlString);
    explicit KNBaseCommentViewController(std::shared_ptr<TesselURLAction> action);

    // The four comment page classes, by name and for the URL map.
    static void registerClasses();

    // The comment target, from the page's address.
    const base::Dictionary& miniPublisherOptions() const { return miniPublisherOptions_; }
    void getOptionsFromUrl(base::Dictionary& options) const;
    bool bShowBarItemShare() const { return bShowBarItemShare_; }
    bool bShowBarItemCollect() const { return bShowBarItemCollect_; }

    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    void startLoading() override;
    void stopLoading() override;
    void createCommentMiniPublisher();
    void sharebtnClick();
    void favoritebtnClick();
    static void addActionLogWithShareType(int64_t sourceType);
    void showSimpleHUD(const std::string& text);

protected:
    void setShowBarItems(bool share, bool collect) {
        bShowBarItemShare_ = share;
        bShowBarItemCollect_ = collect;
    }
    // The share and favourite pictures on the bar's buttons again.
    void reskinButtons(KCResManager& manager, size_t count);

private:
    void initParts();
    void setButtonsEnabled(bool enabled);
    // The page's "ability" text, when it limits what the buttons do.
    std::optional<std::string> ability() const;

    base::Dictionary miniPublisherOptions_;
    bool bShowBarItemShare_ = false;
    bool bShowBarItemCollect_ = false;
};

// A status's comments: the share button only.
class KNStatusCommentViewController : public KNBaseCommentViewController {
public:
    static constexpr std::string_view kClassName = "KNStatusCommentViewController";
    explicit KNStatusCommentViewController(std::shared_ptr<TesselURLAction> action);
    explicit KNStatusCommentViewController(std::string_view urlString);
    void changeSkinAction(KCResManager& manager) override;
};

// A share's comments: share and favourite.
class KNShareCommentViewController : public KNBaseCommentViewController {
public:
    static constexpr std::string_view kClassName = "KNShareCommentViewController";
    explicit KNShareCommentViewController(std::shared_ptr<TesselURLAction> action);
    explicit KNShareCommentViewController(std::string_view urlString);
    void changeSkinAction(KCResManager& manager) override;
};

// Any item's comments: share and favourite, except for a member's head photo.
class KNPublishCommentViewController : public KNBaseCommentViewController {
public:
    static constexpr std::string_view kClassName = "KNPublishCommentViewController";
    explicit KNPublishCommentViewController(std::shared_ptr<TesselURLAction> action);
    explicit KNPublishCommentViewController(std::string_view urlString);
    void changeSkinAction(KCResManager& manager) override;

private:
    void config();
};
