/*
 * Builds the HTML of the hybrid web screens as strings and picks which one answers a requested
 * path. pageFor tries path families and a table of fixed pages in a set order, and gives nullopt
 * when nothing matches. The pages are composed from small helpers: heading, rows, list and appRow
 * make body fragments, and document or styledDocument wraps them into a whole page. The public
 * pages and applications live in constexpr tables, so list entries, links, detail pages and icons
 * come from the same records. The fixed pages and style sheets are function-local statics, built
 * at first use and handed out as copies.
 */
#include "server/WebPages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <vector>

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

// Title, body and script go in exactly as given, so callers pass finished markup, with the script
// carrying its own script tags. The script lands in the head, ahead of the body, so it has to wait
// for an event before it looks up elements of the page.
std::string document(std::string_view title, std::string_view body, std::string_view script = {}) {
    return "<html><head><meta charset=\"utf-8\"><title>" + std::string(title) + "</title>" + std::string(script) +
           "</head><body>" + std::string(body) + "</body></html>";
}

// A product page: linked to the client's own style sheets, which the client serves from its bundle in the
// skin of the moment.
std::string styledDocument(std::string_view title, std::string_view body, std::string_view script = {}) {
    // Same contract as document: the parts are inserted as they stand. The two style sheet links
    // are absolute paths, so they resolve alike from /feed and from a deeper path such as
    // /page/600100001.
    return "<html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
           "</title><link rel=\"stylesheet\" href=\"/css/min.client.kelvor.css\">"
           "<link rel=\"stylesheet\" href=\"/css/min.client.skin.css\">" +
           std::string(script) + "</head><body>" + std::string(body) + "</body></html>";
}

// One row of a product list: the title in bold (a link when `href` is given) over a line of detail.
struct Row {
    std::string title;
    std::string line;
    // The default lets a row be written with two values; an empty href makes rows print the title
    // as plain bold text.
    std::string href = {};
};

// Turns the items into paragraphs in their order; no items give an empty string. Each field is
// placed in the markup unchanged.
std::string rows(const std::vector<Row>& items) {
    std::string html;
    for (const Row& row : items) {
        const std::string title = "<b>" + row.title + "</b>";
        html += "<p class=\"kv-item\">" +
                (row.href.empty() ? title : "<a href=\"" + row.href + "\">" + title + "</a>") +
                "<br/><span class=\"kv-desc\">" + row.line + "</span></p>";
    }
    return html;
}

// A list of the hot page, with the network state under it.
std::string hotList(std::string_view title, const std::vector<Row>& items) {
    // The id "net" is the one kNetworkScript looks up, so the two must change together. The text
    // about checking stays on show until the bridge answers; the script passes null for the
    // failure callback, so a failure leaves it standing.
    return styledDocument(title, rows(items) + "<p id=\"net\" class=\"kv-time\">当前网络：检测中</p>", kNetworkScript);
}

std::string heading(std::string_view text) {
    return "<h3 class=\"kv-head\">" + std::string(text) + "</h3>";
}

// The public pages the explore list offers, each opening its own page.
struct PublicPage {
    // The path segment after /page/, compared as text by publicPage and used by explorePage to
    // build the link.
    std::string_view id;
    std::string_view name;
    // Shown under the name in the explore list; the page's own screen shows post instead.
    std::string_view line;
    std::string_view post;
};
// The size must match the entries. A larger size would leave a blank record whose empty id matches
// the bare path /page/.
constexpr std::array<PublicPage, 4> kPublicPages{{
    {"600100001", "凯沃新闻", "987654人关注 · 每日新闻早知道", "【早间新闻】北京今日有雪，出行注意安全。"},
    {"600100002", "凯沃校园", "52130人关注 · 校园活动与招新", "迎新晚会报名开始，欢迎新同学！"},
    {"600100003", "凯沃音乐", "31877人关注 · 新歌与现场", "本周新歌榜出炉，快来听听。"},
    {"600100004", "凯沃旅行", "20466人关注 · 好去处与攻略", "十个让人心动的小众旅行地。"},
}};

// Each link is "/page/" plus the record's id, which pageFor hands back to publicPage, so a new
// record gets its list entry and its page together.
std::string explorePage() {
    std::vector<Row> items;
    for (const PublicPage& page : kPublicPages) {
        items.push_back({std::string(page.name), std::string(page.line), "/page/" + std::string(page.id)});
    }
    return styledDocument("公共主页", heading("推荐的公共主页") + rows(items));
}

// A page's home and its sub-pages (/page/<id>/<sub-page>) show the page with its latest post.
std::optional<WebPages::Page> publicPage(std::string_view path) {
    // The path arrives without its "/page/" prefix. With no slash left, find gives npos and substr
    // keeps everything: "600100001" and "600100001/photos" both yield "600100001".
    const std::string_view id = path.substr(0, path.find('/'));
    for (const PublicPage& page : kPublicPages) {
        if (page.id == id) {
            return WebPages::Page{std::string(page.name),
                                  styledDocument(page.name, heading(page.name) + rows({{std::string(page.name),
                                                                                        std::string(page.post)}}))};
        }
    }
    // An id outside the table has no page, and pageFor passes this result straight on.
    return std::nullopt;
}

// The web applications of the apps centre: their page, icon (a glyph on a colour) and line.
struct App {
    // Ties three places together: the link /apps/<slug> in appRow, the match in pageFor, and the
    // icon's file name in appIcon.
    std::string_view slug;
    std::string_view name;
    std::string_view line;
    // The character appIcon draws in white on a square filled with colour.
    std::string_view glyph;
    std::string_view colour;
    // Row titles of the application's own page, each shown over the application's name.
    std::array<std::string_view, 3> offers;
};
constexpr std::array<App, 3> kApps{{
    {"games", "凯沃游戏", "和好友一起玩", "游", "#f08a24", {"欢乐斗地主", "连连看", "疯狂赛车"}},
    {"music", "凯沃音乐", "好音乐，和好友一起听", "音", "#3b7fd0", {"本周新歌榜", "校园民谣", "经典老歌"}},
    {"reading", "凯沃阅读", "随时随地读好书", "读", "#4caf50", {"本周畅销", "校园小说", "名家散文"}},
}};

// One application's row: its icon, name and line, and what a tap on it does.
std::string appRow(const App& app, std::string_view action, bool link) {
    // An empty action leaves out the trailing label. appList asks for a label and a link; appPage
    // asks for neither, since its row heads the page the link would lead to.
    const std::string inner =
        "<img src=\"" + std::string(WebPages::kAppIconPrefix) + std::string(app.slug) + ".svg\" alt=\"\"><span><b>" +
        std::string(app.name) + "</b><br/><span class=\"kv-desc\">" + std::string(app.line) + "</span></span>" +
        (action.empty() ? std::string() : "<span class=\"kv-go\">" + std::string(action) + "</span>");
    return link ? "<a class=\"kv-app\" href=\"/apps/" + std::string(app.slug) + "\">" + inner + "</a>"
                : "<p class=\"kv-app\">" + inner + "</p>";
}

// Shared by the /appcenter entry of the page table and by appCentre, so both show the same
// applications in table order.
std::string appList() {
    std::string html = heading("精品推荐");
    for (const App& app : kApps) {
        html += appRow(app, "打开", true);
    }
    return html;
}

// A web application's own page: its icon, name and line, then what it offers.
std::string appPage(const App& app) {
    std::vector<Row> items;
    for (const std::string_view offer : app.offers) {
        items.push_back({std::string(offer), std::string(app.name)});
    }
    return styledDocument(app.name, appRow(app, {}, false) + heading("推荐") + rows(items));
}

// A plain page of the site: each line a row in the site's style.
std::string list(std::initializer_list<std::string_view> items) {
    // Unlike rows, a line has no separate title or detail; the items are joined in order, and none
    // give an empty string.
    std::string html;
    for (const std::string_view item : items) {
        html += "<p class=\"kv-item\">" + std::string(item) + "</p>";
    }
    return html;
}

// A bridge page: runs the command with the page's arguments and options, and shows the answer's JSON.
std::string bridgePage(std::string_view command) {
    // The command is spliced into a quoted JavaScript string, which relies on pageFor letting
    // through letters and digits alone. Every callback, success or error, is appended and the
    // whole list redrawn, so a command that answers twice shows both, as in {"a":1}|{"a":2}. The
    // arguments and options are read from window when deviceready fires, so they must be set
    // before then; otherwise an empty list and an empty object are sent.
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
    // The plain document is used, without the client's style sheets. The id "answer" is the
    // element the script writes to.
    return document(command, "<p>" + std::string(command) + "</p><p id=\"answer\">等待回答</p>", script);
}

} // namespace

// The order of the tests matters. The bridge, profile, shared blog and application families come
// first, then the exact table, then the broader /page/, /app/ and /site/1/ families. The path is
// matched as given, so a query string must already be cut off.
std::optional<WebPages::Page> WebPages::pageFor(std::string_view path) {
    // The bare prefix names no command and falls through to the later tests.
    if (path.starts_with(kBridgePrefix) && path.size() > kBridgePrefix.size()) {
        const std::string_view command = path.substr(kBridgePrefix.size());
        for (const char c : command) {
            // isalnum is undefined for negative values, hence the cast, as a byte of UTF-8 text
            // can be negative where char is signed. One unfit character ends the lookup at once
            // with no page.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                return std::nullopt;
            }
        }
        return Page{std::string(command), bridgePage(command)};
    }
    // The older member home's sub-pages: /profile/<member>/<page>.
    if (path.starts_with("/profile/")) {
        // The last segment decides and the member is ignored: "/profile/123/feed" gives "feed",
        // while "/profile/123" gives "123" and so ends at the fallback below. rfind finds a slash
        // here because the prefix contains one.
        const std::string_view page = path.substr(path.rfind('/') + 1);
        static const std::array<std::pair<std::string_view, Page>, 3> profilePages{{
            {"feed",
             {"新鲜事",
              styledDocument("新鲜事", list({"发表了状态：论文终于交了！", "上传了2张照片至《校园的四季》"}))}},
            {"albums", {"相册", styledDocument("相册", list({"校园的四季 (24)", "论文答辩 (6)", "火锅聚会 (9)"}))}},
            {"statuses", {"状态", styledDocument("状态", list({"论文终于交了！", "今天天气不错"}))}},
        }};
        for (const auto& [known, shown] : profilePages) {
            if (known == page) {
                return shown;
            }
        }
        // Any other profile path gets this placeholder, so the family never yields nullopt.
        return Page{"主页", styledDocument("主页", list({"暂无内容"}))};
    }
    // A shared blog: /share/<sharer>/<share>/<author of the blog>.
    if (path.starts_with("/share/") && std::count(path.begin(), path.end(), '/') == 4) {
        // Four slashes mean three segments after /share, as in /share/200000002/31/200000003, the
        // link of the hot lists. /share/hot and /share/comments have two and go on to the table.
        // The ids are not looked at: each such path shows the same blog.
        return Page{"日志", styledDocument(
                                "日志", "<div class=\"kv-item\"><b>毕业季最美照片合集</b><br/>"
                                        "<span class=\"kv-desc\">张伟 · 2012年12月10日 · 1286次阅读</span>"
                                        "<p>四年一晃而过，留下这些照片。从图书馆的灯光到操场上的夕阳，"
                                        "每一张都是我们一起走过的日子。</p><p>谢谢一路同行的你们，毕业快乐！</p></div>"
                                        "<p class=\"kv-time\">李娜 分享了这篇日志</p>")};
    }
    // The whole remainder must equal a slug. A miss does not return but falls through, which is
    // how /apps/download reaches its table entry.
    if (path.starts_with("/apps/")) {
        for (const App& app : kApps) {
            if (path.substr(std::string_view("/apps/").size()) == app.slug) {
                return Page{std::string(app.name), appPage(app)};
            }
        }
    }
    // Built once, on the first call that gets this far, including the results of explorePage and
    // appList; C++ makes that initialisation safe across threads. The size must equal the number
    // of entries, as a spare one would have an empty key that matches an empty path.
    static const std::array<std::pair<std::string_view, Page>, 15> pages{{
        {"/feed",
         {"新鲜事", styledDocument("新鲜事", list({"王小明 分享了一张照片：西湖的傍晚", "李华 发表了日志《周末去爬山》",
                                                   "张伟 更新了状态：新学期开始啦"}))}},
        {"/share/hot",
         {"热门分享",
          // The first share's title opens the page: a person finds it at the top.
          hotList("热门分享", {{"毕业季最美照片合集", "张伟 分享 · 1286次阅读", "/share/200000002/31/200000003"},
                               {"十个让人心动的小众旅行地", "凯沃旅行 分享 · 964次阅读"},
                               {"这届新生的开学日常", "凯沃校园 分享 · 733次阅读"},
                               {"食堂隐藏菜单大公开", "李娜 分享 · 521次阅读"}})}},
        {"/newpage/explore", {"公共主页", explorePage()}},
        {"/page/feed", {"主页动态", styledDocument("主页动态", list({"凯沃校园 发布了新活动：迎新晚会报名开始"}))}},
        {"/login", {"登录", styledDocument("登录", list({"请先登录凯沃网"}))}},
        {"/blog/comments", {"日志评论", styledDocument("日志评论", list({"赵敏：写得真好！", "周杰：同感"}))}},
        {"/share/comments", {"分享评论", styledDocument("分享评论", list({"陈晨：收藏了"}))}},
        {"/collection/comments", {"收藏评论", styledDocument("收藏评论", list({"林琳：好文章"}))}},
        {"/site/1", {"小站", styledDocument("小站", list({"凯沃小站：今日推荐"}))}},
        {"/appcenter", {"应用中心", styledDocument("应用中心", appList())}},
        {"/help/guestbook.do",
         {"意见反馈",
          styledDocument("意见反馈",
                         heading("意见反馈") +
                             "<form class=\"kv-form\" method=\"post\" action=\"/help/guestbook.do\">"
                             "<p class=\"kv-desc\">请写下你对凯沃网的意见和建议，我们会认真阅读每一条反馈</p>"
                             "<textarea name=\"content\" rows=\"6\" maxlength=\"500\" "
                             "placeholder=\"你的意见和建议\"></textarea>"
                             "<button type=\"submit\">提交</button></form>")}},
        // The pages of the network's own notices.
        {"/tips/543", {"通知", styledDocument("通知", list({"你的照片被推荐到首页", "快去看看大家的评论吧"}))}},
        {"/tips/651",
         {"新学期活动", styledDocument("新学期活动", list({"新学期活动开始报名啦", "报名截止：9月15日", "立即报名"}))}},
        {"/tips/657", {"校园周报", styledDocument("校园周报", list({"你有一份新的校园周报", "本周热门：迎新晚会"}))}},
        {"/apps/download",
         {"应用下载", styledDocument("应用下载", heading("应用下载") + rows({{"凯沃相机", "拍下身边的美好"},
                                                                             {"凯沃阅读", "随时随地读好书"}}))}},
    }};
    // Keys match in full, so a sub-path or a trailing slash is a miss.
    for (const auto& [known, page] : pages) {
        if (known == path) {
            return page;
        }
    }
    // Has to follow the table: /page/feed is an entry there, while publicPage would take "feed"
    // for an id and find nothing.
    if (path.starts_with("/page/")) {
        return publicPage(path.substr(std::string_view("/page/").size()));
    }
    // The store's review page of an application: /app/<id>/review.
    if (path.starts_with("/app/") && path.ends_with("/review")) {
        // The id in the path plays no part; every application gets the same review page.
        return Page{"给我们评分", styledDocument("给我们评分", list({"凯沃网", "社交 · 免费", "★★★★★", "写评论"}))};
    }
    // A mini-site's sub-pages.
    if (path.starts_with("/site/1/")) {
        // /site/1 itself is a table entry; the trailing slash in the test leaves its sub-paths to
        // this page.
        return Page{"小站", styledDocument("小站", list({"凯沃小站：今日推荐", "小站日志：周末去哪儿"}))};
    }
    return std::nullopt;
}

// Reads the kind and id from the path's shape alone, without checking that such a page exists:
// "/page/600100001/photos" gives {"page", "600100001"} and "/site/1" gives {"site", "1"}.
std::optional<std::pair<std::string, std::string>> WebPages::followedOwner(std::string_view path) {
    for (const std::string_view kind : {"page", "site"}) {
        const std::string prefix = "/" + std::string(kind) + "/";
        if (!path.starts_with(prefix)) {
            continue;
        }
        const std::string_view rest = path.substr(prefix.size());
        const std::string_view id = rest.substr(0, rest.find('/'));
        // The digit test tells ids from named pages such as /page/feed, which has no owner.
        // Emptiness is tested apart because find_first_not_of also returns npos for an empty
        // string. The id stays text, so its length cannot overflow a number.
        if (!id.empty() && id.find_first_not_of("0123456789") == std::string_view::npos) {
            return std::pair{std::string(kind), std::string(id)};
        }
    }
    return std::nullopt;
}

// When nothing was kept, the answer asks for a text and links back to the form, which pageFor
// serves at the same path the form posts to.
std::string WebPages::feedbackAnswer(bool kept) {
    return styledDocument("意见反馈",
                          heading("意见反馈") + (kept ? "<p class=\"kv-item\">感谢你的反馈，我们会尽快处理</p>"
                                                      : "<p class=\"kv-item\">请先写下你的意见和建议</p>"
                                                        "<p><a href=\"/help/guestbook.do\">重新填写</a></p>"));
}

// Not reachable through pageFor; the caller asks for it directly. Its first row links to a path
// that pageFor answers with the shared blog.
WebPages::Page WebPages::hotBlogs() {
    return {"热门日志",
            hotList("热门日志", {{"毕业季最美照片合集", "张伟 · 1286次阅读", "/share/200000002/31/200000003"},
                                 {"周末去爬山", "李华 · 842次阅读"},
                                 {"我的考研一年", "赵敏 · 655次阅读"},
                                 {"写给大一的自己", "周杰 · 410次阅读"}})};
}

// The same body as /appcenter under another title, built afresh on each call.
WebPages::Page WebPages::appCentre() {
    return {"应用与游戏", styledDocument("应用与游戏", appList())};
}

std::optional<std::string> WebPages::styleSheet(std::string_view path) {
    // The included file supplies the initialisers in place: pairs of a name, as it follows
    // kStyleSheetPrefix in the path, and the sheet's text. The views do not own that text, so it
    // must last as long as the program, as string literals do.
    static const std::array<std::pair<std::string_view, std::string_view>, 3> sheets{{
#include "SiteFiles.inc"
    }};
    // Must come before the substr below, which throws when the path is shorter than the prefix.
    if (!path.starts_with(kStyleSheetPrefix)) {
        return std::nullopt;
    }
    for (const auto& [name, text] : sheets) {
        if (path.substr(kStyleSheetPrefix.size()) == name) {
            return std::string(text);
        }
    }
    return std::nullopt;
}

std::optional<std::string> WebPages::appIcon(std::string_view path) {
    if (!path.starts_with(kAppIconPrefix) || !path.ends_with(".svg")) {
        return std::nullopt;
    }
    // The 4 is the length of ".svg". For a prefix of P characters followed by "games.svg", the
    // path has P + 9, so P + 9 - P - 4 = 5 characters are taken: "games".
    const std::string_view slug = path.substr(kAppIconPrefix.size(), path.size() - kAppIconPrefix.size() - 4);
    for (const App& app : kApps) {
        if (app.slug == slug) {
            // Drawn on a 96 by 96 canvas: the glyph is centred on x = 48, and since y sets the
            // text's baseline, 64 puts a 48-unit glyph near the middle.
            return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">"
                   "<rect width=\"96\" height=\"96\" rx=\"20\" fill=\"" +
                   std::string(app.colour) +
                   "\"/><text x=\"48\" y=\"64\" font-size=\"48\" text-anchor=\"middle\" fill=\"#fff\" "
                   "font-family=\"sans-serif\">" +
                   std::string(app.glyph) + "</text></svg>";
        }
    }
    return std::nullopt;
}

// The hidden "id" field carries the member through the POST, so the binding does not depend on the
// page's query. A notice is shown above the field when the form comes back after a refusal; an
// empty one adds no markup. maxlength caps typing at 11 characters but lets a shorter number be
// sent, so the receiver has to check it.
std::string WebPages::bindMobilePage(std::string_view uid, std::string_view notice) {
    return styledDocument(
        "绑定手机号",
        heading("绑定手机号") + "<form class=\"kv-form\" method=\"post\" action=\"" + std::string(kBindMobilePath) +
            "\"><p class=\"kv-desc\">绑定手机号后可用手机号登录</p>" +
            (notice.empty() ? std::string() : "<p class=\"kv-warn\">" + std::string(notice) + "</p>") +
            "<label for=\"mobile\">请输入你的手机号</label>"
            "<input type=\"hidden\" name=\"id\" value=\"" +
            std::string(uid) +
            "\"><input type=\"tel\" id=\"mobile\" name=\"mobile\" maxlength=\"11\" placeholder=\"11位手机号\">"
            "<button type=\"submit\">绑定</button></form>");
}

// Gives code outside this file the product style, as styledDocument is local to it; the body must
// be finished markup.
std::string WebPages::styledPage(std::string_view title, std::string_view body) {
    return styledDocument(title, body);
}

// Builds the confirmation text and nothing more: the binding itself is the caller's work, and the
// number is shown as passed.
std::string WebPages::bindMobileDone(std::string_view mobile) {
    return styledDocument("绑定手机号", heading("绑定手机号") + "<p class=\"kv-item\">已绑定手机号 " +
                                            std::string(mobile) + "，以后可用手机号登录</p>");
}

} // namespace server
