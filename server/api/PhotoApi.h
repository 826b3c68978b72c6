#pragma once
// The queued photo and voice posts: "photos/uploadbin", "photos/uploadHead" and "photos/uploadCover" take one
// photo as the multipart part "data" (a group's head goes to the groups' store); "status/createVoice" takes a
// recording as "voicedata" (and may carry a photo); "photos/sendFeed" closes a multi-photo publish (its photos
// and its closing call take effect once per queue, named by "qid" and "photo_id");
// "photos/addTags" checks the people tags of a photo; "photos/createAlbum" makes an album;
// "photos/resetUnreadFriendsPhotoCount" clears the friends' photos count. What was
// sent (fields, and each part's name, file name, content type and bytes) stays in the request log; the replies
// carry fresh ids and the addresses the client goes on with.

#include "server/ApiRouter.h"

namespace server {

struct PhotoApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
