#pragma once
// The hybrid pages of the stand-in's web host: the product pages that the client's hybrid screens open (the
// feed, hot shares, public pages, a page's feed, the comment pages of blogs, shares and collections, the site
// host's pages, the apps-and-games centre, its web applications and their icons, the account-security form),
// the web login page, and one bridge page per plug-in command that runs the command once the bridge is ready and
// shows the answer. The product pages link the client's own style sheets, which the client serves from its
// bundle in the skin of the moment.
//
// Pages are plain documents with a little script; they carry the cache header of page documents.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace server {

struct WebPages {
    static constexpr std::string_view kCacheControl = "max-age=300";
    static constexpr std::string_view kBridgePrefix = "/bridge/";
    static constexpr std::string_view kAppIconPrefix = "/apps/icon/";
    static constexpr std::string_view kStyleSheetPrefix = "/css/";
    static constexpr std::string_view kBindMobilePath = "/redirect/3g/bindmobile";

    struct Page {
        std::string title;
        std::string html;
    };
    // The page of a path (without its query); nothing for a path that is not one of them.
    static std::optional<Page> pageFor(std::string_view path);
    // The page ("page") or mini-site ("site") and its id that a path of its home shows; nothing for others.
    static std::optional<std::pair<std::string, std::string>> followedOwner(std::string_view path);
    // The hot blogs, the hot page's second list ("/share/hot?type=1").
    static Page hotBlogs();
    // The apps-and-games centre, which the client asks for at "/?access_version=1" of its app-centre host.
    static Page appCentre();
    // The page that answers the feedback form: thanks, or what to mend.
    static std::string feedbackAnswer(bool kept);
    // The site's style sheet of a path under /css/ (the client serves its own copies of them on the product's
    // hosts); nothing for other paths.
    static std::optional<std::string> styleSheet(std::string_view path);
    // An application's icon of the centre (SVG); nothing for other paths.
    static std::optional<std::string> appIcon(std::string_view path);
    // The account-security form that binds the phone of the member `uid`, with a notice of what to mend; and its
    // answer once bound.
    static std::string bindMobilePage(std::string_view uid, std::string_view notice = {});
    static std::string bindMobileDone(std::string_view mobile);
    // A page of the site in its style sheets (the client serves them in the skin of the moment).
    static std::string styledPage(std::string_view title, std::string_view body);
};

} // namespace server
