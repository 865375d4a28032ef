// The floating watch button that the browser puts on a product page. A
// function expression: the browser calls it with the page's address, written
// as a JSON string, and the button sends that address back unchanged through
// the page bridge ("watchButtonClicked"). Embedded in the browser at build
// time.
(function (url) {
  var id = 'pennyloom-watch-button';
  var old = document.getElementById(id);
  if (old) {
    old.remove();
  }
  // The price overlay in the page offers the same and more: a second way to
  // watch would only stand in the page's way.
  if (document.getElementById('pennyloom-expedition-iframe')) {
    return;
  }
  var shadow = '0 4px 15px rgba(59, 130, 246, 0.4)';
  var hoverShadow = '0 6px 20px rgba(59, 130, 246, 0.5)';
  var button = document.createElement('div');
  button.id = id;
  button.textContent = '\uD83D\uDC41 Watch Price';
  button.style.cssText =
      'position:fixed;bottom:20px;right:20px;z-index:999999;' +
      'background:linear-gradient(135deg,#3B82F6,#2563EB);color:white;' +
      'padding:12px 20px;border-radius:25px;' +
      'font-family:-apple-system,BlinkMacSystemFont,system-ui,sans-serif;' +
      'font-size:14px;font-weight:600;cursor:pointer;box-shadow:' + shadow +
      ';transition:transform 0.2s,box-shadow 0.2s;';
  button.addEventListener('mouseenter', function () {
    button.style.transform = 'scale(1.05)';
    button.style.boxShadow = hoverShadow;
  });
  button.addEventListener('mouseleave', function () {
    button.style.transform = 'scale(1)';
    button.style.boxShadow = shadow;
  });
  button.addEventListener('click', function () {
    if (!window.cefQuery) {
      return;
    }
    window.cefQuery({
      request: JSON.stringify({action: 'watchButtonClicked', url: url}),
      onSuccess: function () {
        button.textContent = '\u2713 Watching';
        button.style.background =
            'linear-gradient(135deg,#10B981,#059669)';
        setTimeout(function () {
          button.style.opacity = '0';
        }, 2000);
        setTimeout(function () {
          button.remove();
        }, 2500);
      },
      onFailure: function (code, message) {
        console.log('Pennyloom watch failed:', message);
      }
    });
  });
  (document.body || document.documentElement).appendChild(button);
  console.log('Pennyloom: Watch button injected');
})
