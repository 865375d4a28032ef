// A sub-frame's side of the leave-page question, run in an isolated world
// of every sub-frame, out of reach of page scripts (the top frame has
// leave_page.js). A frame's own navigation can't be done again later, so
// the web engine asks its question while every window waits, and only
// while the user is in the page; this script lets the browser know which
// frame asks, so that once the user chose to keep a frame, its navigations
// go without asking until the user acts in it again.
//
// A mark carries the page's key (see script_marks.h) and this document's
// own id. The browser answers a navigation's mark:
// - "ask": the question that follows, if any, is this frame's;
// - "hold": the user is being asked about the page, or is leaving it by
//   their own choice: the frame's navigation does not happen;
// - "go": the user chose to keep this frame and has not acted in it since:
//   it goes without its handlers asking.
(function() {
  'use strict';
  if (window === window.top)
    return;
  const MARK = /*cefqt:mark*/'';
  const ask = window.prompt;
  const apply = Reflect.apply;
  const stopHandlers = Event.prototype.stopImmediatePropagation;
  const cancel = Event.prototype.preventDefault;
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  let id = '';
  for (const byte of bytes)
    id += (byte >> 4).toString(16) + (byte & 15).toString(16);
  // The next beforeunload goes without the page's handlers.
  let skipHandlers = false;
  // The browser may keep this frame quiet since its last navigation: the
  // user's next act in it tells the browser.
  let told = false;

  function mark(what) {
    try {
      return apply(ask, window, [MARK + 'frame:' + id + ':' + what]);
    } catch (e) {
      return null;
    }
  }

  // Added before any of the page's scripts run, and capturing, so that it
  // comes before every handler of the page.
  window.addEventListener('beforeunload', event => {
    if (!skipHandlers)
      return;
    skipHandlers = false;
    apply(stopHandlers, event, []);
  }, true);

  // What makes a user activation, as the web engine counts it.
  for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchend']) {
    window.addEventListener(type, event => {
      if (!event.isTrusted || event.key === 'Escape' || !told)
        return;
      told = false;
      mark('acted');
    }, true);
  }

  if (!window.navigation)
    return;

  navigation.addEventListener('navigate', event => {
    // Only a new document unloads this one.
    if (event.destination.sameDocument || event.downloadRequest !== null)
      return;
    const answer = mark('navigate');
    told = true;
    if (answer === 'hold') {
      if (event.cancelable)
        apply(cancel, event, []);
      return;
    }
    skipHandlers = answer === 'go';
  });
})();
