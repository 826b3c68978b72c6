#pragma once
// The deletes of a home's typed timelines, each queued as a post of the send queue: a blog ("blog/delete"
// with "id"), a status ("status/remove" with "status_id"), a share or a favourite ("share/delete" with "id",
// and "type" 1 for a favourite). An id of 0 queues nothing.
//
// Main thread only.

#include <cstdint>

struct KNNBlogDeletePost {
    static void requestWithId(int64_t blogId);
};

struct KNNStatusDeletePost {
    static void requestWithId(int64_t statusId);
};

struct KNNShareDeletePost {
    // isShare false: a favourite.
    static void requestWithId(int64_t shareId, bool isShare);
};
