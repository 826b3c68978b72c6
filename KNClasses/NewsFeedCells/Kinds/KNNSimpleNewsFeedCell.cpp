/*
 * Measures and lays out a plain feed row: header, text, voice, place and footer. cellHeight and
 * setObject start at kHeaderBottom and go down through the same blocks, cellHeight leaving the
 * place and footer to rowHeightFrom. The two walks have to stay alike for the row to fit. Taps in
 * the text are told apart from taps on the row by a flag that cellDidSelected reads and clears.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNSimpleNewsFeedCell.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayObject.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"

#include "core/Skin/KCResManager.h"

namespace {

bool KNNSimpleNewsFeedCellHasVoice(const KNNSimpleFeedItem& item) {
    return item.voice() && item.voice()->voiceUrl() && !item.voice()->voiceUrl()->empty();
}

} // namespace

std::shared_ptr<KNNSimpleNewsFeedCell> KNNSimpleNewsFeedCell::create(const std::string& identifier) {
    auto cell = std::make_shared<KNNSimpleNewsFeedCell>(identifier);
    cell->setUp();
    return cell;
}

// For these types setObject tells layoutFooter to leave out sharing. cellHeight does not ask, so
// leaving it out must not change the footer's height.
bool KNNSimpleNewsFeedCell::hidesShare(int32_t type) {
    return type == 501 || type == 580 || type == 1101 || type == 1104 || type == 1105;
}

float KNNSimpleNewsFeedCell::cellHeight(ui::TableView* table, const KNNFeedItemPtr& data, int32_t cellType) {
    const auto item = std::dynamic_pointer_cast<KNNSimpleFeedItem>(data);
    if (!item) {
        return 16;
    }
    const double width = table ? table->bounds().width() : 320;
    const double edge = KNNFeedCellFrame::bodyEdge(cellType);
    double y = KNNFeedCellFrame::kHeaderBottom;
    const bool voice = KNNSimpleNewsFeedCellHasVoice(*item);
    if (item->content()) {
        // The gap separates text from voice and is added when both are there. A text of 40 adds 40
        // alone, or 40 + kPlaceGap + kVoiceHeight with a voice; a voice without text adds
        // kVoiceHeight.
        y += item->content()->height() + (voice ? KNNFeedCellFrame::kPlaceGap : 0);
    }
    if (voice) {
        y += KNNFeedCellFrame::kVoiceHeight;
    }
    return static_cast<float>(
        KNNFeedCellFrame::rowHeightFrom(y, item->place().get(), *item, *item, cellType, width, edge));
}

void KNNSimpleNewsFeedCell::setObject(const KNNFeedItemPtr& data) {
    const auto item = std::dynamic_pointer_cast<KNNSimpleFeedItem>(data);
    if (!item) {
        return;
    }
    KNNNewsFeedCell::setObject(data);
    const double edge = KNNFeedCellFrame::bodyEdge(newsFeedCellType());
    setHeaderAction(item->action());
    const bool voice = KNNSimpleNewsFeedCellHasVoice(*item);
    double y = KNNFeedCellFrame::kHeaderBottom;
    if (const auto& content = item->content()) {
        if (!simpleContent_) {
            simpleContent_ = KNNCustomRichLabel::create();
            simpleContent_->setDelegate(taps());
            simpleContent_->setBackgroundColor(gfx::Color::clearColor());
            simpleContent_->setHighlightTextColor(gfx::Color::redColor());
            simpleContent_->setLineSpace(2);
            auto manager = KCResManager::sharedInstance();
            // One key serves both font and colour. The label's frame below comes from the sizes in
            // the rich text, so the label's font has to match the one that text was measured with.
            simpleContent_->setFont(manager->fontForKey(KNNSimpleFeedItem::kContentFontKey));
            simpleContent_->setTextColor(manager->colorForKey(KNNSimpleFeedItem::kContentFontKey));
        }
        simpleContent_->setRichData(content->richData());
        simpleContent_->setFrame({edge, y, content->width(), content->height()});
        contentView()->addSubview(simpleContent_);
        y += content->height() + (voice ? KNNFeedCellFrame::kPlaceGap : 0);
    }
    // y moves when layoutVoice reports a voice, while the gap above and cellHeight go by
    // KNNSimpleNewsFeedCellHasVoice; the two tests have to agree.
    if (layoutVoice(item->voice(), {edge, y, KNNFeedCellFrame::kVoiceWidth, KNNFeedCellFrame::kVoiceHeight},
                    KNNAudioPlayObject::kStatusVoice, false)) {
        y += KNNFeedCellFrame::kVoiceHeight;
    }
    y = layoutPlace(item->place(), edge, y);
    // Needs both a terminal in the item and a title control in the cell; otherwise the step is
    // skipped.
    if (item->terminal() && cellTitleControl()) {
        cellTitleControl()->setTerminal(item->terminal()->name(), taps());
    }
    y = layoutFooter(*item, edge, y, hidesShare(item->type()));
    finishLayout(y);
}

void KNNSimpleNewsFeedCell::cellDidSelected() {
    // The tap was already used by an element in the text, so the flag is reset and the comments
    // stay closed.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    report(KNNFeedActionCode::CommentList);
}

// Reads the voice from the item now held, so it is null when that item is of another class or has
// none.
std::shared_ptr<KNNNewsFeedVoice> KNNSimpleNewsFeedCell::shownVoice() const {
    const auto item = std::dynamic_pointer_cast<KNNSimpleFeedItem>(newsFeedItem());
    return item ? item->voice() : nullptr;
}
