// Page half of the message router, run in the page's own world of every
// frame before the page's scripts. Queries of a sub-frame travel by
// postMessage to the top frame, where the engine's relay (in a world of its
// own) takes the sender from the event itself, keeps the query from the top
// frame's page scripts and hands it to the browser. Answers must carry the
// token this document chose, which no other document sees.
//
// The top frame talks to the relay synchronously through a comment node that
// only this script and the relay hold: this script hands it over once, while
// no page script has run yet, and from then on each query or answer is the
// node's text, followed by one of two events, made once, dispatched on the
// node. No page script can listen there or fire events there. (Data carried
// by the event itself crosses the two worlds as a copy, which cost more than
// the rest of the page's share of a round trip.) The reader of the node's
// text empties it.
//
// Requests longer than the frame's limit (1 MiB of text from web pages,
// 16 MiB from pages of the application's own schemes) fail here, before they
// are copied anywhere; the relay holds the same limits for pages that go
// around this script.
(function() {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'cefQuery'))
    return;
  var QUERY_KEY = '__cefqt_query__';
  var RESPONSE_KEY = '__cefqt_response__';
  var QUERY_EVENT = '__cefqt_query_event__';
  var RESPONSE_EVENT = '__cefqt_response_event__';
  // The node's hand-over: offered by this script, asked for by the relay
  // when it starts after this script.
  var LINK_EVENT = '__cefqt_link_event__';
  var RELAY_READY_EVENT = '__cefqt_relay_ready_event__';
  // Filled in by the engine when it installs this script.
  var APP_SCHEMES = /*cefqt:app-schemes*/[];
  var WEB_REQUEST_LIMIT = 1024 * 1024;
  var APP_REQUEST_LIMIT = 16 * 1024 * 1024;
  var TOO_LARGE = 'Request too large';
  var requestLimit =
      APP_SCHEMES.indexOf(String(location.protocol).slice(0, -1)) >= 0
          ? APP_REQUEST_LIMIT : WEB_REQUEST_LIMIT;
  var context = Math.random().toString(36).slice(2) + '.' +
      Date.now().toString(36);
  var nextId = 0;
  var pending = new Map();
  var topWindow = window.top;
  var isTop = topWindow === window;
  var post = window.postMessage;
  // Taken before page scripts run, so that they can't stand in for them.
  var dispatch = EventTarget.prototype.dispatchEvent;
  var addListener = EventTarget.prototype.addEventListener;
  var removeListener = EventTarget.prototype.removeEventListener;
  var eventPhase = Object.getOwnPropertyDescriptor(Event.prototype,
                                                   'eventPhase').get;
  var NativeEvent = Event;
  var nodeData = Object.getOwnPropertyDescriptor(CharacterData.prototype,
                                                 'data');
  var getData = nodeData.get;
  var setData = nodeData.set;
  var appendChild = Node.prototype.appendChild;
  var removeChild = Node.prototype.removeChild;
  var indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice;
  var parse = JSON.parse;
  var toBase64 = window.btoa;
  var fromBase64 = window.atob;
  var fromCharCode = String.fromCharCode;
  var typeOf = Object.prototype.toString;
  var NativeUint8Array = Uint8Array;
  var subarray = Uint8Array.prototype.subarray;
  var charCodeAt = String.prototype.charCodeAt;

  function isArrayBuffer(value) {
    return typeOf.call(value) === '[object ArrayBuffer]';
  }

  // Bytes cross to the browser as Base64 text.
  function encodeBytes(buffer) {
    var bytes = new NativeUint8Array(buffer);
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000) {
      parts.push(fromCharCode.apply(
          null, subarray.call(bytes, i, Math.min(i + 0x8000, bytes.length))));
    }
    return toBase64.call(window, parts.join(''));
  }

  function decodeBytes(text) {
    var raw = fromBase64.call(window, text || '');
    var bytes = new NativeUint8Array(raw.length);
    for (var i = 0; i < raw.length; i++)
      bytes[i] = charCodeAt.call(raw, i);
    return bytes.buffer;
  }
  var token = (function() {
    var bytes = new Uint8Array(16);
    crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function(b) {
      return (b + 256).toString(16).slice(1);
    }).join('');
  })();

  // The top frame's link to the relay and its two events (see above).
  var link = isTop ? document.createComment('') : null;
  var linked = false;
  var queryEvent = isTop ? new NativeEvent(QUERY_EVENT) : null;

  // Hands the link to the relay: a bubbling event from the node, briefly in
  // the document, reaches the relay's listener on the window, which keeps the
  // node (its target) and reads this document's context and token from it.
  function offerLink() {
    if (linked)
      return;
    setData.call(link, context + ' ' + token);
    try {
      appendChild.call(document, link);
      dispatch.call(link, new NativeEvent(LINK_EVENT, {bubbles: true}));
      removeChild.call(document, link);
    } catch (e) {
    }
    // The relay empties the node once it holds it.
    linked = getData.call(link) === '';
    setData.call(link, '');
  }

  // Top frame: "q<id> <persistent><binary> <request>" or "c<id>".
  function sendToRelay(text) {
    setData.call(link, text);
    // The relay takes a query without calling back into the page, so the
    // event is never still on its way here; should it be, a new one goes.
    dispatch.call(link, eventPhase.call(queryEvent)
                            ? new NativeEvent(QUERY_EVENT) : queryEvent);
    setData.call(link, '');
  }

  function send(body) {
    if (isTop) {
      if (body.type === 'query') {
        sendToRelay('q' + body.id + ' ' + (body.persistent ? '1' : '0') +
                    (body.binary ? '1' : '0') + ' ' + body.request);
      } else if (body.type === 'cancel') {
        sendToRelay('c' + body.id);
      }
      return;
    }
    body.context = context;
    body.token = token;
    var envelope = {};
    envelope[QUERY_KEY] = body;
    post.call(topWindow, envelope, '*');
  }

  function cefQuery(query) {
    var binary = !!query && isArrayBuffer(query.request);
    if (!query || typeof query !== 'object' ||
        (typeof query.request !== 'string' && !binary)) {
      throw new Error('Invalid arguments; expecting a single object with ' +
                      'a string or ArrayBuffer "request" value');
    }
    var id = ++nextId;
    var onFailure =
        typeof query.onFailure === 'function' ? query.onFailure : null;
    var size = binary ? query.request.byteLength : query.request.length;
    if (size > requestLimit) {
      // Answered later, as every answer is.
      if (onFailure)
        setTimeout(function() { onFailure(-1, TOO_LARGE); });
      return id;
    }
    pending.set(id, {
      onSuccess: typeof query.onSuccess === 'function' ? query.onSuccess : null,
      onFailure: onFailure
    });
    send({type: 'query', id: id,
          request: binary ? encodeBytes(query.request) : query.request,
          binary: binary, persistent: !!query.persistent});
    return id;
  }

  function cefQueryCancel(id) {
    if (!pending.has(id))
      return;
    pending.delete(id);
    send({type: 'cancel', id: id});
  }

  function receive(answer) {
    if (!answer || answer.context !== context || answer.token !== token)
      return;
    take(answer.id, answer.success, answer.response, answer.errorCode,
         answer.errorMessage, answer.done, answer.binary);
  }

  function take(id, success, response, errorCode, errorMessage, done,
                binary) {
    var entry = pending.get(id);
    if (!entry)
      return;
    if (done)
      pending.delete(id);
    try {
      if (success) {
        if (entry.onSuccess)
          entry.onSuccess(binary ? decodeBytes(response) : response);
      } else if (entry.onFailure) {
        entry.onFailure(errorCode, errorMessage);
      }
    } catch (e) {
      setTimeout(function() { throw e; });
    }
  }

  if (isTop) {
    // The relay's answers to this document: "<id> <JSON list of [success,
    // response, error code, error message, done, binary]>" in the node.
    addListener.call(link, RESPONSE_EVENT, function() {
      var text = getData.call(link);
      if (text === '')
        return;
      setData.call(link, '');
      var space = indexOf.call(text, ' ');
      var answers;
      try {
        answers = parse(slice.call(text, space + 1));
      } catch (e) {
        return;
      }
      var id = +slice.call(text, 0, space);
      for (var i = 0; i < answers.length; i++) {
        var a = answers[i];
        take(id, a[0], a[1], a[2], a[3], a[4], a[5]);
      }
    });
    var onRelayReady = function(event) {
      event.stopImmediatePropagation();
      offerLink();
      if (linked)
        removeListener.call(window, RELAY_READY_EVENT, onRelayReady, true);
    };
    addListener.call(window, RELAY_READY_EVENT, onRelayReady, true);
    offerLink();
  } else {
    window.addEventListener('message', function(event) {
      // Answers come only from the relay in the top frame.
      if (event.source !== topWindow)
        return;
      var data = event.data;
      if (!data || typeof data !== 'object' || !data[RESPONSE_KEY])
        return;
      event.stopImmediatePropagation();
      receive(data[RESPONSE_KEY]);
    }, true);
  }

  window.addEventListener('pagehide', function() {
    if (pending.size)
      send({type: 'cancel', id: -1});
    pending.clear();
    if (!isTop)
      send({type: 'gone'});
  });

  Object.defineProperty(window, 'cefQuery',
                        {value: cefQuery, writable: false, configurable: false});
  Object.defineProperty(window, 'cefQueryCancel',
                        {value: cefQueryCancel, writable: false,
                         configurable: false});
})();
