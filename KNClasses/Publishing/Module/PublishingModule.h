#pragma once
// What the program assembly installs for publishing: the publisher, the voice recorder and the send queue. Other
// features reach the feature only through its routes (PublishingRoutes.h).
//
// Main thread, before the application launches; again after a test reset what it installed.

#include "KCCommon/KCHookSlot.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "platform/gfx/Geometry.h"

#include <memory>
#include <vector>

struct PublishingModule {
    static void install();
    // The interfaces of the layers below that install() fills.
    static std::vector<KCHookSlotEntry> slots();
    // The send queue's strip, which the shell shows over its window.
    static std::shared_ptr<KCSendQueueNotifyWindow> makeSendQueueNotifyWindow(const gfx::Rect& frame);
};
