/*
 * Sorts notice codes into sets, maps like codes to the code of the liked object and builds web
 * addresses for notices. The set tests share inRanges and differ in their tables alone, so a code
 * may belong to several sets. isLikeMessage relies on convertType returning -1 for an unknown
 * code. getJumpUrl does no such mapping, so the page of a liked object needs the code from
 * convertType. No state is kept between calls.
 */
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/base/NumberCast.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace {

// Both ends belong to the range, so a single code is written twice, as in {4, 4}.
struct Range {
    uint32_t first;
    uint32_t last;
};

// The cast turns -1 into 4294967295, which lies above every range used here. The ranges are tried
// one by one and need no order.
bool inRanges(int32_t type, std::initializer_list<Range> ranges) {
    const auto code = static_cast<uint32_t>(type);
    return std::any_of(ranges.begin(), ranges.end(),
                       [code](const Range& range) { return code >= range.first && code <= range.last; });
}

// A value of the entry as it reads in a URL: texts and numbers, escaped; nothing else.
std::string urlPart(const base::Value& value) {
    // Stays empty for a value of another kind, so a missing id still yields a URL part.
    std::string text;
    if (const auto string = value.asString()) {
        text = std::string(*string);
    } else if (value.isInt64()) {
        text = std::to_string(*value.asInt64());
    } else if (value.isDouble()) {
        // The cast clamps a double too large for 64 bits to the limit instead of overflowing.
        text = std::to_string(base::saturatingCast<int64_t>(*value.asDouble()));
    }
    return NSStringEx::urlEncode2(text).value_or("");
}

} // namespace

bool KNNotifyTypeManager::isSupportMessage(int32_t type) {
    return inRanges(type, {{4, 4},     {16, 19},   {26, 28},       {30, 30},        {36, 36},   {58, 59},   {95, 95},
                           {129, 129}, {166, 175}, {180, 180},     {196, 197},      {216, 217}, {256, 256}, {327, 327},
                           {337, 337}, {501, 502}, {537, 537},     {543, 543},      {581, 581}, {651, 651}, {657, 657},
                           {661, 661}, {663, 663}, {10000, 10001}, {100001, 100020}});
}

bool KNNotifyTypeManager::isTipsMessage(int32_t type) {
    return inRanges(type, {{543, 543}, {651, 651}, {657, 657}});
}

// Not a subset of isSupportMessage: 220 is in this set but not in that one, so neither test can
// stand in for the other.
bool KNNotifyTypeManager::isAtMessage(int32_t type) {
    return inRanges(type, {{167, 175},
                           {180, 180},
                           {196, 197},
                           {216, 217},
                           {220, 220},
                           {337, 337},
                           {501, 502},
                           {537, 537},
                           {100011, 100020}});
}

bool KNNotifyTypeManager::isSupportFriendsRequestMessage(int32_t type) {
    return inRanges(type, {{36, 36}, {256, 256}, {581, 581}});
}

bool KNNotifyTypeManager::isMappingType(int32_t type) {
    return inRanges(type, {{30, 30}, {58, 59}, {95, 95}, {167, 169}, {174, 174}});
}

// Feed item types are numbered apart from notice codes: 501 here is the type KNNUpdateFeedItem
// reads, while isAtMessage tests notice 501.
bool KNNotifyTypeManager::isSupportNewsFeed(int32_t type) {
    return inRanges(type, {{102, 104},
                           {107, 107},
                           {110, 110},
                           {501, 502},
                           {601, 601},
                           {701, 701},
                           {709, 709},
                           {1100, 1101},
                           {1104, 1105},
                           {2002, 2006},
                           {2008, 2009},
                           {2012, 2013},
                           {2015, 2015},
                           {8001, 8004},
                           {8906, 8906}});
}

// Being in the range is not enough: 300001 has the parent 19 and is a like, 300004 has none and is
// not.
bool KNNotifyTypeManager::isLikeMessage(int32_t type) {
    return type >= 300000 && type <= 499999 && convertType(type) != -1;
}

// Several likes may share a parent, as 300006 and 400701 share 16, so the mapping can't be
// reversed. The order isn't regular either: 400002 gives 100003 and 400008 gives 100002.
int32_t KNNotifyTypeManager::convertType(int32_t type) {
    switch (type) {
    case 300001:
        return 19;
    case 300002:
        return 18;
    case 300003:
        return 17;
    case 300006:
    case 400701:
        return 16;
    case 400001:
        return 100001;
    case 400002:
        return 100003;
    case 400006:
        return 100004;
    case 400008:
        return 100002;
    case 400010:
        return 100005;
    case 400020:
        return 100006;
    case 400021:
        return 100009;
    case 400022:
        return 100008;
    case 400023:
        return 100010;
    case 400136:
        return 100007;
    default:
        return -1;
    }
}

// Doesn't use convertType: an entry with "likeMsg" gives 635 whatever was liked, and its "type"
// isn't looked at.
int32_t KNNotifyTypeManager::convertLikeTypeToParentType(const base::Value& entry) {
    if (entry.contains("likeMsg")) {
        return kLikeParentType;
    }
    const base::Value& type = entry["type"];
    if (type.isNumber()) {
        return static_cast<int32_t>(type.asInt64().value_or(-1));
    }
    if (const auto text = type.asString()) {
        return static_cast<int32_t>(base::text::longLongValue(*text));
    }
    return -1;
}

std::string KNNotifyTypeManager::getJumpUrl(int32_t type, const base::Value& entry) {
    const auto& settings = TesselSettings::shareInstance();
    // Only 180 uses the site host; its path is then built in the switch below like that of a blog.
    const auto& host = type == 180 ? settings.defaultSiteHost() : settings.defaultHost();
    std::string url = "http://" + host.value_or("") + "/";
    const std::string owner = urlPart(entry["owner_id"]);
    const std::string source = urlPart(entry["source_id"]);
    // Joins kind, owner and source. An empty owner with source 5 gives "status//5", so the later
    // parts keep their places.
    auto ownerAndSource = [&](std::string_view kind, std::string_view tail) {
        return std::string(kind) + "/" + owner + "/" + source + std::string(tail);
    };
    if (type >= 100001 && type <= 100020) {
        // The order of the names matters, because the five kinds repeat every five codes: 100009
        // gives 8 % 5 = 3, "link"; 100011 gives 10 % 5 = 0, "blog" again. The range test keeps the
        // index from going negative.
        static constexpr std::array<std::string_view, 5> kShares = {"blog", "album", "photo", "link", "video"};
        return url + "share/" + owner + "/" + source + "/" + std::string(kShares[(type - 100001) % 5]) + "/comments";
    }
    switch (type) {
    case 16:
    case 173:
    case 175:
    case 196:
        return url + ownerAndSource("status", "/comments?user_name=" + urlPart(entry["owner_name"]));
    case 17:
    case 27:
    case 172:
        return url + ownerAndSource("blog", "/comments");
    case 18:
    case 28:
    case 170:
    case 197:
        return url + ownerAndSource("photo", "/comments");
    case 19:
    case 171:
        return url + ownerAndSource("album", "/comments");
    // This page needs the owner alone; the source id is left out.
    case 26:
        return url + "gossip/" + owner;
    case 129:
    case 216:
        return url + ownerAndSource("place/checkin", "/comments");
    case 166:
    case 217:
        return url + ownerAndSource("place/evaluation", "/comments");
    case 180:
        return url + ownerAndSource("blog", "/comments?no_collection=1&f_share=1");
    case 327:
    case 337:
        return url + ownerAndSource("place/favorite", "/comments");
    // Other codes get the host's root page. A raw like code ends here too: 400006 gives the root,
    // its parent 100004 the "link" page.
    default:
        return url;
    }
}
