#pragma once
// One public page in a search result: head, name with the verified badge after it, the follower count and
// the category, over a thin separator. A line whose field is missing keeps a zero frame.
//
// Make it with create(); it follows the skin from then on. Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Shell/Screens/KNSkinRegistration.h"

#include "core/Skin/KCResChangeSkinProtocol.h"

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <string_view>

class KNNPublicPageCell : public ui::TableViewCell, public KCResChangeSkinProtocol {
public:
    static constexpr double kRowHeight = 84;
    static constexpr std::string_view kFansFormat = "好友:";
    static constexpr std::string_view kClassificationFormat = "类型:";

    static std::shared_ptr<KNNPublicPageCell> create(const std::string& reuseIdentifier);
    explicit KNNPublicPageCell(const std::string& reuseIdentifier);

    // A reused row of the identifier, else a new one as wide as the table.
    static std::shared_ptr<KNNPublicPageCell> dequeue(ui::TableView& tableView, std::string_view identifier);

    // Nothing for null or for the dictionary shown already; otherwise shows the page and lays the row out.
    void setData(const base::Value& page);
    const base::Value& pageInfo() const { return pageInfo_; }

    void changeSkinAction(KCResManager& manager) override;

    const std::shared_ptr<ui::ImageView>& checkedImage() const { return checkedImage_; }
    const std::shared_ptr<ui::ImageView>& separateLineIconView() const { return separateLineIconView_; }
    const std::shared_ptr<ui::Label>& pageClassification() const { return pageClassification_; }
    const std::shared_ptr<ui::Label>& pageName() const { return pageName_; }
    const std::shared_ptr<ui::Label>& fansCount() const { return fansCount_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }
    // Never made by this cell.
    const std::shared_ptr<ui::Button>& focusButton() const { return focusButton_; }

    // The head address of a page dictionary: "tiny_url" of "user_urls", else "head_url".
    static std::string headUrlOf(const base::Value& page);
    // The ground of the page lists ("38aFriendListBackgroundColor").
    static gfx::Color listBackground(KCResManager& skin);
    // The cell's selected ground, shared by the lists that reuse this cell.
    static ui::ViewPtr selectedGround();

private:
    void layoutPage();
    static std::shared_ptr<ui::Label> greyLine();

    base::Value pageInfo_;
    std::shared_ptr<ui::ImageView> checkedImage_;
    std::shared_ptr<ui::ImageView> separateLineIconView_;
    std::shared_ptr<ui::Label> pageClassification_;
    std::shared_ptr<ui::Label> pageName_;
    std::shared_ptr<ui::Label> fansCount_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Button> focusButton_;
    KNSkinRegistration skinRegistration_;
};
