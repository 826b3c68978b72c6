#pragma once
// Entry point for making the table cell of a style-driven feed record. It finds the record's style, so that
// the styles are loaded, and gives no cell: feed lists show their own cells for these records.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MNewsFeedItem.h"

#include "platform/ui/TableViewCell.h"

#include <memory>

class MGFeedCellFactory {
public:
    static std::shared_ptr<MGFeedCellFactory> sharedInstance();

    std::shared_ptr<ui::TableViewCell> createFeedCell(const MNewsFeedItem& item) const;
};
