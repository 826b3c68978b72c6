#pragma once
// The location-based groups against the stand-in: 王小明 signed in with a live session and a chat session
// store of his own, the chat side's rooms and push switches recorded, and the fields a call sent besides
// the request layer's own.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupPersistenceCommon.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace groupstest {

using chathometest::kMe;

// What the group code asked of the chat side, in order: "rooms", "members:<id>", "config:<id>",
// "roomPush:<id>=<0|1>", "push:<id>=<0|1>".
struct ChatSideLog {
    std::vector<std::string> events;
    bool has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

class RecordingRooms : public KSChatMucRooms {
public:
    explicit RecordingRooms(std::shared_ptr<ChatSideLog> log) : log_(std::move(log)) {}
    void queryMember(std::string_view roomId) override { log_->events.push_back("members:" + std::string(roomId)); }
    void getRoomConfig(std::string_view roomId) override { log_->events.push_back("config:" + std::string(roomId)); }
    void queryRooms() override { log_->events.push_back("rooms"); }
    void setRoomPushOn(std::string_view roomId, bool on) override {
        log_->events.push_back("roomPush:" + std::string(roomId) + "=" + (on ? "1" : "0"));
    }

private:
    std::shared_ptr<ChatSideLog> log_;
};

class RecordingNotices : public chathometest::MutedNotices {
public:
    explicit RecordingNotices(std::shared_ptr<ChatSideLog> log) : log_(std::move(log)) {}
    void savePushSwitch(std::string_view targetId, bool isMuc, bool pushOn) override {
        if (isMuc) {
            log_->events.push_back("push:" + std::string(targetId) + "=" + (pushOn ? "1" : "0"));
        }
    }

private:
    std::shared_ptr<ChatSideLog> log_;
};

// Which of a manager call's two callbacks ran, with what, and how often.
struct Outcome {
    std::optional<KNGroupReply::Answer> done;
    std::optional<KNGroupReply::Answer> failed;
    int calls = 0;
    std::function<void(const KNGroupReply::Answer&)> onDone() {
        return [this](const KNGroupReply::Answer& r) {
            done = r;
            ++calls;
        };
    }
    std::function<void(const KNGroupReply::Answer&)> onFailed() {
        return [this](const KNGroupReply::Answer& r) {
            failed = r;
            ++calls;
        };
    }
    bool ended() const { return done || failed; }
};

class GroupsServerTest : public chathometest::ChatHomeServerTest {
protected:
    GroupsServerTest() {
        KSChatMucRooms::install(std::make_shared<RecordingRooms>(chat));
        KSChatNotices::install(std::make_shared<RecordingNotices>(chat));
    }
    ~GroupsServerTest() override { KSChatMucRooms::install(nullptr); }

    // The fields of the last call of the method that the request layer did not add, as "key=value" pairs.
    std::map<std::string, std::string> sentFields(std::string_view method) const {
        static const std::set<std::string> common{"api_key", "v",  "uniq_id", "format", "client_info",
                                                  "call_id", "gz", "misc",    "sig"};
        std::map<std::string, std::string> fields;
        const auto sent = calls(method);
        if (!sent.empty()) {
            for (const auto& [key, value] : sent.back().params.entries()) {
                if (!common.contains(key)) {
                    fields[key] = value;
                }
            }
        }
        return fields;
    }
    bool settle(const std::function<bool()>& done) { return settleUntil(done); }

    std::shared_ptr<ChatSideLog> chat = std::make_shared<ChatSideLog>();
};

} // namespace groupstest
