/*
 * Lays out the row as one spinner: the base cell is given a grey indicator on construction, and
 * each layout pass centres it.
 */
#include "KNClasses/Chat/Dialogue/KVChatMoreTableItemCell.h"

#include "platform/ui/ActivityIndicator.h"

KVChatMoreTableItemCell::KVChatMoreTableItemCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewLoadMoreCell(style, reuseIdentifier) {
    resetLoadingAnimationView(ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void KVChatMoreTableItemCell::layoutSubviews() {
    KSTableViewLoadMoreCell::layoutSubviews();
    const gfx::Rect content = contentView()->bounds();
    if (const auto& spinner = loadingAnimationView()) {
        // The size is kept and the origin moves: in content 320 wide, a spinner 20 wide gets x =
        // 150.
        gfx::Rect frame = spinner->frame();
        frame.origin.x = (content.size.width - frame.size.width) / 2;
        frame.origin.y = (content.size.height - frame.size.height) / 2;
        spinner->setFrame(frame);
    }
    titleLabel()->setHidden(true);
}
