#pragma once
// What the feed list model asks of the screen that shows its rows. The screen sits above the model, so the
// model declares what it calls and the screen implements it.

class KNNNewsFeedListObserver {
public:
    virtual ~KNNNewsFeedListObserver() = default;
    // true makes the screen its table's data source and delegate again, false detaches them while rows change.
    virtual void setTableViewDelegate(bool attached) = 0;
    // Ends the loading state and reloads the table after rows came from the cache.
    virtual void finishGetNewsFeedFromCache() = 0;
    // True while the table has not finished reloading (it is measuring its rows).
    virtual bool tableViewIsGettingCellHeight() const = 0;
};
