#pragma once
// A blog post, shared blog or collected blog as the web host's page, made by the URL map for blog links: the
// comment bar docked under the page, share and more buttons in the bar, and the bar sliding away while the
// reader scrolls down the text (or when the page asks for full screen).
//
// Main thread only.

#include "KNClasses/Floors/TesselPage/KNTesPageKinds.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include <memory>

class KCGeneralRequestAssistant;
class KVActionSheet;

class KNBlogViewController : public KNTesViewController, public KNTesFullScreenPage {
public:
    static constexpr std::string_view kClassName = "KNBlogViewController";
    static constexpr int32_t kMoreButtonTag = 1001;

    explicit KNBlogViewController(std::shared_ptr<TesselURLAction> action);
    explicit KNBlogViewController(std::string_view urlString);
    static void registerClass();

    const base::Dictionary& blogInfoDic() const { return blogInfoDic_; }
    void getItemsFromQuery(base::Dictionary& items) const;
    // The comment parameters the page's comment bar gets.
    base::Dictionary blogCommentOptions() const;

    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void changeSkinAction(KCResManager& manager) override;
    void enterFullScreen() override;
    void hideNavBar();
    void showNavBar();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    void shareLink();
    void showMore();
    void deleteBlog();
    void showSourceAuthor();
    // The publisher information of a share.
    base::Dictionary shareInformation() const;
    const std::shared_ptr<KVActionSheet>& moreSheet() const { return moreSheet_; }

private:
    void setButtonsEnabled(bool enabled);

    base::Dictionary blogInfoDic_;
    gfx::Point lastContentOffset_;
    std::shared_ptr<KVActionSheet> moreSheet_;
    std::shared_ptr<KCGeneralRequestAssistant> deleteRequest_;
};
