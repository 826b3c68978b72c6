#pragma once
// Kept for the conversation screen's input state until it moves to base::SharedInstance.

#include "platform/base/SharedInstance.h"

template <class T> using KSSharedInstance = base::SharedInstance<T>;
