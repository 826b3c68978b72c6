#pragma once
// What the comment bar knows of its targets: for each comment type the requests that count and add its
// comments, the keys each takes from the target's query, its whisper key and its @-privacy request; how a
// target's query reads; and the drafts kept per target (newest first, at most 20, one per target).
//
// Main thread only.

#include "platform/base/Value.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What one comment type counts and adds, and which query keys travel with each.
struct KNMiniPublisherCommentType {
    // A parameter and the query key it is read from.
    using Keys = std::vector<std::pair<std::string_view, std::string_view>>;
    std::string_view countMethod;
    Keys countKeys;
    std::string_view addMethod;
    std::vector<std::string_view> sendKeys;
    // "whisper" or "type" carries the whisper box's state; empty for none.
    std::string_view whisperKey;
    std::string_view privacyMethod;
    Keys privacyKeys;
    std::string_view likeOwnerKey;
};

namespace miniPublisher {

// The table row of a comment type; nothing outside 0-15.
const KNMiniPublisherCommentType* commentType(int type);
// Types whose whisper box can be offered: 0, 1, 2, 11 and 13.
bool offersWhisper(int type);
bool truthy(const base::Value& value);
std::string textOf(const base::Value& value);
// UTF-16 units.
int32_t lengthOf(std::string_view text);
// The person replied to: rid, else re_id, else reUserId.
std::optional<std::string_view> replyKey(const base::Dictionary& query);
base::Dictionary withoutKeys(base::Dictionary entries, std::initializer_list<std::string_view> keys);
// What names the commented item: a draft outlives new likes and comments on it, the host's layout hints and
// the statistics of a send. Stored entries keep these keys; they are only left out of the comparison.
base::Dictionary itemOf(const base::Dictionary& query);

// --- Drafts
// The index of the target's draft in the stored list, -1 without one.
int draftIndex(const base::Dictionary& query);
void deleteDraft(const base::Dictionary& key);
// Adds the target's draft in front; the caller removes the one it replaces.
void saveDraft(const base::Dictionary& key, const std::string& text, bool whisper, int32_t commentNum);

} // namespace miniPublisher
