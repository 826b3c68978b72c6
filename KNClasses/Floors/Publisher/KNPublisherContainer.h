#pragma once
// What an editor asks of the publisher that hosts it. Editors know their container only by this, so the
// publisher can make every editor without the editors depending on it.

#include <cstdint>
#include <memory>

class KNPublisherAccessoryBar;

class KNPublisherContainer {
public:
    virtual ~KNPublisherContainer() = default;

    virtual const std::shared_ptr<KNPublisherAccessoryBar>& accessoryBar() const = 0;
    virtual int32_t publishType() const = 0;
    virtual void removeForDissmissModelView() = 0;
};
