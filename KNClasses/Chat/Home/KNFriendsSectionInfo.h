#pragma once
// The section index is the Friends subsystem's, shared with the pickers.

#include "KNClasses/Floors/FriendsShared/KNFriendsSectionInfo.h"
