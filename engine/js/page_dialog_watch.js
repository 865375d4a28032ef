// Keeps watch, in the browser's isolated world, over the documents that
// could have asked an alert the page did not wait for (a frame the dialog
// script does not reach: a blank frame, a blank popup), so that the alert
// goes with its document. Injected into every frame the engine's scripts
// reach, where it notes when a frame leaves the document; the browser runs
// it again in the top frame with a check after it (see BrowserImpl).
(function() {
  'use strict';
  if (window.cefqtDialogWatch)
    return;
  const frameSelector = 'iframe,frame,object,embed';
  // When a frame last left this document, in the browser's clock.
  let lastFrameRemoval = 0;
  const isOrHoldsFrame = node =>
      node.nodeType === Node.ELEMENT_NODE &&
      (node.matches(frameSelector) ||
       node.querySelector(frameSelector) !== null);
  new MutationObserver(records => {
    for (const record of records) {
      for (const node of record.removedNodes) {
        if (isOrHoldsFrame(node)) {
          lastFrameRemoval = Date.now();
          return;
        }
      }
    }
  }).observe(document, {childList: true, subtree: true});

  const kMaxFrames = 500;
  // Every frame under |root|, itself included; cross-origin ones too.
  const framesUnder = (root, found) => {
    found.push(root);
    let count = 0;
    try {
      count = root.frames.length;
    } catch (e) {}
    for (let i = 0; i < count && found.length < kMaxFrames; ++i) {
      try {
        framesUnder(root.frames[i], found);
      } catch (e) {}
    }
    return found;
  };
  // Null for a frame of another origin.
  const documentOf = frame => {
    try {
      return frame.document;
    } catch (e) {
      return null;
    }
  };
  const lostAFrameSince = (frame, time) => {
    try {
      const watch = frame.cefqtDialogWatch;
      return !!watch && watch.lastFrameRemoval() >= time;
    } catch (e) {
      return false;
    }
  };
  // The frames and their documents when each alert was asked.
  const snapshots = new Map();
  window.cefqtDialogWatch = {
    lastFrameRemoval: () => lastFrameRemoval,
    // 'here' while the documents that could have asked alert |id| (asked
    // at |since|) are all still shown; 'gone' once one went: a frame left,
    // or showed another document, or the top frame did (this document
    // never took the snapshot). |take| takes it.
    check(id, since, take) {
      if (take && !snapshots.has(id)) {
        snapshots.set(id, framesUnder(window, []).map(
            frame => [frame, documentOf(frame)]));
      }
      const snapshot = snapshots.get(id);
      if (!snapshot)
        return 'gone';
      for (const [frame, shown] of snapshot) {
        if (frame.closed || (shown && documentOf(frame) !== shown))
          return 'gone';
      }
      for (const frame of framesUnder(window, [])) {
        if (lostAFrameSince(frame, since))
          return 'gone';
      }
      return 'here';
    },
    forget(id) {
      snapshots.delete(id);
    },
  };
})();
