// The browser's half of a dialog in a document that may not make
// synchronous requests ("Permissions-Policy: sync-xhr=()"), run in an
// isolated world of every frame the engine's scripts reach. The page's half
// (page_dialogs.js) sends the dialog here as an event; this half checks the
// document's policy itself, with objects no page script touched, and asks
// through the frame's own prompt() with the page's key (see
// script_marks.h), which the browser answers only once the user has,
// holding every window meanwhile. A page that sends the event itself gets
// nothing more than its own alert() would.
(function() {
  'use strict';
  const MARK = /*cefqt:mark*/'';
  const WAITED_EVENT = '__cefqt_waited_dialog__';
  const WAITED_REPLY_EVENT = '__cefqt_waited_dialog_reply__';
  const TYPES = ['alert', 'confirm', 'prompt'];
  const ask = window.prompt;
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const isArray = Array.isArray;
  const policy = document.featurePolicy;
  const allowsFeature =
      policy ? Object.getPrototypeOf(policy).allowsFeature : null;

  const mayRequestSynchronously = () =>
      !allowsFeature || apply(allowsFeature, policy, ['sync-xhr']);

  // [type, message, default value], or null.
  const requestOf = event => {
    let request = null;
    try {
      request = parse(event.data);
    } catch (e) {
      return null;
    }
    if (!isArray(request) || request.length !== 3 ||
        !TYPES.includes(request[0]) || typeof request[1] !== 'string' ||
        typeof request[2] !== 'string') {
      return null;
    }
    return request;
  };

  window.addEventListener(WAITED_EVENT, event => {
    if (mayRequestSynchronously())
      return;
    const request = requestOf(event);
    if (!request)
      return;
    let reply = null;
    try {
      reply = apply(ask, window, [MARK + request[0] + ':' + request[1],
                                  request[2]]);
    } catch (e) {
    }
    window.dispatchEvent(new MessageEvent(
        WAITED_REPLY_EVENT, {data: reply === null ? '0' : '1' + reply}));
  }, true);
})();
