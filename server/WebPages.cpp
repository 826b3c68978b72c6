#include "server/WebPages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace server {

namespace {

// The page asks for the network state through the bridge and shows it under its list.
constexpr std::string_view kNetworkScript = R"(<script>
document.addEventListener('deviceready', function () {
    Tessel.exec(function (m) {
        var names = {'0': '无网络', '1': 'Wi-Fi', '2': '移动网络'};
        document.getElementById('net').textContent = '当前网络：' + (names[m.netStat] || m.netStat);
    }, null, 'com.tessel.tes', 'getNetworkStatInfo', [], {});
});
</script>)";

std::string document(std::string_view title, std::string_view body, std::string_view script = {}) {
    return "<html><head><meta charset=\"utf-8\"><title>" + std::string(title) + "</title>" + std::string(script) +
           "</head><body>" + std::string(body) + "</body></html>";
}

std::string list(std::initializer_list<std::string_view> items) {
    std::string html;
    for (const std::string_view item : items) {
        html += "<p>" + std::string(item) + "</p>";
    }
    return html;
}

// A bridge page: runs the command with the page's arguments and options, and shows the answer's JSON.
std::string bridgePage(std::string_view command) {
    const std::string script = R"(<script>
var answers = [];
document.addEventListener('deviceready', function () {
    Tessel.exec(function (m) {
        answers.push(JSON.stringify(m));
        document.getElementById('answer').textContent = answers.join('|');
    }, function (m) {
        answers.push('error:' + JSON.stringify(m));
        document.getElementById('answer').textContent = answers.join('|');
    }, 'com.tessel.tes', ')" + std::string(command) +
                               R"(', window.bridgeArguments || [], window.bridgeOptions || {});
});
</script>)";
    return document(command, "<p>" + std::string(command) + "</p><p id=\"answer\">等待回答</p>", script);
}

} // namespace

std::optional<WebPages::Page> WebPages::pageFor(std::string_view path) {
    if (path.starts_with(kBridgePrefix) && path.size() > kBridgePrefix.size()) {
        const std::string_view command = path.substr(kBridgePrefix.size());
        for (const char c : command) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                return std::nullopt;
            }
        }
        return Page{std::string(command), bridgePage(command)};
    }
    // The older member home's sub-pages: /profile/<member>/<page>.
    if (path.starts_with("/profile/")) {
        const std::string_view page = path.substr(path.rfind('/') + 1);
        static const std::array<std::pair<std::string_view, Page>, 3> profilePages{{
            {"feed", {"新鲜事", document("新鲜事", list({"发表了状态：论文终于交了！", "上传了2张照片至《校园的四季》"}))}},
            {"albums", {"相册", document("相册", list({"校园的四季 (24)", "论文答辩 (6)", "火锅聚会 (9)"}))}},
            {"statuses", {"状态", document("状态", list({"论文终于交了！", "今天天气不错"}))}},
        }};
        for (const auto& [known, shown] : profilePages) {
            if (known == page) {
                return shown;
            }
        }
        return Page{"主页", document("主页", list({"暂无内容"}))};
    }
    // A shared blog: /share/<sharer>/<share>/<author of the blog>.
    if (path.starts_with("/share/") && std::count(path.begin(), path.end(), '/') == 4) {
        return Page{"日志", document("日志", list({"毕业季最美照片合集", "张伟：四年一晃而过，留下这些照片。",
                                                   "李娜 分享了这篇日志"}))};
    }
    static const std::array<std::pair<std::string_view, Page>, 10> pages{{
        {"/feed",
         {"新鲜事", document("新鲜事", list({"王小明 分享了一张照片：西湖的傍晚", "李华 发表了日志《周末去爬山》",
                                             "张伟 更新了状态：新学期开始啦"}))}},
        {"/share/hot",
         {"热门分享", document("热门分享",
                               list({"<a href=\"/share/200000002/31/200000003\">1. 毕业季最美照片合集</a>",
                                     "2. 十个让人心动的小众旅行地", "3. 这届新生的开学日常", "4. 食堂隐藏菜单大公开"}) +
                                   "<p id=\"net\">当前网络：检测中</p>",
                               kNetworkScript)}},
        {"/newpage/explore", {"公共主页", document("公共主页", list({"凯沃校园", "凯沃音乐", "凯沃旅行"}))}},
        {"/page/feed", {"主页动态", document("主页动态", list({"凯沃校园 发布了新活动：迎新晚会报名开始"}))}},
        {"/login", {"登录", document("登录", list({"请先登录凯沃网"}))}},
        {"/blog/comments", {"日志评论", document("日志评论", list({"赵敏：写得真好！", "周杰：同感"}))}},
        {"/share/comments", {"分享评论", document("分享评论", list({"陈晨：收藏了"}))}},
        {"/collection/comments", {"收藏评论", document("收藏评论", list({"林琳：好文章"}))}},
        {"/site/1", {"小站", document("小站", list({"凯沃小站：今日推荐"}))}},
        {"/appcenter", {"应用中心", document("应用中心", list({"凯沃相册", "凯沃音乐"}))}},
    }};
    for (const auto& [known, page] : pages) {
        if (known == path) {
            return page;
        }
    }
    return std::nullopt;
}

} // namespace server
