/*
 * Lays a footer's client name out again; without a name nothing happens.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"

void KNNNewsFeedTerminal::relayoutWithWidth(double width) {
    if (name_) {
        name_->layoutWithWidth(width);
    }
}
