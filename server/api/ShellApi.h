#pragma once
// The methods the client's shell calls in the background: the app-centre count ("app/getCount"), the apps
// and pages of the main menu ("uapp/getMultiList"), the error texts ("phoneclient/getErrorMsg") and the
// update check ("phoneclient/getUpdateInfo"). What they serve is fixed here: one app list, one set of error
// texts, and one release of the client that the update check offers only when the server's settings ask for it
// (UpdateOffer, ServerState.h); otherwise whatever version the client runs is the latest.

#include "server/ApiRouter.h"

#include <string_view>

namespace server {

struct ShellApi {
    // The release the update check offers, the oldest one it still lets run without updating, and the tags it
    // hands out so that a client that saw an offer is not asked again.
    static constexpr std::string_view kLatestVersion = "9.0.0";
    static constexpr std::string_view kOldestSupportedVersion = "4.0.0";
    static constexpr std::string_view kReleaseTag = "release-9.0.0";
    static constexpr std::string_view kReviewTag = "review-9.0.0";
    // When the error texts last changed (seconds since 1970).
    static constexpr int64_t kErrorTextsModified = 1356998400;

    static void registerIn(ApiRouter& router);
};

} // namespace server
