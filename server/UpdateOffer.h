#pragma once

namespace server {

// What the update check answers. None: the client's version is the latest, nothing is offered. Newer: a newer
// release is out, offered once to an older client and required of one older than the oldest supported. Forced:
// every older client must update. Review: every client is asked once for a review.
enum class UpdateOffer { None, Newer, Forced, Review };

} // namespace server
