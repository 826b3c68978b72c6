#pragma once
// A feed a game defines: the action words, the game's name, its description over the column's width, a
// 150-point picture and the download count under it, stacked behind a share line. The row opens the game.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNPlayingApplicationsNewsFeedCell.h"

class KNNGameDefineFeedItem;

class KNNGameDefineNewsFeedCell : public KNNPlayingApplicationsNewsFeedCell {
public:
    static constexpr std::string_view kClassName = "KNNGameDefineNewsFeedCell";
    static constexpr double kPictureSide = 150;
    static constexpr size_t kDescriptionLimit = 240;

    static std::shared_ptr<KNNGameDefineNewsFeedCell> create(const std::string& identifier);
    using KNNPlayingApplicationsNewsFeedCell::KNNPlayingApplicationsNewsFeedCell;

    // 0 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);

    void setObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override { report(KNNFeedActionCode::GameDefine); }

private:
    static AppTexts gameTexts(const KNNGameDefineFeedItem& item);
    static Blocks stacked(const AppTexts& texts, int32_t cellType, double width);
};
