#pragma once
// How notice records read as text (ids and times may come as numbers or texts), and the one queue on which
// the notice stores are rewritten.

#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"

#include <string>
#include <vector>

namespace kn_notices {

// A text as it is, a number in decimal (a fraction dropped); the empty text for anything else.
std::string valueText(const base::Value& value);
// The first entry of a non-empty array (merged notices list their users newest first), else the value.
const base::Value& firstOf(const base::Value& value);
// The texts of a notice's id, or of each of its ids; nothing for ids that give no text.
std::vector<std::string> idTexts(const base::Value& id);
// Fetched replies are filed, and opened notices marked read, one after another on this queue.
const base::DispatchQueue& filingQueue();

} // namespace kn_notices
