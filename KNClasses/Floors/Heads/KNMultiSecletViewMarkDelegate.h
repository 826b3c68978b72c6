#pragma once
// What the multi-select grid tells its owner after every change of its marked count: whether none is marked.

class KNMultiSecletViewMarkDelegate {
public:
    virtual ~KNMultiSecletViewMarkDelegate() = default;
    virtual void changeMarkedState(bool noneMarked) = 0;
};
