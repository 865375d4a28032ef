// The demo shop's product page, built from the page's own product tags: each
// page holds only its data (title, description, image, price) in its head,
// where readers of the bare markup find them too.
(function () {
  function meta(property) {
    var node = document.querySelector('meta[property="' + property + '"]');
    return node ? node.getAttribute('content') : '';
  }

  function element(tag, attributes, text) {
    var node = document.createElement(tag);
    Object.keys(attributes).forEach(function (name) {
      node.setAttribute(name, attributes[name]);
    });
    if (text !== undefined) {
      node.textContent = text;
    }
    return node;
  }

  var title = meta('og:title');
  var amount = meta('product:price:amount');
  var currency = meta('product:price:currency');

  var price = element('div', {
    'class': 'product-price', itemprop: 'offers', itemscope: '',
    itemtype: 'https://schema.org/Offer'
  });
  price.append(
      element('meta', { itemprop: 'priceCurrency', content: currency }),
      element('div', { itemprop: 'price', content: amount },
              amount + ' ' + currency));

  var info = element('div', { 'class': 'product-info' });
  info.append(
      element('h1', { itemprop: 'name' }, title),
      element('p', { itemprop: 'description' }, meta('og:description')),
      price,
      element('button', { id: 'add-to-cart', type: 'button' },
              'Add to cart'));

  var main = element('main', {
    itemscope: '', itemtype: 'https://schema.org/Product'
  });
  main.append(
      element('img', {
        src: meta('og:image'), alt: title, width: '240', height: '240',
        itemprop: 'image'
      }),
      info);

  document.body.append(element('header', {}, 'Demo Shop'), main);
})();
