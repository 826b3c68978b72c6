#pragma once
// The HTTP engine's NetvaneOperation, for files of the API layer's users that still name it here.

#include "KCCommon/Netvane/NetvaneOperation.h"
