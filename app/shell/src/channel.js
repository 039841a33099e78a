// The page's channel to the desktop shell (ui/CHANNEL.md): the global `vq`,
// over the script message handler "vq". Injected at document start into the
// top frame of app://localhost/ only; @TOKEN@ is this run's key, which the
// shell asks of every message, and names the function it delivers events to.
(() => {
  'use strict';
  if (window.top !== window || location.protocol !== 'app:' || location.host !== 'localhost') return;
  const handler = window.webkit.messageHandlers.vq;
  const post = handler.postMessage.bind(handler);
  const token = '@TOKEN@';
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  // Every reply is the JSON text {"ok": value} or {"err": "text"}.
  const send = (message) =>
    post(Object.assign({ token }, message)).then((reply) => {
      const answer = parse(reply);
      if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
      return answer.ok;
    });

  const plain = (value) => parse(stringify(value === undefined ? {} : value));

  const listeners = new Map();
  let nextListener = 1;
  Object.defineProperty(window, '__vq_' + token, {
    value: (event, payload) => {
      const value = parse(payload);
      for (const [, entry] of [...listeners]) {
        if (entry.event !== event) continue;
        try {
          entry.handler(value);
        } catch (e) {
          setTimeout(() => { throw e; });
        }
      }
    },
  });

  const dialog = Object.freeze({
    open: (options) => send({ kind: 'dialog', dialog: 'open', text: null, options: plain(options) }),
    save: (options) => send({ kind: 'dialog', dialog: 'save', text: null, options: plain(options) }),
    message: (text, options) =>
      send({ kind: 'dialog', dialog: 'message', text: String(text), options: plain(options) }).then(() => null),
    ask: (text, options) =>
      send({ kind: 'dialog', dialog: 'ask', text: String(text), options: plain(options) }).then((yes) => yes === true),
  });

  const vq = Object.freeze({
    invoke: (name, args) => {
      try {
        return send({ kind: 'invoke', name: String(name), args: plain(args) });
      } catch (e) {
        return Promise.reject(String(e));
      }
    },
    listen: (event, handler) => {
      const id = nextListener++;
      listeners.set(id, { event: String(event), handler });
      return Promise.resolve(() => { listeners.delete(id); });
    },
    dialog,
  });
  Object.defineProperty(window, 'vq', { value: vq, enumerable: true });
})();
