#pragma once
// The touch catcher laid over a page while its comment bar is open: a tap closes the bar, a pan scrolls the
// page between the commented item's edges. It draws nothing.

#include "platform/ui/View.h"

class KNTesPublisherTransparentView : public ui::View {
public:
    using ui::View::View;

    // The commented item's top and bottom edges in the page's content.
    double newsFeedTop() const { return newsFeedTop_; }
    void setNewsFeedTop(double top) { newsFeedTop_ = top; }
    double newsFeedBottom() const { return newsFeedBottom_; }
    void setNewsFeedBottom(double bottom) { newsFeedBottom_ = bottom; }

private:
    double newsFeedTop_ = 0;
    double newsFeedBottom_ = 0;
};
