// Run in the top frame's own world before the page's scripts. Each title a
// document takes goes to the browser as a message its main thread wakes
// for: a page setting document.title in a loop (thousands a second) would
// hold the browser's main thread. A title set after a tenth of a second
// without one goes to the document at once, so that a page's one change
// shows without a wait; those that follow within the tenth wait for its
// end, and only the last is set (the browser shows no more than one title a
// tenth of a second anyway). The page reads back what it set. A title the
// page writes into its title element directly meanwhile wins over one still
// waiting.
(function() {
  'use strict';
  const PACE_MS = 100;
  const descriptor = Object.getOwnPropertyDescriptor(Document.prototype,
                                                     'title');
  if (!descriptor || !descriptor.get || !descriptor.set)
    return;
  const nativeGet = descriptor.get;
  const nativeSet = descriptor.set;
  const apply = Reflect.apply;
  const replace = String.prototype.replace;
  const SvgElement = SVGElement;
  const now = performance.now.bind(performance);
  const later = setTimeout;
  const own = document;
  let lastSetAt = -Infinity;
  // The title waiting for the frame's end, and the document's own title
  // when it began waiting.
  let waiting = null;
  let waitingOver = null;
  let timer = 0;

  const current = () => apply(nativeGet, own, []);
  // What the engine's getter would read back: ASCII whitespace stripped and
  // collapsed (an SVG document's title is read as written).
  const asRead = title => own.documentElement instanceof SvgElement ?
      title :
      apply(replace, apply(replace, title, [/[\t\n\f\r ]+/g, ' ']),
            [/^ | $/g, '']);
  const set = title => {
    lastSetAt = now();
    apply(nativeSet, own, [title]);
  };
  // A title written past this script since the wait began is the newer one.
  const waitingStillHolds = () => waiting !== null && current() === waitingOver;
  const setWaiting = () => {
    timer = 0;
    if (waitingStillHolds())
      set(waiting);
    waiting = null;
  };

  Object.defineProperty(Document.prototype, 'title', {
    configurable: descriptor.configurable,
    enumerable: descriptor.enumerable,
    get: {title() {
      if (this === own && waitingStillHolds())
        return asRead(waiting);
      return apply(nativeGet, this, []);
    }}.title,
    set: {title(value) {
      if (this !== own)
        return apply(nativeSet, this, [value]);
      // Converted as the engine's own setter converts (a symbol throws).
      const title = `${value}`;
      const since = now() - lastSetAt;
      if (since >= PACE_MS) {
        waiting = null;
        set(title);
        return;
      }
      if (!waitingStillHolds())
        waitingOver = current();
      waiting = title;
      if (!timer)
        timer = later(setWaiting, Math.max(0, PACE_MS - since));
    }}.title,
  });
})();
