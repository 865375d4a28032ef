// Stand-in for the web application. One page, several views chosen by the
// "view" query parameter: the sidebar ("cef-sidebar-product"), the sign-in
// dialog ("cef-sign-in") and the two watch-settings dialogs. It never reaches
// another site itself: page reads go through the browser ("httpFetch").
(function () {
  'use strict';

  var params = new URLSearchParams(window.location.search);
  var view = params.get('view') || '';
  var content = document.getElementById('content');
  var statusLine = document.getElementById('status');

  // ---- Talking to the browser ------------------------------------------

  // Sends one bridge request; resolves with the answer's text, rejects with
  // {code, message}.
  function ask(action, members) {
    var request = Object.assign({ action: action }, members || {});
    return new Promise(function (resolve, reject) {
      whenPageBridge(function () {
        window.cefQuery({
          request: JSON.stringify(request),
          persistent: false,
          onSuccess: resolve,
          onFailure: function (code, message) {
            reject({ code: code, message: message });
          }
        });
      }, function () {
        reject({ code: -1, message: 'No bridge' });
      });
    });
  }

  // Like ask(), with the answer parsed; {} when it is not JSON.
  function askJSON(action, members) {
    return ask(action, members).then(function (text) {
      return parseJSON(text, {});
    });
  }

  function sendToBrowser(message) {
    return ask('messageFromWeb', { message: message });
  }

  function parseJSON(text, fallback) {
    try {
      var value = JSON.parse(text);
      return value === null || value === undefined ? fallback : value;
    } catch (e) {
      return fallback;
    }
  }

  function showStatus(text) {
    statusLine.textContent = text || '';
  }

  // ---- The settings file -------------------------------------------------

  var settings = {};

  // Resolves true once this profile's settings are read, false when the
  // browser could not give them (the old ones stay).
  function loadSettings() {
    return askJSON('settingsGet').then(function (loaded) {
      settings = loaded && typeof loaded === 'object' ? loaded : {};
      return true;
    }, function () {
      return false;
    });
  }

  // Stores one key; rejects when the browser could not save it.
  function saveSetting(key, value) {
    return askJSON('settingsSet', { key: key, value: value })
        .then(function (answer) {
          if (!answer.success) {
            throw { code: -1, message: answer.error || 'Not saved' };
          }
          settings[key] = value;
        });
  }

  function listSetting(key) {
    var list = parseJSON(settings[key] || '[]', []);
    return Array.isArray(list) ? list : [];
  }

  function accountEmail() {
    return typeof settings['account.email'] === 'string' ?
        settings['account.email'] : '';
  }

  // The watched lists belong to the signed-in user: signed out, none are
  // shown or reported, as the browser's Watching menu shows none.
  function watchingData() {
    var signedIn = accountEmail() !== '';
    return {
      isSignedIn: signedIn,
      products: signedIn ? listSetting('watching.products') : [],
      searches: signedIn ? listSetting('watching.searches') : []
    };
  }

  // What the sidebar learnt of a product, so that the watch dialog can store
  // the whole item; kept to the most recent few.
  var kCatalogKey = 'catalog.products';
  var kCatalogSize = 30;

  function rememberProduct(product) {
    var catalog = parseJSON(settings[kCatalogKey] || '{}', {});
    if (!catalog || typeof catalog !== 'object' || Array.isArray(catalog)) {
      catalog = {};
    }
    catalog[product.identifier] = {
      url: product.url, title: product.title, image: product.image,
      price: product.price, currency: product.currency, seen: Date.now()
    };
    var keys = Object.keys(catalog).sort(function (a, b) {
      return (catalog[b].seen || 0) - (catalog[a].seen || 0);
    });
    keys.slice(kCatalogSize).forEach(function (key) { delete catalog[key]; });
    return saveSetting(kCatalogKey, JSON.stringify(catalog)).catch(function () {});
  }

  function catalogEntry(identifier) {
    var catalog = parseJSON(settings[kCatalogKey] || '{}', {});
    return catalog && typeof catalog === 'object' && catalog[identifier] ||
        null;
  }

  // ---- Small DOM helpers (text only, never markup from data) -------------

  function el(tag, options, children) {
    var node = document.createElement(tag);
    options = options || {};
    if (options.className) node.className = options.className;
    if (options.text !== undefined) node.textContent = options.text;
    if (options.id) node.id = options.id;
    if (options.attrs) {
      Object.keys(options.attrs).forEach(function (name) {
        node.setAttribute(name, options.attrs[name]);
      });
    }
    if (options.onClick) node.addEventListener('click', options.onClick);
    (children || []).forEach(function (child) {
      if (child) node.appendChild(child);
    });
    return node;
  }

  function button(label, id, onClick, className) {
    return el('button', {
      text: label, id: id, onClick: onClick,
      className: className || 'button', attrs: { type: 'button' }
    });
  }

  function field(label, input) {
    return el('label', { className: 'field' },
              [el('span', { text: label }), input]);
  }

  function input(id, type, value) {
    var node = el('input', { id: id, attrs: { type: type } });
    if (value !== undefined && value !== null) node.value = String(value);
    return node;
  }

  // A price as every view shows it: two decimals ("89.00"); empty for no
  // number.
  function formatAmount(price) {
    return typeof price === 'number' && isFinite(price) ? price.toFixed(2) :
        '';
  }

  function formatPrice(price, currency) {
    var amount = formatAmount(price);
    return amount ? amount + ' ' + (currency || 'USD') : '';
  }

  // A watched item's target price as the user typed it ("12,50"), for the
  // dialog's field; items saved before the text was kept give their number.
  function targetText(item) {
    if (typeof item.targetPriceText === 'string' && item.targetPriceText) {
      return item.targetPriceText;
    }
    return item.targetPrice > 0 ? formatAmount(item.targetPrice) : '';
  }

  // A watched item's target price as the lists show prices ("12.50 USD");
  // empty without a target.
  function targetPriceShown(item) {
    return item.targetPrice > 0 ?
        formatPrice(item.targetPrice, item.currency) : '';
  }

  function show(children) {
    content.textContent = '';
    children.forEach(function (child) {
      if (child) content.appendChild(child);
    });
  }

  // ---- Product pages -----------------------------------------------------

  var kProductPath = /\/(dp|product|products|p|item|ip)\/[^/]+/i;

  function isProductURL(url) {
    try {
      var parsed = new URL(url);
      return (parsed.protocol === 'http:' || parsed.protocol === 'https:') &&
          kProductPath.test(parsed.pathname);
    } catch (e) {
      return false;
    }
  }

  // The only addresses the application follows, and the only stored ones
  // it opens.
  function isWebURL(url) {
    return /^https?:\/\//i.test(typeof url === 'string' ? url : '');
  }

  // "<host>-<last path segment>" in lower-case letters, digits and dashes.
  function identifierFor(url) {
    var parsed = new URL(url);
    var segments = parsed.pathname.split('/').filter(Boolean);
    var raw = parsed.hostname + '-' + (segments[segments.length - 1] || '');
    return raw.toLowerCase().replace(/[^a-z0-9]+/g, '-')
        .replace(/^-+|-+$/g, '').slice(0, 80);
  }

  function readNumber(text) {
    if (typeof text !== 'string') return null;
    var match = text.replace(/,/g, '').match(/\d+(\.\d+)?/);
    return match ? parseFloat(match[0]) : null;
  }

  // Title, price and image from the page's markup: Open Graph and product
  // tags first, then the itemprop price. The document is inert (no scripts
  // run, nothing loads).
  function readProductPage(html) {
    var doc = new DOMParser().parseFromString(html, 'text/html');
    function meta(property) {
      var node = doc.querySelector('meta[property="' + property + '"]') ||
          doc.querySelector('meta[name="' + property + '"]');
      return node ? (node.getAttribute('content') || '').trim() : '';
    }
    var priceNode = doc.querySelector('[itemprop=price]');
    var priceText = meta('product:price:amount') ||
        (priceNode && (priceNode.getAttribute('content') ||
                       priceNode.textContent)) || '';
    var currencyNode = doc.querySelector('[itemprop=priceCurrency]');
    return {
      title: meta('og:title') ||
          (doc.querySelector('title') || { textContent: '' }).textContent.trim(),
      price: readNumber(priceText),
      currency: meta('product:price:currency') ||
          (currencyNode && currencyNode.getAttribute('content')) || 'USD',
      image: meta('og:image')
    };
  }

  // Demo offers made up from the page's own price: three shops around it.
  function demoOffers(product) {
    if (typeof product.price !== 'number') return [];
    return [['Demo Shop A', 0.94], ['Demo Shop B', 0.97], ['Demo Shop C', 1.03]]
        .map(function (shop) {
          return {
            merchant: shop[0], title: product.title, currency: product.currency,
            price: Math.round(product.price * shop[1] * 100) / 100,
            url: product.url
          };
        });
  }

  var kInjectionPoints = [{
    id: 'button-watch',
    selectors: [
      { selector: '[itemprop=price]', at: 'afterend' },
      { selector: '.product-price', at: 'afterend' },
      { selector: '.price', at: 'afterend' }
    ]
  }];
  var kProgressSteps = [15, 35, 55, 75, 90];
  var kStepMs = 600;

  var expeditionCount = 0;
  var search = null;   // The running or last price search.
  var product = null;  // The product the card shows.

  function expeditionJSON(current) {
    var offers = current.offers;
    var best = offers.reduce(function (low, offer) {
      return !low || offer.price < low.price ? offer : low;
    }, null);
    return JSON.stringify({
      id: current.id, identifierProduct: current.product.identifier,
      title: current.product.title, url: current.product.url,
      image: current.product.image, currency: current.product.currency,
      price: current.product.price, progressPercentage: current.progress,
      isComplete: current.complete, isError: false, offers: offers,
      bestOffer: best
    });
  }

  function reportSearch(current) {
    return sendToBrowser({
      id: 'expedition-state',
      progressPercentage: current.progress,
      isComplete: current.complete,
      offersFound: current.offers.length,
      isError: false,
      expeditionId: current.id,
      identifierProduct: current.product.identifier,
      expeditionJson: expeditionJSON(current),
      injectionPointsJson: JSON.stringify(kInjectionPoints)
    }).catch(function () {});
  }

  function stopSearch(cancel) {
    if (!search) return;
    clearTimeout(search.timer);
    if (cancel && !search.complete) {
      ask('cancelExpedition', { expeditionId: search.id }).catch(function () {});
    }
    search = null;
  }

  function readPageThroughBrowser(current) {
    return askJSON('httpFetch', {
      url: current.product.url, timeout: 8000, expeditionId: current.id
    }).then(function (answer) {
      if (answer.status >= 200 && answer.status < 300 &&
          typeof answer.body === 'string') {
        var found = readProductPage(answer.body);
        current.product.title = found.title || current.product.title;
        current.product.price = found.price;
        current.product.currency = found.currency;
        current.product.image = found.image;
      }
    }).catch(function () {});
  }

  // The demo price search: reads the page through the browser, reports
  // rising progress about every 600 ms and ends complete; a page that could
  // not be read ends with no offers.
  function startSearch(url) {
    stopSearch(true);
    var current = {
      id: 'exp-' + (++expeditionCount) + '-' + Date.now(),
      product: { url: url, identifier: identifierFor(url), title: url,
                 price: null, currency: 'USD', image: '' },
      progress: 0, step: 0, complete: false, offers: [], fetched: false
    };
    search = current;
    product = current.product;
    readPageThroughBrowser(current).then(function () {
      current.fetched = true;
      if (search === current) {
        rememberProduct(current.product);
        render();
      }
    });
    function tick() {
      if (search !== current) return;
      if (current.step < kProgressSteps.length) {
        current.progress = kProgressSteps[current.step++];
      } else if (current.fetched) {
        current.progress = 100;
        current.complete = true;
        current.offers = demoOffers(current.product);
      }
      reportSearch(current);
      renderStep(current);
      if (!current.complete) current.timer = setTimeout(tick, kStepMs);
    }
    current.timer = setTimeout(tick, kStepMs);
    render();
  }

  var lastURL = '';

  function onURLChanged(url) {
    if (!isWebURL(url)) {
      // The tab left the page for one of the browser's own: the search
      // was that page's, and coming back to it is a new visit.
      if (lastURL) {
        lastURL = '';
        stopSearch(true);
        product = null;
        render();
      }
      return;
    }
    if (url === lastURL) {
      return;
    }
    lastURL = url;
    if (isProductURL(url)) {
      ask('setProductPage', { isProductPage: true }).catch(function () {});
      sendToBrowser({ id: 'inject-watch-button', url: url })
          .catch(function () {});
      startSearch(url);
    } else {
      ask('setProductPage', { isProductPage: false }).catch(function () {});
      stopSearch(true);
      product = null;
      render();
    }
  }

  // ---- The sidebar -------------------------------------------------------

  var screen = 'product';
  var kSignInToWatch = 'Sign in to see your watched items and to watch ' +
      'prices.';

  function reportAccount() {
    var data = watchingData();
    ask('authStateChanged', { isSignedIn: data.isSignedIn })
        .catch(function () {});
    ask('watchingDataUpdate', data).catch(function () {});
  }

  // Resolves with whether the account is kept.
  function signIn(email) {
    return saveSetting('account.email', email).then(function () {
      reportAccount();
      render();
      return true;
    }, function (error) {
      showStatus('Could not save the sign-in: ' + error.message);
      return false;
    });
  }

  // A sign-in asked for on the way to a watch dialog goes on to that
  // dialog, for the same item, once the account is kept (the dialog reads
  // it).
  function watchAfterSignIn(message) {
    if (message.then === 'watch-product' && message.pathProduct) {
      openProductSettings({ path: String(message.pathProduct),
                            title: String(message.title || '') });
    } else if (message.then === 'watch-search') {
      ask('showWatchedSearchSettings', {
        query: String(message.query || ''),
        pathSearch: String(message.pathSearch || '')
      }).catch(function (error) { showStatus(error.message); });
    }
  }

  function signOut() {
    return saveSetting('account.email', '').then(function () {
      reportAccount();
      render();
    }, function (error) {
      showStatus('Could not save the sign-out: ' + error.message);
    });
  }

  function reloadWatching() {
    return loadSettings().then(function () {
      ask('watchingDataUpdate', watchingData()).catch(function () {});
      render();
    });
  }

  function openProductSettings(item) {
    ask('showWatchedProductSettings', {
      pathProduct: item.path, title: item.title || ''
    }).catch(function (error) { showStatus(error.message); });
  }

  function accountBar() {
    var email = accountEmail();
    if (email) {
      return el('div', { className: 'account', id: 'account' }, [
        el('span', { text: 'Signed in as ' + email, id: 'account-email' }),
        button('Sign out', 'sign-out', signOut, 'link')
      ]);
    }
    return el('div', { className: 'account', id: 'account' }, [
      button('Sign in', 'sign-in', function () {
        ask('showSignIn').catch(function () {});
      }, 'link')
    ]);
  }

  function tabsBar() {
    function tab(name, label) {
      return button(label, 'show-' + name, function () {
        screen = name;
        if (name === 'watching') reloadWatching();
        else render();
      }, 'tab' + (screen === name ? ' selected' : ''));
    }
    return el('nav', { className: 'tabs' },
              [tab('product', 'Product'), tab('watching', 'Watching')]);
  }

  function searchStatus() {
    if (!search || search.product !== product) {
      return '';
    }
    if (!search.complete) return 'Searching… ' + search.progress + '%';
    if (!search.offers.length) return 'No offers found';
    var best = search.offers.reduce(function (low, offer) {
      return offer.price < low.price ? offer : low;
    });
    return search.offers.length + ' offers · best ' +
        formatPrice(best.price, best.currency);
  }

  // The letter the product's picture shows: its name's, else its page's.
  function initialOf(item) {
    var name = item.title && item.title !== item.url ? item.title :
        item.identifier.replace(/^.*?-/, '');
    return (name || '?').charAt(0).toUpperCase();
  }

  function productCard() {
    if (!product) {
      return el('p', { className: 'empty', id: 'no-product',
                       text: 'Open a product page to compare prices.' });
    }
    var offers = search && search.product === product ? search.offers : [];
    return el('article', { className: 'card', id: 'product-card' }, [
      el('div', { className: 'thumb', text: initialOf(product) }),
      el('h2', { text: product.title || product.url, id: 'product-title' }),
      el('p', { className: 'price', id: 'product-price',
                text: formatPrice(product.price, product.currency) }),
      el('p', { className: 'search', id: 'search-status', text: searchStatus() }),
      el('ul', { className: 'offers', id: 'offers' }, offers.map(function (o) {
        return el('li', {
          text: o.merchant + ': ' + formatPrice(o.price, o.currency)
        });
      })),
      el('div', { className: 'actions' }, [
        button('Watch price', 'watch-price', function () {
          var item = { path: 'products/' + product.identifier,
                       title: product.title };
          rememberProduct(product).then(function () {
            if (accountEmail()) {
              openProductSettings(item);
            } else {
              // Watching is the signed-in user's: the sign-in goes on to
              // the watch dialog.
              ask('showSignIn', { pathProduct: item.path, title: item.title })
                  .catch(function () {});
            }
          });
        }),
        button('Open in new tab', 'open-in-new-tab', function () {
          ask('tabCreateWithProduct', {
            url: product.url, identifier: product.identifier,
            title: product.title, imageUrl: product.image || ''
          }).catch(function (error) { showStatus(error.message); });
        }, 'button secondary')
      ])
    ]);
  }

  // "host/path" of an address, for telling items apart.
  function shortAddress(url) {
    try {
      var parsed = new URL(url);
      return parsed.host + parsed.pathname;
    } catch (e) {
      return '';
    }
  }

  function watchedProductName(item) {
    var name = item.title || item.path;
    if (!isWebURL(item.url)) return el('span', { className: 'name', text: name });
    return el('a', { text: name, attrs: { href: '#' },
                     onClick: function (event) {
                       event.preventDefault();
                       ask('navigateActiveTab', { url: item.url })
                           .catch(function (error) { showStatus(error.message); });
                     } });
  }

  function watchingLists() {
    if (!accountEmail()) {
      return el('section', { id: 'watching' }, [
        el('p', { className: 'empty', id: 'watching-signed-out',
                  text: kSignInToWatch }),
        button('Sign in', 'watching-sign-in', function () {
          ask('showSignIn').catch(function () {});
        }, 'button secondary')
      ]);
    }
    var data = watchingData();
    var products = el('ul', { className: 'list', id: 'watched-products' },
        data.products.map(function (item) {
          return el('li', {}, [
            watchedProductName(item),
            el('span', { className: 'detail', text: shortAddress(item.url) }),
            el('span', { className: 'detail',
                         text: targetPriceShown(item) ?
                             ' below ' + targetPriceShown(item) : '' }),
            button('Edit', '', function () { openProductSettings(item); }, 'link')
          ]);
        }));
    var searches = el('ul', { className: 'list', id: 'watched-searches' },
        data.searches.map(function (item) {
          return el('li', {}, [
            el('span', { className: 'name', text: item.name || item.path }),
            button('Edit', '', function () {
              ask('showWatchedSearchSettings', {
                query: item.name || '', pathSearch: item.path
              }).catch(function (error) { showStatus(error.message); });
            }, 'link')
          ]);
        }));
    return el('section', { id: 'watching' }, [
      el('h2', { text: 'Watched products' }),
      data.products.length ? products :
          el('p', { className: 'empty', text: 'No watched products yet.' }),
      el('h2', { text: 'Watched searches' }),
      data.searches.length ? searches :
          el('p', { className: 'empty', text: 'No watched searches yet.' }),
      button('Watch a search', 'watch-search', function () {
        ask('showWatchedSearchSettings', {}).catch(function () {});
      }, 'button secondary')
    ]);
  }

  function render() {
    if (view !== 'cef-sidebar-product') return;
    show([accountBar(), tabsBar(),
          screen === 'watching' ? watchingLists() : productCard()]);
  }

  // A search's progress steps redraw the sidebar every 600 ms, which nobody
  // sees while it is hidden (or kept a pixel wide): they are drawn when it
  // is shown (its result is drawn at once).
  var kShownMinWidth = 100;
  var stepWaits = false;

  function sidebarHidden() {
    return document.hidden || window.innerWidth < kShownMinWidth;
  }

  function renderStep(current) {
    if (!current.complete && sidebarHidden()) {
      stepWaits = true;
      return;
    }
    render();
  }

  function renderWaitingStep() {
    if (!stepWaits || sidebarHidden()) return;
    stepWaits = false;
    render();
  }

  window.addEventListener('resize', renderWaitingStep);
  document.addEventListener('visibilitychange', renderWaitingStep);

  function receiveInSidebar(message) {
    switch (message.id) {
      case 'url-changed':
        onURLChanged(message.url);
        break;
      case 'navigate':
        screen = 'product';
        if (search && search.product.url === message.url &&
            message.url === lastURL) {
          // The page's own search, running or done, is what the product
          // view shows: starting it again would throw its result away.
          product = search.product;
        } else {
          lastURL = '';
          onURLChanged(message.url);
        }
        render();
        break;
      case 'show-product-by-identifier':
        stopSearch(true);
        screen = 'product';
        product = Object.assign(catalogEntry(message.identifier) || {}, {
          identifier: message.identifier, url: message.url,
          title: message.title || message.url, image: message.imageUrl || ''
        });
        render();
        break;
      case 'settings-loaded':
        if (message.settings && typeof message.settings === 'object') {
          settings = message.settings;
        }
        render();
        break;
      case 'show-sign-in':
        ask('showSignIn').catch(function () {});
        break;
      case 'auth-state-changed': {
        // Only the e-mail is kept; the password is not stored anywhere.
        var email = typeof message.authEmail === 'string' ?
            message.authEmail : accountEmail();
        if (message.success && email) {
          signIn(email).then(function (kept) {
            if (kept) watchAfterSignIn(message);
          });
        }
        break;
      }
      case 'sign-out':
        signOut();
        break;
      case 'watching-reload':
        reloadWatching();
        break;
      case 'navigate-to-watching':
        screen = 'watching';
        reloadWatching();
        break;
      default:
        break;
    }
  }

  function startSidebar() {
    window.colossixReceive = receiveInSidebar;
    render();
    loadSettings().then(function (loaded) {
      render();
      // The browser's copy follows this profile's account, also when no
      // one is signed in here: a copy an older version took from another
      // profile goes.
      if (loaded) reportAccount();
      ask('sidebarReady').catch(function () {});
      sendToBrowser({ id: 'setup-request' }).catch(function () {});
    });
  }

  // ---- The dialogs -------------------------------------------------------

  function completeOnce(action) {
    var done = false;
    return function (members) {
      if (done) return Promise.resolve();
      done = true;
      return ask(action, members).catch(function (error) {
        done = false;
        showStatus(error.message);
      });
    };
  }

  // Saves a watched list; the dialog is done only once the browser has it.
  function saveListAndComplete(key, list, complete) {
    return saveSetting(key, JSON.stringify(list)).then(function () {
      return complete({ success: true });
    }, function (error) {
      showStatus('Could not save: ' + error.message);
    });
  }

  // Save, Stop watching (only with |onStop|) and Cancel of a watch dialog.
  // Save is the form's submit button: Return in a field saves.
  function dialogActions(onSave, onStop, complete) {
    return el('div', { className: 'actions' }, [
      el('button', { text: 'Save', id: 'save', className: 'button',
                     attrs: { type: 'submit' } }),
      onStop ? button('Stop watching', 'stop-watching', onStop,
                      'button danger') : null,
      button('Cancel', 'cancel', function () {
        complete({ success: false });
      }, 'button secondary')
    ]);
  }

  // A watch dialog's form: |children| above its actions; Save (or Return
  // in a field) runs |onSave|.
  function watchForm(id, children, onSave, onStop, complete) {
    var form = el('form', { className: 'dialog', id: id },
                  children.concat([dialogActions(onSave, onStop, complete)]));
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      onSave();
    });
    return form;
  }

  // Shown by a watch dialog opened while no one is signed in: watching is
  // the signed-in user's, as the Watching menu says.
  function showSignInFirst(complete) {
    show([el('div', { className: 'dialog', id: 'sign-in-first' }, [
      el('h2', { text: 'Sign in to watch prices' }),
      el('p', { text: 'Watched products and searches belong to your ' +
                      'account.' }),
      el('div', { className: 'actions' }, [
        button('Sign in', 'sign-in', function () {
          complete({ success: false, signIn: true });
        }),
        button('Cancel', 'cancel', function () {
          complete({ success: false });
        }, 'button secondary')
      ])
    ])]);
    document.getElementById('sign-in').focus();
  }

  var kEmailPattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

  function startSignIn() {
    var create = params.get('mode') === 'create';
    var complete = completeOnce('authModalComplete');
    var email = input('email', 'email', '');
    var password = input('password', 'password', '');
    var form = el('form', { id: 'sign-in-form', className: 'dialog' }, [
      el('h2', { text: create ? 'Create your account' : 'Sign in' }),
      field('E-mail', email),
      field('Password', password),
      el('div', { className: 'actions' }, [
        el('button', { text: create ? 'Create account' : 'Sign in',
                       id: 'submit', className: 'button',
                       attrs: { type: 'submit' } }),
        button('Cancel', 'cancel', function () {
          complete({ success: false });
        }, 'button secondary')
      ])
    ]);
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      var address = email.value.trim();
      if (!kEmailPattern.test(address)) {
        showStatus('Enter a valid e-mail address.');
        return;
      }
      if (!password.value) {
        showStatus('Enter your password.');
        return;
      }
      // There is no account server: a well-formed address signs in here.
      complete({ success: true, userId: 'local-' + address.toLowerCase(),
                 authEmail: address, authPassword: password.value });
    });
    show([form]);
    email.focus();
  }

  var kTargetPriceRule = 'Enter a price above 0, such as 19.99 or 19,99, ' +
      'or leave the field empty to watch without a target price.';
  var kTargetPriceDecimals = 'A price has at most two digits after its ' +
      'decimal point, such as 19.99.';
  var kLargestTargetPrice = 1000000;
  var kTargetPriceTooLarge = 'Enter a target price of at most 1,000,000.';

  // The target price typed into |field|: {price, text} with the price in
  // cents' precision and the text as typed (price 0 and no text for an
  // empty field: no target), or {error} saying what the field accepts.
  // A decimal comma is read as a decimal point; no other separator is.
  function readTargetPrice(field) {
    var text = String(field.value).trim();
    if (text === '') return { price: 0, text: '' };
    var match = /^(\d*)(?:[.,](\d*))?$/.exec(text);
    if (!match || (match[1] + (match[2] || '')) === '') {
      return { error: kTargetPriceRule };
    }
    if ((match[2] || '').length > 2) return { error: kTargetPriceDecimals };
    var whole = match[1].replace(/^0+(?=\d)/, '');
    if (whole.length > String(kLargestTargetPrice).length) {
      return { error: kTargetPriceTooLarge };
    }
    var price = Number((whole || '0') + '.' + (match[2] || '0'));
    if (!(price > 0)) return { error: kTargetPriceRule };
    if (price > kLargestTargetPrice) return { error: kTargetPriceTooLarge };
    return { price: price, text: text };
  }

  // Reads the target price for a Save; on an invalid one the dialog says
  // what it accepts, marks the field and stays open (null).
  function targetPriceForSave(field) {
    var read = readTargetPrice(field);
    if (read.error) {
      field.setAttribute('aria-invalid', 'true');
      showStatus(read.error);
      field.focus();
      return null;
    }
    field.removeAttribute('aria-invalid');
    showStatus('');
    return read;
  }

  // A price field that takes what a shopper types: a number field would
  // drop a decimal comma ("12,50" read as 1250) before the dialog sees it.
  function priceInput(id, value) {
    var node = input(id, 'text', value);
    node.setAttribute('inputmode', 'decimal');
    node.setAttribute('autocomplete', 'off');
    return node;
  }

  function startProductSettings() {
    var path = params.get('pathProduct') || '';
    var title = params.get('title') || '';
    var complete = completeOnce('watchedProductSettingsComplete');
    loadSettings().then(function () {
      if (!accountEmail()) {
        showSignInFirst(complete);
        return;
      }
      var products = listSetting('watching.products');
      var existing = products.filter(function (item) {
        return item.path === path;
      })[0];
      var known = catalogEntry(path.replace(/^products\//, '')) || {};
      var item = Object.assign({ path: path, title: title, url: '', image: '',
                                 price: null, currency: 'USD' },
                               known, existing || {});
      if (title && !existing) item.title = title;
      // Ten percent below today's price, written as prices are.
      var suggested = formatAmount(typeof item.price === 'number' ?
          Math.round(item.price * 90) / 100 : null);
      var target = priceInput('target-price',
                              existing ? targetText(existing) : suggested);

      function store(list) {
        return saveListAndComplete('watching.products', list, complete);
      }
      var others = products.filter(function (entry) {
        return entry.path !== path;
      });
      show([watchForm('product-settings', [
        el('h2', { text: 'Watch price' }),
        el('p', { className: 'item-title', id: 'item-title',
                  text: item.title || path }),
        el('p', { className: 'price', id: 'item-price', text:
                  formatPrice(item.price, item.currency) ? 'Now ' +
                      formatPrice(item.price, item.currency) : '' }),
        field('Tell me when the price is below', target)
      ], function () {
        var read = targetPriceForSave(target);
        if (read === null) return;
        others.push(Object.assign({}, item, {
          targetPrice: read.price,
          targetPriceText: read.text,
          time_updated: Date.now()
        }));
        store(others);
      }, existing ? function () { store(others); } : null, complete)]);
      // Typed digits replace the suggested price, as after Tab.
      target.focus();
      target.select();
    });
  }

  function startSearchSettings() {
    var path = params.get('pathSearch') || '';
    var complete = completeOnce('watchedSearchSettingsComplete');
    loadSettings().then(function () {
      if (!accountEmail()) {
        showSignInFirst(complete);
        return;
      }
      var searches = listSetting('watching.searches');
      var existing = searches.filter(function (item) {
        return path && item.path === path;
      })[0];
      var query = input('query', 'text',
                        existing ? existing.name : params.get('prefill') || '');
      var include = input('include', 'text', existing ? existing.include : '');
      var target = priceInput('target-price',
                              existing ? targetText(existing) : '');
      var others = searches.filter(function (item) {
        return !path || item.path !== path;
      });
      function store(list) {
        return saveListAndComplete('watching.searches', list, complete);
      }
      show([watchForm('search-settings', [
        el('h2', { text: existing ? 'Watched search' : 'Watch a search' }),
        field('Search for', query),
        field('Must include', include),
        field('Tell me when an offer is below', target)
      ], function () {
        var name = query.value.trim();
        if (!name) {
          showStatus('Enter what to search for.');
          return;
        }
        var read = targetPriceForSave(target);
        if (read === null) return;
        others.push({
          path: path || 'searches/s' + Date.now().toString(36),
          name: name, include: include.value.trim(),
          targetPrice: read.price,
          targetPriceText: read.text,
          time_updated: Date.now()
        });
        store(others);
      }, existing ? function () { store(others); } : null, complete)]);
    });
  }

  // ---- Start -------------------------------------------------------------

  var views = {
    'cef-sidebar-product': startSidebar,
    'cef-sign-in': startSignIn,
    'cef-watched-product-settings': startProductSettings,
    'cef-watched-search-settings': startSearchSettings
  };
  document.body.setAttribute('data-view', view);
  var viewName = document.getElementById('view');
  viewName.textContent = view;
  (views[view] || function () {
    show([el('p', { className: 'empty', text: 'Colossix' })]);
  })();
  // Only the sidebar listens; the other views let messages go.
  window.colossixReceive = window.colossixReceive || function () {};
  var pending = window.__pendingMessages || [];
  window.__pendingMessages = [];
  pending.forEach(function (message) {
    if (window.colossixReceive) window.colossixReceive(message);
  });
})();
