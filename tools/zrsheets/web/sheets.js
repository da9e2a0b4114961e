'use strict';
// Pixels per dialog unit.
const SCALE = 2;
const token = new URLSearchParams(location.search).get('t') || '';
let chain = Promise.resolve();
let pending = 0;
let focusId = null;
let caret = null;

function byId(id) { return document.getElementById(id); }

function setBusy(delta) {
  pending += delta;
  document.body.dataset.busy = String(pending);
}

async function request(method, path, body) {
  const response = await fetch(path, {
    method: method,
    headers: { 'X-Zr-Token': token, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    cache: 'no-store',
  });
  const data = await response.json().catch(() => ({ error: 'unreadable answer' }));
  if (!response.ok) throw new Error(data.error || ('status ' + response.status));
  return data;
}

// Requests go one after the other, in the order the person made them.
function send(method, path, body) {
  setBusy(1);
  chain = chain.then(async () => {
    try {
      const state = await request(method, path, body);
      byId('error').textContent = '';
      render(state);
    } catch (failure) {
      byId('error').textContent = failure.message;
    } finally {
      setBusy(-1);
    }
  });
  return chain;
}

function act(action) { return send('POST', 'action', action); }

function make(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function place(node, control) {
  node.classList.add('control');
  node.style.left = control.x * SCALE + 'px';
  node.style.top = control.y * SCALE + 'px';
  node.style.width = control.width * SCALE + 'px';
  node.style.height = control.height * SCALE + 'px';
  node.dataset.id = String(control.id);
  return node;
}

// An owner-drawn item: the text it drew, as SVG in its pixels.
function drawing(control) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('width', String(control.width * SCALE));
  svg.setAttribute('height', String(control.height * SCALE));
  for (const call of control.drawing || []) {
    if (call.op !== 'text') continue;
    const text = document.createElementNS(ns, 'text');
    text.setAttribute('x', String(call.x));
    text.setAttribute('y', String(call.y));
    text.setAttribute('dominant-baseline', 'hanging');
    text.textContent = call.text;
    svg.appendChild(text);
  }
  return svg;
}

function build(control, page) {
  const target = { page: page, control: control.id };
  const click = () => act(Object.assign({ action: 'click' }, target));
  let node;
  switch (control.kind) {
    case 'button':
      node = make('button', '', control.text);
      node.type = 'button';
      node.addEventListener('click', click);
      break;
    case 'check':
    case 'radio': {
      node = make('label');
      const box = make('input');
      box.type = control.kind === 'check' ? 'checkbox' : 'radio';
      box.checked = control.checked;
      box.disabled = !control.enabled;
      box.addEventListener('click', (event) => { event.preventDefault(); click(); });
      node.append(box, document.createTextNode(control.text));
      break;
    }
    case 'group':
      node = make('fieldset');
      node.appendChild(make('legend', '', control.text));
      break;
    case 'edit':
      node = make('input');
      node.type = 'text';
      node.value = control.text;
      node.addEventListener('input', () => {
        act(Object.assign({ action: 'type', text: node.value }, target));
      });
      break;
    case 'combo':
    case 'list':
      node = make('select');
      if (control.kind === 'list') node.size = Math.max(2, control.items.length);
      control.items.forEach((item, index) => {
        const option = make('option', '', item);
        option.value = String(index);
        option.selected = index === control.selection;
        node.appendChild(option);
      });
      node.addEventListener('change', () => {
        act(Object.assign({ action: 'select', index: Number(node.value) }, target));
      });
      break;
    case 'updown': {
      node = make('div', 'updown');
      node.tabIndex = 0;
      const spin = (delta) => act(Object.assign({ action: 'spin', delta: delta }, target));
      const up = make('button', 'up', '\u25b2');
      const down = make('button', 'down', '\u25bc');
      up.type = down.type = 'button';
      up.tabIndex = down.tabIndex = -1;
      up.addEventListener('click', () => { node.focus(); spin(1); });
      down.addEventListener('click', () => { node.focus(); spin(-1); });
      node.addEventListener('keydown', (event) => {
        if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
          event.preventDefault();
          spin(event.key === 'ArrowUp' ? 1 : -1);
        }
      });
      node.append(up, down);
      break;
    }
    case 'drawn':
      node = make('div', 'drawn');
      if (control.pixels) {
        const picture = make('img');
        picture.alt = '';
        picture.src = control.pixels;
        node.appendChild(picture);
      }
      node.appendChild(drawing(control));
      if (control.clickable) node.addEventListener('click', click);
      break;
    default:
      node = make('span', '', control.text);
  }
  if (!control.enabled && 'disabled' in node) node.disabled = true;
  return place(node, control);
}

function rememberFocus() {
  const active = document.activeElement;
  const owner = active && active.closest ? active.closest('[data-id]') : null;
  focusId = owner ? owner.dataset.id : null;
  caret = active && typeof active.selectionStart === 'number' ? active.selectionStart : null;
}

function restoreFocus() {
  if (focusId === null) return;
  const owner = document.querySelector('.page [data-id="' + focusId + '"]');
  if (!owner) return;
  const target = owner.matches('label') ? owner.querySelector('input') : owner;
  target.focus();
  if (caret !== null && typeof target.setSelectionRange === 'function') {
    target.setSelectionRange(caret, caret);
  }
}

function render(state) {
  rememberFocus();
  byId('printer').textContent = 'Printer ' + state.printer;
  byId('message').textContent = state.message || '';
  const root = byId('sheet');
  root.replaceChildren();
  byId('start').hidden = state.sheet !== null;
  document.body.dataset.sheet = state.sheet ? state.sheet.kind : '';
  if (!state.sheet) return;
  const sheet = state.sheet;
  root.appendChild(make('h2', '', sheet.title));
  const tabs = make('div', 'tabs');
  sheet.pages.forEach((page, index) => {
    const tab = make('button', index === sheet.active ? 'active' : '', page.title);
    tab.type = 'button';
    tab.addEventListener('click', () => act({ action: 'page', page: index }));
    tabs.appendChild(tab);
  });
  root.appendChild(tabs);
  const page = sheet.pages[sheet.active];
  if (page) {
    const box = make('div', 'page');
    box.style.width = page.width * SCALE + 'px';
    box.style.height = page.height * SCALE + 'px';
    for (const control of page.controls) {
      if (control.visible) box.appendChild(build(control, sheet.active));
    }
    root.appendChild(box);
  }
  // The last help call the sheet made: what a help viewer would open.
  const help = make('p', '', sheet.help
    ? 'Help: ' + sheet.help.file + ', command ' + sheet.help.command + ', topic ' + sheet.help.data
    : '');
  help.id = 'help';
  root.appendChild(help);
  const buttons = make('div', 'buttons');
  for (const [name, label] of [['ok', 'OK'], ['cancel', 'Cancel'], ['apply', 'Apply'],
                               ['help', 'Help']]) {
    const button = make('button', '', label);
    button.type = 'button';
    button.id = 'sheet-' + name;
    button.addEventListener('click', () => act({ action: name }));
    buttons.appendChild(button);
  }
  root.appendChild(buttons);
  restoreFocus();
}

document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && document.body.dataset.sheet) act({ action: 'cancel' });
});
byId('open-document').addEventListener('click', () => act({ action: 'open', sheet: 'document' }));
byId('open-device').addEventListener('click', () => act({ action: 'open', sheet: 'device' }));
send('GET', 'state');
