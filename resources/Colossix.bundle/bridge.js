// The browser's page bridge (window.cefQuery) is there before a page's own
// scripts run, except in a document the web engine left without the
// browser's scripts: the browser then gives it to the document once the
// document has loaded. Requests made before that wait for it, in the order
// they were made, for a few seconds.
(function () {
  'use strict';
  var kPollMs = 50;
  var kGiveUpMs = 10000;
  var waiting = [];
  var waitedMs = 0;

  function poll() {
    if (window.cefQuery) {
      waiting.splice(0).forEach(function (entry) { entry.ready(); });
      return;
    }
    if (waitedMs >= kGiveUpMs) {
      waiting.splice(0).forEach(function (entry) {
        if (entry.unavailable) entry.unavailable();
      });
      return;
    }
    waitedMs += kPollMs;
    setTimeout(poll, kPollMs);
  }

  // Runs |ready| once the bridge is there, or |unavailable| (when given)
  // if it does not come.
  window.whenPageBridge = function (ready, unavailable) {
    if (window.cefQuery && !waiting.length) {
      ready();
      return;
    }
    waiting.push({ready: ready, unavailable: unavailable});
    if (waiting.length === 1) {
      waitedMs = 0;
      poll();
    }
  };
})();
