/*
 * Stores photo replies as JSON files, one per request key. Saving, checking and reading all go
 * through the same path helper, which builds a key from the query and type and maps it to a file
 * of the shared URL cache. A reply is therefore found again only with the same account, type and
 * key parameters. Without a path, saving does nothing and reading gives null.
 */
#include "KNClasses/Photos/KNTempPhotoDataCahce.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kScheme = "kelvor://phototempcache";
// Stands for a parameter the request lacks, so the key stays the same each time.
constexpr std::string_view kMissing = "(null)";

std::optional<std::filesystem::path> fileFor(const base::Dictionary& query, int type) {
    const auto key = KNTempPhotoDataCahce::buildCacheUrlWithQuery(query, type);
    const auto cache = TesselURLCache::sharedURLCache();
    if (!key || !cache || cache->cachePath().empty()) {
        return std::nullopt;
    }
    return cache->getFilePathForFileName(TesselURLCache::getFileNameForURLString(*key));
}

} // namespace

std::optional<std::string> KNTempPhotoDataCahce::buildCacheUrlWithQuery(const base::Dictionary& query, int type) {
    struct Form {
        std::string_view method;
        std::vector<std::string_view> keys;
    };
    Form form;
    switch (type) {
    case kPhoto:
        form = {"photos/get", {"pid", "uid", "with_lbs"}};
        break;
    case kAlbum:
        form = {"photos/getAlbums", {"aid", "uid"}};
        break;
    case kPhotoPage:
        form = {"photos/get", {"aid", "uid", "page_size", "with_lbs", "page", "all"}};
        break;
    default:
        return std::nullopt;
    }
    const base::Value params{base::Dictionary(query)};
    std::string key(kScheme);
    const auto& account = KCMainUser::sharedInstance()->loginAccount();
    key += "/mainuser/" + (account ? *account : std::string(kMissing));
    key += "/method/" + std::string(form.method);
    for (const std::string_view name : form.keys) {
        key += "/" + std::string(name) + "/" + NSDictionaryKNAdditions::stringForKey(params, name, kMissing);
    }
    // A first page asked around one photo holds that photo's neighbours: another photo's must not answer it.
    if (type == kPhotoPage && params.contains("pid")) {
        // Unlike the listed parameters, pid is left out when absent, so ordinary pages get no
        // "(null)" part for it.
        key += "/pid/" + NSDictionaryKNAdditions::stringForKey(params, "pid", kMissing);
    }
    return key;
}

bool KNTempPhotoDataCahce::hasCacheDataWithQuery(const base::Dictionary& query, int type) {
    const auto file = fileFor(query, type);
    std::error_code error;
    // True means only that the file exists; reading it can still give null if its content does not
    // parse.
    return file && std::filesystem::is_regular_file(*file, error);
}

void KNTempPhotoDataCahce::saveCacheDataWithQuery(const base::Dictionary& query, int type, const base::Value& reply) {
    const auto file = fileFor(query, type);
    if (!file || !reply.isDictionary()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(file->parent_path(), error);
    (void)base::AtomicFile::write(*file, base::Json::write(reply));
}

base::Value KNTempPhotoDataCahce::getCacheDataWithQuery(const base::Dictionary& query, int type) {
    const auto file = fileFor(query, type);
    // A missing path becomes a failed read, so one check below covers both cases.
    const auto bytes = file ? base::AtomicFile::read(*file) : base::fail(base::kFileDomain, ENOENT, "no path");
    if (!bytes) {
        return {};
    }
    // Malformed JSON turns into null here, and anything but a dictionary is refused, matching what
    // saving accepts.
    base::Value reply = base::Json::read(*bytes).value_or(base::Value());
    return reply.isDictionary() ? std::move(reply) : base::Value();
}
