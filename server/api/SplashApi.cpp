/*
 * Serves the client's splash pages and day adverts from data fixed in the code. The splash list
 * and the advert plan are built afresh on each call, and their addresses start as {img} templates
 * that go through expandHosts. The download confirmation and the subscription change only check
 * their parameters and answer result 1, so the next list is the same as before. The advert plan
 * alone depends on the clock and on a server setting.
 */
#include "server/api/SplashApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include "platform/base/Date.h"
#include "platform/base/Text.h"

#include <string>

namespace server {

namespace {

// Milliseconds since 1970 of 2020-01-01 and 2036-01-01 (UTC).
constexpr int64_t kOpenFrom = 1577836800000;
constexpr int64_t kOpenUntil = 2082758400000;

base::Value splashList(ApiCall& call) {
    // Both downloadable splashes share the status, subscription and opening window set here. The
    // package address follows from the id: 13200 gives {img}/splash/13200.zip before the host is
    // filled in.
    const auto entry = [&call](int64_t id, std::string level, int64_t autoClose, std::string title) {
        base::Value splash;
        splash.set("splash_id", id);
        splash.set("level", std::move(level));
        splash.set("status", int64_t{1});
        splash.set("subscribe", int64_t{1});
        splash.set("start_time", kOpenFrom);
        splash.set("end_time", kOpenUntil);
        splash.set("auto_close_time", autoClose);
        splash.set("push_title", std::move(title));
        splash.set("file_url", call.state.expandHosts(std::string_view("{img}/splash/" + std::to_string(id) + ".zip")));
        return splash;
    };
    base::Value greeting = entry(13200, "H", 15, "新年快乐");
    base::Value announced = entry(13201, "L", 0, "凯沃网新功能上线啦");
    // 2030-05-29 12:00 and 20:00 in Shanghai; every day at noon for three days from 2030-05-30.
    announced.set("time_list", "1906257600000,1906286400000");
    // Notice times are milliseconds written as text, unlike the integer start_time. The first time
    // plus one day, 1906257600000 + 86400000, gives this first repeat, and a count of 3 ends the
    // series on 1 June.
    announced.set("repeat_timer", "1906344000000");
    announced.set("repeat_count", int64_t{3});
    base::Value bundled;
    // This entry has a text id and no package, title or times, so a reader of the list must accept
    // both forms.
    bundled.set("splash_id", "13001");
    bundled.set("level", "L");
    bundled.set("status", int64_t{1});
    base::Array list;
    list.push_back(std::move(greeting));
    list.push_back(std::move(announced));
    list.push_back(std::move(bundled));
    base::Value reply;
    reply.set("splash_list", base::Value(std::move(list)));
    return reply;
}

base::Value confirmed(ApiCall& call) {
    if (!call.id("splash_id")) {
        return errorReply(ApiError::MissingParameter, "缺少参数splash_id");
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

base::Value subscribed(ApiCall& call) {
    const std::string status = call.params.value("subscribe_status");
    // The status is compared as text: "1" and "2" pass, while "01" or an empty value is refused.
    if (!call.id("splash_id") || (status != "1" && status != "2")) {
        return errorReply(ApiError::MissingParameter, "缺少参数");
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

// The advert strategy: with daily adverts on, today's picture shows 5 s, tomorrow's 20 s (cut to 15 by the
// client) and the day after's picture is gone from the image host (404); off, an empty list.
base::Value strategies(ApiCall& call) {
    if (call.params.value("adzone_id").empty() || call.params.value("mac_address").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数");
    }
    base::Array days;
    if (call.state.dailyAdverts()) {
        // The clock is read once, so the dates of the plan stay consecutive even if midnight
        // passes during the loop.
        const double now = base::Date::now().timeIntervalSince1970();
        const struct {
            int offset;
            int64_t showTime;
            const char* picture;
        } plan[] = {{0, 5000, "{img}/ads/daily_%s.jpg"},
                    {1, 20000, "{img}/ads/daily_%s.jpg"},
                    {2, 5000, "{img}/ads/withdrawn_%s.bmp"}};
        for (const auto& day : plan) {
            // The days of the device's zone, which the client compares with: a stand-in dated in another zone
            // listed no today for half of each day.
            const std::string date = base::Date(now + 86400.0 * day.offset).format("yyyyMMdd");
            base::Value entry;
            entry.set("datetime", date);
            entry.set("adgroup_id", int64_t{880001});
            entry.set("creative_id", int64_t{990000} + day.offset);
            entry.set("distime", int64_t{0});
            entry.set("show_time", day.showTime);
            // The date goes in before the host is expanded, so a percent sign in a host is not
            // read as a format. Each picture of the plan needs exactly one %s; on 2030-05-29 the
            // first becomes {img}/ads/daily_20300529.jpg.
            const std::string picture = base::text::format(day.picture, date.c_str());
            entry.set("pic_url", call.state.expandHosts(std::string_view(picture)));
            days.push_back(std::move(entry));
        }
    }
    base::Value reply;
    reply.set("daily_list", base::Value(std::move(days)));
    return reply;
}

} // namespace

void SplashApi::registerIn(ApiRouter& router) {
    router.add("activity/getSplashListByAbility", ApiRouter::Access::Session, splashList);
    router.add("activity/splashDownloaded", ApiRouter::Access::Session, confirmed);
    router.add("activity/splashSubscribe", ApiRouter::Access::Session, subscribed);
    router.add("ads/getStrategies", ApiRouter::Access::Open, strategies);
}

} // namespace server
