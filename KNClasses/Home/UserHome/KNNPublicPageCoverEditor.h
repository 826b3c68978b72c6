#pragma once
// The cover editor of the signed-in account's own public page: the home's cover editor with a page's wire. Its
// sheet offers the camera (when the phone has one) and the library, no move and no effects; a library picture
// at least 399 x 320 is placed (a smaller one leaves the picker for another choice), and "使用" uploads the part
// shown with "photos/uploadCover".
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"

#include <memory>

using KNNPublicPageCoverHost = KNCoverEditingHost;

struct KNNPublicPageCoverEditor {
    static constexpr int kMinWidth = 399;
    static constexpr int kMinHeight = 320;

    static KNCoverWire wire();
    static std::shared_ptr<KNUserHomeCoverEditor> create(std::shared_ptr<KVUICover> shown, std::weak_ptr<ui::View> host,
                                                         std::weak_ptr<KNNPublicPageCoverHost> screen);
};
