#pragma once
// Adopted by every screen that can be opened by name (a navigation URL, a push payload, the main menu):
// initWithParams receives the dictionary read from the URL's query, or a null value when there was none; a
// screen that is reused for a pushed URL hears refreshWithParams instead of being made again.
//
// Main thread only.

#include "platform/base/Value.h"

class KNNavigationViewControllerDelegate {
public:
    virtual ~KNNavigationViewControllerDelegate() = default;
    // Called once, right after the screen is made.
    virtual void initWithParams(const base::Value& params) = 0;
    // The shown screen is reused for a pushed URL; does nothing unless the screen takes it.
    virtual void refreshWithParams(const base::Value& params) { (void)params; }
};
