// Relay of the message router, run in an isolated world of the top frame,
// out of reach of page scripts. Sub-frames reach it by message events, of
// which it accepts only trusted ones and takes the sender (a descendant
// frame, with its origin) from the event; the top frame's own queries and
// answers pass through a comment node that the page half hands over before
// any page script runs, each signalled by an event on that node (see
// cef_query.js). Queries go to the browser over the web channel; answers the
// browser has at once come back as the call's value.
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
  var LINK_EVENT = '__cefqt_link_event__';
  var RELAY_READY_EVENT = '__cefqt_relay_ready_event__';
  // Filled in by the engine when it installs this script.
  var APP_SCHEMES = /*cefqt:app-schemes*/[];
  var WEB_REQUEST_LIMIT = 1024 * 1024;
  var APP_REQUEST_LIMIT = 16 * 1024 * 1024;
  // A binary request is Base64 text, four characters for three bytes.
  var BASE64_GROWTH = 4 / 3;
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

  // The top frame's: its scheme stays what it is for the document's life.
  var topSenderClass = senderClass('');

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

  // The top frame's link (see above), once handed over, and the answers'
  // event.
  var link = null;
  var linkContext = null;
  var responseEvent = new Event(RESPONSE_EVENT);
  var nodeData = Object.getOwnPropertyDescriptor(CharacterData.prototype,
                                                 'data');
  var getData = nodeData.get;
  var setData = nodeData.set;

  // |answers| is the JSON text of a list of [success, response, error code,
  // error message, done, binary].
  function deliverToTop(context, id, answers) {
    if (!link || context !== linkContext)
      return;
    setData.call(link, id + ' ' + answers);
    link.dispatchEvent(responseEvent.eventPhase ? new Event(RESPONSE_EVENT)
                                                : responseEvent);
    setData.call(link, '');
  }

  function deliver(key, context, id, success, response, errorCode,
                   errorMessage, done, binary) {
    if (done)
      stopWaiting(waitingKey(key, context, id));
    if (key === 'main') {
      deliverToTop(context, id, JSON.stringify([[
          success, response, errorCode, errorMessage, done, !!binary]]));
      return;
    }
    for (var i = 0; i < documents.length; i++) {
      var entry = documents[i];
      if (entry.key !== key || entry.context !== context)
        continue;
      var answer = {context: context, id: id, token: entry.token,
                    success: success, response: response,
                    errorCode: errorCode, errorMessage: errorMessage,
                    done: done, binary: !!binary};
      var envelope = {};
      envelope[RESPONSE_KEY] = answer;
      try {
        entry.win.postMessage(envelope,
                              entry.origin === 'null' ? '*' : entry.origin);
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

  // The page half hands over its link: its text is "<context> <token>".
  window.addEventListener(LINK_EVENT, function(event) {
    event.stopImmediatePropagation();
    var node = event.target;
    if (link || !(node instanceof Comment))
      return;
    var text = getData.call(node);
    var space = text.indexOf(' ');
    if (space <= 0)
      return;
    link = node;
    linkContext = text.slice(0, space);
    documentFor(window, '', linkContext, text.slice(space + 1));
    setData.call(node, '');
    link.addEventListener(QUERY_EVENT, takeTopQuery);
  }, true);

  // The top frame's own queries: "q<id> <persistent><binary> <request>" or
  // "c<id>" in the link.
  var topTextLimit =
      requestLimit(topSenderClass) * BASE64_GROWTH + ENVELOPE_ROOM;
  function takeTopQuery() {
    var text = getData.call(link);
    if (text === '')
      return;
    setData.call(link, '');
    // Too long to be an honest query of this frame: dropped unread.
    if (text.length > topTextLimit)
      return;
    var space = text.indexOf(' ');
    var id = +text.slice(1, space < 0 ? text.length : space);
    if (!Number.isInteger(id) || id < -1)
      return;
    var type = text.charAt(0);
    if (type === 'c') {
      forward('main', '', {type: 'cancel', context: linkContext, id: id});
    } else if (type === 'q' && space > 0 && text.charAt(space + 3) === ' ') {
      forward('main', '', {type: 'query', context: linkContext, id: id,
                           persistent: text.charAt(space + 1) === '1',
                           binary: text.charAt(space + 2) === '1',
                           request: text.slice(space + 4)});
    }
  }

  // Asks the page half to hand over its link, in case it ran first.
  window.dispatchEvent(new Event(RELAY_READY_EVENT));

  function forward(key, origin, body) {
    if (body.type === 'query' && typeof body.request === 'string') {
      var persistent = !!body.persistent;
      // A binary request is the Base64 text of its bytes.
      var binary = body.binary === true;
      var senderClassName = origin === '' ? topSenderClass : senderClass(origin);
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
        callQuery(key, origin, body.context, body.id, body.request,
                  persistent, binary, function(answers) {
          // '<1 when the query is over, else 0>[[success, response,
          // errorCode, errorMessage, done, binary], ...]'
          if (!answers)
            return;
          if (key === 'main') {
            // As it is: the page half reads the list.
            if (answers.charAt(0) === '1')
              stopWaiting(name);
            deliverToTop(body.context, body.id, answers.slice(1));
            return;
          }
          JSON.parse(answers.slice(1)).forEach(function(a) {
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

  var QUERY_SIGNATURE = 'query(QString,QString,QString,int,QString,bool,bool)';
  var callQuery = null;

  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connect, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function(channel) {
      bridge = channel.objects.cefqtBridge;
      // Named in full, the browser finds the method without weighing its
      // overloads against the arguments.
      callQuery = bridge[QUERY_SIGNATURE] || bridge.query;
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
