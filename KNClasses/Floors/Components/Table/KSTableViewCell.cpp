/*
 * Binds a cell to one row object at a time and guards it against quick second taps. Setting an
 * object ends the old observation and starts the new one through the subclass hooks, which
 * register keys with the object; its changes come back through observeValueForKeyPath and are
 * passed on only if they concern the object shown. Registering for observation or for skin changes
 * needs a cell that a shared_ptr already owns, so neither can be done in a constructor.
 */
#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "platform/gfx/StyleSheet.h"

KSTableViewCell::KSTableViewCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Value2, reuseIdentifier) {
    (void)style;
    const auto sheet = gfx::StyleSheet::globalStyleSheet();
    const auto& text = textLabel();
    text->setFont(sheet->tableFont());
    text->setTextColor(sheet->textColor());
    text->setHighlightedTextColor(sheet->highlightedTextColor());
    text->setTextAlignment(gfx::TextAlignment::Left);
    text->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    text->setAdjustsFontSizeToFitWidth(true);
    const auto& detail = detailTextLabel();
    detail->setFont(sheet->font());
    detail->setTextColor(sheet->tableSubTextColor());
    detail->setHighlightedTextColor(sheet->highlightedTextColor());
    detail->setTextAlignment(gfx::TextAlignment::Left);
    detail->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    detail->setNumberOfLines(2);
}

KSTableViewCell::~KSTableViewCell() {
    interactionUnblock_.cancel();
    // Subclass hooks cannot run any more: drop every registration of this cell at once.
    if (object_) {
        object_->removeObserver(this);
    }
}

void KSTableViewCell::registerForSkinChanges() {
    auto self = std::static_pointer_cast<KSTableViewCell>(shared_from_this());
    skinRegistration_.registerObject(std::weak_ptr<KCResChangeSkinProtocol>(self));
}

std::shared_ptr<KSKeyValueObserver> KSTableViewCell::selfAsObserver() {
    return std::static_pointer_cast<KSTableViewCell>(shared_from_this());
}

double KSTableViewCell::tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object) {
    (void)tableView;
    (void)object;
    // The same height for every object. The function is static, so a subclass hides it with its
    // own, and the class object picks the version by cell type.
    return kRowHeight;
}

void KSTableViewCell::setObject(const KSObjectPtr& object) {
    // Compares pointers, not contents: a different object that is equal still replaces the old
    // one.
    if (object == object_) {
        return;
    }
    if (object_) {
        // The old object must still be in place here, because removeObservedProperty works on
        // object_; likewise the new one is stored before its hook runs. Passing null just ends the
        // observation.
        finishObserveObjectProperty();
        object_.reset();
    }
    object_ = object;
    if (object_) {
        startObserveObjectProperty();
    }
}

void KSTableViewCell::addObservedProperty(std::string_view keyPath) {
    if (object_) {
        object_->addObserver(selfAsObserver(), std::string(keyPath));
    }
}

void KSTableViewCell::removeObservedProperty(std::string_view keyPath) {
    if (object_) {
        object_->removeObserver(this, keyPath);
    }
}

void KSTableViewCell::observeValueForKeyPath(std::string_view keyPath, KSTableObject& object) {
    if (&object == object_.get()) {
        objectPropertyChanged(keyPath);
    } else {
        // The cell may have moved on while the registration stayed behind. Removing it here is
        // possible because observers are called outside the object's lock.
        object.removeObserver(this, keyPath);
    }
}

void KSTableViewCell::changeSkinAction(KCResManager& manager) {
    (void)manager;
}

void KSTableViewCell::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    if (userInteractionBlockSafe_) {
        // Touches go off before the base class handles this one, so the block already holds while
        // its handling runs.
        detachInteractionBlock();
    }
    ui::TableViewCell::touchesEnded(touches, event);
}

void KSTableViewCell::detachInteractionBlock() {
    setUserInteractionEnabled(false);
    // A repeated call starts the wait afresh: called at 0 and again at 1.0 seconds, touches return
    // at 2.2 and not at 1.2. They are then turned on whatever their state was before the block.
    interactionUnblock_.cancel();
    // Views belong to the main thread, so the wait runs on its loop rather than on a sleeping worker; in
    // every mode, so that a scroll does not hold the cell blocked.
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    interactionUnblock_ = base::RunLoop::main().performAfterDelay(
        kInteractionBlockSeconds,
        [weak] {
            // The weak reference means that a waiting call does not keep a discarded cell alive.
            if (auto self = std::static_pointer_cast<KSTableViewCell>(weak.lock())) {
                self->setUserInteractionEnabled(true);
            }
        },
        base::RunLoopMode::Common);
}
