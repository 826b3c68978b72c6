#pragma once
// What the conversation screen reads from the member's stores and leaves in them: pages of stored messages
// (sends no longer queued marked failed), the session's summary row, and the chat background the member chose.
//
// Main thread only.

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KSChatDialogueStore {

// The last stored messages of the conversation, oldest first.
std::vector<KSChatMessagePtr> lastPage(const std::string& targetUserID, int count);
// The stored messages before the given one (none: from the newest), oldest first.
std::vector<KSChatMessagePtr> pageBefore(const std::string& targetUserID, const KSChatMessagePtr& first, int count);
// The session row shows the last listed message that may show there; an emptied conversation keeps its time.
void writeSummary(const std::vector<KSChatMessagePtr>& listed, const std::string& targetUserID,
                  const std::string& targetUserName, bool isGroupChat);
// The member's chosen background: a picture of its own or a template by key, tiled or filling the view.
ui::ImageViewPtr chosenBackground(const gfx::Rect& bounds);

} // namespace KSChatDialogueStore
