/*
 * Answers the calls of registration, the new member's guide, school search and password change,
 * and puts its own layer over the two sign-in calls. What changes at run time lives in the shared
 * MemberChanges, read and written under its mutex: a sent code becomes a registered number with a
 * uid and a password, sign-in finds these, and the filled-in name and school then end the guide.
 * The world itself stays as it was loaded. The handlers of "client/login" and
 * "client/getLoginInfo" should be in the router before registerIn runs, because it picks them up
 * once to wrap them.
 */
#include "server/api/AccountsApi.h"

#include "server/ApiError.h"
#include "server/ApiSignature.h"
#include "server/ServerState.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>

namespace server {

namespace {

// One record of schools.json. Both lat and lon are whole millionths of a degree, the unit
// metresBetween expects.
struct School {
    int64_t id = 0;
    std::string name;
    int kind = 0; // the digit the client names school kinds by: 0 university ... 4 primary school
    int64_t lat = 0;
    int64_t lon = 0; // millionths of a degree
    std::vector<uint64_t> members;
};

// Read once and constant afterwards, so the School pointers that schoolById and nearBySchools take
// into the list stay valid. A missing number becomes 0 and a missing name an empty text.
const std::vector<School>& schools() {
    static const std::vector<School> list = [] {
        std::vector<School> out;
        const base::Value root = World::builtInJson("schools.json");
        for (const auto& record : root["schools"].asArray()) {
            School school;
            school.id = record["id"].asInt64().value_or(0);
            school.name = std::string(record["name"].asString().value_or(""));
            school.kind = static_cast<int>(record["kind"].asInt64().value_or(0));
            school.lat = record["lat"].asInt64().value_or(0);
            school.lon = record["lon"].asInt64().value_or(0);
            for (const auto& uid : record["members"].asArray())
                school.members.push_back(static_cast<uint64_t>(uid.asInt64().value_or(0)));
            out.push_back(std::move(school));
        }
        return out;
    }();
    return list;
}

// Null when no school has the id. Callers pass 0 for an id that is missing or not a number, which
// finds nothing as long as no record has the id 0.
const School* schoolById(int64_t id) {
    for (const auto& school : schools())
        if (school.id == id)
            return &school;
    return nullptr;
}

// Equirectangular distance; good enough across a city.
double metresBetween(int64_t lat1, int64_t lon1, int64_t lat2, int64_t lon2) {
    constexpr double kEarthRadius = 6371000;
    const double toRadians = std::numbers::pi / 180 / 1e6;
    // A degree of longitude shrinks towards the poles, so the east-west part is scaled by the
    // cosine of the mean latitude. A difference of 10000 units is 0.01 degree: about 1112 m from
    // north to south, but about 852 m from east to west at latitude 40.
    const double x = (lon2 - lon1) * toRadians * std::cos((lat1 + lat2) / 2.0 * toRadians);
    const double y = (lat2 - lat1) * toRadians;
    return std::sqrt(x * x + y * y) * kEarthRadius;
}

std::optional<int64_t> integerParam(const ApiCall& call, std::string_view key) {
    const std::string text = call.params.value(key);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The number must reach the end of the text: "12" gives 12, while "12a" gives nothing, not 12.
    // Callers can therefore tell a bad value from a real 0.
    if (*end != '\0')
        return std::nullopt;
    return value;
}

// The error of the first parameter that is missing or empty, if any.
std::optional<base::Value> missingOf(const ApiCall& call, std::initializer_list<std::string_view> keys) {
    // The order of the keys decides which one the error names when several are missing.
    for (std::string_view key : keys)
        if (call.params.value(key).empty())
            return errorReply(ApiError::MissingParameter, "缺少参数 " + std::string(key));
    return std::nullopt;
}

bool isPhoneNumber(std::string_view number) {
    // The length is tested first, so front() is not reached for an empty text.
    return number.size() == 11 && number.front() == '1' &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Two to ten Chinese characters, a middle dot allowed between them (names of some minorities).
bool isChineseName(std::string_view name) {
    // A text that does not convert, or an empty one, is refused before front() and back() are
    // read. A dot at either end is refused too, so "甲·" fails.
    auto units = base::text::toUtf16Strict(name);
    if (!units || units->empty() || units->front() == u'\u00B7' || units->back() == u'\u00B7')
        return false;
    size_t han = 0;
    // Dots are let through but not counted: "甲·乙" has two counted characters and passes.
    // Characters outside the two ranges end the check, and so do those that UTF-16 writes as
    // surrogate pairs, since neither half lies in a range.
    for (char16_t unit : *units) {
        if ((unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0x3400 && unit <= 0x4DBF))
            ++han;
        else if (unit != u'\u00B7')
            return false;
    }
    return han >= 2 && han <= 10;
}

base::Value resultOne() {
    base::Value reply;
    reply.set("result", 1);
    return reply;
}

base::Value getVerifyCode(MemberChanges& registry, ApiCall& call) {
    if (auto error = missingOf(call, {"phone_num"}))
        return *error;
    const std::string number = call.params.value("phone_num");
    if (!isPhoneNumber(number))
        return errorReply(AccountsApi::kBadNumber, "手机号码格式不正确");
    // Held from the look at the known numbers to the storing of the code, so a registration of the
    // same number cannot slip in between.
    std::lock_guard lock(registry.mutex);
    if (registry.isKnownNumber(call.state.world(), number))
        return errorReply(AccountsApi::kNumberRegistered, "该手机号已注册，请直接登录");
    base::Value reply;
    // Result 0 tells the client that no message went out. No code is stored, so if none was stored
    // earlier noPassword answers -1009 for this number.
    if (base::text::hasPrefix(number, AccountsApi::kUnreachablePrefix)) {
        reply.set("result", 0);
        return reply;
    }
    // Asking again overwrites the entry, so a number has at most one code waiting.
    registry.sentCodes[number] = std::string(AccountsApi::kSmsCode);
    reply.set("result", 1);
    return reply;
}

// Answers with "status" (0 made, -1 the number has an account, -5 wrong code, -1009 no code sent, -2 not a
// number) and "msg"; a made account also gets its "password" and "uid".
base::Value noPassword(MemberChanges& registry, ApiCall& call) {
    if (auto error = missingOf(call, {"phone_num", "verify_code"}))
        return *error;
    const std::string number = call.params.value("phone_num");
    const std::string code = call.params.value("verify_code");
    // Failures after the parameter check travel in "status" of an ordinary reply, not as an
    // errorReply.
    auto status = [](int value, std::string_view message) {
        base::Value reply;
        reply.set("status", value);
        reply.set("msg", message);
        return reply;
    };
    if (!isPhoneNumber(number))
        return status(-2, "手机号码格式不正确");
    // One lock covers the check and the writes below; otherwise two requests for the same number
    // could both find it free and make two accounts.
    std::lock_guard lock(registry.mutex);
    if (registry.isKnownNumber(call.state.world(), number))
        return status(-1, "该手机号已注册，请直接登录");
    auto sent = registry.sentCodes.find(number);
    if (sent == registry.sentCodes.end())
        return status(-1009, "验证码已过期，请重新获取");
    // A wrong code leaves the stored one in place, so the member can try again without asking for
    // a new message.
    if (sent->second != code)
        return status(-5, "验证码错误");
    // The code is used up only on success, and the iterator must not be used after this line.
    registry.sentCodes.erase(sent);
    const uint64_t uid = registry.nextUid++;
    const std::string password = SessionStore::randomHex(4);
    // Both entries are needed for sign-in: loginWith goes from the number to the uid here, and
    // from the uid to the password in the next map.
    registry.registeredByNumber[number] = uid;
    registry.passwords[uid] = password;
    base::Value reply = status(0, "");
    reply.set("password", password);
    reply.set("uid", uid);
    return reply;
}

// The sign-in reply of a member registered here (the world's members are LoginApi's).
base::Value registeredLoginReply(MemberChanges& registry, const Session& session) {
    const uint64_t uid = session.uid;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    base::Value reply;
    reply.set("uid", uid);
    reply.set("session_key", session.sessionKey);
    reply.set("secret_key", session.secretKey);
    reply.set("ticket", session.ticket);
    reply.set("web_ticket", session.webTicket);
    {
        // The lock is taken in here, so callers must have let go of theirs first, as loginWith and
        // loginInfoWith do by closing their block.
        std::lock_guard lock(registry.mutex);
        auto filled = registry.filledInfo.find(uid);
        // The name is empty until simpleFillInfo has stored one. The same entry turns fill_stage
        // from 1 to 0.
        reply.set("user_name", filled == registry.filledInfo.end() ? base::Value("") : filled->second["name"]);
        // The guide runs until the member has a name and a school.
        reply.set("fill_stage", filled == registry.filledInfo.end() ? 1 : 0);
    }
    reply.set("head_url", "{img}/head/default_head.jpg");
    reply.set("now", static_cast<int64_t>(now.count()));
    reply.set("login_count", session.loginCount);
    reply.set("is_guide", 0);
    return reply;
}

// "client/login" that knows the members registered here and the passwords changed here, and leaves the rest to
// the login it wraps.
ApiRouter::Handler loginWith(ApiRouter::Handler previous) {
    return [previous = std::move(previous)](ApiCall& call) -> base::Value {
        MemberChanges& registry = call.state.members();
        const std::string user = call.params.value("user");
        const std::string digest = call.params.value("password");
        const World& world = call.state.world();
        std::optional<uint64_t> registered;
        std::optional<std::string> changed;
        {
            // Everything needed is copied out under the lock, which ends with this block. The
            // wrapped login and registeredLoginReply then run without it.
            std::lock_guard lock(registry.mutex);
            if (auto it = registry.registeredByNumber.find(user); it != registry.registeredByNumber.end())
                registered = it->second;
            const WorldAccount* account = world.accountByLogin(user);
            // A number registered here goes before a login of the world. The value 0 stands for a
            // login that nobody has.
            const uint64_t uid = registered ? *registered : (account ? account->uid : 0);
            if (auto it = registry.passwords.find(uid); it != registry.passwords.end())
                changed = it->second;
        }
        // With no password kept here the login is unknown or a world member's unchanged one, and
        // both go to the wrapped login as they came.
        if (!changed)
            return previous ? previous(call) : errorReply(ApiError::UnknownAccount, "账号不存在");
        if (digest.empty())
            return errorReply(ApiError::MissingParameter, "请输入账号和密码");
        // The client sends the digest, so the kept plain password is hashed for the comparison.
        // After a change the old password fails here and does not get as far as the wrapped login.
        if (ApiSignature::md5Hex(*changed) != digest)
            return errorReply(ApiError::WrongPassword, "密码错误");
        if (registered)
            return registeredLoginReply(registry, call.state.sessions().open(*registered));
        // A world member with a new password: the wrapped login checks the world's one.
        FormParams params = call.params;
        // The digest is swapped in a copy, so the parameters of the outer call stay as the client
        // sent them. This happens only after the new password has matched.
        params.set("password", ApiSignature::md5Hex(world.accountByLogin(user)->password));
        ApiCall inner{call.state, call.router, call.method, params, call.session, {}};
        return previous ? previous(inner) : errorReply(ApiError::UnknownAccount, "账号不存在");
    };
}

base::Value validateName(ApiCall& call) {
    if (auto error = missingOf(call, {"name"}))
        return *error;
    if (!isChineseName(call.params.value("name")))
        return errorReply(AccountsApi::kBadName, "请填写真实中文姓名");
    return resultOne();
}

// The kind digits a "school_type" names; "5" is the freshman group's search, which looks for universities.
std::vector<int> kindsOf(std::string_view digits) {
    // Other characters are ignored: "34x" gives 3 and 4, and "05" gives 0 twice, which does no
    // harm because the list is only searched by hasKind. An empty text gives no kinds, and then no
    // school matches.
    std::vector<int> kinds;
    for (char c : digits) {
        if (c >= '0' && c <= '4')
            kinds.push_back(c - '0');
        else if (c == '5')
            kinds.push_back(0);
    }
    return kinds;
}

bool hasKind(const std::vector<int>& kinds, int kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Schools of the asked kinds within kNearbyMetres, nearest first.
base::Value nearBySchools(ApiCall& call) {
    if (auto error = missingOf(call, {"lat_gps", "lon_gps"}))
        return *error;
    // A position that is not a whole number is read as 0, not refused.
    const int64_t lat = integerParam(call, "lat_gps").value_or(0);
    const int64_t lon = integerParam(call, "lon_gps").value_or(0);
    const auto kinds = kindsOf(call.params.value("school_type"));
    std::vector<std::pair<double, const School*>> near;
    for (const auto& school : schools()) {
        const double distance = metresBetween(lat, lon, school.lat, school.lon);
        if (hasKind(kinds, school.kind) && distance <= AccountsApi::kNearbyMetres)
            near.emplace_back(distance, &school);
    }
    // The stable sort keeps schools at the same distance in the order of schools.json.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    base::Array list;
    for (const auto& [distance, school] : near) {
        base::Value entry;
        entry.set("school_id", school->id);
        entry.set("school_name", school->name);
        list.push_back(std::move(entry));
    }
    base::Value reply;
    reply.set("schools", std::move(list));
    return reply;
}

// Type 4: schools whose name holds the text, of the asked kinds, as "id,name" under "university_list".
// The university of a department query: JSON, or the dictionary's text form ("university_id = 1001;").
std::optional<int64_t> departmentUniversity(const ApiCall& call) {
    const std::string text = call.params.value("university");
    // JSON is tried first; a text that is not a JSON object falls through to the search below.
    if (auto json = base::Json::read(text); json && json->isDictionary()) {
        const base::Value& id = (*json)["university_id"];
        // The id may be a number or a text. A text that does not begin with a number gives 0, for
        // which departments returns an empty list.
        return id.asInt64() ? id.asInt64()
                            : std::optional<int64_t>(std::atoll(std::string(id.asString().value_or("")).c_str()));
    }
    const size_t key = text.find("university_id");
    // A missing key passes npos on, so the one test below covers both a missing key and a missing
    // sign. In "university_id = 1001;" the sign is at index 14, and atoll skips the space after it
    // and stops at the semicolon, giving 1001.
    const size_t equals = key == std::string::npos ? key : text.find('=', key);
    if (equals == std::string::npos)
        return std::nullopt;
    return std::atoll(text.c_str() + equals + 1);
}

// A university's departments as "id,name" texts; 北京大学 has some, others none.
base::Value departments(ApiCall& call) {
    const auto university = departmentUniversity(call);
    if (!university)
        return errorReply(ApiError::MissingParameter, "缺少参数 university");
    base::Array list;
    // Any other university gets an empty list, not an error.
    if (*university == 1001) {
        for (const char* line :
             {"11,信息科学技术学院", "12,光华管理学院", "13,数学科学学院", "14,中国语言文学系", "0,"})
            list.push_back(base::Value(line));
    }
    base::Value reply;
    reply.set("university_department_list", std::move(list));
    return reply;
}

base::Value searchInfo(ApiCall& call) {
    // The type picks the query: 8 reads "university", 4 reads "school" as a JSON object, and the
    // rest are refused.
    if (call.params.value("type") == "8")
        return departments(call);
    if (call.params.value("type") != "4")
        return errorReply(ApiError::MissingParameter, "type 无效");
    auto query = base::Json::read(call.params.value("school"));
    if (!query || !query->isDictionary())
        return errorReply(ApiError::MissingParameter, "缺少参数 school");
    const std::string name = std::string((*query)["school_name"].asString().value_or(""));
    const base::Value& type = (*query)["school_type"];
    // The group screens send the kind as a number.
    const std::string digits =
        type.isString() ? std::string(*type.asString()) : (type.isNull() ? std::string() : base::Json::write(type));
    const auto kinds = kindsOf(digits);
    base::Array list;
    // An empty name is not searched for and gives an empty list.
    if (!name.empty()) {
        for (const auto& school : schools()) {
            if (hasKind(kinds, school.kind) && base::text::contains(school.name, name))
                list.push_back(base::Value(std::to_string(school.id) + "," + school.name));
        }
    }
    base::Value reply;
    reply.set("university_list", std::move(list));
    return reply;
}

base::Value simpleFillInfo(MemberChanges& registry, ApiCall& call) {
    if (auto error = missingOf(call, {"name", "school_name", "school_id"}))
        return *error;
    std::lock_guard lock(registry.mutex);
    // The details can be filled in once per member; a second call is refused and the first entry
    // stays.
    if (registry.filledInfo.count(call.viewer()))
        return errorReply(AccountsApi::kInfoAlreadyFilled, "资料已经填写过了");
    base::Value info;
    info.set("name", call.params.value("name"));
    info.set("school_id", integerParam(call, "school_id").value_or(0));
    info.set("school_name", call.params.value("school_name"));
    // From here on registeredLoginReply gives this name and reports the guide as finished.
    registry.filledInfo[call.viewer()] = std::move(info);
    return resultOne();
}

// Members of the chosen school first ("type" 1), then members of schools near the position ("type" 2); never
// the caller or the caller's friends.
base::Value guideRecommend(ApiCall& call) {
    if (auto error = missingOf(call, {"phone_no", "school_name", "school_id"}))
        return *error;
    const World& world = call.state.world();
    const uint64_t viewer = call.viewer();
    const int64_t pageSize = integerParam(call, "page_size").value_or(50);
    std::vector<uint64_t> seen;
    base::Array friends;
    // One gate for both groups: it drops unknown ids, the caller, friends, public pages and people
    // already listed. The page size limits both groups together, so with a size of 3 and four
    // eligible schoolmates nobody from nearby is added. A size of 0 or less lists nobody.
    auto add = [&](uint64_t uid, std::string_view reason, int type) {
        const base::Value* member = world.member(uid);
        if (!member || uid == viewer || world.areFriends(viewer, uid) || World::isPage(uid) ||
            std::find(seen.begin(), seen.end(), uid) != seen.end() || static_cast<int64_t>(friends.size()) >= pageSize)
            return;
        seen.push_back(uid);
        base::Value entry;
        entry.set("user_id", uid);
        entry.set("user_name", (*member)["user_name"]);
        entry.set("head_url", (*member)["head_url"]);
        entry.set("reason", reason);
        entry.set("type", type);
        friends.push_back(std::move(entry));
    };
    // Schoolmates go first, so someone who fits both groups is listed once, with type 1.
    if (const School* school = schoolById(integerParam(call, "school_id").value_or(0)))
        for (uint64_t uid : school->members)
            add(uid, "可能是你的校友", 1);
    auto lat = integerParam(call, "lat_gps");
    auto lon = integerParam(call, "lon_gps");
    // Nearby people need both coordinates; without either one this step is left out and the call
    // still succeeds.
    if (lat && lon)
        for (const auto& school : schools())
            if (metresBetween(*lat, *lon, school.lat, school.lon) <= AccountsApi::kNearbyMetres)
                for (uint64_t uid : school.members)
                    add(uid, "在你附近", 2);
    base::Value reply;
    // The count must be taken before the list is moved into the reply, because a moved-from list
    // no longer has a dependable size.
    reply.set("count", friends.size());
    reply.set("friends", std::move(friends));
    return reply;
}

base::Value changePassword(MemberChanges& registry, ApiCall& call) {
    if (auto error = missingOf(call, {"old_password", "new_password"}))
        return *error;
    const std::string oldPassword = call.params.value("old_password");
    const std::string newPassword = call.params.value("new_password");
    std::lock_guard lock(registry.mutex);
    // The old password is checked before the new one's length, so a call with both wrong reports
    // the old one. Both arrive as plain text here, unlike the digest at sign-in.
    if (registry.passwordOf(call.state.world(), call.viewer()) != oldPassword)
        return errorReply(AccountsApi::kWrongOldPassword, "当前密码错误");
    // Length is counted in UTF-16 units, not bytes, with 6 and 20 both allowed: seven Chinese
    // characters are 21 bytes in UTF-8 but count as 7.
    const size_t length = base::text::utf16Length(newPassword);
    if (length < 6 || length > 20)
        return errorReply(AccountsApi::kBadNewPassword, "密码必须为6位至20位");
    // loginWith looks here first, so the new password holds from the next sign-in, for world
    // members too.
    registry.passwords[call.viewer()] = newPassword;
    return resultOne();
}

// "client/getLoginInfo" that refreshes the members registered here and leaves the rest to the one it wraps.
ApiRouter::Handler loginInfoWith(ApiRouter::Handler previous) {
    return [previous = std::move(previous)](ApiCall& call) -> base::Value {
        MemberChanges& registry = call.state.members();
        bool registered = false;
        {
            std::lock_guard lock(registry.mutex);
            // The map is keyed by number, so finding a uid means walking through it.
            for (const auto& [number, uid] : registry.registeredByNumber)
                registered = registered || uid == call.viewer();
        }
        if (!registered)
            return previous ? previous(call) : errorReply(ApiError::SessionInvalid, "登录已失效，请重新登录");
        // The reply is built from the session that touch returns; when it returns none, the client
        // is told to sign in again.
        auto session = call.state.sessions().touch(call.session->sessionKey);
        if (!session)
            return errorReply(ApiError::SessionInvalid, "登录已失效，请重新登录");
        return registeredLoginReply(registry, *session);
    };
}

} // namespace

void AccountsApi::registerIn(ApiRouter& router) {
    // Turns a handler that also takes the registry into one the router can call, fetching the
    // registry from the state at each call.
    auto with = [](base::Value (*handler)(MemberChanges&, ApiCall&)) {
        return [handler](ApiCall& call) { return handler(call.state.members(), call); };
    };
    using Access = ApiRouter::Access;
    // The register calls come before there is a session, so they ask for the application's secret
    // instead.
    router.add("register/getVerifyCode", Access::AppSecret, with(getVerifyCode));
    router.add("register/noPassword", Access::AppSecret, with(noPassword));
    router.add("register/validateName", Access::AppSecret, validateName);
    router.add("place/getNearBySchools", Access::Session, nearBySchools);
    router.add("user/searchInfo", Access::Session, searchInfo);
    router.add("user/simpleFillInfo", Access::Session, with(simpleFillInfo));
    router.add("friends/guideRecommend", Access::Session, guideRecommend);
    router.add("user/changePassword", Access::Session, with(changePassword));

    // The existing handler is copied into the wrapper before replace puts the wrapper in its
    // place, and the route keeps its access rule. If there was no such route, the wrapper answers
    // UnknownAccount where it would have passed the call on.
    const ApiRouter::Route* login = router.find("client/login");
    router.replace("client/login", login ? login->access : Access::AppSecret,
                   loginWith(login ? login->handler : nullptr));
    const ApiRouter::Route* loginInfo = router.find("client/getLoginInfo");
    router.replace("client/getLoginInfo", Access::Session, loginInfoWith(loginInfo ? loginInfo->handler : nullptr));
}

} // namespace server
