/*
 * Gathers places from paged server replies into one growing row list, and turns stored place
 * entries into a fixed list and display rows. A load writes the query fields and hands over to the
 * page model; the reply then sets the totals, appends the rows and decides whether paging goes on
 * before the delegates are told. That order matters, because a delegate reading the model in its
 * callback sees the finished state.
 */
#include "KNClasses/Floors/Location/KNPoiListModel.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"

#include "platform/base/Text.h"

KNPoiListModel::KNPoiListModel() {
    setMethod(std::string(kMethod));
    setPageSize(kPoiPageSize);
    setHasMore(true);
}

void KNPoiListModel::load(bool more) {
    sequence_.check();
    query().set("page_size", base::Value(int64_t{kPoiPageSize}));
    // A screen listing around a point it was given asks with d 1; the others send 0.
    if (!query().contains("d")) {
        query().set("d", base::Value(int64_t{0}));
    }
    query().set("radius", base::Value(kRadius));
    // Asking for more with the index still at 0 moves it to 1 first, so the base load never sees 0
    // together with more.
    if (more && currentPageIdx() == 0) {
        setCurrentPageIdx(1);
    }
    if (!more) {
        // A new list or a new keyword may page again.
        setHasMore(true);
    }
    KNPageModel::load(more);
}

void KNPoiListModel::didStartLoad() {
    sequence_.check();
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidStartLoad(*this); });
}

void KNPoiListModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    setResult(reply);
    if (pageSize() == 1 && reply.contains("info")) {
        resultAry().emplace_back(reply["info"]);
    }
    const int64_t count = reply["count"].asInt64().value_or(0);
    setTotal(static_cast<int32_t>(count));
    // Rounds up: 41 places at 20 a page give (41 + 19) / 20 = 3 pages, and no places give 0.
    setTotalPage(static_cast<int32_t>((count + pageSize() - 1) / pageSize()));
    for (const base::Value& place : reply["poi_list"].asArray()) {
        resultAry().emplace_back(place);
    }
    // Counts the rows held, whoever put them in, not the pages fetched. A reply without a count
    // has a total of 0, so it ends paging at once.
    if (static_cast<int64_t>(resultAry().size()) >= total()) {
        setCurrentPageIdx(totalPage());
        setHasMore(false);
    }
    tellDelegates([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

void KNQuickReportModel::setPoiList(const std::optional<base::Array>& places) {
    if (!places) {
        poiList_.reset();
        return;
    }
    poiList_ = base::Array{};
    for (base::Value place : *places) {
        place.set("isSelected", int64_t{0});
        place.set("isAppeared", int64_t{0});
        poiList_->push_back(std::move(place));
    }
}

void KNQuickReportModel::resetData() {
    poiList_.reset();
    type_ = 0;
}

void KNQuickReportModel::load(bool more) {
    if (!more) {
        KNModel::load(false);
    }
}

KNQuickReportTableItem KNQuickReportTableItem::fromPlace(const base::Value& place) {
    KNQuickReportTableItem item;
    item.locName = place["poi_name"].isNull() ? std::string() : NSObjectKNAdditions::description(place["poi_name"]);
    if (place.contains("total_vistited")) {
        const base::Value& visits = place["total_vistited"];
        const int64_t count =
            visits.isString() ? base::text::longLongValue(*visits.asString()) : visits.asInt64().value_or(0);
        item.locDetail = std::to_string(static_cast<int32_t>(count)) + "次到访";
    }
    const auto truth = [](const base::Value& value) {
        return value.isString() ? base::text::longLongValue(*value.asString()) != 0 : value.asBool().value_or(false);
    };
    item.isSelected = truth(place["self_checkin"]);
    item.isAppeared = truth(place["isAppeared"]);
    const base::Value& pid = place["pid"];
    // A place id that is a number counts as present; a null or an empty text makes the row the
    // site entry.
    item.isInfo = pid.isNull() || (pid.isString() && pid.asString()->empty());
    return item;
}
