// The page side of the bridge. Page scripts call Tessel.exec(success, fail, service, action, args, options);
// the command waits in a queue, and a navigation to "tes://flush" asks the client to read the queue
// (Tessel.getAndClearQueuedCommands: a JSON array of JSON command texts) and run it. Answers come back through
// Tessel.callbackSuccess and Tessel.callbackError with the callback id and a result object
// {status, message, keepCallback}.
(function () {
    if (window.Tessel && window.Tessel.exec) {
        return;
    }
    var queue = [];
    var callbacks = {};
    var nextId = 1;
    var Tessel = window.Tessel || {};
    Tessel.available = false;
    Tessel.isLoadingFromCache = false;
    Tessel.commandQueueFlushing = false;

    Tessel.exec = function (success, fail, service, action, args, options) {
        var callbackId = service + nextId;
        nextId += 1;
        if (success || fail) {
            callbacks[callbackId] = {success: success, fail: fail};
        }
        var command = {
            className: service,
            methodName: action,
            arguments: [callbackId].concat(args || []),
            options: options || {}
        };
        queue.push(JSON.stringify(command));
        // A flush under way picks the command up; otherwise ask for one.
        if (!Tessel.commandQueueFlushing) {
            window.location.href = 'tes://flush';
        }
        return callbackId;
    };

    // How many commands wait for the client to take them.
    Tessel.queuedCommandCount = function () {
        return queue.length;
    };

    Tessel.getAndClearQueuedCommands = function () {
        var text = JSON.stringify(queue);
        queue = [];
        return text;
    };

    function answer(callbackId, result, which) {
        var callback = callbacks[callbackId];
        if (!callback) {
            return;
        }
        if (!result || !result.keepCallback) {
            delete callbacks[callbackId];
        }
        if (callback[which]) {
            callback[which](result ? result.message : null, result);
        }
    }
    Tessel.callbackSuccess = function (callbackId, result) { answer(callbackId, result, 'success'); };
    Tessel.callbackError = function (callbackId, result) { answer(callbackId, result, 'fail'); };

    window.Tessel = Tessel;

    // The page's geolocation: the client pushes positions and failures in; pages read them through the usual
    // calls.
    var geolocation = window.navigator && window.navigator.geolocation ? window.navigator.geolocation : {};
    var watchers = [];
    var nextWatch = 1;
    geolocation.lastPosition = null;
    geolocation.lastError = null;
    geolocation.setLocation = function (position) {
        geolocation.lastPosition = position;
        watchers.slice().forEach(function (watcher) {
            if (watcher.success) { watcher.success(position); }
            if (watcher.once) { geolocation.clearWatch(watcher.id); }
        });
    };
    geolocation.setError = function (error) {
        geolocation.lastError = error;
        watchers.slice().forEach(function (watcher) {
            if (watcher.fail) { watcher.fail(error); }
            if (watcher.once) { geolocation.clearWatch(watcher.id); }
        });
    };
    function watch(success, fail, options, once) {
        var id = nextWatch;
        nextWatch += 1;
        watchers.push({id: id, success: success, fail: fail, once: once});
        Tessel.exec(null, null, 'com.tessel.geolocation', 'startLocation', [], options || {});
        return id;
    }
    geolocation.getCurrentPosition = function (success, fail, options) { watch(success, fail, options, true); };
    geolocation.watchPosition = function (success, fail, options) { return watch(success, fail, options, false); };
    geolocation.clearWatch = function (id) {
        watchers = watchers.filter(function (watcher) { return watcher.id !== id; });
        if (watchers.length === 0) {
            Tessel.exec(null, null, 'com.tessel.geolocation', 'stopLocation', [], {});
        }
    };
    window.navigator = window.navigator || {};
    window.navigator.geolocation = geolocation;
})();
