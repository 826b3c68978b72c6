/*
 * Passes a new width to the name's layout, if there is one.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"

void KNNNewsFeedPlace::relayoutWithWidth(double width) {
    if (name_) {
        name_->layoutWithWidth(width);
    }
}
