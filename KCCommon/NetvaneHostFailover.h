#pragma once
// The API host failover: three connection failures in a row anywhere in the process (time-outs, unreachable
// hosts, lost connections) make the client ask the failover host's "mcsurl/get" for a list of API hosts and
// use one of them, picked at random, as KCConfig's API URL until the application returns to the foreground,
// when the application delegate restores the default. Any completed load, whatever its HTTP status, starts
// the count again.
//
// The failover hears of the connections as the HTTP engine's connection observer, once install() made it so
// (the program assembly does, and so do the tests that count failures).
//
// Main thread: the engine reports outcomes from the main run loop.

#include "platform/base/Value.h"

#include <string>

class NetvaneHostFailover {
public:
    static constexpr int kFailuresBeforeFailover = 3;

    // Makes the failover the engine's connection observer.
    static void install();

    // One connection failure; the third in a row sends the failover query.
    static void connectionFailed();
    // A load completed: the count starts again.
    static void loadCompleted();
    static int failureCount();

    // The failover query base, plain HTTP to the failover host with the path "/api".
    static std::string failoverBaseURL();
    // The reply of "mcsurl/get": one `mcs_url` of `mcs_url_list`, at random, becomes the API URL. Entries
    // without a usable `mcs_url` are passed over; an empty list changes nothing.
    static void handleFailoverReply(const base::Value& reply);

    // For tests: the count back to 0.
    static void resetForTesting();

private:
    static void sendFailoverQuery();
};
