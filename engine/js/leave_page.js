// The leave-page question without a wait that holds every window. Run in an
// isolated world of the top frame, out of reach of page scripts.
//
// The web engine asks the question while the page waits, and the only
// answer it takes at once is "stay". So the browser answers "stay", asks the
// user in the page's own window, and on "leave" does again what brought the
// question. What the page does itself (a link, a form, a script navigating
// or going back) the browser can't see before the question comes: the
// Navigation API's navigate event, which fires before beforeunload, tells
// this script, which marks it to the browser through the frame's own
// prompt() (answered at once, without a dialog) and does it again when the
// browser says so. A page's window.close() (or its opener's) is marked the
// same way, told by the page's half (page_close_mark.js).
//
// A mark carries the page's key, which only this world holds (see
// script_marks.h), and says whether the user started it in the page. The
// browser answers it:
// - "ask": the question that follows is asked, and "leave" does this again
//   (or the user's own navigation, when one is on its way);
// - "hold": the user is being asked, or is leaving by their own choice: the
//   page's navigation does not happen;
// - "go": the page may not ask (the user chose to stay and has not acted in
//   the page since): it goes without its handlers asking.
(function() {
  'use strict';
  const MARK = /*cefqt:mark*/'';
  const CLOSE_EVENT = '__cefqt_page_close__';
  const ask = window.prompt;
  const apply = Reflect.apply;
  const submit = HTMLFormElement.prototype.submit;
  const stopHandlers = Event.prototype.stopImmediatePropagation;
  const cancel = Event.prototype.preventDefault;
  let last = null;
  // The user chose to stay; cleared when they act in the page again.
  let quiet = false;
  // The next beforeunload goes without the page's handlers.
  let skipHandlers = false;
  // The next navigate event is of the navigation the user chose to leave
  // for, done again here.
  let repeating = false;
  // The user chose to leave this document: none of its own navigations
  // replaces the one the user chose while that is on its way.
  let leaving = false;

  // |byUser|: the user started it in the page (a link, a form), as the web
  // engine tells; a script may navigate or send the close event while the
  // user's activation lasts, so that is no sign.
  function mark(kind, byUser) {
    try {
      return apply(ask, window, [MARK + kind + (byUser ? ':user' : '') +
                                 (quiet ? ':quiet' : '')]);
    } catch (e) {
      return null;
    }
  }

  // Added before any of the page's scripts run, and capturing, so that it
  // comes before every handler of the page.
  window.addEventListener('beforeunload', event => {
    repeating = false;
    if (!skipHandlers)
      return;
    skipHandlers = false;
    apply(stopHandlers, event, []);
  }, true);

  // What makes a user activation, as the web engine counts it.
  for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchend']) {
    window.addEventListener(type, event => {
      if (event.isTrusted && event.key !== 'Escape')
        quiet = false;
    }, true);
  }

  window.addEventListener(CLOSE_EVENT, () => {
    const answer = mark('close', false);
    if (answer !== 'hold')
      skipHandlers = answer === 'go';
  }, true);

  // The browser's calls, by the user's answer.
  window.__cefqtLeavePageStayed = function() {
    quiet = true;
  };
  window.__cefqtLeavePageAgreed = function() {
    skipHandlers = true;
    leaving = true;
  };
  // What the user chose went as far as it goes and this document stayed
  // (a download, an address that answered nothing to show).
  window.__cefqtLeavePageEnded = function() {
    leaving = false;
    skipHandlers = false;
  };

  if (!window.navigation)
    return;

  navigation.addEventListener('navigate', event => {
    // Only a new document unloads this one.
    if (event.destination.sameDocument || event.downloadRequest !== null)
      return;
    if (repeating) {
      repeating = false;
      return;
    }
    if (leaving) {
      if (event.cancelable)
        apply(cancel, event, []);
      return;
    }
    const answer = mark('navigate', event.userInitiated === true);
    if (answer === 'hold') {
      // A traversal can't be cancelled: its question is answered "stay".
      if (event.cancelable)
        apply(cancel, event, []);
      return;
    }
    skipHandlers = answer === 'go';
    if (answer !== 'ask')
      return;
    last = {
      url: event.destination.url,
      type: event.navigationType,
      index: event.destination.index,
      formData: event.formData,
    };
  });

  function hasFile(formData) {
    for (const [, value] of formData) {
      if (value instanceof File)
        return true;
    }
    return false;
  }

  function field(name, value) {
    const input = document.createElement('input');
    input.name = name;
    if (value instanceof File) {
      input.type = 'file';
      const files = new DataTransfer();
      files.items.add(value);
      input.files = files.files;
    } else {
      input.type = 'hidden';
      input.value = value;
    }
    return input;
  }

  // The form's data as the page sent it, to the same address.
  function sendForm(url, formData) {
    const form = document.createElement('form');
    form.method = 'post';
    form.action = url;
    form.enctype = hasFile(formData) ? 'multipart/form-data' :
                                       'application/x-www-form-urlencoded';
    form.style.display = 'none';
    for (const [name, value] of formData)
      form.appendChild(field(name, value));
    (document.body || document.documentElement).appendChild(form);
    apply(submit, form, []);
  }

  // The browser's call once the user chose to leave: true when there was a
  // navigation of the page's to do again. It goes without the page's
  // handlers, which ran for it already.
  window.__cefqtLeavePageRepeat = function() {
    const pending = last;
    last = null;
    if (!pending)
      return false;
    repeating = true;
    skipHandlers = true;
    leaving = true;
    if (pending.type === 'reload') {
      location.reload();
    } else if (pending.type === 'traverse') {
      history.go(pending.index - navigation.currentEntry.index);
    } else if (pending.formData) {
      sendForm(pending.url, pending.formData);
    } else if (pending.type === 'replace') {
      location.replace(pending.url);
    } else {
      location.assign(pending.url);
    }
    return true;
  };
})();
