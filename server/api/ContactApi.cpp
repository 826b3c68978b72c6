/*
 * Matches the phone numbers of an uploaded address book against the world's members. An upload is
 * decoded, reduced to plain digits and answered at once, and this code stores none of it. The list
 * methods and the sync question instead walk the request log for the caller's accepted uploads and
 * decode them again, so their answers depend on uploads made earlier and on the log keeping the
 * raw "data" parameter. People in the replies are built by memberEntry.
 */
#include "server/api/ContactApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include "KCCommon/ContactUpload/KCContactScramble.h"

#include "platform/base/Base64.h"
#include "platform/base/Json.h"

#include <algorithm>
#include <set>
#include <zlib.h>

namespace server {

namespace {

// Far above any real address book.
constexpr size_t kMaxUploadBytes = size_t(8) << 20;
// Code: zlib's status.
constexpr std::string_view kZlibDomain = "zlib";
constexpr int64_t kSyncDate = 1355097600000;

// Inflates a zlib stream chunk by chunk and succeeds only when the stream reaches its end. The
// bound is tested after each chunk, so the output held is never more than one chunk above it,
// however far a small input would expand.
base::Result<std::string> inflateBounded(const base::Bytes& input) {
    z_stream stream{};
    // The zeroed struct leaves the allocator fields null, which makes zlib use its default
    // allocator.
    if (const int status = inflateInit(&stream); status != Z_OK)
        return base::fail(kZlibDomain, status, "no inflater");
    // The cast only satisfies zlib's type; inflate reads the input and does not write to it.
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    std::string out;
    char chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        // avail_out is the room left over: with 384 of the 16384 bytes unused, 16000 are appended.
        out.append(chunk, sizeof(chunk) - stream.avail_out);
        if (out.size() > kMaxUploadBytes) {
            // Marks the passed bound. The size test after the loop tells it from zlib's own memory
            // failure, which leaves the loop before anything is appended.
            status = Z_MEM_ERROR;
            break;
        }
        // Free room in the chunk means inflate had no more to give for the input. With a full
        // chunk there may still be output waiting, so the loop goes round again.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            break; // truncated
    }
    // The loop is left by break and not by return, so that zlib's state is released after failures
    // too.
    inflateEnd(&stream);
    if (status == Z_MEM_ERROR && out.size() > kMaxUploadBytes)
        return base::fail(kZlibDomain, status, "inflates beyond the bound");
    // Z_OK here means the input ran out early. It is reported as Z_BUF_ERROR because a failure
    // carrying zlib's success code would mislead.
    if (status != Z_STREAM_END)
        return base::fail(kZlibDomain, status == Z_OK ? Z_BUF_ERROR : status,
                          "a stream that does not inflate to its end");
    return out;
}

// Brings a number to the form in which numbers are compared: "+86 138-0000-0000" becomes
// 8613800000000, has 13 digits and starts with 86, so it ends as 13800000000. With any other
// length the prefix stays, as in "0086…". Both sides of a comparison have to pass through here.
std::string digitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    // A country code in front of a mainland number.
    if (digits.size() == 13 && digits.starts_with("86"))
        digits.erase(0, 2);
    return digits;
}

// The member whose number this is: a bound mobile, a contact mobile or a phone login.
std::optional<uint64_t> memberOfPhone(const World& world, const std::string& phone) {
    // A member without a mobile also reduces to an empty string, so an empty number would match
    // the first such member.
    if (phone.empty())
        return std::nullopt;
    // A linear scan; when two members share a number, the first in the order of memberIds wins.
    for (const uint64_t uid : world.memberIds()) {
        const base::Value* member = world.member(uid);
        if (!member || World::isPage(uid))
            continue;
        if (digitsOf((*member)["binded_mobile"].asString().value_or("")) == phone ||
            digitsOf((*member)["contact"]["mobile"].asString().value_or("")) == phone)
            return uid;
        // Logins with an "@" are left out, since the digits in a mail address could otherwise pass
        // for a number.
        if (const WorldAccount* account = world.accountOf(uid))
            for (const auto& login : account->logins)
                if (digitsOf(login) == phone && login.find('@') == std::string::npos)
                    return uid;
    }
    return std::nullopt;
}

// The bound mobile comes back as stored, possibly with signs or a country code, so callers compare
// it through digitsOf. A login counts only if digitsOf leaves it unchanged, which rules out mail
// addresses and 13-digit logins starting with 86. Empty when the member has neither.
std::string phoneOf(const World& world, uint64_t uid) {
    const base::Value* member = world.member(uid);
    if (!member)
        return {};
    if (const auto bound = (*member)["binded_mobile"].asString(); bound && !bound->empty())
        return std::string(*bound);
    if (const WorldAccount* account = world.accountOf(uid))
        for (const auto& login : account->logins)
            if (!login.empty() && login.find('@') == std::string::npos && digitsOf(login) == login)
                return login;
    return {};
}

// The member is dereferenced without a test, so uid has to name one. Uids from memberOfPhone do;
// missingFriends tests its own first.
base::Value memberEntry(const ApiCall& call, uint64_t uid) {
    const World& world = call.state.world();
    const base::Value& member = *world.member(uid);
    base::Value entry;
    entry.set("user_id", static_cast<int64_t>(uid));
    entry.set("user_name", member["user_name"]);
    base::Value urls;
    urls.set("head_url", call.state.expandHosts(member["head_url"]));
    urls.set("flex_url", call.state.expandHosts(member["flex_url"]));
    // The head only under "user_urls", where the guide's records look first.
    entry.set("user_urls", std::move(urls));
    entry.set("tiny_url", call.state.expandHosts(member["tiny_url"]));
    entry.set("main_url", call.state.expandHosts(member["main_url"]));
    entry.set("large_url", call.state.expandHosts(member["large_url"]));
    entry.set("profile_url", call.state.expandHosts(std::string_view("{web}/profile/" + std::to_string(uid))));
    return entry;
}

// The contacts of the caller's last accepted upload, as uploaded.
base::Array lastUploadedContacts(const ApiCall& call) {
    base::Array contacts;
    for (const char* method : {"contact/getUpdatedList", "contact/getFriends4Unreg"}) {
        for (const auto& upload : call.state.log().forMethod(method)) {
            if (upload.errorCode != 0 || upload.uid != call.viewer())
                continue;
            // Assigned and not appended: each upload the walk accepts replaces the contacts before
            // it whole, and one with an empty list clears them.
            if (const auto json = ContactApi::decodeUpload(upload.params.value("data")))
                contacts = (*json)["contacts"].asArray().toArray();
        }
    }
    return contacts;
}

// The phones of the caller's last accepted upload, by serial number.
std::vector<std::pair<int64_t, std::string>> lastUploadedPhones(const ApiCall& call) {
    // One pair for each number, so a contact with two phones appears twice under the same serial
    // number.
    std::vector<std::pair<int64_t, std::string>> phones;
    for (const auto& contact : lastUploadedContacts(call))
        for (const auto& phone : contact["phones"].asArray())
            phones.emplace_back(std::atoll(std::string(contact["serial_number"].asString().value_or("0")).c_str()),
                                digitsOf(phone["phone_number"].asString().value_or("")));
    return phones;
}

// Serves three methods in two passes: the first finds the members behind the phones and fills
// "updated_list", the second narrows them to the people who can be added for "friend_list". Only
// "contact/getFriends4Unreg" is treated as a visitor's call.
base::Value upload(ApiCall& call) {
    const auto json = ContactApi::decodeUpload(call.params.value("data"));
    if (!json)
        return errorReply(ContactApi::kBadData, "通讯录数据错误");
    const base::Value& contacts = (*json)["contacts"];
    // A phone without contacts uploads none: nobody is found.
    if (!contacts.isArray())
        return errorReply(ContactApi::kBadData, "通讯录数据错误");
    base::Array updated;
    std::set<uint64_t> found;
    for (const auto& contact : contacts.asArray()) {
        for (const auto& phone : contact["phones"].asArray()) {
            const auto uid = memberOfPhone(call.state.world(), digitsOf(phone["phone_number"].asString().value_or("")));
            // Skips unknown numbers, the caller's own and members already found, so a member
            // listed under two contacts keeps the serial number of the first. The contact's next
            // phone is still tried.
            if (!uid || *uid == call.viewer() || found.count(*uid))
                continue;
            found.insert(*uid);
            base::Value entry = memberEntry(call, *uid);
            entry.set("serial_number", contact["serial_number"]);
            updated.push_back(std::move(entry));
            // One member for each contact: after a match its other phones are not looked up.
            break;
        }
    }
    // The members found who could be added: a visitor's all (with their latest status), a member's those not yet
    // friends; the first page of them (20, or the visitor's `count`) rides on the reply, `count` is them all.
    base::Array found_list;
    const bool visitor = call.method == "contact/getFriends4Unreg";
    for (const auto& entry : updated) {
        const auto uid = static_cast<uint64_t>(entry["user_id"].asInt64().value_or(0));
        if (!visitor && call.state.world().areFriends(call.viewer(), uid))
            continue;
        // Built anew and not copied from the entry, so the people in "friend_list" carry no
        // "serial_number".
        base::Value person = memberEntry(call, uid);
        if (visitor)
            if (const base::Value* member = call.state.world().member(uid); member && (*member)["status"].isDictionary())
                person.set("status", (*member)["status"]);
        found_list.push_back(std::move(person));
    }
    // A visitor's count is held to 1 to 100: "250" gives 100, and text that atoll reads as 0 gives
    // 1.
    const int64_t first = visitor ? std::clamp<int64_t>(std::atoll(call.params.value("count").c_str()), 1, 100) : 20;
    base::Array page;
    for (size_t at = 0; at < found_list.size() && static_cast<int64_t>(at) < first; ++at)
        page.push_back(found_list[at]);
    base::Value reply;
    reply.set("result", 1);
    reply.set("count", static_cast<int64_t>(found_list.size()));
    reply.set("friend_list", base::Value(std::move(page)));
    reply.set("updated_list", base::Value(std::move(updated)));
    return reply;
}

// The caller's friends whose numbers the last upload lacks.
base::Value missingFriends(ApiCall& call) {
    const World& world = call.state.world();
    std::set<std::string> known;
    // Without an earlier upload the set stays empty, and every friend with a number is listed.
    for (const auto& [serial, phone] : lastUploadedPhones(call))
        known.insert(phone);
    base::Array list;
    for (const uint64_t uid : world.friendsOf(call.viewer())) {
        const std::string phone = phoneOf(world, uid);
        // A friend with no number on record is left out, not reported as missing. The stored
        // number is reduced to digits for the lookup, while the reply below shows it as stored.
        if (phone.empty() || known.count(digitsOf(phone)) || !world.member(uid))
            continue;
        base::Value entry = memberEntry(call, uid);
        entry.set("phone_number", phone);
        list.push_back(std::move(entry));
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("contact_list", base::Value(std::move(list)));
    return reply;
}

// Members in the last upload who are not the caller's friends.
// The contacts of the member's last upload whose numbers belong to no member, by page ("friend_type_switch" 2):
// {"friend_list": [{"user_name", "phone_number"}], "count"}.
base::Value contactsWithoutAccounts(ApiCall& call) {
    const World& world = call.state.world();
    base::Array all;
    std::set<std::string> seen;
    for (const auto& contact : lastUploadedContacts(call)) {
        // Family name first and no space between, as Chinese names are written: 李 and 娜 give 李娜.
        const std::string name = std::string(contact["last_name"].asString().value_or("")) +
                                 std::string(contact["first_name"].asString().value_or(""));
        for (const auto& phone : contact["phones"].asArray()) {
            const std::string number = digitsOf(phone["phone_number"].asString().value_or(""));
            // The insert stands last, so it runs only for numbers that passed the other tests. A
            // number repeated under another contact keeps the first contact's name.
            if (number.empty() || memberOfPhone(world, number) || !seen.insert(number).second)
                continue;
            base::Value entry;
            entry.set("user_name", name.empty() ? number : name);
            entry.set("phone_number", number);
            all.push_back(std::move(entry));
        }
    }
    const int64_t pageSize = std::clamp<int64_t>(std::atoll(call.params.value("page_size").c_str()), 1, 100);
    const int64_t page = std::max<int64_t>(std::atoll(call.params.value("page").c_str()), 1);
    base::Array list;
    // Pages count from 1: page 2 of 20 covers the indexes 20 to 39, and a page past the end gives
    // an empty list beside the full count.
    for (int64_t at = (page - 1) * pageSize; at < static_cast<int64_t>(all.size()) && at < page * pageSize; ++at)
        list.push_back(all[static_cast<size_t>(at)]);
    base::Value reply;
    reply.set("count", static_cast<int64_t>(all.size()));
    reply.set("friend_list", base::Value(std::move(list)));
    return reply;
}

base::Value foundMembers(ApiCall& call) {
    if (call.params.value("friend_type_switch") == "2")
        return contactsWithoutAccounts(call);
    const World& world = call.state.world();
    base::Array list;
    std::set<uint64_t> seen;
    for (const auto& [serial, phone] : lastUploadedPhones(call)) {
        const auto uid = memberOfPhone(world, phone);
        // Leaves out the caller, existing friends and members already listed through another of
        // their numbers.
        if (!uid || *uid == call.viewer() || world.areFriends(call.viewer(), *uid) || !seen.insert(*uid).second)
            continue;
        list.push_back(memberEntry(call, *uid));
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(list.size()));
    // Paged as asked; the full count stays the total. The older field name is kept for its readers.
    const int64_t pageSize = std::clamp<int64_t>(std::atoll(call.params.value("page_size").c_str()), 0, 100);
    // A page that is missing, zero or negative counts as the first.
    const int64_t page = std::max<int64_t>(std::atoll(call.params.value("page").c_str()), 1);
    base::Array shown;
    for (int64_t at = (page - 1) * pageSize; pageSize > 0 && at < static_cast<int64_t>(list.size()) && at < page * pageSize; ++at)
        shown.push_back(list[static_cast<size_t>(at)]);
    // Without a "page_size" the whole list is returned; an explicit 0 leaves it empty and gives
    // just the count.
    if (pageSize == 0 && call.params.value("page_size").empty())
        shown = list;
    // The copy has to come before the move in the next line, or "friend_list" would be empty.
    reply.set("friend_list", base::Value(shown));
    reply.set("friends", base::Value(std::move(shown)));
    return reply;
}

base::Value needSync(ApiCall& call) {
    base::Value reply;
    // Asks for phones, not for uploads: an accepted upload whose contacts hold no numbers still
    // answers 1.
    reply.set("result", lastUploadedPhones(call).empty() ? 1 : 0);
    reply.set("date", kSyncDate);
    return reply;
}

} // namespace

// Undoes the client's packing in reverse order: Base64, scramble, deflate, JSON. Each step runs
// only if the one before succeeded. Both upload and the readers of the request log come through
// here, so a logged upload is judged by the same rules as a new one.
base::Result<base::Value> ContactApi::decodeUpload(std::string_view data) {
    // Bounds the encoded text before any work is done; inflateBounded applies the same limit to
    // the inflated JSON. It also keeps the byte count within zlib's 32-bit input length.
    if (data.empty() || data.size() > kMaxUploadBytes)
        return base::fail(base::kFormatDomain, 0, "contact upload: empty or beyond the bound");
    auto scrambled = base::base64::decode(data);
    if (!scrambled)
        return base::fail(scrambled.error());
    if (scrambled->empty())
        return base::fail(base::kFormatDomain, 0, "contact upload: no bytes");
    const auto json = inflateBounded(KCContactScramble::apply(*scrambled));
    if (!json)
        return base::fail(json.error());
    auto parsed = base::Json::read(*json);
    if (!parsed)
        return base::fail(parsed.error());
    if (!parsed->isDictionary())
        return base::fail(base::kFormatDomain, 0, "contact upload: not an object");
    return std::move(*parsed);
}

void ContactApi::registerIn(ApiRouter& router) {
    router.add("contact/getUpdatedList", ApiRouter::Access::Session, upload);
    router.add("contact/incSync", ApiRouter::Access::Session, upload);
    router.add("contact/getFriends4Unreg", ApiRouter::Access::Open, upload);
    router.add("contact/getList", ApiRouter::Access::Session, missingFriends);
    router.add("contact/getFriends", ApiRouter::Access::Session, foundMembers);
    router.add("contact/need2Synchronize", ApiRouter::Access::Session, needSync);
}

} // namespace server
