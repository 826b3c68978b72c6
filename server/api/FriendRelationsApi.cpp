/*
 * Joins two sources of people, the fixed world data read from JSON and the lists kept for each
 * viewer in the state's relations, into rows of one shape. friendRow turns an id into that row,
 * and the focus, search, recommendation and blacklist code builds on it. Hidden-feed rows are
 * stored with the id alone and get their name when a page is read, while blacklist rows are stored
 * with name and picture. Registration has to follow the home's, because the block and unblock
 * routes are wrapped only if they already exist.
 */
#include "server/api/FriendRelationsApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include "platform/base/NoDestructor.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace server {

namespace {

// A focused id that friendRow cannot resolve is left out, so "count" is the number of rows sent
// and can be below the number of ids kept.
base::Value focusFriends(ApiCall& call) {
    base::Array list;
    for (const uint64_t id : call.state.relations().focusOf(call.viewer())) {
        if (auto row = FriendRelationsApi::friendRow(call, id)) {
            row->set("is_focus_friend", int64_t{1});
            list.push_back(std::move(*row));
        }
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("friend_list", base::Value(std::move(list)));
    return reply;
}

// Parsed once, on the first call, even when several calls arrive together. It is never destroyed,
// so references into it hold until the process ends.
const base::Value& peopleWorld() {
    static base::NoDestructor<base::Value> people(World::builtInJson("people.json"));
    return *people;
}

const base::Value& nearbyPeopleWorld() {
    static base::NoDestructor<base::Value> people(World::builtInJson("nearby.json"));
    return *people;
}

// A name in lower-case pinyin without tones or spaces ("李娜" -> "lina"); empty when it cannot be spelled.
std::string pinyinOf(std::string_view name) {
    // One transliterator serves the whole process because building it from its rules is costly;
    // the lock lets one call at a time use it.
    static base::NoDestructor<std::mutex> lock;
    static base::NoDestructor<std::unique_ptr<icu::Transliterator>> spelling([] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance("Han-Latin/Names; Latin-ASCII; Lower", UTRANS_FORWARD, status));
        // If ICU cannot build the rules, null is kept for good: pinyinOf then gives empty text and
        // a search still works by name and id.
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }());
    if (!*spelling) {
        return {};
    }
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    {
        std::lock_guard guard(*lock);
        (*spelling)->transliterate(text);
    }
    std::string spelled;
    text.toUTF8String(spelled);
    // ICU separates the syllables by blanks ("li na"); without them a query can match across
    // syllables, as "lina" or "ina" does.
    std::erase(spelled, ' ');
    return spelled;
}

// A query in latin letters, lower-cased and without blanks, as a pinyin search; empty for any other text.
std::string pinyinQuery(std::string_view text) {
    // "Li Na" becomes "lina", while "li2" gives empty text, since one character that is neither
    // letter nor blank ends the attempt. Empty means that the caller skips the pinyin comparison.
    std::string query;
    for (const char c : text) {
        if (c == ' ') {
            continue;
        }
        // The cast matters for UTF-8: bytes above 127 may be negative as char, and isalpha is
        // undefined for such values.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return {};
        }
        query.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return query;
}

// Members, the demo member's further friends and the people only a search finds, whose name holds the text, whose
// name's pinyin holds it (latin letters) or whose id is the text; 10 a page (page from 1), with the total.
base::Value search(ApiCall& call) {
    const std::string text = call.params.value("name");
    if (text.empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 name");
    }
    const std::string spelled = pinyinQuery(text);
    std::vector<base::Value> found;
    std::set<int64_t> listed;
    // The three sources below pass through this one filter in turn, and the first row accepted for
    // an id wins. The row is taken by value, so the fields set here do not reach the shared world
    // data.
    const auto consider = [&](base::Value row, int64_t id) {
        const std::string name(row["user_name"].asString().value_or(""));
        const bool named = name.find(text) != std::string::npos ||
                           (!spelled.empty() && pinyinOf(name).find(spelled) != std::string::npos);
        // The id has to match as a whole: "2000" does not find 200000001. An id already listed is
        // dropped even if its second row matches by another name.
        if (listed.contains(id) || (!named && std::to_string(id) != text)) {
            return;
        }
        listed.insert(id);
        // Friendship is recorded in two places, the world's member pairs and the viewer's own
        // further friends. The further friends of other members are searched too, but count as
        // friends only if one of these two says so.
        const auto& further = FriendRelations::extraFriends(call.viewer());
        const bool isFriend = call.state.world().areFriends(call.viewer(), static_cast<uint64_t>(id)) ||
                              std::any_of(further.begin(), further.end(), [id](const base::Value& row) {
                                  return row["user_id"].asInt64().value_or(0) == id;
                              });
        row.set("is_friend", int64_t{isFriend ? 1 : 0});
        // A count that comes with the row is kept; 0 only fills the gap, so that the field is
        // present in each row.
        if (!row.contains("shared_friends_count")) {
            row.set("shared_friends_count", int64_t{0});
        }
        row.set("already_add", int64_t{0});
        found.push_back(call.state.expandHosts(row));
    };
    for (const uint64_t id : call.state.world().memberIds()) {
        if (auto row = FriendRelationsApi::friendRow(call, id)) {
            // friendRow carries no gender, so members get it from their world entry; the other
            // sources bring whatever their rows hold.
            row->set("gender", (*call.state.world().member(id))["gender"]);
            consider(std::move(*row), static_cast<int64_t>(id));
        }
    }
    for (const auto& [owner, rows] : FriendRelations::extraFriendsByOwner()) {
        (void)owner;
        for (const base::Value& row : rows.asArray()) {
            consider(row, row["user_id"].asInt64().value_or(0));
        }
    }
    for (const base::Value& row : peopleWorld()["people"].asArray()) {
        consider(row, row["user_id"].asInt64().value_or(0));
    }
    // atoll gives 0 for text that is no number, and the lower bound turns that, like a negative
    // page, into page 1.
    const int64_t page =
        std::max<int64_t>(1, call.params.get("page") ? std::atoll(call.params.value("page").c_str()) : 1);
    const int64_t size = std::clamp<int64_t>(std::atoll(call.params.value("page_size").c_str()), 1, 100);
    base::Array rows;
    // Page 3 with a size of 10 starts at index 20. A page past the end gives an empty list, with
    // "total" still counting all matches.
    for (size_t i = static_cast<size_t>((page - 1) * size); i < found.size() && rows.size() < static_cast<size_t>(size);
         ++i) {
        rows.push_back(found[i]);
    }
    base::Value reply;
    reply.set("total", static_cast<int64_t>(found.size()));
    reply.set("friends", base::Value(std::move(rows)));
    return reply;
}

using PersonList = FriendRelations::PersonList;

// The id a relation call names: "uids" (the lists' spelling) or "uid" (the feed's).
std::optional<uint64_t> namedId(const ApiCall& call) {
    // "uids" wins when a call carries both names.
    if (const auto id = call.id("uids")) {
        return id;
    }
    return call.id("uid");
}

// A list row as the client shows it, named from the friends the world knows where the row has no name.
base::Value personRow(ApiCall& call, base::Value row) {
    // Rows written by hideFeeds hold only "uid" and are completed here; blacklist rows already
    // have a name and pass through. An id that nobody knows leaves the row without a name.
    if (!row.contains("name")) {
        if (const auto known =
                FriendRelationsApi::friendRow(call, static_cast<uint64_t>(row["uid"].asInt64().value_or(0)))) {
            row.set("name", (*known)["user_name"]);
            row.set("tinyurl", (*known)["head_url"]);
        }
    }
    return call.state.expandHosts(std::move(row));
}

// Rows from `first`, at most `size` of them, with the more flag.
base::Value personPage(ApiCall& call, PersonList list, size_t first, size_t size) {
    // With 45 rows and a size of 20, offset 20 gives 20 rows and "hasMore" 1, while offset 40
    // gives the last 5 and 0.
    const base::Array rows = call.state.relations().rowsOf(list, call.viewer());
    base::Array page;
    for (size_t i = first; i < rows.size() && page.size() < size; ++i) {
        page.push_back(personRow(call, rows[i]));
    }
    base::Value reply;
    reply.set("banFriends", base::Value(std::move(page)));
    reply.set("hasMore", int64_t{first + size < rows.size() ? 1 : 0});
    return reply;
}

// The page length is fixed on the server, as the hidden-feed call reads an offset and no size.
constexpr size_t kHiddenFeedPage = 20;

// Hidden-feed friends from `offset`, 20 at a time.
base::Value hiddenFeedFriends(ApiCall& call) {
    // The bound comes before the cast to size_t, where a negative offset would become a huge
    // index.
    const int64_t offset = std::max<int64_t>(0, std::atoll(call.params.value("offset").c_str()));
    return personPage(call, PersonList::HiddenFeed, static_cast<size_t>(offset), kHiddenFeedPage);
}

// The blacklist by page (from 1) and page_size.
base::Value blocklist(ApiCall& call) {
    // Page 2 with a size of 20 becomes offset 20 for personPage, which knows offsets only. The
    // lower bounds keep the product from going below 0.
    const int64_t page = std::max<int64_t>(1, std::atoll(call.params.value("page").c_str()));
    const int64_t size = std::clamp<int64_t>(std::atoll(call.params.value("page_size").c_str()), 1, 100);
    return personPage(call, PersonList::Blocklist, static_cast<size_t>((page - 1) * size), static_cast<size_t>(size));
}

// Answers 1 whether or not the person was hidden, so repeating the call does no harm.
base::Value showFeedsAgain(ApiCall& call) {
    const auto id = namedId(call);
    if (!id) {
        return errorReply(ApiError::MissingParameter, "缺少参数 uids");
    }
    call.state.relations().removeRow(PersonList::HiddenFeed, call.viewer(), *id);
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
}

// The people the caller may know: members who are not friends yet (their shared friends counted), then the
// people only searches find and the people nearby; 20 a page by default (page from 1), with the total. The first three
// are new.
base::Value recommend(ApiCall& call) {
    const World& world = call.state.world();
    const uint64_t viewer = call.viewer();
    const auto viewerFriends = world.friendsOf(viewer);
    std::vector<base::Value> people;
    // Starting with the viewer's own id keeps the viewer out of all three sources, not just out of
    // the members.
    std::set<int64_t> listed{static_cast<int64_t>(viewer)};
    const auto add = [&](base::Value row, int64_t id, const char* type) {
        // insert reports whether the id was new, so the first source wins: a member who also
        // stands in people.json stays a "friend" row.
        if (!listed.insert(id).second) {
            return;
        }
        row.set("type", type);
        // The size is read before the row is added, so the rows at 0, 1 and 2 are new. The
        // position counts in the whole list, not within a page.
        row.set("is_new", int64_t{people.size() < 3 ? 1 : 0});
        people.push_back(call.state.expandHosts(row));
    };
    for (const uint64_t id : world.memberIds()) {
        // Public pages are among the member ids but are no people to befriend, so they are skipped
        // along with the viewer and present friends.
        if (World::isPage(id) || id == viewer || world.areFriends(viewer, id)) {
            continue;
        }
        if (auto row = FriendRelationsApi::friendRow(call, id)) {
            const auto theirs = world.friendsOf(id);
            // Counts the candidate's friends who are also the viewer's: friends {A, B, C} against
            // {B, C, D} give 2.
            const auto shared = std::count_if(theirs.begin(), theirs.end(), [&](uint64_t other) {
                return std::find(viewerFriends.begin(), viewerFriends.end(), other) != viewerFriends.end();
            });
            row->set("shared_friends_count", static_cast<int64_t>(shared));
            add(std::move(*row), static_cast<int64_t>(id), "friend");
        }
    }
    for (const base::Value& row : peopleWorld()["people"].asArray()) {
        add(row, row["user_id"].asInt64().value_or(0), "school");
    }
    for (const base::Value& near : nearbyPeopleWorld()["nearby_users"].asArray()) {
        // The nearby data names its fields differently, so they are copied into the keys the other
        // rows use and the client reads one shape.
        base::Value row;
        row.set("user_id", near["id"]);
        row.set("user_name", near["name"]);
        row.set("head_url", near["headUrl"]);
        row.set("network", near["school"]);
        row.set("shared_friends_count", int64_t{0});
        add(std::move(row), near["id"].asInt64().value_or(0), "nearby");
    }
    const int64_t page =
        std::max<int64_t>(1, call.params.get("page") ? std::atoll(call.params.value("page").c_str()) : 1);
    // Only a missing size means 20. One that is sent is held to 1..100, so 0 or unreadable text
    // gives 1 and 500 gives 100.
    const int64_t size = call.params.get("page_size")
                             ? std::clamp<int64_t>(std::atoll(call.params.value("page_size").c_str()), 1, 100)
                             : 20;
    base::Array rows;
    for (size_t i = static_cast<size_t>((page - 1) * size);
         i < people.size() && rows.size() < static_cast<size_t>(size); ++i) {
        rows.push_back(people[i]);
    }
    base::Value reply;
    reply.set("total", static_cast<int64_t>(people.size()));
    reply.set("friends", base::Value(std::move(rows)));
    return reply;
}

// The address of a member's card code picture on the image host.
base::Value codeAddress(ApiCall& call) {
    const auto uid = call.id("uid");
    if (!uid) {
        return errorReply(ApiError::MissingParameter, "缺少参数 uid");
    }
    // Built from the id alone, without asking whether such a member exists: 42 gives
    // "{img}/qrcode/profile/42.png?w=250&h=250", and expandHosts puts the image host in place of
    // "{img}".
    return base::Value(base::Dictionary{
        {"two_div_code_url", base::Value(call.state.expandHosts(std::string_view(
                                 "{img}/qrcode/profile/" + std::to_string(*uid) + ".png?w=250&h=250")))}});
}

base::Value denyAll(ApiCall&) {
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

} // namespace

std::optional<base::Value> FriendRelationsApi::friendRow(ApiCall& call, uint64_t id) {
    if (const base::Value* member = call.state.world().member(id)) {
        base::Value entry;
        entry.set("user_id", id);
        entry.set("user_name", (*member)["user_name"]);
        entry.set("head_url", call.state.expandHosts((*member)["head_url"]));
        // The world keeps networks as a list and the row shows one, so the first is taken; a
        // missing or empty list gives empty text.
        const base::Value& network = (*member)["network"];
        entry.set("network", network.isArray() && !network.asArray().empty() ? network.asArray().front() : "");
        return entry;
    }
    // Extra friends are not members, but their stored rows already have this shape and only need
    // their hosts expanded. Members are tried first, so they win if an id is in both.
    if (const base::Value* extra = FriendRelations::extraFriend(id)) {
        return call.state.expandHosts(*extra);
    }
    return std::nullopt;
}

std::optional<base::Value> FriendRelationsApi::changeFocus(ApiCall& call) {
    const auto uid = call.id("uid");
    // Nothing is also returned when "uid" is missing, so a caller cannot tell that case from a
    // change that was made.
    if (!uid) {
        return std::nullopt;
    }
    // The method's name picks the direction: "friends/delFocusFriend" removes, and a call under
    // another name adds. Only adding can be refused.
    if (call.method == "friends/delFocusFriend") {
        call.state.relations().removeFocus(call.viewer(), *uid);
    } else if (!call.state.relations().addFocus(call.viewer(), *uid)) {
        return errorReply(kFocusOverLimitCode, "特别关注人数已达上限");
    }
    return std::nullopt;
}

// Only the id is stored; personRow looks the name and picture up when the list is read, so they
// are those of that moment.
void FriendRelationsApi::hideFeeds(ApiCall& call, uint64_t id) {
    base::Value row;
    row.set("uid", static_cast<int64_t>(id));
    call.state.relations().addRow(PersonList::HiddenFeed, call.viewer(), std::move(row));
}

void FriendRelationsApi::registerIn(ApiRouter& router) {
    router.add("friends/getFocusFriends", ApiRouter::Access::Session, focusFriends);
    router.add("friends/getBanfriends", ApiRouter::Access::Session, hiddenFeedFriends);
    router.add("friends/unBanfriend", ApiRouter::Access::Session, showFeedsAgain);
    router.add("friends/getBlocklist", ApiRouter::Access::Session, blocklist);
    router.add("user/getTwoDivCodeUrl", ApiRouter::Access::Session, codeAddress);
    // The home's block and unblock answer as before; the list follows them.
    for (const char* method : {"friends/addToBlocklist", "friends/delFromBlocklist"}) {
        const ApiRouter::Route* home = router.find(method);
        if (!home) {
            continue;
        }
        // The home's handler is copied into the closure, so the wrapper does not depend on the
        // route it replaces.
        router.replace(method, home->access, [answer = home->handler](ApiCall& call) {
            base::Value reply = answer(call);
            const auto id = namedId(call);
            // The list changes only after the home has accepted the call, so a refused block
            // leaves no row behind.
            if (!id || reply.contains("error_code") || reply["result"].asInt64() != 1) {
                return reply;
            }
            if (call.method == "friends/delFromBlocklist") {
                call.state.relations().removeRow(PersonList::Blocklist, call.viewer(), *id);
            } else if (const auto known = friendRow(call, *id)) {
                // Name and picture are stored as they are at the time of blocking; since the row
                // then has a name, personRow does not look them up again.
                base::Value row;
                row.set("uid", static_cast<int64_t>(*id));
                row.set("name", (*known)["user_name"]);
                row.set("tinyurl", (*known)["head_url"]);
                call.state.relations().addRow(PersonList::Blocklist, call.viewer(), std::move(row));
            }
            return reply;
        });
    }
    router.add("friends/denyAll", ApiRouter::Access::Session, denyAll);
    router.add("friends/search", ApiRouter::Access::Session, search);
    router.add("friends/recommend", ApiRouter::Access::Session, recommend);
}

} // namespace server
