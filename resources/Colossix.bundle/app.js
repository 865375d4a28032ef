// Stand-in for the web application: shows which view it was opened as and
// the last address the browser reported.
(function () {
  var params = new URLSearchParams(window.location.search);
  var view = params.get('view') || '';
  document.getElementById('view').textContent = view ? 'View: ' + view : '';

  window.colossixReceive = function (message) {
    if (message.id === 'url-changed' && typeof message.url === 'string') {
      document.getElementById('url').textContent = message.url;
      window.__lastUrl = message.url;
    }
    if (message.id) {
      document.getElementById('last-message').textContent =
          'Last message: ' + message.id;
    }
  };
  var pending = window.__pendingMessages || [];
  window.__pendingMessages = [];
  pending.forEach(window.colossixReceive);
})();
