/*
 * Lays out what share cells have in common: the sharer's comment, the source owner's name, the
 * line along the shared block, and the footer. A running y passes through the steps:
 * layoutShareHead returns the y values under the comment and the name, the kind places its body,
 * and finishShare takes the final y to draw the line and close the cell. Views are made on first
 * need and kept in members for reuse. The measuring functions use the same gaps and text sizes as
 * the layout, so both sides must change together.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"

#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsSharePhotoAttacheMent.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

constexpr std::string_view kShareLineColourKey = "_newsFeedShareLeftLine";

} // namespace

double KNNFeedShareCell::sourceEdge(double edge) {
    return edge + KNNNewsFeedShareParts::kSharedInset;
}

// Without a comment the source starts right at the header's bottom, 51, and no gap is added.
double KNNFeedShareCell::sourceTop(const KNNCustomRichText* sharerComment) {
    return KNNFeedCellFrame::kHeaderBottom + (sharerComment ? sharerComment->height() + kCommentGap : 0);
}

gfx::Size KNNFeedShareCell::sourceNameSize(const std::string& name, const gfx::Font& font) {
    return name.empty() ? gfx::Size{} : gfx::TextMeasure::sizeOfLine(name, font);
}

// The measuring twin of layoutSourceTitle: it adds the same height and gap, and 0 for an empty
// name, where the layout returns y unchanged.
double KNNFeedShareCell::sourceTitleHeight(const std::string& name, const gfx::Font& font) {
    return name.empty() ? 0 : sourceNameSize(name, font).height + kSourceTitleGap;
}

std::shared_ptr<KNNCustomRichLabel> KNNFeedShareCell::makeSourceLabel(std::string_view colourKey, bool copyEnabled) {
    auto label = KNNCustomRichLabel::create();
    label->setDelegate(taps());
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(KCResManager::sharedInstance()->colorForKey(colourKey));
    label->setLineSpace(5);
    label->setEnableCopy(copyEnabled);
    return label;
}

double KNNFeedShareCell::layoutSharerComment(const std::shared_ptr<KNNCustomRichText>& text, double edge,
                                             bool copyEnabled) {
    if (!text) {
        return sourceTop(nullptr);
    }
    // Colour, font and copyEnabled are applied only when the label is built; later calls change
    // just its text and frame.
    if (!commentFromSharePerson_) {
        commentFromSharePerson_ = makeSourceLabel(KNNNewsFeedShareParts::kSharerFontKey, copyEnabled);
        commentFromSharePerson_->setFont(
            KCResManager::sharedInstance()->fontForKey(KNNNewsFeedShareParts::kSharerFontKey));
        commentFromSharePerson_->setHighlightTextColor(gfx::Color::redColor());
    }
    commentFromSharePerson_->setRichData(text->richData());
    commentFromSharePerson_->setFrame({edge, KNNFeedCellFrame::kHeaderBottom, text->width(), text->height()});
    contentView()->addSubview(commentFromSharePerson_);
    return sourceTop(text.get());
}

double KNNFeedShareCell::layoutSourceTitle(const std::string& name, int64_t ownerId, double edge, double y,
                                           const gfx::Font& font) {
    if (name.empty()) {
        return y;
    }
    const double left = sourceEdge(edge);
    const gfx::Size size = sourceNameSize(name, font);
    // The name is cut off 10 points short of the cell's right edge. With left at 60 in a 320-point
    // cell the limit is 250, so a name 300 wide gets 250 and one 80 wide keeps 80.
    const double width = std::min(size.width, bounds().width() - left - 10);
    if (!sourceTitleCtl_) {
        sourceTitleCtl_ = KNNTitleControl::create({left, y, width, size.height}, contentView());
        sourceTitleCtl_->setTitleControlDelegate(taps());
    }
    // A control kept from an earlier item still has that item's frame, so it is set on each call.
    sourceTitleCtl_->setFrame({left, y, width, size.height});
    if (const auto& button = sourceTitleCtl_->nameBtn()) {
        // This has to be the font the name was measured with, or the width and height computed
        // above would not match the drawn text.
        button->titleLabel()->setFont(font);
        button->setTitleColor(KCResManager::sharedInstance()->colorForKey("_newsFeedShareTargetPersonName"),
                              ui::ControlStateNormal);
    }
    sourceTitleCtl_->setUserId(ownerId);
    sourceTitleCtl_->setName(name, width, std::nullopt);
    // The button is fetched again after setName and may be null both times. It is moved into
    // contentView only when it is not there already.
    if (const auto& button = sourceTitleCtl_->nameBtn(); button && button->superview() != contentView()) {
        contentView()->addSubview(button);
    }
    return y + size.height + kSourceTitleGap;
}

// A skin without a bold font for this key falls back to the 15-point bold system font. Measuring
// code should ask here too, so that heights follow the same font.
gfx::Font KNNFeedShareCell::ownerNameFont() {
    return KCResManager::sharedInstance()
        ->boldFontForKey("_newsFeedShareTargetPersonName")
        .value_or(gfx::Font::boldSystemFont(15));
}

// Returns the y under the comment, then the y under the name. The comment must go first because
// its height decides where the name starts; with no comment and no name both values are 51.
std::pair<double, double> KNNFeedShareCell::layoutShareHead(const std::shared_ptr<KNNCustomRichText>& comment,
                                                            const std::string& name, int64_t ownerId, double edge,
                                                            const gfx::Font& font) {
    const double top = layoutSharerComment(comment, edge, true);
    return {top, layoutSourceTitle(name, ownerId, edge, top, font)};
}

std::pair<double, double> KNNFeedShareCell::layoutPhotoShareHead(const KNNNewsFeedShareParts& share,
                                                                 const KNNNewsSharePhotoAttacheMent* photo,
                                                                 double edge) {
    // A share without a photo attachment gets owner id 0.
    return layoutShareHead(share.forwardComments(), share.sourceUserName(), photo ? photo->sourceOwnerID() : 0, edge,
                           ownerNameFont());
}

void KNNFeedShareCell::layoutShareLine(double edge, double top, double y) {
    if (!shareLineView_) {
        shareLineView_ = ui::View::create();
    }
    shareLineView_->setBackgroundColor(KCResManager::sharedInstance()->colorForKey(kShareLineColourKey));
    shareLineView_->setFrame({edge, top, kShareLineWidth, y - top});
    contentView()->addSubview(shareLineView_);
}

// Both views stay null until an item has needed them, and a row can be pressed before that. The
// line gets its colour back from the key layoutShareLine uses, which also picks up the current
// skin.
void KNNFeedShareCell::clearPressedLook() {
    KNNFeedBodyCell::clearPressedLook();
    if (sourceTitleCtl_) {
        sourceTitleCtl_->disableNameBtnHighLighted();
    }
    if (shareLineView_) {
        shareLineView_->setBackgroundColor(KCResManager::sharedInstance()->colorForKey(kShareLineColourKey));
    }
}

float KNNFeedShareCell::shareRowHeight(double y, const KNNNewsFeedFooterParts& parts, const KNNNewsFeedItemBase& item,
                                       ui::TableView* table, int32_t cellType) {
    // Without a table the row is measured for a 320-point width. The null place below means that
    // no place line is counted, in step with finishShare, which lays none out.
    const double width = table ? table->bounds().width() : 320;
    // The layout's edge, so the summary is measured at the width it is laid out in.
    return static_cast<float>(
        KNNFeedCellFrame::rowHeightFrom(y, nullptr, parts, item, cellType, width, shareEdge(cellType)));
}

// The line is drawn with the body's y, before the footer moves it on, so it ends above the
// comments and the operation row. finishLayout comes last because it turns the final y into the
// cell's height.
void KNNFeedShareCell::finishShare(const KNNNewsFeedFooterParts& parts, double edge, double top, double y) {
    layoutShareLine(edge, top, y);
    if (parts.terminal() && cellTitleControl()) {
        cellTitleControl()->setTerminal(parts.terminal()->name(), taps());
    }
    finishLayout(layoutFooter(parts, edge, y, false));
}

double KNNFeedShareCell::layoutTappableTitle(const std::shared_ptr<KNNCustomRichLabel>& label,
                                             const KNNCustomRichText& text, double x, double y) {
    label->setRichData(text.richData());
    label->setFrame({x, y, text.width(), text.height()});
    // The callback holds the cell weakly, so it does not keep alive a cell that itself holds the
    // label. rowAction() is asked at the moment of the tap, not at layout.
    label->addTarget(shared_from_this(),
                     base::bindWeak(this, [](KNNFeedShareCell& self) { self.report(self.rowAction()); }));
    contentView()->addSubview(label);
    // Only the title laid out last is remembered, and prepareForReuse clears the target of that
    // one alone.
    tappableTitle_ = label;
    return y + text.height() + kCommentGap;
}

void KNNFeedShareCell::cellDidSelected() {
    // When the flag is set, this selection only uses it up and reports nothing; the next one
    // reports the row's action. Without the reset, later row taps would be swallowed as well.
    if (attributeElementClicked()) {
        setAttributeElementClicked(false);
        return;
    }
    report(rowAction());
}

void KNNFeedShareCell::prepareForReuse() {
    // The title is held weakly, so one that is already gone is skipped. Its target is cleared
    // before the base class resets, which keeps the old row's action off a reused cell.
    if (const auto title = tappableTitle_.lock()) {
        title->clearTarget();
    }
    KNNFeedBodyCell::prepareForReuse();
}

// An empty result means the item is no collection item, or is null, and leaves the caller to work
// out the height itself.
std::optional<float> KNNFeedShareCell::favouritesHeight(const KNNFeedItemPtr& item) {
    if (std::dynamic_pointer_cast<KNNCollectionFeedItem>(item)) {
        return kBaseCellHeight;
    }
    return std::nullopt;
}

void KNNFeedShareCell::setUserHomeObject(const KNNFeedItemPtr& item) {
    if (std::dynamic_pointer_cast<KNNCollectionFeedItem>(item)) {
        // The qualified call runs the base cell's setObject directly and bypasses a kind's own
        // override, so none of the share blocks are laid out by it. That goes with the fixed
        // kBaseCellHeight of favouritesHeight; other items are ignored.
        KNNNewsFeedCell::setObject(item);
    }
}
