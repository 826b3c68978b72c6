/*
 * Keeps a query's id and its two separate lists of result blocks under one lock, so that blocks
 * can be added, run or cancelled from different threads.
 */
#include "KCCommon/SocketCenter/Socket/KSBaseIq.h"

void KSBaseIq::onResult(ResultBlock block) {
    std::lock_guard lock(mutex_);
    resultBlocks_.insert(resultBlocks_.begin(), std::move(block));
}

void KSBaseIq::onResultXml(ResultBlock block) {
    std::lock_guard lock(mutex_);
    resultBlocksXml_.insert(resultBlocksXml_.begin(), std::move(block));
}

void KSBaseIq::runBlock(const base::Value& result) {
    // Under the lock, so that a cancel and a reply never interleave.
    std::lock_guard lock(mutex_);
    // Running leaves the blocks in the list: that they run once rests on
    // KSIqSendDataStore::process, which drops the query from its map before it calls this.
    for (const auto& block : resultBlocks_) {
        block(result);
    }
}

void KSBaseIq::runBlockXml(const base::Value& result) {
    std::lock_guard lock(mutex_);
    for (const auto& block : resultBlocksXml_) {
        block(result);
    }
}

void KSBaseIq::cancel() {
    std::lock_guard lock(mutex_);
    resultBlocks_.clear();
    resultBlocksXml_.clear();
}

std::string KSBaseIq::iqid() const {
    std::lock_guard lock(mutex_);
    return iqid_;
}

void KSBaseIq::setIqid(std::string iqid) {
    std::lock_guard lock(mutex_);
    iqid_ = std::move(iqid);
}
