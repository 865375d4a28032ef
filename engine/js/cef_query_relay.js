// Relay of the message router, run in an isolated world of the top frame,
// out of reach of page scripts. Sub-frames reach it by message events, of
// which it accepts only trusted ones and takes the sender (a descendant
// frame, with its origin) from the event; the top frame's own queries and
// answers are DOM events on this window, which only the top frame's scripts
// (or scripts it lets in) can fire. Queries go to the browser over the web
// channel; answers the browser has at once come back as the call's value.
//
// Every frame's document is known by the key this relay gives it; the key
// names this top-level document too, so no later document reuses it. Queries
// are stopped here before any page listener of the top frame can read them,
// and answers carry the token the sending document chose, which only that
// document and this relay have seen, so the host page can't forge them.
//
// Work from pages is refused here, in the page's own process, so that no
// flood reaches the browser: a request over its sender's size limit, and a
// query beyond the number a page may have waiting for an answer, fail at
// once without crossing the channel (the queries of the application's own
// schemes are counted apart from those of web content, so a web page can't
// use up the budget of a product frame it hosts). Malformed traffic and
// cancels of queries that aren't waiting are dropped.
(function() {
  'use strict';
  var QUERY_KEY = '__cefqt_query__';
  var RESPONSE_KEY = '__cefqt_response__';
  var QUERY_EVENT = '__cefqt_query_event__';
  var RESPONSE_EVENT = '__cefqt_response_event__';
  // Filled in by the engine when it installs this script.
  var APP_SCHEMES = /*cefqt:app-schemes*/[];
  var WEB_REQUEST_LIMIT = 1024 * 1024;
  var APP_REQUEST_LIMIT = 16 * 1024 * 1024;
  // The top frame's query event holds the request as JSON text, in which an
  // escaped character takes up to six.
  var ESCAPED_GROWTH = 6;
  var ENVELOPE_ROOM = 4096;
  var WEB_PENDING_LIMIT = 32;
  var APP_PENDING_LIMIT = 1024;
  var TOO_LARGE = 'Request too large';
  var TOO_MANY = 'Too many pending queries';
  // Queries waiting for their last answer: 'key|context|id' -> class.
  var waitingQueries = new Map();
  var waitingCount = {web: 0, app: 0};
  var bridge = null;
  var waiting = [];
  var documents = [];  // {key, win, origin, context, token}
  var nextKey = 1;
  var sweepTimer = 0;
  var documentId = (function() {
    var bytes = new Uint8Array(9);
    crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function(b) {
      return (b + 256).toString(16).slice(1);
    }).join('');
  })();

  function schemeOf(origin) {
    var colon = origin.indexOf(':');
    return colon < 0 ? '' : origin.slice(0, colon).toLowerCase();
  }

  // 'app' for frames of the application's own schemes, 'web' for the rest.
  function senderClass(origin) {
    var scheme = origin === '' ? String(location.protocol).slice(0, -1)
                               : schemeOf(origin);
    return APP_SCHEMES.indexOf(scheme) >= 0 ? 'app' : 'web';
  }

  function requestLimit(senderClassName) {
    return senderClassName === 'app' ? APP_REQUEST_LIMIT : WEB_REQUEST_LIMIT;
  }

  function pendingLimit(senderClassName) {
    return senderClassName === 'app' ? APP_PENDING_LIMIT : WEB_PENDING_LIMIT;
  }

  // The number of bytes that Base64 |text| holds.
  function base64Size(text) {
    var padding = text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0;
    return Math.floor(text.length * 3 / 4) - padding;
  }

  function waitingKey(key, context, id) {
    return key + '|' + context + '|' + id;
  }

  function stopWaiting(name) {
    var senderClassName = waitingQueries.get(name);
    if (senderClassName === undefined)
      return false;
    waitingQueries.delete(name);
    waitingCount[senderClassName]--;
    return true;
  }

  // Every waiting query of a document context (|id| < 0), or one of them.
  function stopWaitingFor(key, context, id) {
    if (id >= 0)
      return stopWaiting(waitingKey(key, context, id));
    var prefix = key + '|' + (context === null ? '' : context + '|');
    var found = false;
    Array.from(waitingQueries.keys()).forEach(function(name) {
      if (name.startsWith(prefix))
        found = stopWaiting(name) || found;
    });
    return found;
  }

  // Answers a refused query without the browser, after the sender's call
  // returned (answers never arrive during the call).
  function refuse(key, context, id, message) {
    Promise.resolve().then(function() {
      deliver(key, context, id, false, '', -1, message, true, false);
    });
  }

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

  function findDocument(win, origin, context) {
    for (var i = 0; i < documents.length; i++) {
      var entry = documents[i];
      if (entry.win === win && entry.origin === origin &&
          entry.context === context)
        return entry;
    }
    return null;
  }

  function documentFor(win, origin, context, token) {
    var entry = findDocument(win, origin, context);
    if (entry)
      return entry;
    // A frame shows one document at a time: a new one replaced the earlier.
    // (Messages sent while a document unloads don't always arrive.)
    if (win !== window) {
      documents.filter(function(other) {
        return other.win === win;
      }).forEach(forget);
    }
    var key = win === window ? 'main' : documentId + '/' + (nextKey++);
    entry = {key: key, win: win, origin: origin, context: context,
             token: token};
    documents.push(entry);
    if (key !== 'main')
      startSweep();
    return entry;
  }

  function withBridge(task) {
    if (bridge)
      task();
    else
      waiting.push(task);
  }

  // A sub-frame document is gone: its frame was removed, or it navigated.
  function forget(entry) {
    var index = documents.indexOf(entry);
    if (index < 0)
      return;
    documents.splice(index, 1);
    stopWaitingFor(entry.key, null, -1);
    if (entry.key !== 'main')
      withBridge(function() { bridge.frameGone(entry.key); });
  }

  function sweep() {
    var subFrames = 0;
    documents.slice().forEach(function(entry) {
      if (entry.key === 'main')
        return;
      var closed = true;
      try {
        closed = entry.win.closed;
      } catch (e) {
      }
      if (closed)
        forget(entry);
      else
        subFrames++;
    });
    if (!subFrames && sweepTimer) {
      clearInterval(sweepTimer);
      sweepTimer = 0;
    }
  }

  function startSweep() {
    if (!sweepTimer)
      sweepTimer = setInterval(sweep, 1000);
  }

  function deliver(key, context, id, success, response, errorCode,
                   errorMessage, done, binary) {
    if (done)
      stopWaiting(waitingKey(key, context, id));
    for (var i = 0; i < documents.length; i++) {
      var entry = documents[i];
      if (entry.key !== key || entry.context !== context)
        continue;
      var answer = {context: context, id: id, token: entry.token,
                    success: success, response: response,
                    errorCode: errorCode, errorMessage: errorMessage,
                    done: done, binary: !!binary};
      if (key === 'main') {
        window.dispatchEvent(new CustomEvent(RESPONSE_EVENT,
                                             {detail: JSON.stringify(answer)}));
        return;
      }
      var envelope = {};
      envelope[RESPONSE_KEY] = answer;
      try {
        entry.win.postMessage(envelope,
                              entry.origin === 'null' || key === 'main'
                                  ? '*' : entry.origin);
      } catch (e) {
      }
      return;
    }
  }

  window.addEventListener('message', function(event) {
    var data = event.data;
    if (!data || typeof data !== 'object' || !data[QUERY_KEY])
      return;
    // No page listener of this frame sees another frame's queries.
    event.stopImmediatePropagation();
    if (!event.isTrusted)
      return;
    var body = data[QUERY_KEY];
    if (typeof body !== 'object' || typeof body.context !== 'string' ||
        typeof body.token !== 'string')
      return;
    var source = event.source;
    var origin = source === window ? '' : String(event.origin);
    if (body.type === 'gone') {
      // Sent while the document unloads, when a removed frame is no longer
      // a descendant: only the document itself can name its entry.
      var gone = findDocument(source, origin, body.context);
      if (gone && gone.token === body.token)
        forget(gone);
      return;
    }
    if (typeof body.id !== 'number')
      return;
    if (source !== window && !(source && isDescendant(source, window, 0)))
      return;  // Openers, popups and strangers have no say here.
    forward(documentFor(source, origin, body.context, body.token).key, origin,
            body);
  }, true);

  // The top frame's own queries.
  window.addEventListener(QUERY_EVENT, function(event) {
    event.stopImmediatePropagation();
    // Too long to be an honest query of this frame: not even read.
    if (typeof event.detail !== 'string' ||
        event.detail.length >
            requestLimit(senderClass('')) * ESCAPED_GROWTH + ENVELOPE_ROOM)
      return;
    var body;
    try {
      body = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (!body || typeof body !== 'object' ||
        typeof body.context !== 'string' || typeof body.token !== 'string' ||
        typeof body.id !== 'number')
      return;
    forward(documentFor(window, '', body.context, body.token).key, '', body);
  }, true);

  function forward(key, origin, body) {
    if (body.type === 'query' && typeof body.request === 'string') {
      var persistent = !!body.persistent;
      // A binary request is the Base64 text of its bytes.
      var binary = body.binary === true;
      var senderClassName = senderClass(origin);
      var size = binary ? base64Size(body.request) : body.request.length;
      var name = waitingKey(key, body.context, body.id);
      if (waitingQueries.has(name))
        return;  // The id is taken: not an honest query.
      if (size > requestLimit(senderClassName)) {
        refuse(key, body.context, body.id, TOO_LARGE);
        return;
      }
      if (waitingCount[senderClassName] >= pendingLimit(senderClassName)) {
        refuse(key, body.context, body.id, TOO_MANY);
        return;
      }
      waitingQueries.set(name, senderClassName);
      waitingCount[senderClassName]++;
      withBridge(function() {
        bridge.query(key, origin, body.context, body.id, body.request,
                     persistent, binary, function(answers) {
          // '[[success, response, errorCode, errorMessage, done, binary],
          // ...]'
          if (!answers)
            return;
          JSON.parse(answers).forEach(function(a) {
            deliver(key, body.context, body.id, a[0], a[1], a[2], a[3], a[4],
                    a[5]);
          });
        });
      });
    } else if (body.type === 'cancel') {
      // Only queries that wait for an answer can be canceled.
      if (!stopWaitingFor(key, body.context, body.id))
        return;
      withBridge(function() {
        bridge.cancel(key, origin, body.context, body.id);
      });
    }
  }

  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connect, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function(channel) {
      bridge = channel.objects.cefqtBridge;
      bridge.response.connect(deliver);
      // The browser forgets the frames of the previous document first.
      bridge.documentReady(documentId);
      var tasks = waiting;
      waiting = [];
      tasks.forEach(function(task) { task(); });
      watchRegions();
    });
  }
  connect();

  // Draggable regions: elements styled with (-webkit-)app-region, found
  // through the page's style rules and inline styles, reported when they
  // change.
  var lastRegions = '';
  var regionTimer = 0;
  function regionSelectors() {
    var drag = [], noDrag = [];
    for (var i = 0; i < document.styleSheets.length; i++) {
      var rules;
      try {
        rules = document.styleSheets[i].cssRules;
      } catch (e) {
        continue;  // Another origin's sheet.
      }
      for (var j = 0; rules && j < rules.length; j++) {
        var rule = rules[j];
        if (!rule.style || !rule.selectorText)
          continue;
        var value = rule.style.getPropertyValue('-webkit-app-region') ||
                    rule.style.getPropertyValue('app-region');
        if (value === 'drag')
          drag.push(rule.selectorText);
        else if (value === 'no-drag')
          noDrag.push(rule.selectorText);
      }
    }
    drag.push('[style*="app-region: drag"]');
    noDrag.push('[style*="app-region: no-drag"]');
    return {drag: drag, noDrag: noDrag};
  }
  function collect(selectors, draggable, out) {
    selectors.forEach(function(selector) {
      var nodes;
      try {
        nodes = document.querySelectorAll(selector);
      } catch (e) {
        return;
      }
      for (var i = 0; i < nodes.length; i++) {
        var r = nodes[i].getBoundingClientRect();
        if (r.width > 0 && r.height > 0)
          out.push([Math.round(r.left), Math.round(r.top),
                    Math.round(r.width), Math.round(r.height), draggable]);
      }
    });
  }
  function reportRegions() {
    regionTimer = 0;
    if (!bridge || !document.documentElement)
      return;
    var selectors = regionSelectors();
    var regions = [];
    collect(selectors.drag, 1, regions);
    collect(selectors.noDrag, 0, regions);
    var text = JSON.stringify(regions);
    if (text === lastRegions)
      return;
    lastRegions = text;
    bridge.regions(text);
  }
  function scheduleRegions() {
    if (!regionTimer)
      regionTimer = setTimeout(reportRegions, 50);
  }
  function watchRegions() {
    scheduleRegions();
    window.addEventListener('load', scheduleRegions);
    window.addEventListener('resize', scheduleRegions);
    new MutationObserver(scheduleRegions).observe(document, {
        subtree: true, childList: true, attributes: true,
        attributeFilter: ['style', 'class']});
  }
})();
