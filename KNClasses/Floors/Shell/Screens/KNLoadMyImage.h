#pragma once
// A table cell that loads its pictures only when asked: navigation screens ask every visible cell once the
// table has come to rest, so that nothing is fetched or decoded while a list moves.

class KNLoadMyImage {
public:
    virtual ~KNLoadMyImage() = default;
    virtual void loadMyImage() = 0;
};
