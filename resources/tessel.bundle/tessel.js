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
})();
