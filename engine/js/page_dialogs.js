// The page's side of alert, confirm and prompt (see page_dialog_requests.h),
// run in every frame before the page's own scripts. What it calls later is
// taken now, so that page scripts that wrap XMLHttpRequest, the crypto
// object or the permissions policy neither break nor see a request.
// %1 and %2 are the dialog schemes, %3 the mark of the frame's check.
(function() {
  'use strict';
  const apply = Reflect.apply;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const MessageEventClass = MessageEvent;
  const messageData =
      Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get;
  const stringify = JSON.stringify;
  const WAITED_EVENT = '__cefqt_waited_dialog__';
  const WAITED_REPLY_EVENT = '__cefqt_waited_dialog_reply__';
  const XHR = window.XMLHttpRequest;
  const xhrOpen = XHR.prototype.open;
  const xhrSend = XHR.prototype.send;
  const xhrStatus =
      Object.getOwnPropertyDescriptor(XHR.prototype, 'status').get;
  const xhrText =
      Object.getOwnPropertyDescriptor(XHR.prototype, 'responseText').get;
  const randomValues = crypto.getRandomValues.bind(crypto);
  const encode = encodeURIComponent;
  const toText = String;
  const check = window.prompt;
  const policy = document.featurePolicy;
  const allowsFeature = policy ?
      Object.getPrototypeOf(policy).allowsFeature : null;
  const scheme = location.protocol === 'file:' ? '%2' : '%1';
  const hex = '0123456789abcdef';
  const text = value => value === undefined ? '' : toText(value);
  const newNonce = () => {
    const bytes = randomValues(new Uint8Array(16));
    let nonce = '';
    for (let i = 0; i < 16; ++i)
      nonce += hex[bytes[i] >> 4] + hex[bytes[i] & 15];
    return nonce;
  };
  // A page sent with "Permissions-Policy: sync-xhr=()" can't make the
  // synchronous request.
  const mayRequestSynchronously = () =>
      !allowsFeature || apply(allowsFeature, policy, ['sync-xhr']);
  // Such a page asks through the engine's own prompt, which the browser
  // answers only once the user has: it holds every window meanwhile, but
  // the user sees the question. The browser's isolated world asks it
  // (page_dialog_waited.js), having checked the document's policy itself,
  // and hands the reply back at once; none when it did not ask.
  let waitedReply = null;
  window.addEventListener(WAITED_REPLY_EVENT, event => {
    waitedReply = apply(messageData, event, []);
  }, true);
  const askWaiting = (type, message, value) => {
    waitedReply = null;
    apply(dispatch, window, [new MessageEventClass(
        WAITED_EVENT, {data: stringify([type, message, value])})]);
    const reply = waitedReply;
    waitedReply = null;
    return typeof reply === 'string' ? reply : null;
  };
  // Null where this frame may not show dialogs: the renderer refuses the
  // call without asking the browser.
  const ask = (type, message, value) => {
    const nonce = newNonce();
    if (apply(check, window, ['%3' + nonce]) !== nonce)
      return null;
    const request = new XHR();
    apply(xhrOpen, request, ['GET', scheme + ':ask?nonce=' + nonce +
        '&type=' + type + '&text=' + encode(message) +
        '&value=' + encode(value), false]);
    apply(xhrSend, request, []);
    return apply(xhrStatus, request, []) === 200 ?
        apply(xhrText, request, []) : null;
  };
  const replace = (name, answer) => {
    const replacement = {[name](...args) {
      let reply = null;
      try {
        const message = text(args[0]);
        const value = text(args[1]);
        reply = mayRequestSynchronously() ? ask(name, message, value) :
                                            askWaiting(name, message, value);
      } catch (e) {}
      // Unanswered reads as cancelled: an alert just returns.
      return answer(reply === null ? '0' : reply);
    }}[name];
    window[name] = replacement;
  };
  // window.open asks first, so that a popup the browser refuses answers
  // null at once instead of a window that never loads. The address goes
  // resolved against the document, as the engine will report it.
  const originalOpen = window.open;
  const activation = navigator.userActivation;
  const isActive = activation ? Object.getOwnPropertyDescriptor(
      Object.getPrototypeOf(activation), 'isActive').get : null;
  const URLClass = URL;
  window.open = {open(...args) {
    let reply = null;
    try {
      const target = text(args[0]);
      const resolved = target === '' ? '' :
          new URLClass(target, document.baseURI).href;
      const gesture = isActive && apply(isActive, activation, []) ? '1' : '0';
      reply = ask('open', resolved, gesture + text(args[2]));
    } catch (e) {}
    if (reply !== null && reply.charAt(0) !== '1')
      return null;
    return apply(originalOpen, window, args);
  }}.open;
  replace('alert', () => undefined);
  replace('confirm', reply => reply.charAt(0) === '1');
  replace('prompt', reply => reply.charAt(0) === '1' ? reply.substring(1)
                                                     : null);
})();
