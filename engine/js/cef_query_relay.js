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
