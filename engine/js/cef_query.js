// Page half of the message router, run in the page's own world of every
// frame before the page's scripts. Queries of a sub-frame travel by
// postMessage to the top frame, where the engine's relay (in a world of its
// own) takes the sender from the event itself, keeps the query from the top
// frame's page scripts and hands it to the browser. The top frame's own
// queries and answers are DOM events on its window, which reach the other
// world at once: whoever can fire events there speaks for the top frame
// anyway. Answers must carry the token this document chose, which no other
// document sees.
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
  var NativeCustomEvent = CustomEvent;
  var stringify = JSON.stringify;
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

  function send(body) {
    body.context = context;
    body.token = token;
    if (isTop) {
      dispatch.call(window, new NativeCustomEvent(QUERY_EVENT,
                                                  {detail: stringify(body)}));
      return;
    }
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
    var entry = pending.get(answer.id);
    if (!entry)
      return;
    if (answer.done)
      pending.delete(answer.id);
    try {
      if (answer.success) {
        if (entry.onSuccess) {
          entry.onSuccess(answer.binary ? decodeBytes(answer.response)
                                        : answer.response);
        }
      } else if (entry.onFailure) {
        entry.onFailure(answer.errorCode, answer.errorMessage);
      }
    } catch (e) {
      setTimeout(function() { throw e; });
    }
  }

  if (isTop) {
    window.addEventListener(RESPONSE_EVENT, function(event) {
      event.stopImmediatePropagation();
      var answer;
      try {
        answer = parse(event.detail);
      } catch (e) {
        return;
      }
      receive(answer);
    }, true);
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
