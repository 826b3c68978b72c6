/*
 * Opens the map screen to pick or show a place and sends a place to the current conversation. Both
 * openings build a fresh map screen, give it the same listener and push it on the host's
 * navigation; only the current location, absent or set, tells picking from showing.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueMap.h"

#include "KNClasses/Chat/Dialogue/KSMapPositionViewController.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "platform/ui/NavigationController.h"

void KSChatDialogueMap::pickPosition() {
    sequence_.check();
    const auto navigation = host_.navigation();
    if (!navigation) {
        return;
    }
    auto map = KNBaseViewController::make<KSMapPositionViewController>();
    map->setDelegate(listener_);
    map->setCurLocation(std::nullopt);
    navigation->pushViewController(map, true);
}

void KSChatDialogueMap::sendPosition(const MapItem& item) {
    sequence_.check();
    // With no current user session nothing is sent. The conversation must already have a chat
    // session, because it is dereferenced here.
    if (const auto member = KCUserSession::current()) {
        member->chatController().sendPosition(item.mapUrl, item.coordinate.latitude, item.coordinate.longitude,
                                              *host_.currentSession());
    }
}

void KSChatDialogueMap::showPlaceOf(const KSChatMessage& message) {
    sequence_.check();
    const auto place = message.lastElementAs<KSLocationElement>();
    const auto navigation = host_.navigation();
    // A message that yields no location element opens nothing, and neither does a host without
    // navigation.
    if (!place || !navigation) {
        return;
    }
    auto map = KNBaseViewController::make<KSMapPositionViewController>();
    map->setDelegate(listener_);
    // The place itself, even on the equator: the mode does not hang on the latitude.
    map->setCurLocation(ui::MapCoordinate{place->latitude, place->longitude});
    navigation->pushViewController(map, true);
}
