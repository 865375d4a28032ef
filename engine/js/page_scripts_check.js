// The browser's question to a loaded top frame, in its isolated world:
// whether the document should have the page's scripts (a web, file or
// application page) and, if so, whether it has them.
(function() {
  const expected = /*cefqt:schemes*/[].includes(
      location.protocol.slice(0, -1).toLowerCase());
  if (!expected)
    return 'none';
  return window.cefqtPageScripts === true ? 'present' : 'missing';
})();
