/*
 * Measures, builds and stacks the blocks of a message made of several elements. Sizes come from
 * the message alone, through static functions that need no cell; setObject later makes the real
 * blocks and layoutSubviews places them. The two paths share no result, so they agree only while
 * viewForElement and sizeForElement handle the same kinds and both stack blocks without gaps. Taps
 * run the other way, from a block to the cell and on to the cell's delegate.
 */
#include "KNClasses/Chat/Dialogue/KSDialogueCell.h"

#include "KNClasses/Chat/Dialogue/KSBubbleImage.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"

#include <algorithm>

namespace {

// rowHeight is static, so the concrete cell class comes in as a template argument. An object that
// is no KSChatMessageRow, or a row without a message, falls back to the height of a cell with
// default content; neither case asks for a name label.
template <class Cell> double KSDialogueCellRowHeight(const KSObjectPtr& object) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    return row && row->message() ? Cell::rowHeight(*row->message(), false) : KSBaseCell::cellHeight({}, {}, false);
}

} // namespace

// Chosen by the element's runtime type; a null element fails each cast and gives nullptr as well.
// A new kind needs a branch here, one in sizeForElement and, if it can be tapped, a delegate in
// setObject.
std::shared_ptr<KSMessageContentElementView> KSDialogueCell::viewForElement(const KSElementPtr& element) {
    if (std::dynamic_pointer_cast<KSTextElement>(element)) {
        return KSTextElementView::create(element);
    }
    if (std::dynamic_pointer_cast<KSPhotoElement>(element)) {
        return KSPhotoElementView::create(element);
    }
    if (std::dynamic_pointer_cast<KSAudioElement>(element)) {
        return KSAudioElementView::create(element);
    }
    return nullptr;
}

gfx::Size KSDialogueCell::sizeForElement(const KSElementPtr& element) {
    // Measured without making a block: a photo block would start loading its picture.
    using View = KSMessageContentElementView;
    if (std::dynamic_pointer_cast<KSTextElement>(element)) {
        return View::sizeWithInsets(KSTextElementView::contentInsetsForElement(),
                                    KSTextElementView::internalContentSizeForElement(element.get()));
    }
    if (std::dynamic_pointer_cast<KSPhotoElement>(element)) {
        return View::sizeWithInsets(KSPhotoElementView::contentInsetsForElement(),
                                    KSPhotoElementView::internalContentSizeForElement(element.get()));
    }
    if (std::dynamic_pointer_cast<KSAudioElement>(element)) {
        return KSAudioElementView::internalContentSizeForElement(element.get());
    }
    return {};
}

// Width is the maximum and height the sum: blocks of 120 x 30 and 80 x 50 give 120 x 80. A message
// without elements gives 0 x 0.
gfx::Size KSDialogueCell::internalContentSizeForMessage(const KSChatMessage& message) {
    gfx::Size size;
    for (const auto& element : message.elements()) {
        const gfx::Size block = sizeForElement(element);
        size.width = std::max(size.width, block.width);
        size.height += block.height;
    }
    return size;
}

KSDialogueCell::KSDialogueCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSBaseCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    // KSDialogueSendCell applies its own pictures to the same view after this constructor has run.
    KSBubbleImage::apply(*bubbleImageView(), "chat_cell_receive", "chat_cell_receive_press");
}

void KSDialogueCell::setObject(const KSObjectPtr& object) {
    KSBaseCell::setObject(object);
    // Holds its own copy of the list, since removing a view changes the parent's subviews during
    // the walk. The old blocks go before the message is checked, so a reused cell with no message
    // ends up empty.
    const auto subviews = internalContentView()->subviews();
    for (const auto& view : subviews) {
        view->removeFromSuperview();
    }
    const auto message = item();
    if (!message) {
        return;
    }
    // Needs the cell to be owned by a shared_ptr already, so setObject can't be called from a
    // constructor.
    const auto self = std::static_pointer_cast<KSDialogueCell>(shared_from_this());
    for (const auto& element : message->elements()) {
        const auto view = viewForElement(element);
        // Skipping matches the 0 x 0 that sizeForElement reports for such an element.
        if (!view) {
            continue;
        }
        if (const auto text = std::dynamic_pointer_cast<KSTextElementView>(view)) {
            text->setDelegate(std::static_pointer_cast<KSTextElementViewDelegate>(self));
        } else if (const auto photo = std::dynamic_pointer_cast<KSPhotoElementView>(view)) {
            photo->setDelegate(std::static_pointer_cast<KSPhotoElementViewDelegate>(self));
        } else if (const auto voice = std::dynamic_pointer_cast<KSAudioElementView>(view)) {
            voice->setDelegate(std::static_pointer_cast<KSAudioElementViewDelegate>(self));
        }
        internalContentView()->addSubview(view);
    }
}

void KSDialogueCell::layoutSubviews() {
    KSBaseCell::layoutSubviews();
    double top = 0;
    for (const auto& view : internalContentView()->subviews()) {
        // sizeToFit settles the block's size first; only the origin is changed afterwards. Heights
        // of 30 and 50 put the blocks at 0 and 30, the order being that in which setObject added
        // them.
        view->sizeToFit();
        gfx::Rect frame = view->frame();
        frame.origin = {0, top};
        view->setFrame(frame);
        top = frame.maxY();
    }
}

void KSDialogueCell::textElementViewLinkClicked(KSTextElementView& /*view*/, const std::string& link) {
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellLinkClicked(*this, link); });
}

// The block returns its element as the general type, so the cast recovers the photo type for the
// delegate, which also receives the cell to tell which row was tapped.
void KSDialogueCell::photoElementViewRequestToShowLargePhoto(KSPhotoElementView& view) {
    const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(view.element());
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToShowLargePhoto(*this, photo); });
}

void KSDialogueCell::audioElementViewRequestToToggleAudioPlaying(KSAudioElementView& view) {
    const auto voice = std::dynamic_pointer_cast<KSAudioElement>(view.element());
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToToggleAudioPlaying(*this, voice); });
}

// --- Incoming

double KSDialogueReceiveCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    return KSDialogueCellRowHeight<KSDialogueReceiveCell>(object);
}

KSDialogueReceiveCell::KSDialogueReceiveCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSDialogueCell(style, reuseIdentifier) {}

// --- Outgoing

double KSDialogueSendCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    return KSDialogueCellRowHeight<KSDialogueSendCell>(object);
}

KSDialogueSendCell::KSDialogueSendCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSResendingCell<KSDialogueCell>(style, reuseIdentifier) {
    resendButton_ = loadResendButton();
    KSBubbleImage::apply(*bubbleImageView(), "chat_cell_send", "chat_cell_send_press");
}

// The send state comes last, when the blocks already have their frames.
void KSDialogueSendCell::layoutSubviews() {
    KSDialogueCell::layoutSubviews();
    layoutSendState();
}
