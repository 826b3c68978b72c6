#pragma once
// An activity: a line of description under the header, one picture with a short text beside it, and the
// client line in the header. The whole row is one tap that opens the activity.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

#include "platform/gfx/Font.h"

class KNNActivityFeedItem;

class KNNActivityNewsFeedCell : public KNNFeedBodyCell {
public:
    static constexpr std::string_view kClassName = "KNNActivityNewsFeedCell";
    static constexpr double kDescriptionGap = 7;
    static constexpr double kContentGap = 7;
    static constexpr double kContentMaxHeight = 100;
    static constexpr size_t kContentMaxLines = 5;

    static std::shared_ptr<KNNActivityNewsFeedCell> create(const std::string& identifier);
    using KNNFeedBodyCell::KNNFeedBodyCell;

    // 8 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);

    void setObject(const KNNFeedItemPtr& item) override;
    // A link in the header still lets the row open the activity.
    void cellDidSelected() override { report(KNNFeedActionCode::Activity); }
    void changeSkinAction(KCResManager& manager) override;
    void terminalButtonAction() { report(KNNFeedActionCode::Terminal); }

    const std::shared_ptr<KNNPhotoLayer>& photo() const { return photo_; }
    const ui::LabelPtr& content() const { return content_; }
    const ui::LabelPtr& activityDescription() const { return activityDescription_; }

protected:
    KNNPhotoLayer* loadedPhotos() const override { return photo_.get(); }

private:
    // Where the blocks go in a row of the given width; the layout and the row height both read it.
    struct Blocks {
        gfx::Rect description;
        gfx::Rect photo;
        gfx::Rect content;
        double bottom = 0;
    };
    static Blocks blocks(const KNNActivityFeedItem& item, int32_t cellType, double width);
    static gfx::Font descriptionFont();
    static gfx::Font contentFont();

    std::shared_ptr<KNNPhotoLayer> photo_;
    ui::LabelPtr content_;
    ui::LabelPtr activityDescription_;
};
