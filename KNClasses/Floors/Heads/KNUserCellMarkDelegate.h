#pragma once
// What a selectable tile tells its grid: it became marked (true) or unmarked (false).

class KNUserCellMarkDelegate {
public:
    virtual ~KNUserCellMarkDelegate() = default;
    virtual void changeMarkState(bool marked) = 0;
};
