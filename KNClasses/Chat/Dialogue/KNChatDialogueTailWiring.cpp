#include "KNClasses/Chat/Dialogue/KNChatDialogueTailWiring.h"

#include "KNClasses/Chat/Dialogue/KSCardCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSDialogueCell.h"
#include "KNClasses/Chat/Dialogue/KSGroupInvitationCell.h"
#include "KNClasses/Chat/Dialogue/KSMapCell.h"
#include "KNClasses/Chat/Dialogue/KSNewsFeedStatusCell.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePicCell.h"

void KNChatDialogueTailWiring::install() {
    registerMessageCells();
}

void KNChatDialogueTailWiring::registerMessageCells() {
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSGroupInvitationCell>(),
                                                       &KSGroupInvitationCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSNewsFeedStatusSendCell>(),
                                                       &KSNewsFeedStatusSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSCardSendCell>(),
                                                       &KSCardSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSCardReceiveCell>(),
                                                       &KSCardReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSMapSendCell>(),
                                                       &KSMapSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSMapReceiveCell>(),
                                                       &KSMapReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSDialogueSendCell>(),
                                                       &KSDialogueSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSDialogueReceiveCell>(),
                                                       &KSDialogueReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPrivatePicSendCell>(),
                                                       &KSPrivatePicSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPrivatePicReceiveCell>(),
                                                       &KSPrivatePicReceiveCell::rowHeight);
}
