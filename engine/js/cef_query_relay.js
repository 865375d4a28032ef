// Relay of the message router, run in an isolated world of the top frame,
// out of reach of page scripts. It accepts only trusted message events, takes
// the sender (this frame or a descendant frame, with its origin) from the
// event, and passes queries to the browser over the web channel. Answers go
// back to the sending frame only while it still shows the same origin.
(function() {
  'use strict';
  var QUERY_KEY = '__cefqt_query__';
  var RESPONSE_KEY = '__cefqt_response__';
  var bridge = null;
  var waiting = [];
  var subFrames = [];  // {key, win, origin}
  var nextKey = 1;

  function isDescendant(win, root, depth) {
    if (depth > 32)
      return false;
    var frames = root.frames;
    for (var i = 0; i < frames.length; i++) {
      if (frames[i] === win || isDescendant(win, frames[i], depth + 1))
        return true;
    }
    return false;
  }

  function keyFor(win, origin) {
    for (var i = 0; i < subFrames.length; i++) {
      if (subFrames[i].win === win && subFrames[i].origin === origin)
        return subFrames[i].key;
    }
    var key = 'sub' + (nextKey++);
    subFrames.push({key: key, win: win, origin: origin});
    return key;
  }

  function withBridge(task) {
    if (bridge)
      task();
    else
      waiting.push(task);
  }

  function deliver(key, context, id, success, response, errorCode,
                   errorMessage, done) {
    var envelope = {};
    envelope[RESPONSE_KEY] = {context: context, id: id, success: success,
                              response: response, errorCode: errorCode,
                              errorMessage: errorMessage, done: done};
    if (key === 'main') {
      window.postMessage(envelope, '*');
      return;
    }
    for (var i = 0; i < subFrames.length; i++) {
      var entry = subFrames[i];
      if (entry.key !== key)
        continue;
      try {
        entry.win.postMessage(envelope,
                              entry.origin === 'null' ? '*' : entry.origin);
      } catch (e) {
      }
      return;
    }
  }

  window.addEventListener('message', function(event) {
    if (!event.isTrusted)
      return;
    var data = event.data;
    if (!data || typeof data !== 'object' || !data[QUERY_KEY])
      return;
    var body = data[QUERY_KEY];
    if (typeof body !== 'object' || typeof body.context !== 'string' ||
        typeof body.id !== 'number')
      return;
    var key;
    var origin = '';
    if (event.source === window) {
      key = 'main';
    } else if (event.source && isDescendant(event.source, window, 0)) {
      origin = String(event.origin);
      key = keyFor(event.source, origin);
    } else {
      return;  // Openers, popups and strangers have no say here.
    }
    if (body.type === 'query' && typeof body.request === 'string') {
      var persistent = !!body.persistent;
      withBridge(function() {
        bridge.query(key, origin, body.context, body.id, body.request,
                     persistent);
      });
    } else if (body.type === 'cancel') {
      withBridge(function() {
        bridge.cancel(key, origin, body.context, body.id);
      });
    }
  }, true);

  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connect, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function(channel) {
      bridge = channel.objects.cefqtBridge;
      bridge.response.connect(deliver);
      var tasks = waiting;
      waiting = [];
      tasks.forEach(function(task) { task(); });
      bridge.documentReady();
    });
  }
  connect();
})();
