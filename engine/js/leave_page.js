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
(function() {
  'use strict';
  const NAVIGATE_MARK = /*cefqt:navigate-mark*/'';
  const CLOSE_MARK = /*cefqt:close-mark*/'';
  const CLOSE_EVENT = '__cefqt_page_close__';
  const ask = window.prompt;
  const apply = Reflect.apply;
  const submit = HTMLFormElement.prototype.submit;
  let last = null;

  function mark(text) {
    try {
      apply(ask, window, [text]);
    } catch (e) {
    }
  }

  window.addEventListener(CLOSE_EVENT, () => mark(CLOSE_MARK), true);

  if (!window.navigation)
    return;

  navigation.addEventListener('navigate', event => {
    // Only a new document unloads this one.
    if (event.destination.sameDocument || event.downloadRequest !== null)
      return;
    last = {
      url: event.destination.url,
      type: event.navigationType,
      index: event.destination.index,
      formData: event.formData,
    };
    mark(NAVIGATE_MARK);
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
  // navigation of the page's to do again.
  window.__cefqtLeavePageRepeat = function() {
    const pending = last;
    last = null;
    if (!pending)
      return false;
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
