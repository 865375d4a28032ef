// Shared helpers of the built-in test pages.

// Sends |request| through the message router: a string or an ArrayBuffer as
// it is, anything else as JSON. Resolves with the answer and rejects with an
// Error carrying |code|.
function sendQuery(request) {
  return new Promise(function(resolve, reject) {
    window.cefQuery({
      request: typeof request === 'string' || request instanceof ArrayBuffer
          ? request : JSON.stringify(request),
      onSuccess: resolve,
      onFailure: function(code, message) {
        var error = new Error(message);
        error.code = code;
        reject(error);
      }
    });
  });
}

// Opens a persistent query: |onMessage| hears every answer, |onError| the
// failure that ends it. Returns a function that cancels the query.
function subscribe(request, onMessage, onError) {
  var id = window.cefQuery({
    request: typeof request === 'string' ? request : JSON.stringify(request),
    persistent: true,
    onSuccess: onMessage,
    onFailure: function(code, message) {
      if (onError) onError(code, message);
    }
  });
  return function() { window.cefQueryCancel(id); };
}

// Shows |text| in the element with id |id|.
function show(id, text) {
  document.getElementById(id).textContent = text;
}

function showError(id, error) {
  show(id, 'Error ' + error.code + ': ' + error.message);
}
