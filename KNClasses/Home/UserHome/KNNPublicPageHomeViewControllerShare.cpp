// Sharing and collecting a row of the page home: the page owns what it shows, and the publisher starts with
// the sharer's comment quoted.

#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"

#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool pageShareKindIn(int32_t type, std::initializer_list<int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

// A null text reads as an empty one, so callers need only test for empty.
std::string pageShareText(const std::shared_ptr<KNNCustomRichText>& text) {
    return text ? text->richText() : std::string();
}

// How the start text reads: plain "//name: quote", forwarded "转自name: quote" (or "转自name"), or always
// quoting ("//name: " without a quote).
enum class StartForm { None, Plain, Forwarded, AlwaysQuoting };

// The type picks the form and the item's class supplies the quote. A listed type whose cast fails
// therefore keeps its form with an empty quote instead of falling to None.
std::pair<StartForm, std::string> pageShareQuote(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    const auto* shared = dynamic_cast<const KNNNewsFeedShareParts*>(&item);
    if (type == 65531) {
        const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(&item);
        return {StartForm::Plain, favourite ? pageShareText(favourite->forwardComment()) : std::string()};
    }
    if (pageShareKindIn(type, {503, 504, 2108, 2109})) {
        // A plain status quotes nothing; a forwarded one what the forwarder wrote.
        std::string quote;
        // For 504 and 2109 a status item's own content comes first, and the forward comments serve
        // only when the item is not of that class. 503 and 2108 keep the empty quote, so their
        // start text is just "转自name".
        if (pageShareKindIn(type, {504, 2109})) {
            if (const auto* status = dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item)) {
                quote = pageShareText(status->content());
            } else if (shared) {
                quote = pageShareText(shared->forwardComments());
            }
        }
        return {StartForm::Forwarded, quote};
    }
    if (pageShareKindIn(type, {102, 103, 104, 111, 2003, 2004, 2009, 2032, 2035, 2036, 8020, 8022, 8025, 8027, 8029})) {
        return {StartForm::Plain, shared ? pageShareText(shared->forwardComments()) : std::string()};
    }
    if (pageShareKindIn(type, {107, 2005, 8001, 8002})) {
        // Links keep the sharer's words in shareComments, so this branch casts to the link class
        // and does not use the share parts.
        const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(&item);
        return {StartForm::AlwaysQuoting, link ? pageShareText(link->shareComments()) : std::string()};
    }
    if (pageShareKindIn(type, {110, 2006})) {
        return {StartForm::AlwaysQuoting, shared ? pageShareText(shared->forwardComments()) : std::string()};
    }
    return {StartForm::None, std::string()};
}

} // namespace

// Builds the parameters for both ways out of a row: option 1 collects it, any other option goes to
// the publisher. Option 0 alone adds the statistics fields and can use the forward keys.
base::Dictionary KNNPublicPageHomeViewController::shareParams(const KNNNewsFeedItemBase& item, int32_t option) const {
    base::Dictionary params;
    // Option 1 gets none of these fields, because turnToSharePublisherWithItem writes its record
    // directly.
    if (option == 0) {
        params.set("identifier", "share");
        params.set("extra1", KNPageIdentity::pageIDWithSource(*this));
        params.set("extra2", std::to_string(item.feedId()));
        params.set("extra3", std::to_string(item.type()));
        params.set("expand", "");
    }
    const auto [form, quote] = pageShareQuote(item);
    const std::string& name = item.userName();
    std::string start;
    bool quoting = false;
    // With name Li and quote hi the forms give "//Li: hi", "转自Li: hi" and "//Li: hi". With an
    // empty quote they give no text, "转自Li" and "//Li: ", and only the last still counts as
    // quoting.
    switch (form) {
    case StartForm::Plain:
        if (!quote.empty()) {
            start = "//" + name + ": " + quote;
            quoting = true;
        }
        break;
    case StartForm::Forwarded:
        start = "转自" + name + (quote.empty() ? std::string() : ": " + quote);
        quoting = !quote.empty();
        break;
    case StartForm::AlwaysQuoting:
        start = "//" + name + ": " + quote;
        quoting = true;
        break;
    case StartForm::None:
        break;
    }
    // A status is shared as a forward, under keys of its own.
    const bool forward = option == 0 && pageShareKindIn(item.type(), {503, 504, 2108, 2109});
    std::optional<int64_t> id;
    // The favourite test must come first, since it holds on whichever page is shown. After it the
    // page decides: the news feed sends the source's id, blogs and statuses the feed id. On other
    // pages id stays unset and its key is left out.
    if (dynamic_cast<const KNNCollectionFeedItem*>(&item)) {
        id = item.feedId();
    } else if (shownPageId_ == kNewsFeedPage) {
        id = item.feedSourceId();
    } else if (shownPageId_ == kBlogsPage || shownPageId_ == kStatusesPage) {
        id = item.feedId();
    }
    if (id) {
        params.set(forward ? "forward_doing_id" : "id", base::Value(*id));
    }
    params.set(forward ? "forward_owner_id" : "uid", base::Value(ownerId_));
    params.set("forward_comment", start);
    // The key is written only when quoting; otherwise it is absent, not 0.
    if (quoting) {
        params.set("feedTypeIsShare", base::Value(int64_t{1}));
    }
    params.set("publishertype", base::Value(int64_t{5}));
    params.set("user_name", name);
    params.set("source_type", base::Value(int64_t{KNNFeedLeavingBase::shareSourceType(item)}));
    params.set("type", base::Value(int64_t{option}));
    if (const auto misc = feedMisc(item)) {
        params.set("misc", *misc);
    }
    return params;
}

// Entry point for both actions on a row. A null item ends it at once, with nothing recorded.
void KNNPublicPageHomeViewController::turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t option) {
    if (!item) {
        return;
    }
    // The collect is recorded before the plugin is checked, so it counts even when no plugin is
    // set and nothing is sent.
    if (option == 1) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            "store",
            base::Array{base::Value(KNPageIdentity::pageIDWithSource(*this)), base::Value(std::to_string(item->feedId())),
                        base::Value(std::to_string(item->type())), base::Value("0")},
            "", false);
    }
    if (!plugin_) {
        return;
    }
    const base::Dictionary params = shareParams(*item, option);
    // The plugin gets the parameters twice: inside the argument array behind its identifier, and
    // as a dictionary of their own.
    const base::Array arguments{base::Value("com.tessel.tes2"), base::Value(params)};
    // Collecting stays on the page, so a playing voice goes on. The other path stops it before the
    // publisher command is sent.
    if (option == 1) {
        plugin_->collectNewsFeed(arguments, params);
    } else {
        KNNFeedLeavingBase::stopVoicePlayback();
        plugin_->publicCommand(arguments, params);
    }
}
