'use strict';
// Pixels per dialog unit.
const SCALE = 2;
const token = new URLSearchParams(location.search).get('t') || '';
// The requests not yet sent, oldest first, and whether one is on its way.
const waiting = [];
let sending = false;
// The number of the last request made; each answer is drawn knowing the
// number of the request it answers.
let lastNumber = 0;
let pending = 0;
let focusId = null;
// The focused field's selection: its start, end and direction.
let caret = null;
// What was typed into each edit that the server has not answered yet, by
// the edit's key (its window and control id): the text, and the number of
// the request that carries it. An answer to an older request was made
// before the server had that text, so the edit keeps what was typed.
const typed = new Map();
// The number of the request whose answer is being drawn.
let answering = 0;
// While the page is drawn again its inputs go away: their blur is not the
// person's.
let rendering = false;
// The control the pointer was last reported over ('' for none).
let pointerOver = null;
// Whether the last state drawn shows a message box.
let boxShown = false;

// The keys sent on to the focused control, by their virtual key codes.
const VIRTUAL_KEYS = {
  ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28,
  Home: 0x24, End: 0x23, PageUp: 0x21, PageDown: 0x22,
};
const ARROWS = ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown'];
// The scroll codes: the thumb moved to a position and dropped there, the end of the scroll.
const SB_THUMBPOSITION = 4;
const SB_THUMBTRACK = 5;
const SB_ENDSCROLL = 8;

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
  if (!response.ok) {
    const failure = new Error(data.error || ('status ' + response.status));
    // A refusal that carries the sheets' state (settings that could not be
    // stored) shows it: the page draws what is open now.
    if (data.sheet !== undefined) failure.state = data;
    throw failure;
  }
  return data;
}

// Requests go one after the other, in the order the person made them.
// With `follow`, the focus goes where the answer says the dialog put it.
// Text typed into an edit while the request before it is still waiting to
// go out replaces that request's text: the edit gets what it holds now, in
// one request.
function send(method, path, body, follow) {
  const last = waiting[waiting.length - 1];
  if (body && body.action === 'type' && last && last.body && last.body.action === 'type' &&
      editKey(last.body) === editKey(body)) {
    last.body.text = body.text;
    return last.number;
  }
  const request = { method, path, body, follow: follow === true, number: ++lastNumber };
  waiting.push(request);
  setBusy(1);
  if (!sending) sendNext();
  return request.number;
}

async function sendNext() {
  sending = true;
  while (waiting.length > 0) {
    const next = waiting.shift();
    // A message box takes all input until it is answered: what the person
    // did before it showed (the click whose leaving the edit opened it) is
    // lost, as under any modal box, and no refusal is shown beside the box.
    if (boxShown && next.method === 'POST' && next.body && next.body.action !== 'answer') {
      forgetTyped(next.number);
      setBusy(-1);
      continue;
    }
    try {
      const state = await request(next.method, next.path, next.body);
      answering = next.number;
      byId('error').textContent = '';
      render(state, next.follow);
    } catch (failure) {
      answering = next.number;
      byId('error').textContent = failure.message;
      try {
        if (failure.state) render(failure.state, false);
      } catch (drawing) {
        byId('error').textContent = failure.message + '; ' + drawing.message;
      }
    } finally {
      // The server has answered what was typed with this request or before.
      forgetTyped(next.number);
      setBusy(-1);
    }
  }
  sending = false;
}

// The key of the edit an action is for: its window and its control.
function editKey(target) {
  return (target.dialog !== undefined ? 'dialog ' + target.dialog : 'page ' + target.page) +
      ' control ' + target.control;
}

// Drops what was typed into edits whose text the server has answered by the
// request `number`.
function forgetTyped(number) {
  for (const [key, entry] of typed) {
    if (entry.number <= number) typed.delete(key);
  }
}

// Sends an edit's text as typed, and keeps it for the edit until its answer.
function sendTyped(target, text) {
  typed.set(editKey(target), {
    text: text,
    number: act(Object.assign({ action: 'type', text: text }, target)),
  });
}

// The text an edit shows: what was typed into it and is not answered yet,
// else the server's.
function editText(target, text) {
  const entry = typed.get(editKey(target));
  return entry !== undefined && entry.number > answering ? entry.text : text;
}

function act(action, follow) { return send('POST', 'action', action, follow); }

function make(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// A drop-down combo box's template height includes its open list; closed
// it is one line high.
const CLOSED_COMBO_HEIGHT = 12;
const CBS_SIMPLE = 1;

function place(node, control) {
  node.classList.add('control');
  node.style.left = control.x * SCALE + 'px';
  node.style.top = control.y * SCALE + 'px';
  node.style.width = control.width * SCALE + 'px';
  const dropDown = control.kind === 'combo' && ((control.style || 0) & 3) !== CBS_SIMPLE;
  const height = dropDown ? Math.min(control.height, CLOSED_COMBO_HEIGHT) : control.height;
  node.style.height = height * SCALE + 'px';
  node.dataset.id = String(control.id);
  // The window class and style the template gave, for whoever checks the drawing.
  node.dataset.className = control.className || '';
  node.dataset.style = String(control.style || 0);
  return node;
}

// Whether `outer`'s rectangle holds `inner`'s and is larger.
function holds(outer, inner) {
  return outer !== inner && outer.x <= inner.x && outer.y <= inner.y &&
      outer.x + outer.width >= inner.x + inner.width &&
      outer.y + outer.height >= inner.y + inner.height &&
      (outer.width > inner.width || outer.height > inner.height);
}

// Whether a control only shows (texts, frames, pictures, drawn items that are
// no buttons) and takes no input of its own.
function onlyShows(control) {
  return control.kind === 'text' || control.kind === 'group' || control.kind === 'picture' ||
      control.kind === 'other' || (control.kind === 'drawn' && !control.clickable);
}

// The stacking of a window's controls: a control lies above every control
// whose rectangle holds it (a frame, a group box or a drawn backdrop lies
// beneath what it holds, wherever the template lists it), and at one depth
// what takes input lies above what only shows, so that a frame listed after
// the controls it holds takes neither their clicks nor their looks.
function layerOf(control, controls) {
  let depth = 0;
  for (const other of controls) {
    if (holds(other, control)) ++depth;
  }
  return 2 * depth + (onlyShows(control) ? 0 : 1);
}

// An owner-drawn item: the text it drew, as a transparent SVG layer over its
// pixels (the pixels show it; the layer lets it be found and selected).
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

// Sends the keys named to the control instead of the browser's own handling.
function sendKeys(element, target, keys) {
  element.addEventListener('keydown', (event) => {
    if (!keys.includes(event.key) || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    // After a key the focus is where the dialog put it, maybe on another control.
    act(Object.assign({ action: 'key', key: VIRTUAL_KEYS[event.key] }, target), true);
  });
}

function buttonText(id) {
  return { 1: 'OK', 2: 'Cancel', 6: 'Yes', 7: 'No' }[id] || String(id);
}

// `where` is { page: n } or { dialog: n }.
function build(control, where) {
  const target = Object.assign({ control: control.id }, where);
  const click = () => act(Object.assign({ action: 'click' }, target));
  let node;
  switch (control.kind) {
    case 'button':
      node = make('button', '', control.text);
      node.type = 'button';
      node.addEventListener('click', click);
      sendKeys(node, target, ARROWS);
      break;
    case 'check':
    case 'radio': {
      node = make('label');
      const box = make('input');
      box.type = control.kind === 'check' ? 'checkbox' : 'radio';
      box.checked = control.checked;
      // A three-state box in its third state: neither ticked nor clear.
      box.indeterminate = control.indeterminate === true;
      box.disabled = !control.enabled;
      box.addEventListener('click', (event) => { event.preventDefault(); click(); });
      sendKeys(box, target, ARROWS);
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
      node.value = editText(target, control.text);
      node.addEventListener('input', () => sendTyped(target, node.value));
      // Leaving the edit: the page stores what was typed.
      node.addEventListener('blur', () => {
        if (!rendering) act(Object.assign({ action: 'leave' }, target));
      });
      break;
    case 'combo':
      if (control.editable) {
        // An edit to type in, and the list to choose from.
        node = make('span', 'editable');
        const field = make('input');
        field.type = 'text';
        field.value = editText(target, control.text);
        field.disabled = !control.enabled;
        field.addEventListener('input', () => sendTyped(target, field.value));
        field.addEventListener('blur', () => {
          if (!rendering) act(Object.assign({ action: 'leave' }, target));
        });
        const list = make('select');
        list.disabled = !control.enabled;
        list.appendChild(make('option', '', ''));
        control.items.forEach((item, index) => {
          const option = make('option', '', item);
          option.value = String(index);
          list.appendChild(option);
        });
        list.addEventListener('change', () => {
          if (list.value !== '') {
            act(Object.assign({ action: 'select', index: Number(list.value) }, target));
          }
        });
        node.append(field, list);
        break;
      }
    // falls through: a combo box without an edit is a list to choose from
    case 'list':
      node = make('select');
      if (control.kind === 'list') node.size = Math.max(2, control.items.length);
      node.multiple = control.multiple === true;
      control.items.forEach((item, index) => {
        const option = make('option', '', item);
        option.value = String(index);
        option.selected = node.multiple ? control.selected.includes(index)
                                        : index === control.selection;
        node.appendChild(option);
      });
      if (node.multiple) {
        // Each click goes to the list with the keys held; the list's own
        // answer is what the page shows next.
        node.addEventListener('mousedown', (event) => {
          const option = event.target.closest('option');
          if (!option || node.disabled) return;
          event.preventDefault();
          const keys = [];
          if (event.ctrlKey || event.metaKey) keys.push('control');
          if (event.shiftKey) keys.push('shift');
          act(Object.assign({ action: 'select', index: Number(option.value), keys }, target));
        });
      } else {
        node.addEventListener('change', () => {
          act(Object.assign({ action: 'select', index: Number(node.value) }, target));
        });
      }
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
    case 'scrollbar': {
      // The thumb's range: the last position leaves a page showing.
      node = make('input', control.vertical ? 'vertical' : '');
      node.type = 'range';
      node.min = String(control.low);
      node.max = String(control.high - Math.max(control.page - 1, 0));
      node.step = '1';
      node.value = String(control.position);
      // Dropping the thumb: it was dragged there, dropped, and the scroll ends.
      node.addEventListener('change', () => {
        const position = Number(node.value);
        for (const code of [SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL]) {
          act(Object.assign({ action: 'scroll', code: code, position: position }, target));
        }
      });
      sendKeys(node, target, Object.keys(VIRTUAL_KEYS));
      break;
    }
    case 'picture':
      node = make('div', 'picture');
      if (control.pixels) {
        const picture = make('img');
        picture.alt = '';
        picture.src = control.pixels;
        node.appendChild(picture);
      }
      break;
    case 'drawn':
      node = make('div', 'drawn');
      if (control.pixels) {
        const picture = make('img');
        picture.alt = '';
        picture.src = control.pixels;
        node.appendChild(picture);
      }
      node.appendChild(drawing(control));
      if (control.clickable) {
        node.classList.add('clickable');
        node.tabIndex = 0;
        // A pointer's click carries its point in the window's pixels, so that
        // a picture with hot spots finds where it was pressed; a key's does not.
        node.addEventListener('click', (event) => {
          if (event.detail === 0) {
            click();
            return;
          }
          act(Object.assign({ action: 'click' }, target, pointIn(node.parentNode, event)));
        });
        sendKeys(node, target, ARROWS);
      }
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
  caret = active && typeof active.selectionStart === 'number'
    ? { start: active.selectionStart, end: active.selectionEnd,
        direction: active.selectionDirection || 'none' }
    : null;
}

// The focus back on the control that had it, and in a field the selection
// and caret where the person left them (within the field's text, should the
// answer have changed it).
function restoreFocus() {
  if (focusId === null) return;
  const owner = document.querySelector('.window.top [data-id="' + focusId + '"]');
  if (!owner) return;
  const target = owner.matches('label, .editable') ? owner.querySelector('input') : owner;
  target.focus();
  if (caret !== null && typeof target.setSelectionRange === 'function') {
    target.setSelectionRange(caret.start, caret.end, caret.direction);
  }
}

// The point of a window's box an event happened at, in the window's pixels
// (SCALE pixels to a dialog unit, as the window's own): from the inside of
// its border, where its controls are placed.
function pointIn(box, event) {
  const rect = box.getBoundingClientRect();
  return {
    x: Math.floor(event.clientX - rect.left - box.clientLeft),
    y: Math.floor(event.clientY - rect.top - box.clientTop),
  };
}

// A page or dialog: its controls at their places. Clicks that reach no
// control of its own (its background, texts, pictures, drawn pictures that
// are not buttons) go to the window at their point, and the pointer moving
// over it is reported when it comes over another control or moves over a
// picture, so that pictures with hot spots answer as they would.
function windowBox(window, where, className, cursor) {
  const box = make('div', className);
  box.style.width = window.width * SCALE + 'px';
  box.style.height = window.height * SCALE + 'px';
  const shown = window.controls.filter((control) => control.visible);
  for (const control of shown) {
    const node = build(control, where);
    node.style.zIndex = String(layerOf(control, shown));
    box.appendChild(node);
  }
  if (!className.includes('top')) return box;
  if (cursor && cursor.image) {
    box.style.cursor = 'url("' + cursor.image + '") ' + cursor.x + ' ' + cursor.y + ', auto';
  } else if (cursor && cursor.system === 'wait') {
    box.style.cursor = 'wait';
  }
  const passes = (target) => target === box ||
      (target.closest && target.closest('.control') &&
       target.closest('.control').matches('span.control, .picture, .drawn:not(.clickable)'));
  box.addEventListener('click', (event) => {
    if (!passes(event.target)) return;
    act(Object.assign({ action: 'clickat' }, where, pointIn(box, event)));
  });
  box.addEventListener('mousemove', (event) => {
    const owner = event.target.closest ? event.target.closest('[data-id]') : null;
    const over = owner ? owner.dataset.id : '';
    const picture = owner !== null && owner.matches('.picture, .drawn');
    if (pending > 0 || (over === pointerOver && !picture)) return;
    pointerOver = over;
    act(Object.assign({ action: 'move' }, where, pointIn(box, event)));
  });
  return box;
}

// A message box over everything: its caption, its text, its buttons.
function messageBox(box) {
  const node = make('div', 'window top box');
  node.setAttribute('role', 'alertdialog');
  node.appendChild(make('h3', '', box.caption));
  node.appendChild(make('p', '', box.text));
  const buttons = make('div', 'buttons');
  for (const id of box.buttons) {
    const button = make('button', '', buttonText(id));
    button.type = 'button';
    button.dataset.button = String(id);
    button.addEventListener('click', () => act({ action: 'answer', button: id }));
    buttons.appendChild(button);
  }
  node.appendChild(buttons);
  return node;
}

// Each dialog centred over the window it was opened from (the page, or the
// dialog under it), then moved to lie wholly inside the page: a dialog wider
// than its parent would otherwise reach past the page's left edge, where
// nothing can be scrolled to. Where the page is too narrow for it, its left
// edge stays in view.
function placeDialogs(layers) {
  const origin = layers.getBoundingClientRect();
  // The page's edges in the layer box's coordinates.
  const pageLeft = -(origin.left + window.scrollX);
  const pageTop = -(origin.top + window.scrollY);
  const pageRight = pageLeft + document.documentElement.clientWidth;
  const page = layers.querySelector(':scope > .page');
  let parent = page
    ? { left: page.offsetLeft, top: page.offsetTop, width: page.offsetWidth,
        height: page.offsetHeight }
    : { left: 0, top: 0, width: layers.offsetWidth, height: layers.offsetHeight };
  for (const frame of layers.querySelectorAll(':scope > .dialog-frame')) {
    const width = frame.offsetWidth;
    const height = frame.offsetHeight;
    let left = parent.left + (parent.width - width) / 2;
    let top = parent.top + (parent.height - height) / 2;
    left = Math.max(pageLeft, Math.min(left, pageRight - width));
    top = Math.max(pageTop, top);
    frame.style.left = Math.round(left) + 'px';
    frame.style.top = Math.round(top) + 'px';
    parent = { left: left, top: top, width: width, height: height };
  }
}

// What the open sheet is told once the printer's settings were stored
// elsewhere since it read them; null hides the notice.
function showChanged(text) {
  const notice = byId('changed');
  notice.textContent = text || '';
  notice.hidden = !text;
}

// While the person looks at a sheet and nothing is on its way, the page
// asks every two seconds whether another sheet or program stored the
// printer's settings, so that the sheet says so before its OK.
setInterval(async () => {
  if (sending || waiting.length > 0 || !document.body.dataset.sheet) return;
  try {
    const answer = await request('GET', '/changed');
    if (!sending && waiting.length === 0) showChanged(answer.changed);
  } catch (failure) {
    // The next poll or action tells.
  }
}, 2000);

function render(state, follow) {
  rememberFocus();
  rendering = true;
  byId('printer').textContent = 'Printer ' + state.printer;
  byId('message').textContent = state.message || '';
  const root = byId('sheet');
  root.replaceChildren();
  rendering = false;
  byId('start').hidden = state.sheet !== null;
  showChanged(state.sheet ? state.sheet.changed : null);
  document.body.dataset.sheet = state.sheet ? state.sheet.kind : '';
  document.body.dataset.dialogs = state.sheet ? String(state.sheet.dialogs.length) : '0';
  boxShown = !!(state.sheet && state.sheet.box);
  document.body.dataset.box = boxShown ? '1' : '0';
  if (!state.sheet) return;
  const sheet = state.sheet;
  // Only the top layer takes input: the box, else the last dialog, else the sheet.
  const covered = sheet.box !== null || sheet.dialogs.length > 0;
  root.appendChild(make('h2', '', sheet.title));
  const tabs = make('div', 'tabs');
  sheet.pages.forEach((page, index) => {
    const tab = make('button', index === sheet.active ? 'active' : '', page.title);
    tab.type = 'button';
    tab.disabled = covered;
    tab.addEventListener('click', () => act({ action: 'page', page: index }));
    tabs.appendChild(tab);
  });
  root.appendChild(tabs);
  const page = sheet.pages[sheet.active];
  const layers = make('div', 'layers');
  if (page) {
    const top = sheet.dialogs.length === 0 && sheet.box === null;
    layers.appendChild(windowBox(page, { page: sheet.active }, 'window page' + (top ? ' top' : ''),
                                 sheet.cursor));
  }
  sheet.dialogs.forEach((dialog, index) => {
    const top = index === sheet.dialogs.length - 1 && sheet.box === null;
    const frame = make('div', 'dialog-frame');
    frame.setAttribute('role', 'dialog');
    frame.appendChild(make('h3', '', dialog.title));
    frame.appendChild(windowBox(dialog, { dialog: dialog.index },
                                'window dialog' + (top ? ' top' : ''), sheet.cursor));
    layers.appendChild(frame);
  });
  if (sheet.box !== null) layers.appendChild(messageBox(sheet.box));
  root.appendChild(layers);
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
    button.disabled = covered;
    button.addEventListener('click', () => act({ action: name }));
    buttons.appendChild(button);
  }
  root.appendChild(buttons);
  placeDialogs(layers);
  // After a key: the control the dialog gave the focus to.
  const topWindow = sheet.dialogs.length > 0 ? sheet.dialogs[sheet.dialogs.length - 1] : page;
  if (follow && topWindow && topWindow.focus !== null && topWindow.focus !== undefined) {
    focusId = String(topWindow.focus);
    caret = null;
  }
  restoreFocus();
}

// Escape: a box's Cancel (OK when OK is its only button), else the top
// dialog's Cancel, else the sheet's.
document.addEventListener('keydown', (event) => {
  if (event.key !== 'Escape' || !document.body.dataset.sheet) return;
  const box = document.querySelector('.box');
  if (box) {
    const buttons = Array.from(box.querySelectorAll('button')).map((b) => b.dataset.button);
    if (buttons.includes('2')) act({ action: 'answer', button: 2 });
    else if (buttons.length === 1 && buttons[0] === '1') act({ action: 'answer', button: 1 });
    return;
  }
  act({ action: 'cancel' });
});
byId('open-document').addEventListener('click', () => act({ action: 'open', sheet: 'document' }));
byId('open-device').addEventListener('click', () => act({ action: 'open', sheet: 'device' }));
send('GET', 'state');
