// Run in the top frame's own world before the page's scripts: a page's
// window.close() (or its opener's) tells the browser's isolated half
// (leave_page.js) before the web engine asks the page's leave-page question,
// so that the browser can ask it without a wait that holds every window and
// close the page itself when the user chooses to leave. A page that sends
// the event itself only changes how its own question is asked.
(function() {
  'use strict';
  const CLOSE_EVENT = '__cefqt_page_close__';
  const close = window.close;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const EventClass = Event;
  const apply = Reflect.apply;
  window.close = {close() {
    try {
      apply(dispatch, window, [new EventClass(CLOSE_EVENT)]);
    } catch (e) {
    }
    return apply(close, this, []);
  }}.close;
})();
