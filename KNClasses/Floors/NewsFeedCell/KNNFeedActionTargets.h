#pragma once
// Where a tap on a photo, an album, a place line or a client line of a feed leads: the ids or the address, by
// feed kind. The feed screen and the feed detail screen list slightly different kinds (the detail screen
// also opens favourites), and only the feed screen counts clicks; each screen opens the target its own way.
//
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>

class KNNNewsFeedItemBase;

// A photo or album as the viewers take it: owner, photo, and the share it was reached through.
struct KNNFeedPhotoRef {
    std::optional<int64_t> uid;
    std::optional<int64_t> pid;
    std::optional<int64_t> shareId;
    std::optional<int64_t> shareUid;
};

struct KNNFeedActionTargets {
    enum class Screen { Feed, CommentList };

    struct Photo {
        KNNFeedPhotoRef ref;
        // The feed's like state goes with the photo (not with a second photo).
        bool withLikeInfo = false;
        // The click the feed screen counts; empty for none.
        std::string clickUrl;
    };
    // The photo at the tapped index (or the second photo); nothing when owner or photo is unknown.
    static std::optional<Photo> photo(const KNNNewsFeedItemBase& item, bool second, Screen screen);

    struct Album {
        KNNFeedPhotoRef ref;
        std::optional<int64_t> albumId;
        std::string clickUrl;
        // Without an album id: the album that holds the shared photo, asked of the server.
        bool byPhoto = false;
        // A chewen feed's album is a web page.
        std::optional<std::string> webUrl;
    };
    static std::optional<Album> album(const KNNNewsFeedItemBase& item, Screen screen);

    struct Place {
        std::string url;
        // The member's own place page (the place had no id of its own).
        bool ownPage = false;
    };
    // The place page of the feed's place line on the hybrid pages' host; nothing without host or place.
    static std::optional<Place> place(const KNNNewsFeedItemBase& item, Screen screen);

    struct Client {
        int64_t pageId = 0;
        std::string url;
    };
    // The client's page, else its web page; nothing for other kinds or without either.
    static std::optional<Client> client(const KNNNewsFeedItemBase& item, Screen screen);

    // Favourites (type 65531) of these kinds open their own address: links, then videos.
    static std::optional<std::string> collectionUrl(const KNNNewsFeedItemBase& item, bool video);

    struct Blog {
        int64_t blogId = 0;
        int32_t type = 0;
    };
    // The blog reader's blog and kind; nothing for other kinds.
    static std::optional<Blog> blog(const KNNNewsFeedItemBase& item, Screen screen);
};
