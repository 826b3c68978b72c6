#pragma once
// What a content stack asks of the root container that keeps the left-hand menu and the talk list under it:
// the root container implements it and hands itself to each KNNavigationController it holds (mainViewCtl).
//
// Main thread only.

class KNRevealContainer {
public:
    virtual ~KNRevealContainer() = default;
    // At every step of a pan of the content.
    virtual void dealAtPanGesture() = 0;
    // After the content settled; inside: it is back in place.
    virtual void dealAfterPanGesture(bool inside) = 0;
    // Which side layer lies under the content.
    virtual void bringMainCatlogViewToFront() = 0;
    virtual void bringTalkListViewToFront() = 0;
    // Slides the content to uncover the menu, or back.
    virtual void changeRevealView() = 0;
    // Moves the talk-list stack aside and back.
    virtual void hideContentViewToLeft() = 0;
    virtual void restoreContentViewFromLeft() = 0;
};
