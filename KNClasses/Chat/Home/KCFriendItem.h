#pragma once
// The friend record is the Friends subsystem's, shared with the pickers.

#include "KNClasses/Friends/Shared/KCFriendItem.h"
