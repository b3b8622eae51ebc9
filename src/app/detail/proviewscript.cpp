// The script interface the PRO page gets after every load: window.QuvioApp over the
// "JsApi" channel, and the links to membership, login and payment pages taken over so
// they open in the app's web mini window.
#include "app/detail/proview.h"

namespace app::detail {

namespace {

// The _injected guard stops a second run in the same document from adding another click listener
// and timer or wrapping window.open and history again. send() posts {method, args} as JSON through
// JsApi.postMessage where that is bound, else through external.JavaScriptChannel. Callbacks get
// (error, result), and a text reply that does not parse is passed on as text. Clicks are caught in
// the capture phase, before handlers on the clicked element run. Clicked text holding a keyword
// goes to onButtonClick with the first usable address found on up to ten ancestors, or null; other
// links go to openUrl when intercepted() accepts them.
constexpr const char* kProInterfaceScript = R"JS((function () {
  if (window.QuvioApp && window.QuvioApp._injected) { return; }
  var HOST = __HOST__;
  var DOMAIN = HOST.replace(/^www\./, '');
  function send(method, args, callback) {
    var cb = typeof callback === 'function' ? callback : function () {};
    try {
      var text = JSON.stringify({method: method, args: args});
      // The app's browser binds each channel as window.<name>.postMessage, answered by a promise.
      if (window.JsApi && typeof window.JsApi.postMessage === 'function') {
        Promise.resolve(window.JsApi.postMessage(text)).then(function (reply) {
          var r = reply && typeof reply === 'object' && 'result' in reply ? reply.result : reply;
          if (typeof r === 'string') { try { r = JSON.parse(r); } catch (e) {} }
          cb(null, r);
        }, function (e) { cb(e, null); });
        return;
      }
      if (!window.external || typeof window.external.JavaScriptChannel !== 'function') {
        console.error('[QuvioApp] external.JavaScriptChannel 未就绪');
        cb('external.JavaScriptChannel 未就绪', null);
        return;
      }
      window.external.JavaScriptChannel('JsApi', text, function (reply) {
        var result = reply;
        if (typeof reply === 'string') { try { result = JSON.parse(reply); } catch (e) { result = reply; } }
        cb(null, result);
      });
    } catch (e) { cb(e, null); }
  }
  window.QuvioApp = {
    _injected: true,
    openUrl: function (url, options) { send('openUrl', {url: url}, options && options.callback); },
    onButtonClick: function (click) { send('onButtonClick', click); },
    openAppLoginView: function () { send('openAppLoginView', {}); },
    getAppWebTheme: function (callback) { send('getAppWebTheme', {}, callback); },
    openAppWebViewWithNav: function (url) { send('openAppWebViewWithNav', {url: url}); },
    openKline: function (params) { send('openKline', params || {}); },
    returnShareLink: function (link) { send('returnShareLink', {link: link}); },
    getAppUserInfos: function (callback) { send('getAppUserInfos', {}, callback); },
    uploadAppStatics: function (data) { send('uploadAppStatics', data || {}); }
  };
  function absolute(url) {
    if (typeof url !== 'string' || !url) { return null; }
    try { return new URL(url, location.href).href; } catch (e) { return null; }
  }
  function noFragment(url) { var i = url.indexOf('#'); return i < 0 ? url : url.substring(0, i); }
  function intercepted(url) {
    var abs = absolute(url);
    if (!abs) { return false; }
    var u;
    try { u = new URL(abs); } catch (e) { return false; }
    if (u.hostname.replace(/^www\./, '') !== DOMAIN) { return false; }
    if (/\/(vip|login|payment)\//.test(u.pathname)) { return true; }
    if (u.hash.indexOf('vip_benefit_intro') >= 0 || u.hash.indexOf('vip_quote_board') >= 0) { return true; }
    return noFragment(abs) !== noFragment(location.href) && abs.indexOf(DOMAIN) >= 0;
  }
  var KEYWORDS = ['查看更多', '查看指标', '开通', '查看', '更多', '指标', 'VIP', '会员'];
  var URL_ATTRS = ['href', 'data-href', 'data-url', 'data-link', 'data-to', 'data-path', 'to'];
  var DATA_ATTRS = ['data-href', 'data-url', 'data-link', 'data-to', 'data-path'];
  function usable(v) { return v && v.indexOf('javascript:') !== 0 && v.charAt(0) !== '#'; }
  function cancel(e) { e.preventDefault(); e.stopPropagation(); e.stopImmediatePropagation(); }
  document.addEventListener('click', function (e) {
    var el = e.target;
    if (!el || !el.getAttribute) { return; }
    var text = (el.innerText || el.textContent || '').trim();
    if (KEYWORDS.some(function (k) { return text.indexOf(k) >= 0; })) {
      cancel(e);
      var found = null, node = el.parentElement;
      for (var depth = 0; node && depth < 10 && !found; ++depth, node = node.parentElement) {
        for (var i = 0; i < URL_ATTRS.length; ++i) {
          var v = node.getAttribute && node.getAttribute(URL_ATTRS[i]);
          if (!v) { continue; }
          if (usable(v)) { found = v.indexOf('http') === 0 ? v : absolute(v); }
          break;
        }
      }
      window.QuvioApp.onButtonClick({text: text, tag: el.tagName, className: String(el.className || ''),
        id: el.id || '', url: found, currentUrl: location.href});
      return;
    }
    var link = el.closest ? el.closest('a') : null;
    if (link) {
      var href = link.getAttribute('href');
      if (usable(href)) {
        var abs = absolute(href);
        if (!abs) { return; }
        if (intercepted(abs)) { cancel(e); window.QuvioApp.openUrl(abs); return; }
      }
    }
    for (var j = 0; j < DATA_ATTRS.length; ++j) {
      var d = el.getAttribute(DATA_ATTRS[j]);
      if (!d) { continue; }
      if (usable(d)) {
        var a = absolute(d);
        if (!a) { return; }
        if (intercepted(a)) { cancel(e); window.QuvioApp.openUrl(a); }
      }
      return;
    }
  }, true);
  var ownOpen = window.open;
  window.open = function (url) {
    if (typeof url === 'string' && intercepted(url)) { window.QuvioApp.openUrl(absolute(url)); return null; }
    return ownOpen.apply(window, arguments);
  };
  ['pushState', 'replaceState'].forEach(function (name) {
    var own = history[name];
    history[name] = function (state, title, url) {
      if (arguments.length > 2) {
        var target = typeof url === 'string' ? url : (state && state.url) || location.href;
        if (typeof target === 'string' && target.indexOf('http') !== 0 && !(name === 'pushState' && target.charAt(0) === '#')) {
          target = absolute(target);
        }
        if (target && intercepted(target)) { window.QuvioApp.openUrl(target); return; }
      }
      return own.apply(history, arguments);
    };
  });
  var router = window.Vue && window.Vue.prototype && window.Vue.prototype.$router;
  if (router) {
    ['push', 'replace'].forEach(function (name) {
      var own = router[name];
      router[name] = function (location) {
        var target = typeof location === 'string' ? location : location && (location.path || location.fullPath);
        if (target && intercepted(target)) { window.QuvioApp.openUrl(absolute(target)); return Promise.resolve(); }
        return own.apply(router, arguments);
      };
    });
  }
  var last = location.href;
  setInterval(function () {
    if (location.href === last) { return; }
    var now = location.href, previous = last;
    last = now;
    if (intercepted(now)) { history.replaceState(null, '', previous); window.QuvioApp.openUrl(now); }
  }, 100);
  window.addEventListener('popstate', function () { console.log('[QuvioApp] popstate ' + location.href); });
  console.log('[QuvioApp] 已注入');
})();)JS";

} // namespace

QString ProBridge::interfaceScript(const QString& webHost)
{
    // fromUtf8 keeps the Chinese keywords in the script intact, which the click handler needs to
    // match them against the page's text. __HOST__ stands without quotes in the script because
    // jsStringLiteral returns a complete literal; quotes round the placeholder as well would break
    // the syntax or change the value. A host holding a quote or backslash arrives escaped and so
    // stays a plain value. replace() changes every occurrence, so the placeholder's name must not
    // be used for anything else in the script. The result is a self-invoking function that needs
    // no further call once executed.
    return QString::fromUtf8(kProInterfaceScript).replace(QStringLiteral("__HOST__"), jsStringLiteral(webHost));
}

} // namespace app::detail
