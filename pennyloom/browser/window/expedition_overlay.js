// The expedition overlay: an iframe showing a running price search, placed
// next to the page's price or buy button. A function expression: the browser
// calls it with the frame's address and the web application's injection
// points (a JSON array). The iframe's messages are taken only from the iframe
// itself. Embedded in the browser at build time.
(function (frameSource, injectionPoints) {
  var id = 'pennyloom-expedition-iframe';
  // The page still holds this expedition's overlay (the browser shows it
  // again after a load that left the document): it stays as it is, listener
  // and all, and takes the state that follows.
  var shown = document.getElementById(id);
  if (shown && shown.getAttribute('src') === frameSource) {
    return;
  }
  var MAX_RETRIES = 15;
  var RETRY_INTERVAL_MS = 1000;
  var FALLBACK_SELECTORS = [
    '#priceblock_ourprice', '#corePrice_feature_div',
    '#corePriceDisplay_desktop_feature_div', '.price-container',
    '.product-price', '#add-to-cart', '.add-to-cart', '.product-info',
    '.product-details'
  ];
  // Each injection and each removal starts a new run; the retries of an
  // older run stop, so a removed overlay does not come back later.
  var run = (window.__pennyloomOverlayRun || 0) + 1;
  window.__pennyloomOverlayRun = run;
  // The state the browser posts while the overlay's page loads is lost to
  // that page; the latest is kept here and handed over once it has loaded.
  window.__pennyloomOverlayState = null;
  if (shown) {
    shown.remove();
  }
  var iframe = document.createElement('iframe');
  iframe.id = id;
  iframe.src = frameSource;
  iframe.setAttribute('frameborder', '0');
  iframe.setAttribute('scrolling', 'no');
  iframe.addEventListener('load', function () {
    var latest = window.__pennyloomOverlayState;
    if (latest && window.__pennyloomOverlayRun === run &&
        iframe.contentWindow) {
      iframe.contentWindow.postMessage(latest, '*');
    }
  });
  iframe.style.cssText =
      'width:340px;height:48px;border:none;background:white;' +
      'position:relative;margin:8px 0;border-radius:8px;overflow:hidden;' +
      'z-index:9999;';

  function find(selector) {
    try {
      return document.querySelector(selector);
    } catch (e) {
      return null;  // Not a valid selector.
    }
  }

  function insertAtInjectionPoint() {
    var points = Array.isArray(injectionPoints) ? injectionPoints : [];
    for (var i = 0; i < points.length; i++) {
      var point = points[i];
      if (!point || point.id !== 'button-watch' ||
          !Array.isArray(point.selectors)) {
        continue;
      }
      for (var j = 0; j < point.selectors.length; j++) {
        var entry = point.selectors[j] || {};
        if (typeof entry.selector !== 'string') {
          continue;
        }
        var element = find(entry.selector);
        if (!element) {
          continue;
        }
        try {
          element.insertAdjacentElement(entry.at || 'afterend', iframe);
        } catch (e) {
          continue;  // Not a valid position.
        }
        console.log('[Pennyloom] Injected v2 overlay at: ' + entry.selector);
        return true;
      }
    }
    return false;
  }

  function insertAtFallback() {
    for (var i = 0; i < FALLBACK_SELECTORS.length; i++) {
      var element = find(FALLBACK_SELECTORS[i]);
      if (element) {
        element.insertAdjacentElement('afterend', iframe);
        console.log('[Pennyloom] Fallback inject v2 at: ' +
                    FALLBACK_SELECTORS[i]);
        return true;
      }
    }
    return false;
  }

  function ask(request, onFailure) {
    if (!window.cefQuery) {
      return;
    }
    window.cefQuery({
      request: JSON.stringify(request),
      onSuccess: function () {},
      onFailure: onFailure || function () {}
    });
  }

  function onOverlayMessage(event) {
    if (!iframe.contentWindow || event.source !== iframe.contentWindow) {
      return;
    }
    var data = event.data;
    if (!data || typeof data !== 'object' || !data.kind) {
      return;
    }
    if (data.kind === 'RESIZE_IFRAME') {
      var height = Number(data.height);
      if (isFinite(height) && height >= 0) {
        iframe.style.height = height + 'px';
      }
    } else if (data.kind === 'CLOSE_INJECTED_VIEW') {
      iframe.style.display = 'none';
    } else if (data.kind === 'OPEN_SIDEBAR') {
      ask({action: 'openSidebar'});
    } else if (data.kind === 'OPEN_WATCH_SETTINGS') {
      ask({
        action: 'showWatchedProductSettings',
        pathProduct: 'products/' + (data.identifierProduct || ''),
        title: data.title || ''
      }, function (code, message) {
        console.log('[Pennyloom] Failed to open watch settings:', message);
      });
    }
  }

  function placed() {
    var button = document.getElementById('pennyloom-watch-button');
    if (button) {
      button.remove();
    }
    window.addEventListener('message', onOverlayMessage);
    console.log('[Pennyloom] Expedition overlay v2 injected successfully');
  }

  var retries = 0;
  function attempt() {
    if (window.__pennyloomOverlayRun !== run) {
      return;
    }
    if (insertAtInjectionPoint() || insertAtFallback()) {
      placed();
      return;
    }
    retries++;
    if (retries < MAX_RETRIES) {
      console.log('[Pennyloom] No injection point found, retrying (' +
                  retries + '/' + MAX_RETRIES + ')...');
      setTimeout(attempt, RETRY_INTERVAL_MS);
    } else {
      console.log('[Pennyloom] No injection point found after ' +
                  MAX_RETRIES + ' retries - skipping overlay');
    }
  }
  attempt();
})
