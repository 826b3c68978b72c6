#pragma once
// The conversation's places: the map screen to pick a place to send, or to show a message's place.
//
// Main thread only.

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"
#include "platform/base/SequenceChecker.h"

#include <memory>

class KSMapPositionViewControllerDelegate;
struct MapItem;

class KSChatDialogueMap final {
public:
    KSChatDialogueMap(KSChatDialogueHost& host, std::weak_ptr<KSMapPositionViewControllerDelegate> listener)
        : host_(host), listener_(std::move(listener)) {}

    void pickPosition();
    void sendPosition(const MapItem& item);
    // The map screen on the message's place.
    void showPlaceOf(const KSChatMessage& message);

private:
    KSChatDialogueHost& host_;
    std::weak_ptr<KSMapPositionViewControllerDelegate> listener_;
    base::SequenceChecker sequence_;
};
