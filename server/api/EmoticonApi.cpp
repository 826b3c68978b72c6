/*
 * Answers from two fixed tables: the list of downloadable emoticons as an API method, and the
 * picture address of a single code over plain HTTP. The first goes through the ApiRouter; the
 * second is a function that puts its route on whatever httplib server it is given. The tables do
 * not depend on each other, and a code listed in one is not looked up in the other.
 */
#include "server/api/EmoticonApi.h"

#include "platform/base/Json.h"
#include "platform/base/Value.h"

#include <array>
#include <string_view>
#include <utility>

namespace server {

namespace {

struct Listed {
    std::string_view code;
    std::string_view icon;
};

// "animated" in a picture's name makes the image host draw two frames.
constexpr std::array<Listed, 4> kBigEmoticons = {{
    {"(大白)", "dabai_animated.gif"},
    {"(小黄人)", "minion_animated.gif"},
    {"[阿狸--转圈]", "ali_spin_animated.gif"},
    {"(微笑)", "weixiao_animated.gif"}, // a built-in default code
}};

// These paths start with a slash because they are joined straight to imageBase(), while the icons
// above are relative to a base that ends in one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kExtraCodes = {{
    {"[大笑哥]", "/extra/daxiaoge_animated.gif"},
    {"(害羞猫)", "/extra/haixiumao_animated.gif"},
}};

base::Value bigEmoticons(ApiCall&) {
    base::Array list;
    for (const auto& listed : kBigEmoticons) {
        list.push_back(base::Value(base::Dictionary{{"emotion", base::Value(std::string(listed.code))},
                                                    {"icon", base::Value(std::string(listed.icon))}}));
    }
    return base::Value(base::Dictionary{{"base_url", base::Value("{img}/emoticons/")},
                                        {"emoticon_list", base::Value(std::move(list))}});
}

} // namespace

void EmoticonApi::registerIn(ApiRouter& router) {
    router.add("status/getBigEmoticons", ApiRouter::Access::Session, bigEmoticons);
}

std::function<void(httplib::Server&)> EmoticonApi::codeServiceRoutes(std::function<std::string()> imageBase) {
    // imageBase is held by value here and again in the route, which outlives this call. It is
    // called once a code matches, so a base that changes later is picked up.
    return [imageBase = std::move(imageBase)](httplib::Server& server) {
        server.Get(R"(/getcodeurl/ios/(.+))",
                   [imageBase](const httplib::Request& request, httplib::Response& response) {
                       // httplib matches the decoded path, so the captured text compares directly
                       // with the table's codes.
                       const std::string code = request.matches[1];
                       base::Value reply(base::Dictionary{});
                       for (const auto& [known, path] : kExtraCodes) {
                           if (known == code) {
                               reply.set("picAddress", base::Value(imageBase() + std::string(path)));
                           }
                       }
                       // An unknown code is reported in the body alone; the HTTP status is left
                       // untouched.
                       if (!reply.contains("picAddress")) {
                           reply.set("errorcode", base::Value(int64_t{1}));
                           reply.set("error_code", base::Value(int64_t{20000}));
                       }
                       response.set_content(base::Json::write(reply), "application/json");
                   });
    };
}

} // namespace server
