#pragma once
// The friend record is the Friends subsystem's, shared with the pickers.

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
