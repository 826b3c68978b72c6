#pragma once
// An advert row at the top or the bottom of the news feed (local type 65530): the advert's ids, which the
// feed screen sends back in its logs, its content and click target, and the view the advert loader prepared.
// A record, made and changed on the main thread.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "platform/ui/ImageView.h"

class KNNAdvertFeedItem : public KNNNewsFeedItemBase {
public:
    static constexpr int32_t kAdvertType = 65530;
    // Data type of the relationship bar: no impression log, no close button.
    static constexpr int32_t kDataTypeRelationBar = 3;

    KNNAdvertFeedItem() : KNNNewsFeedItemBase(kAdvertType) {}
    // initWithData: texts the server sent as numbers become their decimal text; null and containers
    // become "", so nothing shows a null or a dictionary.
    explicit KNNAdvertFeedItem(const base::Value& data);

    int32_t dataType() const { return dataType_; }
    int64_t advertId() const { return advertId_; }
    const std::string& slotId() const { return slotId_; }
    const std::string& requestId() const { return requestId_; }
    const std::string& clickUrl() const { return clickUrl_; }
    int32_t clickUrlType() const { return clickUrlType_; }
    const std::string& data() const { return data_; }
    void setData(std::string data) { data_ = std::move(data); }
    int32_t cookie() const { return cookie_; }
    int32_t flag() const { return flag_; }
    bool hasSendShowLog() const { return hasSendShowLog_; }
    void setHasSendShowLog(bool sent) { hasSendShowLog_ = sent; }
    const std::shared_ptr<ui::ImageView>& topAdvertView() const { return topAdvertView_; }
    void setTopAdvertView(std::shared_ptr<ui::ImageView> view) { topAdvertView_ = std::move(view); }
    const std::shared_ptr<ui::ImageView>& bottomAdvertView() const { return bottomAdvertView_; }
    void setBottomAdvertView(std::shared_ptr<ui::ImageView> view) { bottomAdvertView_ = std::move(view); }

    // A text field of an advert: a text as sent, a number as its decimal text, anything else "".
    static std::string advertText(std::string_view key, const base::Value& data);

private:
    int32_t dataType_ = 0;
    int64_t advertId_ = 0;
    std::string slotId_;
    std::string requestId_;
    std::string clickUrl_;
    int32_t clickUrlType_ = 0;
    std::string data_;
    int32_t cookie_ = 0;
    int32_t flag_ = 0;
    bool hasSendShowLog_ = false;
    std::shared_ptr<ui::ImageView> topAdvertView_;
    std::shared_ptr<ui::ImageView> bottomAdvertView_;
};
