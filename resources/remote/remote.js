"use strict";
// The remote page: built from the controls the program sends over the
// WebSocket, every change sent back as {"name": N, "value": V}. The page
// holds no list of its own: a new value of the program appears here by
// itself.
(() => {
  // The token came in the address once; the cookie carries it from now on
  // and the address bar (and the history) no longer shows it.
  if (location.search) history.replaceState(null, "", location.pathname);

  const main = document.getElementById("controls");
  const live = document.getElementById("live");
  const status = document.getElementById("status");
  const views = new Map();
  let socket = null;
  let lost = "…";

  function send(name, value) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ name, value }));
  }

  function element(tag, props, ...children) {
    const e = Object.assign(document.createElement(tag), props || {});
    for (const c of children) e.append(c);
    return e;
  }

  function card(c, kind) {
    const box = element("section", { className: "control " + kind, id: "value-" + c.name, title: c.hint || "" });
    box.dataset.name = c.name;
    return box;
  }

  // A number: a slider over its range (or, where the program leaves an end
  // open, a span round the value) and a box that takes any number.
  function numberView(c, value) {
    const box = card(c, "number");
    const number = element("input", { type: "number", step: 1, value });
    if (c.min !== null) number.min = c.min;
    if (c.max !== null) number.max = c.max;
    const slider = element("input", { type: "range", step: 1 });
    const span = (v) => {
      slider.min = c.min !== null ? c.min : Math.min(0, v);
      slider.max = c.max !== null ? c.max : Math.max(100, 2 * Math.abs(v), Number(slider.max) || 0);
    };
    span(value);
    slider.value = value;
    // While a hand is on the slider or typing in the box, what comes in
    // moves neither; the value a change brings back (a number brought into
    // range) shows once the hand is off.
    let dragging = false;
    let typing = false;
    number.addEventListener("input", () => (typing = true));
    slider.addEventListener("pointerdown", () => (dragging = true));
    slider.addEventListener("pointerup", () => (dragging = false));
    slider.addEventListener("input", () => {
      number.value = slider.value;
      send(c.name, Number(slider.value));
    });
    number.addEventListener("change", () => {
      typing = false;
      if (number.value !== "") send(c.name, Number(number.value));
    });
    const id = "n-" + c.name;
    number.id = id;
    box.append(element("label", { htmlFor: id, textContent: c.label }), element("div", { className: "row" }, slider, number));
    main.append(box);
    return (v) => {
      if (!typing) number.value = v;
      span(v);
      if (!dragging) slider.value = v;
    };
  }

  function switchView(c, value) {
    const box = card(c, "switch");
    const check = element("input", { type: "checkbox", checked: value });
    check.addEventListener("change", () => send(c.name, check.checked));
    box.append(element("label", {}, check, element("span", { textContent: c.label })));
    main.append(box);
    return (v) => (check.checked = v);
  }

  function buttonsView(c, value, choices) {
    const box = card(c, "choice");
    const row = element("div", { className: "choices" });
    const buttons = choices.map((choice) => {
      const b = element("button", { type: "button", textContent: choice.label, title: choice.hint || "" });
      b.dataset.choice = choice.name;
      b.addEventListener("click", () => send(c.name, choice.name));
      row.append(b);
      return b;
    });
    box.append(element("div", { className: "title", textContent: c.label }), row);
    main.append(box);
    const show = (v) => buttons.forEach((b) => b.setAttribute("aria-pressed", String(b.dataset.choice === v)));
    show(value);
    return show;
  }

  // What the program only shows (the burst counter): live in the header.
  function shownView(c, value) {
    const out = element("output", { className: "value", id: "value-" + c.name });
    out.dataset.name = c.name;
    out.textContent = String(value);
    live.append(element("span", { title: c.hint || "" }, (c.label || c.name) + ": ", out));
    return (v) => (out.textContent = String(v));
  }

  // An action: a button pressed with "", in one card with the others.
  let actions = null;
  function actionView(c) {
    if (!actions) {
      actions = element("section", { className: "control choice actions" });
      actions.append(element("div", { className: "choices" }));
      main.append(actions);
    }
    const b = element("button", { type: "button", textContent: c.label, title: c.hint || "", id: "value-" + c.name });
    b.dataset.name = c.name;
    b.addEventListener("click", () => send(c.name, ""));
    actions.firstChild.append(b);
    return () => {};
  }

  function build(m) {
    document.documentElement.lang = m.lang || "ru";
    document.title = m.title;
    document.getElementById("title").textContent = m.title;
    lost = m.lost;
    main.replaceChildren();
    live.replaceChildren();
    actions = null;
    views.clear();
    for (const c of m.controls) {
      const value = m.values[c.name];
      let show;
      if (!c.settable) show = shownView(c, value);
      else if (c.kind === "number") show = numberView(c, value);
      else if (c.kind === "switch") show = switchView(c, value);
      else if (c.kind === "choice") show = buttonsView(c, value, c.choices || []);
      else show = actionView(c);
      views.set(c.name, show);
    }
    document.body.dataset.ready = "true";
  }

  function connect() {
    socket = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/ws");
    socket.onmessage = (e) => {
      let m;
      try {
        m = JSON.parse(e.data);
      } catch {
        return;
      }
      if (m.type === "controls") build(m);
      else if (m.type === "value" && views.has(m.name)) views.get(m.name)(m.value);
    };
    socket.onopen = () => (status.hidden = true);
    socket.onclose = () => {
      document.body.dataset.ready = "false";
      status.textContent = lost;
      status.hidden = false;
      setTimeout(connect, 1000);
    };
  }
  connect();
})();
