#pragma once
// The photos' face: the screens other features open, the photo viewer and the album.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PhotosRoutes : private KNRouteValue {
    // A member's photo; a shared one carries the share and its like state. A missing id goes as null.
    struct Photo {
        std::optional<int64_t> uid;
        std::optional<int64_t> pid;
        std::optional<int64_t> shareId;
        std::optional<int64_t> shareUid;
        base::Value shareLikeInfo;

        base::Value toValue() const {
            return base::Value(base::Dictionary{{"uid", id(uid)},
                                                {"pid", id(pid)},
                                                {"shareId", id(shareId)},
                                                {"shareUid", id(shareUid)},
                                                {"shareLikeInfo", shareLikeInfo},
                                                {"noWhisper", ""}});
        }
        static Photo fromValue(const base::Value& value) {
            return {readId(value, "uid"), readId(value, "pid"), readId(value, "shareId"), readId(value, "shareUid"),
                    value.find("shareLikeInfo")};
        }
    };
    // A member's album; without a share (an id of 0 or below) it opens as its owner's.
    struct Album {
        std::optional<int64_t> uid;
        std::optional<int64_t> aid;
        std::optional<int64_t> shareId;
        std::optional<int64_t> shareUid;
        base::Value shareLikeInfo;

        base::Value toValue() const {
            base::Dictionary params{{"uid", id(uid)}, {"aid", id(aid)}, {"noWhisper", ""}};
            if (shareId.value_or(0) > 0) {
                params.set("shareId", base::Value(*shareId));
                params.set("shareUid", id(shareUid));
                params.set("shareLikeInfo", shareLikeInfo);
            }
            return base::Value(std::move(params));
        }
        static Album fromValue(const base::Value& value) {
            return {readId(value, "uid"), readId(value, "aid"), readId(value, "shareId"), readId(value, "shareUid"),
                    value.find("shareLikeInfo")};
        }
    };

    // Opened over everything, in a navigation controller without its bar.
    static constexpr KNRoute<Photo> kPhoto{"photo"};
    static constexpr KNRoute<Album> kAlbum{"album"};

    static std::vector<std::string_view> names() { return {kPhoto.name, kAlbum.name}; }
};
