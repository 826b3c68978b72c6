#include "KNClasses/Chat/Module/ChatModule.h"

#include "KNClasses/Chat/ChatRoutes.h"

#include "KNClasses/Chat/Dialogue/KNChatDialogueTailWiring.h"
#include "KNClasses/Chat/Dialogue/KNChatDialogueWiring.h"
#include "KNClasses/Chat/Home/KNChatHomeWiring.h"
#include "KNClasses/Chat/KNChatWiring.h"
#include "KNClasses/Chat/Muc/KNChatRoomsWiring.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucWiring.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

void ChatModule::install() {
    KNChatMucWiring::install();
    KNChatWiring::install();
    KNChatDialogueWiring::install();
    KNChatDialogueTailWiring::install();
    KNChatHomeWiring::install();
    KNChatRoomsWiring::install();
}

std::vector<KCHookSlotEntry> ChatModule::slots() {
    return {KCHookSlotEntry::of<KSChatEmoticons>("KSChatEmoticons"),
            KCHookSlotEntry::of<KSChatMucRooms>("KSChatMucRooms"), KCHookSlotEntry::of<KSChatNotices>("KSChatNotices"),
            KCHookSlotEntry::of<KSChatSettings>("KSChatSettings"),
            KCHookSlotEntry::of<KNChatFeedShare>("KNChatFeedShare")};
}
