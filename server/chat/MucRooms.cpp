/*
 * Answers the discussion-group queries of one chat member at a time and keeps the groups
 * themselves. answer() parses the iq, takes the operation from the tail of the query's namespace,
 * checks that the asker is in the addressed room, changes the room and returns the reply text.
 * Presences caused by the change are collected while mutex_ is held and delivered after it is
 * released; the asker's own are appended to the reply. Names and pictures come from the directory
 * callback, so setDirectory() has to run before they can appear in any stanza. saved() and
 * restore() carry the rooms and the id counter across runs.
 */
#include "server/chat/MucRooms.h"
#include "server/MarkupText.h"
#include "server/chat/StanzaReader.h"

#include <algorithm>

namespace server {

namespace {

// Every element under (and with) the root, in document order.
void mucElements(const XmlElement& root, std::vector<const XmlElement*>& all) {
    // The pointers are borrowed from the tree, so the list may be used no longer than the parsed
    // stanza lives.
    all.push_back(&root);
    for (const auto& child : root.children) {
        mucElements(*child, all);
    }
}

// The members' ids the elements name: the texts of <member> elements, or the uid attributes.
std::vector<uint64_t> mucUids(const std::vector<const XmlElement*>& elements, bool fromAttributes) {
    std::vector<uint64_t> uids;
    for (const XmlElement* element : elements) {
        std::optional<std::string> text;
        if (fromAttributes) {
            text = element->attribute("uid");
        } else if (element->name == "member") {
            text = element->text;
        }
        // strtoull gives 0 for text without leading digits, so 0 doubles as "no id" and is
        // dropped. A repeated id keeps its first place: the texts 7, x, 9, 7 yield 7, 9.
        const uint64_t uid = text ? std::strtoull(text->c_str(), nullptr, 10) : 0;
        if (uid != 0 && std::find(uids.begin(), uids.end(), uid) == uids.end()) {
            uids.push_back(uid);
        }
    }
    return uids;
}

// The text of the first element of the name.
std::optional<std::string> mucTagText(const std::vector<const XmlElement*>& elements, std::string_view name) {
    // An element that is present but empty gives an empty string, which callers can tell from an
    // absent element (nullopt).
    for (const XmlElement* element : elements) {
        if (element->name == name) {
            return element->text;
        }
    }
    return std::nullopt;
}

// The first value of the attribute.
std::optional<std::string> mucAttribute(const std::vector<const XmlElement*>& elements, std::string_view key) {
    // The list starts with the iq element itself, so an attribute on the iq wins over the same one
    // on the query or deeper.
    for (const XmlElement* element : elements) {
        if (auto value = element->attribute(key)) {
            return value;
        }
    }
    return std::nullopt;
}

// The suffix brings its own leading slash, as in "/items"; answer() passes a bare "/" to get the
// common prefix of the room namespaces.
std::string mucNs(std::string_view suffix) {
    return "http://" + std::string(MucRooms::kDomain) + std::string(suffix);
}

// Without a resource this addresses the room as a whole; with one it names a member inside it, so
// room 700000001 and member 42 give an address that starts with 700000001@ and ends in /42.
std::string mucJid(const std::string& roomId, std::optional<uint64_t> resource = std::nullopt) {
    return roomId + "@" + std::string(MucRooms::kDomain) + (resource ? "/" + std::to_string(*resource) : "");
}

// The body goes in as markup, unescaped, so callers escape names and URLs before they build it. An
// empty body closes the query element in place.
std::string mucResult(std::string_view id, const std::string& from, std::string_view suffix, const std::string& body) {
    return "<iq id='" + std::string(id) + "' from='" + from + "' type='result'><query xmlns='" + mucNs(suffix) + "'" +
           (body.empty() ? "/>" : ">" + body + "</query>") + "</iq>";
}

// A refused creation has no room yet and passes nullopt, which leaves the from attribute out. The
// description is plain text and is escaped here.
std::string mucError(std::string_view id, std::optional<std::string> roomId, std::string_view suffix,
                     std::string_view code, std::string_view description) {
    return "<iq id='" + std::string(id) + "'" + (roomId ? " from='" + mucJid(*roomId) + "'" : std::string()) +
           " type='error'><query xmlns='" + mucNs(suffix) + "'/><error code='" + std::string(code) + "' description='" +
           escapedForXml(description) + "'/></iq>";
}

} // namespace

// The lock keeps the callback from being replaced while answer() is calling it on another
// connection's thread.
void MucRooms::setDirectory(Directory directory) {
    std::lock_guard lock(mutex_);
    directory_ = std::move(directory);
}

void MucRooms::setLocationGroups(LocationGroups groups) {
    std::lock_guard lock(mutex_);
    locationGroups_ = std::move(groups);
}

// Takes no lock, because answer() reaches it with mutex_ already held and std::mutex cannot be
// locked twice by one thread. Without a directory the result has an empty name and picture.
MucRooms::Person MucRooms::person(uint64_t uid) const {
    return directory_ ? directory_(uid) : Person{};
}

// Gives plain text, not markup: callers escape the finished sentence or room name. Like person(),
// it relies on the caller for the lock.
std::string MucRooms::names(const std::vector<uint64_t>& uids) const {
    std::string text;
    for (const uint64_t uid : uids) {
        text += (text.empty() ? "" : "、") + person(uid).name;
    }
    return text;
}

std::string MucRooms::memberItems(const Room& room) const {
    std::string items;
    for (const uint64_t uid : room.members) {
        const Person who = person(uid);
        // State and equipment are fixed texts, so each member is shown as online whether or not it
        // is connected.
        items += "<item uid='" + std::to_string(uid) + "' name='" + escapedForXml(who.name) + "' portrait='" +
                 escapedForXml(who.headUrl) + "' state='online' equipment='iphone'/>";
    }
    return items;
}

// The rooms are copied out under the lock, so the caller holds a snapshot that later joins or
// renames do not touch. Their order is that of the id strings.
std::vector<MucRooms::Room> MucRooms::rooms() const {
    std::lock_guard lock(mutex_);
    std::vector<Room> all;
    for (const auto& [id, room] : rooms_) {
        all.push_back(room);
    }
    return all;
}

// Also a copy, for the same reason; changing it does not change the room.
std::optional<MucRooms::Room> MucRooms::room(std::string_view id) const {
    std::lock_guard lock(mutex_);
    const auto found = rooms_.find(std::string(id));
    return found == rooms_.end() ? std::nullopt : std::optional<Room>(found->second);
}

base::Value MucRooms::saved() const {
    std::lock_guard lock(mutex_);
    base::Array rooms;
    for (const auto& [id, room] : rooms_) {
        base::Array members;
        for (const uint64_t member : room.members) {
            members.push_back(static_cast<int64_t>(member));
        }
        base::Array saved;
        for (const auto& [member, relation] : room.relation) {
            // Relations are written as pairs such as [42, 1] because their keys are numbers, while
            // the dictionaries here are keyed by strings. restore() reads the pair back by
            // position.
            saved.push_back(base::Array{static_cast<int64_t>(member), relation});
        }
        rooms.push_back(base::Dictionary{{"id", room.id},
                                         {"name", room.name},
                                         {"creator", static_cast<int64_t>(room.creator)},
                                         {"members", std::move(members)},
                                         {"relation", std::move(saved)}});
    }
    return base::Dictionary{{"rooms", std::move(rooms)}, {"next_id", static_cast<int64_t>(nextId_)}};
}

// Adds to what is there: a saved room replaces one with the same id, and other rooms stay. Missing
// or wrongly typed scalar fields become empty strings or 0.
void MucRooms::restore(const base::Value& saved) {
    std::lock_guard lock(mutex_);
    for (const base::Value& entry : saved["rooms"].asArray()) {
        Room room;
        room.id = std::string(entry["id"].asString().value_or(""));
        room.name = std::string(entry["name"].asString().value_or(""));
        room.creator = static_cast<uint64_t>(entry["creator"].asInt64().value_or(0));
        for (const base::Value& member : entry["members"].asArray()) {
            room.members.push_back(static_cast<uint64_t>(member.asInt64().value_or(0)));
        }
        for (const base::Value& pair : entry["relation"].asArray()) {
            room.relation[static_cast<uint64_t>(pair[size_t{0}].asInt64().value_or(0))] =
                static_cast<int>(pair[size_t{1}].asInt64().value_or(0));
        }
        // The id is the map key and the room's address, so an entry without one could not be
        // reached and is left out.
        if (!room.id.empty()) {
            rooms_[room.id] = std::move(room);
        }
    }
    // The counter never moves back, since a reused id would overwrite an existing room in rooms_.
    // A saved 700000005 lifts a fresh counter to that number, and a missing value counts as 0 and
    // leaves it as it is.
    nextId_ = std::max<uint64_t>(nextId_, static_cast<uint64_t>(saved["next_id"].asInt64().value_or(0)));
}

// Returns nullopt when the iq is not a room operation known here, so the caller can try another
// handler. A refusal is not nullopt but an error stanza.
std::optional<std::string> MucRooms::answer(uint64_t uid, std::string_view iq, const Push& push) {
    const auto stanza = XmlElement::parse(iq);
    const XmlElement* query = stanza ? stanza->child("query") : nullptr;
    if (!query) {
        return std::nullopt;
    }
    const std::optional<std::string> space = query->attribute("xmlns");
    const std::string prefix = mucNs("/");
    // rfind with position 0 can match at the very start alone, which makes this a "starts with"
    // test that does not scan the rest of the string.
    if (!space || space->rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    std::vector<const XmlElement*> elements;
    mucElements(*stanza, elements);
    // The prefix ends in a slash, and taking one character less keeps that slash in the suffix, so
    // the comparisons below read "/create" or "/items".
    const std::string suffix = space->substr(prefix.size() - 1);
    // A room's latest messages and history are the message store's (ChatHostReplies), not the rooms'.
    if (suffix == "/latestmsgs" || suffix == "/msgs") {
        return std::nullopt;
    }
    const std::string id = stanza->attribute("id").value_or("0");
    const std::string type = stanza->attribute("type").value_or("");
    const std::optional<std::string> to = stanza->attribute("to");
    // The room id is what stands before the '@'. Without an '@', find gives npos and substr takes
    // the whole address.
    const std::optional<std::string> roomId =
        to ? std::optional<std::string>(to->substr(0, to->find('@'))) : std::nullopt;

    // Filled under the lock and sent after it. An early return from the block below leaves before
    // the sending step, and each of those returns happens with the list still empty.
    std::vector<std::pair<uint64_t, std::string>> pushes;
    std::string reply;
    {
        // Held through the whole change, so checking membership and acting on it are one step. The
        // directory and location-group callbacks run inside it and must not call back into a
        // method that locks mutex_, or the thread would wait for itself.
        std::lock_guard lock(mutex_);
        const Person self = person(uid);
        // The member's location groups: asked for with type 100 (the plain list asks "1,100"), and a
        // configuration query on one says it is one.
        std::vector<LocationGroup> groups;
        if (locationGroups_) {
            groups = locationGroups_(uid);
        }
        const auto groupEntry = [&groups](const std::optional<std::string>& roomId) -> const LocationGroup* {
            // The comparison is between a string and an optional string, so an absent room id
            // matches no group.
            const auto found = std::find_if(groups.begin(), groups.end(),
                                            [&roomId](const LocationGroup& group) { return group.id == roomId; });
            return found == groups.end() ? nullptr : &*found;
        };
        if (suffix == "/grouplist") {
            std::string items;
            // A substring test, so "100" and "1,100" both ask for location groups, while a query
            // without a type gets none.
            if (query->attribute("type").value_or("").find("100") != std::string::npos) {
                for (const LocationGroup& group : groups) {
                    items += "<item id='" + group.id + "' name='" + escapedForXml(group.name) +
                             "' type='100' relationtype='0' headUrl='" + escapedForXml(group.headUrl) + "'/>";
                }
            }
            // Discussion groups are listed whatever type was asked for. Membership decides, so a
            // room disappears from the list of someone who left or was removed.
            for (const auto& [key, room] : rooms_) {
                if (std::find(room.members.begin(), room.members.end(), uid) == room.members.end()) {
                    continue;
                }
                const auto relation = room.relation.find(uid);
                items += "<item id='" + room.id + "' name='" + escapedForXml(room.name) + "' type='1' relationtype='" +
                         std::to_string(relation == room.relation.end() ? 0 : relation->second) + "'/>";
            }
            return mucResult(id, std::string(kDomain), suffix, items);
        }
        if (suffix == "/create") {
            const std::vector<uint64_t> invitees = mucUids(elements, false);
            // The ids are already free of zeros and repeats here: naming member 7 twice counts as
            // one invitee and is refused.
            if (invitees.size() < 2) {
                return mucError(id, std::nullopt, suffix, "400", "讨论组至少需要两位好友");
            }
            Room room;
            // The number is taken after the refusal above, so a failed creation uses up no id.
            room.id = std::to_string(nextId_++);
            room.creator = uid;
            room.members.push_back(uid);
            for (const uint64_t invitee : invitees) {
                // The asker already stands first in the list; adding it again would send it each
                // presence twice.
                if (invitee != uid) {
                    room.members.push_back(invitee);
                }
            }
            room.name = mucAttribute(elements, "name").value_or("");
            // A room created without a name is called after its members, the creator's name first.
            if (room.name.empty()) {
                room.name = names(room.members);
            }
            // The map gets a copy, and the local room goes on serving for the stanzas below; a
            // change made to it after this line would not be stored.
            rooms_[room.id] = room;
            // Skips the creator, who was pushed first.
            const std::vector<uint64_t> others(room.members.begin() + 1, room.members.end());
            // The creator sees who joined; each invitee learns it was put into the group.
            std::string items;
            for (const uint64_t member : others) {
                const Person who = person(member);
                items += "<item type='join' uid='" + std::to_string(member) + "' name='" + escapedForXml(who.name) +
                         "' portrait='" + escapedForXml(who.headUrl) + "'/>";
            }
            // Queued like any other push although it is for the asker: the end of answer()
            // recognises the uid and appends the text to the reply.
            pushes.emplace_back(uid, "<presence from='" + mucJid(room.id, uid) + "'><x xmlns='" + mucNs("/user") +
                                         "'/><room room-name='" + escapedForXml(room.name) + "'/>" + items +
                                         "<info description='" +
                                         escapedForXml("你邀请" + names(others) + "加入了讨论组") + "'/></presence>");
            for (const uint64_t member : others) {
                pushes.emplace_back(member, "<presence from='" + mucJid(room.id, uid) + "'><x xmlns='" +
                                                mucNs("/user") + "'/><room room-name='" + escapedForXml(room.name) +
                                                "' inviter-name='" + escapedForXml(self.name) +
                                                "'/><info description='" +
                                                escapedForXml(self.name + "邀请你加入了讨论组") + "'/></presence>");
            }
            // The id of the new room reaches the asker through the from address, so this reply
            // cannot come from the group domain as the list reply does.
            reply = "<iq id='" + id + "' from='" + mucJid(room.id) + "' type='result'><query xmlns='" + *space +
                    "'><item name='" + escapedForXml(room.name) + "'/></query></iq>";
        } else {
            // A missing address, an unknown room and a room the asker is not in all end as "not a
            // member" and get the same 404 below.
            const auto found = roomId ? rooms_.find(*roomId) : rooms_.end();
            const bool member =
                found != rooms_.end() && std::find(found->second.members.begin(), found->second.members.end(), uid) !=
                                             found->second.members.end();
            // Location groups are not in rooms_, so the membership test fails for them. This check
            // has to come before the 404, or their configuration could not be read.
            if (!member && suffix == "/config" && type == "get") {
                if (const LocationGroup* group = groupEntry(roomId)) {
                    return mucResult(id, mucJid(group->id), suffix,
                                     "<name>" + escapedForXml(group->name) +
                                         "</name><relationtype>0</relationtype>"
                                         "<type>100</type><id>" +
                                         group->id + "</id><headUrl>" + escapedForXml(group->headUrl) + "</headUrl>");
                }
            }
            if (!member) {
                return mucError(id, roomId, suffix, "404", "讨论组不存在或你已不在该讨论组");
            }
            // Membership implies that the room was found, so the iterator can be followed. The
            // reference points into rooms_, and the changes below are stored at once.
            Room& room = found->second;
            const std::string from = mucJid(room.id);
            if (suffix == "/items") {
                reply = mucResult(id, from, suffix,
                                  "<creator>" + std::to_string(room.creator) + "</creator>" + memberItems(room));
            } else if (suffix == "/invite") {
                std::vector<uint64_t> added;
                for (const uint64_t invitee : mucUids(elements, false)) {
                    // Someone who is already in the room is passed over, which keeps the member
                    // list free of repeats.
                    if (std::find(room.members.begin(), room.members.end(), invitee) == room.members.end()) {
                        added.push_back(invitee);
                    }
                }
                // Copied before the newcomers are inserted, because the two groups hear different
                // things: old members get the list of who joined, newcomers get an invitation.
                // After the insertion they could no longer be told apart by this list.
                const std::vector<uint64_t> before = room.members;
                room.members.insert(room.members.end(), added.begin(), added.end());
                std::string items;
                for (const uint64_t joined : added) {
                    const Person who = person(joined);
                    items += "<item type='join' uid='" + std::to_string(joined) + "' name='" + escapedForXml(who.name) +
                             "' portrait='" + escapedForXml(who.headUrl) + "'/>";
                }
                // When all the named people were members already, nothing is announced, but the
                // query still succeeds.
                if (!added.empty()) {
                    for (const uint64_t old : before) {
                        // The asker reads "你" (you) where the others read its name.
                        const std::string inviter = old == uid ? std::string("你") : self.name;
                        pushes.emplace_back(old, "<presence from='" + mucJid(room.id, uid) + "'><x xmlns='" +
                                                     mucNs("/user") + "'/><room room-name='" +
                                                     escapedForXml(room.name) + "'/>" + items + "<info description='" +
                                                     escapedForXml(inviter + "邀请" + names(added) + "加入了讨论组") +
                                                     "'/></presence>");
                    }
                    for (const uint64_t joined : added) {
                        pushes.emplace_back(
                            joined, "<presence from='" + mucJid(room.id, uid) + "'><x xmlns='" + mucNs("/user") +
                                        "'/><room room-name='" + escapedForXml(room.name) + "' inviter-name='" +
                                        escapedForXml(self.name) + "'/><info description='" +
                                        escapedForXml(self.name + "邀请你加入了讨论组") + "'/></presence>");
                    }
                }
                reply = mucResult(id, from, suffix, "");
            } else if (suffix == "/kick") {
                if (uid != room.creator) {
                    return mucError(id, roomId, suffix, "403", "只有创建者可以移除成员");
                }
                const std::vector<uint64_t> kicked = mucUids(elements, true);
                // Each removal is announced before the member is erased, so the removed member
                // hears of it too. With members 1, 2, 3 and creator 1 removing 2 and 3, the first
                // round tells 1, 2 and 3, and the second tells 1 and 3.
                for (const uint64_t gone : kicked) {
                    const std::string item = "<item type='kick' uid='" + std::to_string(gone) + "'/>";
                    for (const uint64_t told : room.members) {
                        // There are three wordings: the removed member is told "you were removed",
                        // the creator "you removed", and the rest read both names.
                        const std::string text = told == gone ? self.name + "将你移出了讨论组"
                                                              : (told == uid ? std::string("你") : self.name) + "将" +
                                                                    person(gone).name + "移出了讨论组";
                        pushes.emplace_back(told, "<presence from='" + mucJid(room.id, uid) + "'><x xmlns='" +
                                                      mucNs("/user") + "'/>" + item + "<info description='" +
                                                      escapedForXml(text) + "'/></presence>");
                    }
                    room.members.erase(std::remove(room.members.begin(), room.members.end(), gone), room.members.end());
                }
                reply = mucResult(id, from, suffix, "");
            } else if (suffix == "/quit") {
                // The leaver is erased before the loop, so it gets no presence about its own
                // departure, just the result. The uid is still needed for the item the others
                // receive.
                room.members.erase(std::remove(room.members.begin(), room.members.end(), uid), room.members.end());
                for (const uint64_t told : room.members) {
                    pushes.emplace_back(told, "<presence from='" + mucJid(room.id, uid) + "'><x xmlns='" +
                                                  mucNs("/user") + "'/><item type='out' uid='" + std::to_string(uid) +
                                                  "'/><info description='" + escapedForXml(self.name + "退出了讨论组") +
                                                  "'/></presence>");
                }
                reply = mucResult(id, from, suffix, "");
            } else if (suffix == "/config" && type == "get") {
                // No entry means the member never set a relation, which reads as 0, the same as in
                // the room list.
                const auto relation = room.relation.find(uid);
                reply = mucResult(id, from, suffix,
                                  "<name>" + escapedForXml(room.name) + "</name><relationtype>" +
                                      std::to_string(relation == room.relation.end() ? 0 : relation->second) +
                                      "</relationtype><type>1</type><id>" + room.id + "</id>");
            } else if (suffix == "/config") {
                // A configuration query of any type other than get is a change. Relation and name
                // are independent, so a stanza may carry one, both or neither. The relation
                // belongs to the asker alone, and anything but 1 is stored as 0.
                if (const auto relation = mucTagText(elements, "relationtype")) {
                    room.relation[uid] = std::atoi(relation->c_str()) == 1 ? 1 : 0;
                }
                if (const auto name = mucTagText(elements, "name")) {
                    room.name = *name;
                    for (const uint64_t told : room.members) {
                        const std::string who = told == uid ? std::string("你") : self.name;
                        // A rename comes from the room itself, without a member resource, and
                        // under the "/group" namespace, whereas joins and departures use "/user".
                        pushes.emplace_back(
                            told, "<presence from='" + from + "'><x xmlns='" + mucNs("/group") + "'/><item name='" +
                                      escapedForXml(room.name) + "'/><info description='" +
                                      escapedForXml(who + "修改讨论组名称为“" + room.name + "”") + "'/></presence>");
                    }
                }
                reply = mucResult(id, from, suffix, "");
            } else {
                // Reached by members alone; someone outside the room has already received the 404
                // for the same unknown operation.
                return std::nullopt;
            }
        }
    }
    // The asker hears its answer before the pushes that follow from it.
    if (push) {
        // mutex_ is free by now, so a slow connection does not hold up the other rooms, and the
        // callback may use this object again. Without a callback these presences are dropped,
        // while the asker still gets its own.
        for (const auto& [to, text] : pushes) {
            if (to != uid) {
                push(to, text);
            }
        }
    }
    // The asker's presences follow the reply in one string, which fixes their order on its
    // connection.
    std::string own;
    for (const auto& [to, text] : pushes) {
        if (to == uid) {
            own += text;
        }
    }
    return reply + own;
}

} // namespace server
