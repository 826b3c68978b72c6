/*
 * Makes the home's cover editor with the page's own settings, which are gathered in wire(); create
 * moves in the shown cover as a shared pointer, and the host view and the screen as weak ones the
 * editor does not own.
 */
#include "KNClasses/Home/UserHome/KNNPublicPageCoverEditor.h"

KNCoverWire KNNPublicPageCoverEditor::wire() {
    KNCoverWire wire;
    wire.moveTitle = "调整位置";
    wire.keepsCrop = false;
    wire.effects = false;
    wire.minWidth = kMinWidth;
    wire.minHeight = kMinHeight;
    wire.keepsPickerOnRefusal = true;
    return wire;
}

std::shared_ptr<KNUserHomeCoverEditor> KNNPublicPageCoverEditor::create(std::shared_ptr<KVUICover> shown,
                                                                        std::weak_ptr<ui::View> host,
                                                                        std::weak_ptr<KNNPublicPageCoverHost> screen) {
    return KNUserHomeCoverEditor::create(std::move(shown), std::move(host), wire(), std::move(screen));
}
