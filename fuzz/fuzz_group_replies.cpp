// Group replies come from the network: every reply form must convert and build its records whatever the JSON
// holds, with one converted entry per element of the reply's list. The first byte picks the form.
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    using F = KNGroupNetworkCommon::ReplyForm;
    const auto form = static_cast<F>(data[0] % (static_cast<int>(F::JoinPermission) + 1));
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data + 1, size - 1)).value_or(base::Value());
    const base::Value converted = KNGroupNetworkCommon::convertReply(form, reply);
    const base::Value& list = reply.find(form == F::MemberList ? "member_list" : "group_list");
    const size_t expected = list.isArray() ? list.size() : 0;
    if (form == F::GroupList) {
        if (converted["groupList"].size() != expected) {
            std::abort();
        }
        for (const base::Value& group : converted["groupList"].asArray()) {
            (void)KNGroupItem::initWithDictionary(group);
        }
    }
    if (form == F::MemberList) {
        if (converted["groupMemberList"].size() != expected) {
            std::abort();
        }
        for (const base::Value& member : converted["groupMemberList"].asArray()) {
            (void)KNGroupMemberItem::initWithDictionary(member);
        }
        // The member list reads the reply's members straight into records.
        for (const base::Value& member : list.asArray()) {
            (void)KNGroupMemberItem::initWithServerDictionary(member);
        }
    }
    (void)KNGroupItem::initWithDictionary(converted);
    (void)KNGroupReply::read(converted);
    (void)KNGroupCreationGuideItem::initWithDictionary(converted);
    return 0;
}
