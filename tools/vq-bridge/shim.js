// The page's channel over the test bridge: the same global object `vq` as
// the desktop shell's (ui/CHANNEL.md), injected before the page's scripts.
// Invocations and dialogs are POSTed to the bridge on the page's own origin;
// events arrive as server-sent events. The bridge's per-run token travels
// in a cookie the test sets, so nothing here knows it.
(() => {
  "use strict";
  const post = window.fetch.bind(window);
  const Source = window.EventSource;
  const Xhr = window.XMLHttpRequest;
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  const invoke = async (name, args) => {
    let response;
    let text;
    try {
      response = await post("/invoke", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: stringify({ name: String(name), args: args ?? {} }),
      });
      text = await response.text();
    } catch (error) {
      throw String(error);
    }
    if (response.status !== 200) throw text;
    return parse(text);
  };

  let source = null;
  const stream = () => {
    if (source === null) source = new Source("/events");
    return source;
  };
  // Opened at once, so that events sent after the page has loaded are heard.
  stream();

  const listen = async (event, handler) => {
    const name = String(event);
    const listener = (message) => {
      handler(parse(message.data));
    };
    stream().addEventListener(name, listener);
    let subscribed = true;
    return () => {
      if (!subscribed) return;
      subscribed = false;
      stream().removeEventListener(name, listener);
    };
  };

  const show = async (dialog, text, options) => {
    const response = await post("/dialog", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: stringify({ dialog, text: text ?? null, options: options ?? {} }),
    });
    const body = await response.text();
    if (response.status !== 200) throw body;
    return parse(body);
  };

  // alert and confirm block the page, as native dialogs do.
  const showNow = (dialog, text, options) => {
    const request = new Xhr();
    request.open("POST", "/dialog", false);
    request.setRequestHeader("Content-Type", "application/json");
    request.send(stringify({ dialog, text: String(text ?? ""), options }));
    return request.status === 200 ? parse(request.responseText) : null;
  };

  const dialog = Object.freeze({
    open: (options) => show("open", null, options),
    save: (options) => show("save", null, options),
    message: (text, options) => show("message", String(text ?? ""), options),
    ask: (text, options) => show("ask", String(text ?? ""), options),
  });
  Object.defineProperty(window, "vq", {
    value: Object.freeze({ invoke, listen, dialog }),
    writable: false,
    configurable: false,
    enumerable: true,
  });
  window.alert = (text) => {
    showNow("message", text, { title: "Velmorandique" });
  };
  window.confirm = (text) =>
    showNow("ask", text, { title: "Velmorandique", okLabel: "OK", cancelLabel: "Annuler" }) === true;
})();
