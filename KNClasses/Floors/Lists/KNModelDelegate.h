#pragma once
// What a list model tells its observers: a load started, finished, failed or was cancelled. Every function is
// optional; the defaults do nothing.

#include "KCCommon/KCError.h"

class KNModel;

class KNModelDelegate {
public:
    virtual ~KNModelDelegate() = default;
    virtual void modelDidStartLoad(KNModel& model) { (void)model; }
    virtual void modelDidFinishLoad(KNModel& model) { (void)model; }
    // Named in full: a plain `model(...)` would clash with the screens' model() accessor.
    virtual void modelDidFailLoadWithError(KNModel& model, const KCError& error) {
        (void)model;
        (void)error;
    }
    virtual void modelDidCancelLoad(KNModel& model) { (void)model; }
};
