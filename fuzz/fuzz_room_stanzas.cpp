// Room replies and pushes come from the chat server as the chat core's flat stanza dictionaries: whatever a
// dictionary holds, recognising and parsing it never fails, and what reaches the room service is well formed
// (a push names a room; members carry the room they were reported for).
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <future>
#include <span>

namespace {

class CheckingDelegate final : public KNChatMucProtocolDelegate {
public:
    void didMucQueryRooms(uint64_t, const Rooms&) override {}
    void didMucCreate(uint64_t, const std::string&, const std::string&) override {}
    void didMucInviteMember(uint64_t, const std::string&) override {}
    void didMucKickMember(uint64_t, const std::string&) override {}
    void didMucQueryMember(uint64_t, const std::string&, const Members&) override {}
    void didMucSetName(uint64_t, const std::string&) override {}
    void didMucGetName(uint64_t, const std::string&, const std::string&) override {}
    void didMucQuit(uint64_t, const std::string&) override {}
    void didMucGetRoomConfig(uint64_t, const std::string&, const Text&, bool, const Text&, uint32_t,
                             const Text&) override {}
    void didMucSetRoomConfig(uint64_t, const std::string&) override {}
    void onMucMemberJoin(const std::string& roomId, const std::string&, int64_t, const Members& members) override {
        for (const auto& member : members) {
            if (!member || member->roomId() != roomId)
                std::abort();
        }
    }
    void onMucMemberQuit(const std::string&, int64_t) override {}
    void onMucSelfInvited(const std::string&, const std::string&, int64_t, const std::string&) override {}
    void onMucNameChanged(const std::string&, const std::string&) override {}
    void didMucRequestError(Request, uint64_t, const Text&, const Text&, const Text&) override {}
    void onMucSelfInvitedError(const std::string&, const Text&, const Text&) override {}
    void onMucNameChangedError(const std::string&, const Text&, const Text&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto delegate = std::make_shared<CheckingDelegate>();
    KNChatMucProtocol& protocol = KNChatMucProtocol::sharedInstance();
    protocol.setDelegateSource([] { return delegate; });
    protocol.setInfoLineWriter([](const std::string&, const std::string&, const std::string&) {});
    protocol.setSessionCheck([](const std::string&) { return false; });
    protocol.setOwnUserId([] { return std::optional<int64_t>(1); });
    const base::Value stanza = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    if (KNChatMucProtocol::isMucStanza(stanza)) {
        protocol.processMucStanza(stanza);
    }
    // Waits for the module's queue to finish the stanza.
    std::promise<void> done;
    protocol.moduleQueue().async([&done] { done.set_value(); });
    done.get_future().wait();
    return 0;
}
