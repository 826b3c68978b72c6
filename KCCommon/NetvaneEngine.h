#pragma once
// The HTTP engine's NetvaneEngine, for files of the API layer's users that still name it here.

#include "KCCommon/Netvane/NetvaneEngine.h"
