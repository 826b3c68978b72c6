// The recommended feeds screen itself: its rows from the card, the table, the plug-in and the skin.

#include "KNClasses/NewsFeedCells/Kinds/KNNIntroduceFeedsViewController.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Components/Table/KNNNewsFeedBlankCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/ui/ImageView.h"

std::shared_ptr<KNNIntroduceFeedsViewController>
KNNIntroduceFeedsViewController::withCardItem(const KNNFeedItemPtr& card, std::weak_ptr<void> opener) {
    auto screen = KNBaseViewController::make<KNNIntroduceFeedsViewController>();
    screen->opener_ = std::move(opener);
    screen->refreshWithCardItem(card);
    return screen;
}

std::shared_ptr<KNNIntroduceFeedsViewController> KNNIntroduceFeedsViewController::self() {
    return std::dynamic_pointer_cast<KNNIntroduceFeedsViewController>(weak_from_this().lock());
}

std::shared_ptr<KNNNewsFeedListModel> KNNIntroduceFeedsViewController::feedModel() const {
    return std::dynamic_pointer_cast<KNNNewsFeedListModel>(model());
}

std::optional<std::vector<std::shared_ptr<KNNPhotoFeedItem>>>
KNNIntroduceFeedsViewController::takeOutDataFromPhotoItems(const std::shared_ptr<KNNSocialGraphicFeedItem>& card) {
    if (!card || !card->newsfeedrecords() || card->newsfeedrecords()->empty() || card->type() != kHotPhotosCard) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<KNNPhotoFeedItem>> rows;
    for (const base::Value& record : *card->newsfeedrecords()) {
        if (!record.isDictionary()) {
            continue;
        }
        const base::Value& owner = record.find("user_id");
        base::Dictionary photo{{"type", "photo"},
                               {"digest", record.find("explain")},
                               {"url", ""},
                               {"main_url", record.find("img_thumb")},
                               {"large_url", ""},
                               {"owner_id", owner},
                               {"media_id", record.find("photo_id")}};
        base::Dictionary feed{{"user_id", owner},
                              {"user_name", record.find("user_name")},
                              {"head_url", record.find("tiny_url")},
                              {"source_id", record.find("album_id")},
                              {"title", record.find("album_name")},
                              {"attachement_list", base::Array{base::Value(std::move(photo))}},
                              {"type", base::Value(int64_t{701})}};
        if (record.contains("voice")) {
            feed.set("voice", record.find("voice"));
        }
        if (auto item = KNNPhotoFeedItem::getNewsFeedWithData(base::Value(std::move(feed)), kCellType)) {
            rows.push_back(std::move(item));
        }
    }
    return rows;
}

void KNNIntroduceFeedsViewController::refreshWithCardItem(const KNNFeedItemPtr& card) {
    plugin_.reset();
    setDragToRefresh(false);
    setLoadMoreEnable(false);
    const auto hot = std::dynamic_pointer_cast<KNNSocialGraphicFeedItem>(card);
    if (!hot) {
        return;
    }
    setTitle(hot->title().value_or(""));
    const auto feeds = feedModel();
    if (const auto rows = takeOutDataFromPhotoItems(hot); rows && feeds) {
        for (const auto& row : *rows) {
            feeds->resultAry().emplace_back(KNNFeedItemPtr(row));
        }
    }
}

void KNNIntroduceFeedsViewController::createModel() {
    if (model()) {
        return;
    }
    auto feeds = KNNNewsFeedListModel::create(kListType);
    feeds->setCellType(kCellType);
    setModel(feeds);
}

// --- View life

void KNNIntroduceFeedsViewController::loadView() {
    KNNavigationTableViewController::loadView();
    if (const auto colour = KCResManager::getInstance()->colorForKey(kBackgroundColorKey)) {
        view()->setBackgroundColor(*colour);
        tableView()->setBackgroundColor(*colour);
    }
}

void KNNIntroduceFeedsViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    getPluginInstance();
}

void KNNIntroduceFeedsViewController::viewDidAppear(bool animated) {
    KNNavigationTableViewController::viewDidAppear(animated);
    if (const auto table = tableView()) {
        // The rows' photo views exist once they are laid out.
        table->layoutIfNeeded();
        scrollViewDidEndMove(*table);
    }
}

void KNNIntroduceFeedsViewController::viewWillDisappear(bool animated) {
    if (const auto voices = KNNAudioPlayListManager::shareInstance()) {
        voices->stopAll();
    }
    KNNavigationTableViewController::viewWillDisappear(animated);
}

void KNNIntroduceFeedsViewController::kelvorViewDidUnload() {
    plugin_.reset();
    KNNavigationTableViewController::kelvorViewDidUnload();
}

std::shared_ptr<KNNativePlugIn> KNNIntroduceFeedsViewController::getPluginInstance() {
    if (plugin_) {
        return plugin_;
    }
    const base::Value& settings =
        TesselSettings::shareInstance().pluginSettings().find(std::string(KNNativePlugIn::kClassName));
    const auto host = self();
    if (!host) {
        return nullptr;
    }
    plugin_ = settings.isNull() ? std::make_shared<KNNativePlugIn>(host)
                                : std::make_shared<KNNativePlugIn>(host, std::optional<base::Value>(settings));
    plugin_->setOtherDelegate(std::static_pointer_cast<KNMiniPublisherDelegate>(host));
    return plugin_;
}

void KNNIntroduceFeedsViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    const auto colour = manager.colorForKey(kBackgroundColorKey);
    if (colour && isViewLoaded()) {
        view()->setBackgroundColor(*colour);
    }
    if (const auto bar = navBar()) {
        if (!bar->extendButtons().empty()) {
            const auto& refresh = bar->extendButtons().back();
            refresh->setImage(manager.imageForKey("main_refresh_normal"), ui::ControlStateNormal);
            refresh->setImage(manager.imageForKey("main_refresh_sel"), ui::ControlStateHighlighted);
        }
        bar->setNeedsLayout();
    }
    if (const auto table = tableView()) {
        if (colour) {
            table->setBackgroundColor(*colour);
        }
        table->reloadData();
    }
}

void KNNIntroduceFeedsViewController::setOverlayStatus(int32_t status) {
    if (status == 3 && overlayView()) {
        overlayView()->setEmptyText(std::string(kEmptyText));
    }
    KNNavigationTableViewController::setOverlayStatus(status);
}

void KNNIntroduceFeedsViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    setOverlayStatus(4);
}

void KNNIntroduceFeedsViewController::setTableViewDelegate(bool attached) {
    const auto table = tableView();
    if (!table) {
        return;
    }
    const auto host = self();
    if (attached && host) {
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(host));
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(host));
    } else {
        table->setDelegate({});
        table->setDataSource({});
    }
}

void KNNIntroduceFeedsViewController::setpanGestureType(int32_t type) {
    if (const auto stack = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        stack->setPanGestureType(type);
    }
}

// --- Table

int KNNIntroduceFeedsViewController::numberOfRowsInSection(ui::TableView&, int) {
    const auto feeds = feedModel();
    return feeds ? static_cast<int>(feeds->rowCount()) : 0;
}

std::optional<double> KNNIntroduceFeedsViewController::heightForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    const auto item = feeds ? feeds->feedAtIndex(indexPath.row) : nullptr;
    return item ? KNNNewsFeedCell::cellHeight(&table, item, kCellType) : 0.0;
}

ui::TableViewCellPtr KNNIntroduceFeedsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                            const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    const auto item = feeds ? feeds->feedAtIndex(indexPath.row) : nullptr;
    ui::TableViewCellPtr result;
    if (const auto identifier = item ? KNNNewsFeedCell::cellIdentifier(item) : std::nullopt) {
        auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(table.dequeueReusableCellWithIdentifier(*identifier));
        if (!cell) {
            cell = KNNNewsFeedCell::cellWithObject(item, kCellType, *identifier);
            cell->setNewsFeedTableCellDelegate(std::static_pointer_cast<NewsFeedTableCellDelegate>(self()));
        }
        cell->setObject(item);
        if (!table.isDragging() && !table.isDecelerating()) {
            cell->loadMyImage();
        }
        result = cell;
    } else {
        result = KNNNewsFeedBlankCell::create(ui::TableViewCellStyle::Default, "BlankCell");
    }
    result->setSelectedBackgroundView(
        ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg")));
    return result;
}

void KNNIntroduceFeedsViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    if (!feeds || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= feeds->rowCount()) {
        return;
    }
    if (const auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(table.cellForRowAtIndexPath(indexPath))) {
        cell->cellDidSelected();
        table.deselectRowAtIndexPath(indexPath, true);
    }
}

void KNNIntroduceFeedsViewController::didEndDisplayingCell(ui::TableView&, ui::TableViewCell& cell,
                                                           const ui::IndexPath&) {
    if (auto* feedCell = dynamic_cast<KNNNewsFeedCell*>(&cell)) {
        feedCell->cancelLoadMyImage();
    }
}
