/*
 * Builds complete HTML pages as strings for two kinds of path, both from one constant table of
 * offers. The list page carries the table as a script literal followed by a fixed script, so
 * choosing by kind and range, sorting and measuring distances happen in the browser, from the
 * query of the page's address. The page of a single offer is put together here and has no script.
 * The literal has to stand before the fixed script, which uses the variable as soon as it runs.
 */
#include "server/NearbyPages.h"

#include <array>

namespace server {

namespace {

// The texts go as they are into single-quoted script strings and into HTML, so they must hold no
// apostrophe, backslash, line break or markup character.
struct Offer {
    // Names the offer's page and pictures: 9001 gives /place/poi/9001, icon_9001.png and
    // offer_9001.jpg. It must be unique, as pageFor stops at the first match.
    std::string_view id;
    std::string_view name;
    std::string_view detail1;
    // The list shows only detail1; this one appears on the offer's own page.
    std::string_view detail2;
    // In degrees; the script's metres() turns them into radians. 9001 lies 0.0008 north and 0.0007
    // east of the demo position, about 107 metres, which the list shows rounded to 110.
    double latitude;
    double longitude;
    // From 1 to 3, an index into the lists of kind names here and in the script; 0 is the script's
    // choice of all kinds, so an offer must not use it.
    int locationType;
    // Bits joined into one number: 1, 2 and 16 are written as 19. The page's script does not read
    // it but hands it on with the offers to the map.
    int identityType;
};

// Around the demo position (39.9928, 116.3055): coupons, group purchases and merchants.
constexpr std::array<Offer, 8> kOffers{{
    {"9001", "五道口烤鸭店", "烤鸭套餐八折", "满100减20", 39.9936, 116.3062, 1, 1 | 2 | 16},
    {"9002", "清华园咖啡", "第二杯半价", "仅限工作日", 39.9951, 116.3031, 1, 4},
    {"9003", "成府路火锅", "四人火锅套餐", "团购价 168元", 39.9902, 116.3101, 2, 1 | 8},
    {"9004", "学院路电影院", "双人观影套票", "团购价 59元", 39.9870, 116.3160, 2, 16},
    {"9005", "荷塘书店", "新书九折", "营业至22:00", 39.9943, 116.3018, 3, 1 | 2},
    {"9006", "五道口健身房", "月卡优惠", "免费体验一次", 39.9915, 116.3080, 3, 4 | 8},
    {"9007", "蓝旗营水果店", "新鲜水果", "满50送货上门", 39.9990, 116.3190, 3, 0},
    {"9008", "中关村数码城", "数码配件", "学生九五折", 40.0120, 116.3300, 1, 2 | 4},
}};

std::string offersScript(const std::function<std::string(std::string_view)>& expand) {
    const std::string img = expand("{img}");
    std::string list = "[";
    for (const Offer& offer : kOffers) {
        const std::string id(offer.id);
        list += "{name:'" + std::string(offer.name) + "',detail1:'" + std::string(offer.detail1) + "',detail2:'" +
                std::string(offer.detail2) + "',latitude:" + std::to_string(offer.latitude) +
                ",longitude:" + std::to_string(offer.longitude) +
                ",locationType:" + std::to_string(offer.locationType) +
                ",identityType:" + std::to_string(offer.identityType) + ",icon:'" + img + "/nearby/icon_" + id +
                ".png?w=45&h=45',bigIconUrl:'" + img + "/nearby/offer_" + id + ".jpg?w=200&h=150',clickUrl:'" +
                std::string(NearbyPages::kPlacePrefix) + id + "'},";
    }
    // Each entry ends in a comma, and the last comma becomes the closing bracket. This needs at
    // least one offer: with an empty table it would overwrite the opening bracket instead.
    list.back() = ']';
    return list;
}

// The script: the kind and range the address chose, the offers within the range, the bar and the map items.
constexpr std::string_view kScript = R"(
function param(name) {
    var m = new RegExp('[?&]' + name + '=([^&]*)').exec(location.search);
    return m ? decodeURIComponent(m[1]) : '';
}
function metres(lat1, lon1, lat2, lon2) {
    var r = 6371000, rad = Math.PI / 180;
    var x = (lon2 - lon1) * rad * Math.cos((lat1 + lat2) * rad / 2), y = (lat2 - lat1) * rad;
    return Math.sqrt(x * x + y * y) * r;
}
// The places' pages are on this host.
offers.forEach(function (o) { o.clickUrl = location.protocol + '//' + location.host + o.clickUrl; });
var kinds = ['全部', '优惠券', '团购', '商户'];
var ranges = [0, 1000, 3000, 5000];
var rangeNames = ['不限距离', '1千米', '3千米', '5千米'];
function shownOffers() {
    var type = parseInt(param('type') || '0', 10), range = parseInt(param('range') || '0', 10);
    var lat = param('lat'), lon = param('lon'), here = lat !== '255' && lat !== '' && lat !== '0';
    return offers.filter(function (o) {
        if (type > 0 && o.locationType !== type) return false;
        return !(range > 0 && here && metres(parseFloat(lat), parseFloat(lon), o.latitude, o.longitude) > range);
    });
}
function openMap() {
    Tessel.exec(null, null, 'com.tessel.tes', 'openNearByMap', [], {});
}
function distance(o) {
    var lat = param('lat'), lon = param('lon');
    if (lat === '255' || lat === '' || lat === '0') return '';
    var m = metres(parseFloat(lat), parseFloat(lon), o.latitude, o.longitude);
    return m < 1000 ? Math.round(m / 10) * 10 + '米' : (m / 1000).toFixed(1) + '千米';
}
document.addEventListener('DOMContentLoaded', function () {
    var found = param('lat') !== '255', shown = shownOffers();
    document.getElementById('where').textContent =
        found ? '你附近有' + shown.length + '家优惠和商户，由近到远' : '无法获取你的位置，显示全部优惠';
    if (found) {
        shown.sort(function (a, b) {
            var lat = parseFloat(param('lat')), lon = parseFloat(param('lon'));
            return metres(lat, lon, a.latitude, a.longitude) - metres(lat, lon, b.latitude, b.longitude);
        });
    }
    var html = '';
    shown.forEach(function (o) {
        html += '<a class="kv-app" href="' + o.clickUrl + '"><img src="' + o.icon + '" alt=""><span><b>' + o.name +
                '</b><br/><span class="kv-desc">' + kinds[o.locationType] + ' · ' + o.detail1 +
                '</span></span><span class="kv-dist">' + distance(o) + '</span></a>';
    });
    document.getElementById('list').innerHTML = html || '<p class="kv-item kv-desc">附近没有符合条件的优惠</p>';
});
document.addEventListener('deviceready', function () {
    var type = parseInt(param('type') || '0', 10), range = parseInt(param('range') || '0', 10);
    var left = kinds.map(function (k, i) { return {title: k, itemInfo: {parameters: {type: i}}}; });
    var right = ranges.map(function (r, i) { return {title: rangeNames[i], itemInfo: {parameters: {range: r}}}; });
    Tessel.exec(null, null, 'com.tessel.tes', 'addFilterToolbar', [], {
        show: 1, title: '附近的优惠和商户', leftItems: left, rightItems: right,
        leftSelected: type, rightSelected: Math.max(0, ranges.indexOf(range))});
    Tessel.exec(null, null, 'com.tessel.tes', 'modifyNearByMapItems', [], {clearAll: 1, locateInfos: shownOffers()});
});
)";

} // namespace

// Expects the path without its query, since the list page is matched by the whole path. Nothing is
// returned for a path or an id it does not have.
std::optional<std::string> NearbyPages::pageFor(std::string_view path,
                                                const std::function<std::string(std::string_view)>& expand) {
    // Puts title, script and body in unescaped. The script stands in the head and runs before the
    // body is parsed, which is why kScript waits for DOMContentLoaded before it looks up elements.
    const auto document = [](std::string_view title, const std::string& body, const std::string& script) {
        return "<html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
               "</title><link rel=\"stylesheet\" href=\"/css/min.client.kelvor.css\">"
               "<link rel=\"stylesheet\" href=\"/css/min.client.skin.css\"><script>" +
               script + "</script></head><body>" + body + "</body></html>";
    };
    if (path == kNearbyPath) {
        // The elements "where" and "list" are left empty for the script to fill by id, so these
        // ids must stay the same in both.
        return document("附近",
                        "<h3 class=\"kv-head\">附近的优惠</h3><p id=\"where\" class=\"kv-time\"></p>"
                        "<div id=\"list\"></div><p class=\"kv-more\"><a href=\"javascript:openMap()\" "
                        "id=\"map\">在地图上查看</a></p>",
                        "var offers = " + offersScript(expand) + ";" + std::string(kScript));
    }
    if (path.starts_with(kPlacePrefix)) {
        // The whole rest of the path has to be the id: "9001" is found, while an empty rest or
        // "9001/" matches no offer and ends in nullopt.
        const std::string_view id = path.substr(kPlacePrefix.size());
        for (const Offer& offer : kOffers) {
            if (offer.id == id) {
                // The offer's picture over its name and kind, then what it offers.
                constexpr std::array<std::string_view, 4> kKinds{"", "优惠券", "团购", "商户"};
                // The remainder keeps the index inside the four names: type 2 stays 2, and 5 would
                // become 1. The order has to match the script's own list of kinds, or the two
                // pages would name an offer differently.
                const std::string_view kind = kKinds[static_cast<size_t>(offer.locationType) % kKinds.size()];
                return document(offer.name,
                                "<p class=\"kv-photo\"><img src=\"" + expand("{img}") + "/nearby/offer_" +
                                    std::string(offer.id) + ".jpg?w=200&h=150\" alt=\"\"></p>"
                                    "<p class=\"kv-item\"><b>" +
                                    std::string(offer.name) + "</b><br/><span class=\"kv-desc\">" +
                                    std::string(kind) + "</span></p><h3 class=\"kv-head\">优惠</h3>"
                                    "<p class=\"kv-item\">" +
                                    std::string(offer.detail1) + "<br/><span class=\"kv-desc\">" +
                                    std::string(offer.detail2) + "</span></p>",
                                "");
            }
        }
    }
    return std::nullopt;
}

} // namespace server
