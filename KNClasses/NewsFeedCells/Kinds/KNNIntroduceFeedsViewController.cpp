// The recommended feeds screen itself: its rows from the card, the table, the plug-in and the skin; and its
// share, collect and comment.

#include "KNClasses/NewsFeedCells/Kinds/KNNIntroduceFeedsViewController.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Components/Table/KNNNewsFeedBlankCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNNativePlugIn.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

// Turns the records of one hot-photos card into photo feed items, appends them to the list model,
// and serves table rows from that model. Sharing, collecting and commenting go the other way: an
// item's type is looked up in fixed tables, a parameter dictionary is built from the match, and
// the native plug-in receives it. The plug-in must exist by then; it is dropped on refresh and on
// view unload, and made when the view loads. A comment spans two calls, since its statistics are
// stored when the bar opens and read again when the send button is pressed.
std::shared_ptr<KNNIntroduceFeedsViewController>
KNNIntroduceFeedsViewController::withCardItem(const KNNFeedItemPtr& card, std::weak_ptr<void> opener) {
    auto screen = KNBaseViewController::make<KNNIntroduceFeedsViewController>();
    screen->opener_ = std::move(opener);
    screen->refreshWithCardItem(card);
    return screen;
}

// Gives the owning pointer in this class's own type, ready for casting to the delegate interfaces.
// The result is null when no shared_ptr owns the screen, as during construction or destruction.
std::shared_ptr<KNNIntroduceFeedsViewController> KNNIntroduceFeedsViewController::self() {
    return std::dynamic_pointer_cast<KNNIntroduceFeedsViewController>(weak_from_this().lock());
}

std::shared_ptr<KNNNewsFeedListModel> KNNIntroduceFeedsViewController::feedModel() const {
    return std::dynamic_pointer_cast<KNNNewsFeedListModel>(model());
}

std::optional<std::vector<std::shared_ptr<KNNPhotoFeedItem>>>
KNNIntroduceFeedsViewController::takeOutDataFromPhotoItems(const std::shared_ptr<KNNSocialGraphicFeedItem>& card) {
    // The two empty outcomes differ: nullopt means the card is unusable, while a hot-photos card
    // whose records are all skipped gives an empty vector. Skipped records leave no gap, so a
    // row's index can be lower than its record's index.
    if (!card || !card->newsfeedrecords() || card->newsfeedrecords()->empty() || card->type() != kHotPhotosCard) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<KNNPhotoFeedItem>> rows;
    for (const base::Value& record : *card->newsfeedrecords()) {
        if (!record.isDictionary()) {
            continue;
        }
        const base::Value& owner = record.find("user_id");
        // The record is reshaped into the dictionary the photo item parser takes, with this part
        // as its single attachment. A record with photo_id 5, album_id 9 and user_id 3 gives
        // media_id 5 and owner_id 3 here, and source_id 9 and user_id 3 in the feed around it. The
        // thumbnail is the one picture address taken from the record; the other two stay empty.
        base::Dictionary photo{{"type", "photo"},
                               {"digest", record.find("explain")},
                               {"url", ""},
                               {"main_url", record.find("img_thumb")},
                               {"large_url", ""},
                               {"owner_id", owner},
                               {"media_id", record.find("photo_id")}};
        // Type 701 is also a key of the tables further down, where it selects comment kind 13 with
        // "pid" and "uid", and the collection word "照片".
        base::Dictionary feed{{"user_id", owner},
                              {"user_name", record.find("user_name")},
                              {"head_url", record.find("tiny_url")},
                              {"source_id", record.find("album_id")},
                              {"title", record.find("album_name")},
                              {"attachement_list", base::Array{base::Value(std::move(photo))}},
                              {"type", base::Value(int64_t{701})}};
        // The key is copied only when present, so a record without a voice gives a feed with no
        // "voice" key rather than a null one.
        if (record.contains("voice")) {
            feed.set("voice", record.find("voice"));
        }
        // A null result from the parser drops this record and the loop goes on with the next.
        if (auto item = KNNPhotoFeedItem::getNewsFeedWithData(base::Value(std::move(feed)), kCellType)) {
            rows.push_back(std::move(item));
        }
    }
    return rows;
}

void KNNIntroduceFeedsViewController::refreshWithCardItem(const KNNFeedItemPtr& card) {
    // Dropped before the card is looked at, so the old plug-in goes even when the card turns out
    // to be of another class. Commenting and sharing do nothing until getPluginInstance() runs
    // again.
    plugin_.reset();
    setDragToRefresh(false);
    setLoadMoreEnable(false);
    const auto hot = std::dynamic_pointer_cast<KNNSocialGraphicFeedItem>(card);
    if (!hot) {
        return;
    }
    // Set before the type check inside takeOutDataFromPhotoItems, so a social graphic card of
    // another type still names the screen although it adds no rows.
    setTitle(hot->title().value_or(""));
    const auto feeds = feedModel();
    if (const auto rows = takeOutDataFromPhotoItems(hot); rows && feeds) {
        for (const auto& row : *rows) {
            // Rows go after whatever the model already holds; nothing is cleared here.
            feeds->resultAry().emplace_back(KNNFeedItemPtr(row));
        }
    }
}

void KNNIntroduceFeedsViewController::createModel() {
    // An existing model is kept, so a repeated call can't throw away rows already built from the
    // card.
    if (model()) {
        return;
    }
    auto feeds = KNNNewsFeedListModel::create(kListType);
    feeds->setCellType(kCellType);
    setModel(feeds);
}

// --- View life

void KNNIntroduceFeedsViewController::loadView() {
    // The base goes first because the view and the table have to be there before they can be
    // coloured. A skin without this colour leaves their backgrounds as they were.
    KNNavigationTableViewController::loadView();
    if (const auto colour = KCResManager::sharedInstance()->colorForKey(kBackgroundColorKey)) {
        view()->setBackgroundColor(*colour);
        tableView()->setBackgroundColor(*colour);
    }
}

void KNNIntroduceFeedsViewController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    // Commenting and sharing test plugin_ but never create it, so it has to be made here for them
    // to work.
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
    // Voices started from the rows are stopped before the base handles the disappearance, so none
    // plays on behind the next screen.
    if (const auto voices = KNNAudioPlayListManager::shareInstance()) {
        voices->stopAll();
    }
    KNNavigationTableViewController::viewWillDisappear(animated);
}

void KNNIntroduceFeedsViewController::kelvorViewDidUnload() {
    // The plug-in goes with the view, and viewDidLoad makes a fresh one if the view is loaded
    // again.
    plugin_.reset();
    KNNavigationTableViewController::kelvorViewDidUnload();
}

std::shared_ptr<KNNativePlugIn> KNNIntroduceFeedsViewController::getPluginInstance() {
    if (plugin_) {
        return plugin_;
    }
    const base::Value& settings =
        TesselSettings::shareInstance().pluginSettings().find(std::string(KNNativePlugIn::kClassName));
    // Without an owning pointer there is nothing to hand the plug-in as host. plugin_ then stays
    // null, so a later call can try again.
    const auto host = self();
    if (!host) {
        return nullptr;
    }
    // Settings are looked up under the plug-in's class name; when there are none, the constructor
    // without a settings argument is used.
    plugin_ = settings.isNull() ? std::make_shared<KNNativePlugIn>(host)
                                : std::make_shared<KNNativePlugIn>(host, std::optional<base::Value>(settings));
    // Sets this screen as the comment bar's delegate, the interface through which the send button
    // and the chosen friends are reported back.
    plugin_->setOtherDelegate(std::static_pointer_cast<KNMiniPublisherDelegate>(host));
    return plugin_;
}

void KNNIntroduceFeedsViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationTableViewController::changeSkinAction(manager);
    const auto colour = manager.colorForKey(kBackgroundColorKey);
    // The skin can change before the view is loaded; the check keeps view() from being used until
    // then.
    if (colour && isViewLoaded()) {
        view()->setBackgroundColor(*colour);
    }
    if (const auto bar = navBar()) {
        if (!bar->extendButtons().empty()) {
            // The refresh button is taken to be the last of the bar's extra buttons, so a button
            // added after it would receive the refresh pictures instead.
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
        // The selected background is made from the skin in cellForRowAtIndexPath, so the rows have
        // to be asked for again to pick up the new picture.
        table->reloadData();
    }
}

void KNNIntroduceFeedsViewController::setOverlayStatus(int32_t status) {
    // Status 3 is the one that takes this screen's own empty text. The text is set ahead of the
    // base call, so it is in place when the base acts on the status.
    if (status == 3 && overlayView()) {
        overlayView()->setEmptyText(std::string(kEmptyText));
    }
    KNNavigationTableViewController::setOverlayStatus(status);
}

void KNNIntroduceFeedsViewController::modelDidFailLoadWithError(KNModel& model, const KCError& error) {
    KNNavigationTableViewController::modelDidFailLoadWithError(model, error);
    // Comes after the base's own failure handling, so 4 is the last status this method sets.
    setOverlayStatus(4);
}

void KNNIntroduceFeedsViewController::setTableViewDelegate(bool attached) {
    const auto table = tableView();
    if (!table) {
        return;
    }
    const auto host = self();
    // Delegate and data source are set or cleared as a pair. Attaching without an owning pointer
    // ends up the same as detaching.
    if (attached && host) {
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(host));
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(host));
    } else {
        table->setDelegate({});
        table->setDataSource({});
    }
}

void KNNIntroduceFeedsViewController::setpanGestureType(int32_t type) {
    // Has an effect only inside a KNNavigationController; in another container, or in none, the
    // call is ignored.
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
    // The height has to be worked out with the same kCellType the cell is created with, or the
    // measured and drawn layouts could differ. A row without an item gets height 0.
    return item ? KNNNewsFeedCell::cellHeight(&table, item, kCellType) : 0.0;
}

ui::TableViewCellPtr KNNIntroduceFeedsViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                            const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    const auto item = feeds ? feeds->feedAtIndex(indexPath.row) : nullptr;
    ui::TableViewCellPtr result;
    // The identifier comes from the item, so a recycled cell was made for the same kind of
    // content. A missing item, or one without an identifier, falls through to the blank cell; the
    // table must get a cell either way.
    if (const auto identifier = item ? KNNNewsFeedCell::cellIdentifier(item) : std::nullopt) {
        auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(table.dequeueReusableCellWithIdentifier(*identifier));
        if (!cell) {
            cell = KNNNewsFeedCell::cellWithObject(item, kCellType, *identifier);
            // The delegate is set only on creation; a recycled cell keeps the one it was given
            // then.
            cell->setNewsFeedTableCellDelegate(std::static_pointer_cast<NewsFeedTableCellDelegate>(self()));
        }
        cell->setObject(item);
        // Pictures aren't requested while the table is moving, which spares loads for rows that
        // merely fly past. Rows created at rest load at once, and the others wait for the end of
        // the movement.
        if (!table.isDragging() && !table.isDecelerating()) {
            cell->loadMyImage();
        }
        result = cell;
    } else {
        result = KNNNewsFeedBlankCell::create(ui::TableViewCellStyle::Default, "BlankCell");
    }
    // Placed after both branches, so new, recycled and blank cells alike get the background of the
    // current skin.
    result->setSelectedBackgroundView(
        ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg")));
    return result;
}

void KNNIntroduceFeedsViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    const auto feeds = feedModel();
    // The sign is tested before the cast, since a negative row turned into size_t would become a
    // huge number.
    if (!feeds || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= feeds->rowCount()) {
        return;
    }
    // This asks the table for the cell it is showing, not the data source method above. The cell
    // decides what a tap does; a blank cell fails the cast and nothing opens.
    if (const auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(table.cellForRowAtIndexPath(indexPath))) {
        cell->cellDidSelected();
        table.deselectRowAtIndexPath(indexPath, true);
    }
}

void KNNIntroduceFeedsViewController::didEndDisplayingCell(ui::TableView&, ui::TableViewCell& cell,
                                                           const ui::IndexPath&) {
    if (auto* feedCell = dynamic_cast<KNNNewsFeedCell*>(&cell)) {
        // A row that has left the screen needs no picture, and its cell may be recycled for
        // another item before the load would end.
        feedCell->cancelLoadMyImage();
    }
}

// --- Share, collect and comment: the parameters handed to the native plug-in,
// the statistics, and a sent comment put into its row at once.

namespace {

bool introducePublishTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// What a comment on an item is, and under which keys the bar sends the item's id and owner.
struct KNNIntroduceCommentKind {
    std::initializer_list<int32_t> types;
    int32_t kind;
    std::string_view idKey;
    std::string_view ownerKey;
};

// No type stands in more than one row, and the lookup stops at the first match, so a new type
// belongs in exactly one. Type 8026 gives kind 13 with "pid" and "uid"; type 601 is listed nowhere
// and gets the defaults in publishParams.
const KNNIntroduceCommentKind kIntroduceCommentKinds[] = {
    {{102, 104, 107, 110, 2003, 2004, 2005, 2006, 2009, 3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022, 65531},
     3,
     "id",
     "user_id"},
    {{103, 8025, 8027, 8029}, 14, "id", "user_id"},
    {{111}, 12, "id", "user_id"},
    {{503, 504}, 15, "status_id", "owner_id"},
    {{580}, 10, "status_id", "owner_id"},
    {{2108, 2109}, 4, "status_id", "owner_id"},
    {{701, 8024, 8026, 8028}, 13, "pid", "uid"},
    {{709}, 0, "aid", "uid"},
    {{710}, 11, "pid", "uid"},
    {{2013}, 1, "pid", "uid"},
    {{8905}, 1, "pid", "uid"},
    {{1101}, 5, "cid", "uid"},
    {{1104}, 6, "id", "owner_id"},
    {{1105}, 7, "want_to_id", "owner_id"},
};

size_t introducePhotoCount(const KNNNewsFeedItemBase& item) {
    // Items of other classes count as 0 photos, so the album rule for type 2013 applies to photo
    // feed items alone.
    const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(&item);
    return photo ? photo->photos().size() : 0;
}

// How a share of an item words the sharer's text and which keys it uses.
enum class KNNIntroduceForward {
    Empty,        // ""
    Quoted,       // "//name: source" with a source, else ""
    AlwaysQuoted, // "//name: source" or "//name: "
    From,         // "转自name"
    FromQuoted,   // "转自name: source" or "转自name"
};

// Selects the class introduceSourceText casts the item to and the text it reads there. If the item
// isn't of that class, the source text is empty.
enum class KNNIntroduceSource { None, Forward, LinkShare, Collection };

// One row of the share table. Copying a row copies only a view of its type list, which is fine for
// rows of the constant table below because that lives as long as the program.
struct KNNIntroduceShareKind {
    std::initializer_list<int32_t> types;
    KNNIntroduceSource source;
    KNNIntroduceForward forward;
    // An empty word keeps "collection_type" out of the parameters.
    std::string_view collectionWord;
    // Statuses are forwarded under keys of their own.
    bool statusKeys;
};

// Searched separately from the comment table and covering other types: 601 is only here, 8001 only
// there. A type without a row is shared with an empty forward text and no collection word.
const KNNIntroduceShareKind kIntroduceShareKinds[] = {
    {{102, 2003}, KNNIntroduceSource::Forward, KNNIntroduceForward::Quoted, "日志", false},
    {{103, 111, 2004, 8022, 8025, 8027, 8029}, KNNIntroduceSource::Forward, KNNIntroduceForward::Quoted, "照片", false},
    {{104, 2009, 8020}, KNNIntroduceSource::Forward, KNNIntroduceForward::Quoted, "相册", false},
    {{65531}, KNNIntroduceSource::Collection, KNNIntroduceForward::Quoted, "", false},
    {{107, 2005}, KNNIntroduceSource::LinkShare, KNNIntroduceForward::AlwaysQuoted, "链接", false},
    {{110, 2006}, KNNIntroduceSource::Forward, KNNIntroduceForward::AlwaysQuoted, "视频", false},
    {{503, 2108}, KNNIntroduceSource::None, KNNIntroduceForward::From, "状态", true},
    {{504, 2109}, KNNIntroduceSource::Forward, KNNIntroduceForward::FromQuoted, "状态", true},
    {{601, 2012}, KNNIntroduceSource::None, KNNIntroduceForward::Empty, "日志", false},
    {{701, 710, 8024, 8026, 8028}, KNNIntroduceSource::None, KNNIntroduceForward::Empty, "照片", false},
    {{709}, KNNIntroduceSource::None, KNNIntroduceForward::Empty, "相册", false},
    {{2013}, KNNIntroduceSource::None, KNNIntroduceForward::Empty, "照片", false},
};

std::string introducePlain(const std::shared_ptr<KNNCustomRichText>& text) {
    return text ? text->richText() : std::string();
}

std::string introduceSourceText(const KNNNewsFeedItemBase& item, KNNIntroduceSource source) {
    switch (source) {
    case KNNIntroduceSource::Forward:
        if (const auto* parts = dynamic_cast<const KNNNewsFeedShareParts*>(&item)) {
            return introducePlain(parts->forwardComments());
        }
        return {};
    case KNNIntroduceSource::LinkShare:
        if (const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(&item)) {
            return introducePlain(link->shareComments());
        }
        return {};
    case KNNIntroduceSource::Collection:
        if (const auto* collection = dynamic_cast<const KNNCollectionFeedItem*>(&item)) {
            return introducePlain(collection->forwardComment());
        }
        return {};
    case KNNIntroduceSource::None:
        break;
    }
    return {};
}

// Points at the pointer held inside the item, so the result is good only while the item lives.
// Null means the item has no footer parts; a non-null result may still point at an empty voice, so
// callers test both.
const std::shared_ptr<KNNNewsFeedVoice>* introduceVoiceOf(const KNNNewsFeedItemBase& item) {
    if (const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(&item)) {
        return &footer->voice();
    }
    return nullptr;
}

bool introduceHasVoice(const KNNNewsFeedItemBase& item) {
    const auto* voice = introduceVoiceOf(item);
    return voice && *voice;
}

// The misc text of the three kinds that carry it; nothing for the others.
std::optional<std::string> introduceMisc(const KNNNewsFeedItemBase& item) {
    if (!dynamic_cast<const KNNSimpleFeedItem*>(&item) && !dynamic_cast<const KNNPhotoFeedItem*>(&item) &&
        !dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return std::nullopt;
    }
    return KNActionLogManager::sharedInstance()->getMiscWithHtf("0", introduceHasVoice(item), 0);
}

// Rows whose comment summary takes a comment sent from the bar.
KNNNewsFeedFooterParts* introduceCommentRow(KNNNewsFeedItemBase& item) {
    // Having footer parts isn't enough: the item must first be one of these classes. For the rest
    // the null result makes addSentComment leave the row untouched.
    if (dynamic_cast<KNNSimpleFeedItem*>(&item) || dynamic_cast<KNNBlogFeedItem*>(&item) ||
        dynamic_cast<KNNPhotoFeedItem*>(&item) || dynamic_cast<KNNSharedStatusFeedItem*>(&item) ||
        dynamic_cast<KNNSharedBlogFeedItem*>(&item) || dynamic_cast<KNNSharedPhotoFeedItem*>(&item) ||
        dynamic_cast<KNNSharedVideoFeedItem*>(&item) || dynamic_cast<KNNSharedLinkFeedItem*>(&item)) {
        return dynamic_cast<KNNNewsFeedFooterParts*>(&item);
    }
    return nullptr;
}

} // namespace

// --- Comment bar

base::Dictionary KNNIntroduceFeedsViewController::publishParams(const KNNNewsFeedItemBase& item,
                                                                const gfx::Rect& cellFrame) {
    const int32_t type = item.type();
    // These three values hold for a type that no row of the table lists.
    int32_t kind = 2;
    std::string_view idKey = "id";
    std::string_view ownerKey = "user_id";
    for (const auto& row : kIntroduceCommentKinds) {
        if (introducePublishTypeIn(type, row.types)) {
            kind = row.kind;
            idKey = row.idKey;
            ownerKey = row.ownerKey;
            break;
        }
    }
    // Several photos of one upload are commented on as their album.
    if (type == 2013 && introducePhotoCount(item) >= 2) {
        idKey = "aid";
    }
    base::Dictionary params =
        KNNSentComment::barParams(item, cellFrame, {kind, idKey, ownerKey}, item.feedSourceId(), item.userId(), 0.0);
    if (type == 580) {
        // Both the footer and the voice in it have to exist; otherwise the key is left out.
        if (const auto* voice = introduceVoiceOf(item); voice && *voice) {
            params.set("voice_id", base::Value(int64_t{(*voice)->voiceID()}));
        }
    }
    return params;
}

bool KNNIntroduceFeedsViewController::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                                       const gfx::Rect& frame) {
    if (code == static_cast<int32_t>(KNNFeedActionCode::Comment)) {
        commentAction(data, frame);
    }
    // The result is true for other codes too, which are not acted on here.
    return true;
}

void KNNIntroduceFeedsViewController::commentAction(const KNNFeedItemPtr& item, const gfx::Rect& frame) {
    if (!plugin_ || !item) {
        return;
    }
    hasStatisticalParams_ = true;
    // Saved now because the send callback gets dictionaries and not the item. Assigning a new
    // dictionary also clears keys left over from the previous comment.
    statisticalParams_ = base::Dictionary{{"identifier", "reply"}, {"extra1", pageId()}};
    statisticalParams_.set("extra2", std::to_string(item->feedId()));
    statisticalParams_.set("extra3", std::to_string(item->type()));
    statisticalParams_.set("expand", std::to_string(item->userId()));
    base::Dictionary params = publishParams(*item, frame);
    if (const auto misc = introduceMisc(*item)) {
        params.set("misc", *misc);
    }
    plugin_->createMiniPublisher(params);
}

bool KNNIntroduceFeedsViewController::atFriendFinished(const base::Array& friends, bool dismissed) {
    // Only the list reported with the dismissal counts, and it replaces the one before. It is kept
    // until the next recorded send.
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

void KNNIntroduceFeedsViewController::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                                     const base::Dictionary& userInfo) {
    const std::string identifier(statisticalParams_.find("identifier").asString().value_or(""));
    // Statistics need an earlier commentAction; the comment itself goes into its row below in
    // either case.
    if (hasStatisticalParams_ && !identifier.empty()) {
        base::Array extras;
        for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
            const auto value = statisticalParams_.find(key).asString();
            // The position decides what stands for a missing value: "" for the first, "0" for the
            // later ones. A comment on feed 88 of type 701 gives the page id, "88", "701", "0",
            // "0", because commentAction fills just the first three.
            extras.emplace_back(value ? std::string(*value) : std::string(extras.empty() ? "" : "0"));
        }
        const auto expand = statisticalParams_.find("expand").asString();
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            identifier, extras, expand ? std::optional<std::string_view>(*expand) : std::nullopt, false);
        KNStatistician::sharedStatistican()->addAtRecordWithClass(*this, atFriendsInfo_);
        // Cleared once recorded, so the same friends aren't counted again with the next comment.
        atFriendsInfo_.clear();
    }
    addSentComment(info, userInfo);
}

void KNNIntroduceFeedsViewController::addSentComment(const base::Dictionary& info, const base::Dictionary& userInfo) {
    const int64_t feedId = userInfo.find("cell_feed_id").asInt64().value_or(0);
    const auto feeds = feedModel();
    // 0 stands for a missing or non-numeric id, so it can't be used to look for a row.
    if (feedId == 0 || !feeds) {
        return;
    }
    KNNFeedItemPtr item;
    // The !item test ends the loop at the first row with this feed id.
    for (size_t i = 0; i < feeds->rowCount() && !item; ++i) {
        if (auto row = feeds->feedAtIndex(static_cast<int64_t>(i)); row && row->feedId() == feedId) {
            item = row;
        }
    }
    auto* footer = item ? introduceCommentRow(*item) : nullptr;
    if (!footer) {
        return;
    }
    // The width passed is the screen's less 72, so a screen 320 wide gives 248.
    auto comment = KNNSentComment::comment(info, userInfo, gfx::Screen::size().width - 72);
    // The callback refers to the local item, so it may run only during this call and must not be
    // kept. When the new comment takes the place of one with a voice, that playback is stopped; it
    // is identified by the MD5 of the voice address together with the feed id.
    KNNSentComment::addToSummary(*footer, item, std::move(comment), [&item](const KNNNewsFeedComment& replaced) {
        if (const auto voices = KNNAudioPlayListManager::shareInstance(); voices && replaced.voice()->voiceUrl()) {
            voices->stopSpecial(NSStringEx::md5(*replaced.voice()->voiceUrl()).value_or(""), item->feedId());
        }
    });
}

// --- Share and collect

base::Dictionary KNNIntroduceFeedsViewController::shareParams(const KNNNewsFeedItemBase& item,
                                                              int32_t optionType) const {
    const int32_t type = item.type();
    base::Dictionary params{{"identifier", "share"},
                            {"extra1", pageId()},
                            {"extra2", std::to_string(item.feedId())},
                            {"extra3", std::to_string(type)}};
    // Used when no row matches: no source text, an empty forward text, no collection word and the
    // ordinary keys.
    KNNIntroduceShareKind kind{{}, KNNIntroduceSource::None, KNNIntroduceForward::Empty, "", false};
    for (const auto& row : kIntroduceShareKinds) {
        if (introducePublishTypeIn(type, row.types)) {
            kind = row;
            break;
        }
    }
    std::string_view word = kind.collectionWord;
    // Same limit as in publishParams: several photos under type 2013 are collected as an album, a
    // single one as a photo.
    if (type == 2013 && introducePhotoCount(item) >= 2) {
        word = "相册";
    }
    const std::string source = introduceSourceText(item, kind.source);
    const std::string& name = item.userName();
    std::string forward;
    bool shareFlag = false;
    // With the name Ann and the source "hi", Quoted gives "//Ann: hi" and FromQuoted "转自Ann: hi",
    // both flagged as a share of a share. With an empty source, Quoted gives "", AlwaysQuoted
    // "//Ann: " and FromQuoted "转自Ann"; of these only AlwaysQuoted is still flagged.
    switch (kind.forward) {
    case KNNIntroduceForward::Empty:
        break;
    case KNNIntroduceForward::Quoted:
        shareFlag = !source.empty();
        forward = shareFlag ? "//" + name + ": " + source : std::string();
        break;
    case KNNIntroduceForward::AlwaysQuoted:
        shareFlag = true;
        forward = "//" + name + ": " + source;
        break;
    case KNNIntroduceForward::From:
        forward = "转自" + name;
        break;
    case KNNIntroduceForward::FromQuoted:
        shareFlag = !source.empty();
        forward = "转自" + name + (shareFlag ? ": " + source : std::string());
        break;
    }
    if (optionType == 1 && !word.empty()) {
        params.set("collection_type", std::string(word));
    }
    // The key is present with 1 or absent, never 0.
    if (shareFlag) {
        params.set("feedTypeIsShare", base::Value(int64_t{1}));
    }
    // Only sharing uses the status keys. Type 503 with option 0 sends "forward_doing_id" and
    // "forward_owner_id"; collecting the same status sends "id" and "uid".
    const bool forwardKeys = kind.statusKeys && optionType == 0;
    params.set(forwardKeys ? "forward_doing_id" : "id", base::Value(item.feedSourceId()));
    params.set(forwardKeys ? "forward_owner_id" : "uid", base::Value(item.userId()));
    params.set("forward_comment", forward);

    // None of these types has a row in the share table, so their forward text is empty and the
    // link fields below carry the content. Types 107 and 2005 are not in this list and get 5,
    // although their source text is read from a shared link.
    const bool link = introducePublishTypeIn(type, {8001, 8002, 8003, 8004, 8015});
    params.set("publishertype", base::Value(int64_t{link ? 13 : 5}));
    // Null for other types and for items of another class; the publisher type stays 13 in the
    // latter case, just without the link fields.
    if (const auto* shared = link ? dynamic_cast<const KNNSharedLinkFeedItem*>(&item) : nullptr) {
        const auto setText = [&params](const char* key, const std::string& value) {
            // Empty texts are left out, so the receiver sees a missing key rather than an empty
            // value.
            if (!value.empty()) {
                params.set(key, value);
            }
        };
        setText("url", shared->orginalLinkUrl().value_or(""));
        setText("thumb_url", shared->photoUrl());
        setText("desc", introducePlain(shared->linkDescription()));
        setText("title", introducePlain(shared->title()));
    }
    params.set("user_name", name);
    params.set("source_type", base::Value(int64_t{KNNFeedLeavingBase::shareSourceType(item)}));
    params.set("type", base::Value(int64_t{optionType}));
    if (const auto misc = introduceMisc(item)) {
        params.set("misc", *misc);
    }
    return params;
}

void KNNIntroduceFeedsViewController::turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t optionType) {
    if (!item || !plugin_) {
        return;
    }
    if (optionType == 1) {
        // Only collecting is recorded here. A share's identifier and extras travel inside the
        // parameters built by shareParams.
        recordFeedEvent("store", *item);
    }
    const base::Dictionary params = shareParams(*item, optionType);
    // The same parameters go twice, as the second argument and as the separate dictionary passed
    // beside the array.
    const base::Array arguments{base::Value("com.tessel.tes2"), base::Value(params)};
    if (optionType == 0) {
        // Playing voices are stopped before the share is handed over; the collect branch does not
        // stop them here.
        KNNFeedLeavingBase::stopVoicePlayback();
        plugin_->publicCommand(arguments, params);
    } else {
        plugin_->collectNewsFeed(arguments, params);
    }
}
