/*
 * Stores and looks up one push switch per conversation, keyed by the pair of id and group flag.
 * The constructor registers the record class with the context, so lookups and saves through this
 * service come after that. Saving starts with the same lookup and then either changes the row it
 * finds or fills a new one.
 */
#include "KNClasses/Chat/Notice/KNChatPushService.h"

#include "core/Persistence/KSPersistenceObjectMateInfo.h"

#include "platform/base/NoDestructor.h"

namespace {

// The placeholders are bound in this order: the id, then the group flag as 1 or 0.
constexpr std::string_view kChatPushItemByTarget = " where room_id_or_user_id = ? and is_muc = ? limit 1";

class KNChatPushItemMateInfo final : public KSPersistenceObjectMateInfo {
public:
    // The index covers the same two fields, in the same order, as the lookup's where clause.
    std::vector<std::vector<std::string>> indices() const override { return {{"roomIdOrUserId", "isMuc"}}; }
};

} // namespace

const KSPersistenceClass& KNChatPushItem::recordClass() {
    // Built on the first call and never destroyed, so the returned reference stays valid even
    // during static destruction at exit.
    static base::NoDestructor<const KSPersistenceClass> cls(
        KSPersistenceClass::of<KNChatPushItem>("KNChatPushItem")
            .property("roomIdOrUserId", &KNChatPushItem::roomIdOrUserId, &KNChatPushItem::setRoomIdOrUserId)
            .property("isMuc", &KNChatPushItem::isMuc, &KNChatPushItem::setIsMuc)
            .property("isPushOn", &KNChatPushItem::isPushOn, &KNChatPushItem::setIsPushOn)
            .withMateInfo(std::make_shared<KNChatPushItemMateInfo>()));
    return *cls;
}

KNChatPushService::KNChatPushService(std::shared_ptr<KSPersistenceContext> context)
    : KSPersistenceService(std::move(context)) {
    this->context()->registerClass(KNChatPushItem::recordClass());
}

std::shared_ptr<KNChatPushItem> KNChatPushService::getChatPushItem(const std::string& id, bool isMuc) {
    return findFirstObjectByClass<KNChatPushItem>(kChatPushItemByTarget,
                                                  {base::Value(id), base::Value(int64_t{isMuc ? 1 : 0})});
}

void KNChatPushService::saveChatPushItem(const std::string& id, bool isMuc, bool isPushOn) {
    auto item = getChatPushItem(id, isMuc);
    // The key fields are set on a new item only; a row that was found already matches them.
    if (!item) {
        item = std::make_shared<KNChatPushItem>();
        item->setRoomIdOrUserId(id);
        item->setIsMuc(isMuc);
    }
    item->setIsPushOn(isPushOn);
    saveOrUpdateObject(*item);
}
