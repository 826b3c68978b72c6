#pragma once
// The operations of the status-bar notice window of the send queue (KNSendQueueNotifyWindow, made by the
// application delegate at launch), as the queue calls them. The window sits above this layer: the shell
// installs its window with install(), and until one is installed the queue's notices go nowhere.
//
// Main thread only: the queue hands calls made on other threads to the main thread first.

#include "KCCommon/KCHookSlot.h"

#include <memory>

class KCSendQueueNotifyWindow : public KCHookSlot<KCSendQueueNotifyWindow> {
public:
    virtual ~KCSendQueueNotifyWindow() = default;

    // Sending, with the number of visible posts in flight or waiting.
    virtual void sendExcute(int count) = 0;
    virtual void sendSuccess() = 0;
    virtual void sendError() = 0;
    // Failed and not kept for a retry: no word of the send queue.
    virtual void sendErrorWithoutShowSave() { sendError(); }
    // The queue holds visible posts (the number is not shown).
    virtual void sendQueueHasMore(int count) = 0;
    virtual void sendAuto(int count) = 0;
    // Nothing to show: hides the window.
    virtual void sendStop() = 0;
    // True keeps the window hidden under a full-screen editor; false lets it show again.
    virtual void setForceHidden(bool /*hidden*/) {}
};
