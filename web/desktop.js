// The page's desktop: floating windows with a title bar and a close box, the controls in
// them, and the modal message box. The web backend (vcl/web/web_backend.cpp) calls it through
// vcl/web/page_library.js; it hands the player's input back as a queue of numbers, and wakes
// the backend's sleeping loop when there is some.
'use strict';

class Desktop {
  // What vcl/web/page.h calls ControlKind, InputKind and the places a window goes.
  static PANEL = 1;
  static LABEL = 2;
  static BUTTON = 3;
  static CLICK = 1;
  static CLOSE_BOX = 2;
  static ACTIVATED = 3;
  static BOX_CLOSED = 4;
  static KEY = 5;
  static INPUT_KIND_SHIFT = 24;
  static KEY_REPEATED = 1 << 16;
  // The keys the component layer knows (its TKey codes), by the browser's names for them.
  static KEY_CODES = {Enter: 0x0D, Pause: 0x13, ' ': 0x20, ArrowLeft: 0x25, ArrowUp: 0x26,
                      ArrowRight: 0x27, ArrowDown: 0x28};
  static CENTRE_ON_DESKTOP = 1;
  static CENTRE_OVER_MAIN_WINDOW = 2;

  constructor(area) {
    this.area = area;
    // Told of every timer tick's lateness in milliseconds (the measuring hook).
    this.onTick = null;
    // Told once the main window has been shown and painted for the first time.
    this.onFirstFrame = null;
    this.reset();
    const turns = new MessageChannel();
    turns.port1.onmessage = () => this.wake();
    this.nextTurn = turns.port2;
    document.addEventListener('keydown', (event) => this.keyDown(event), true);
    document.addEventListener('keyup', (event) => this.keyUp(event), true);
  }

  reset() {
    this.elements = new Map();  // id -> element, windows and controls alike
    this.windows = new Map();   // id -> {frame, client, title, ownerId, position, placed}
    this.mainWindowId = 0;
    this.boxes = new Map();
    this.nextBoxId = 1;
    this.topZ = 0;
    this.inputs = [];
    this.wakeUp = null;
    this.wakeTimer = null;
    this.firstFrameSeen = false;
  }

  // Windows and controls.

  makeWindow(id, name, caption, clientWidth, clientHeight, ownerId, position) {
    const frame = document.createElement('div');
    frame.className = 'window';
    frame.dataset.name = name;
    frame.hidden = true;
    const titleBar = document.createElement('div');
    titleBar.className = 'title-bar';
    const title = document.createElement('span');
    title.className = 'caption';
    title.textContent = caption;
    const closeBox = this.makeCloseBox(() => this.input(Desktop.CLOSE_BOX, id));
    titleBar.append(title, closeBox);
    const client = document.createElement('div');
    client.className = 'client';
    client.style.width = `${clientWidth}px`;
    client.style.height = `${clientHeight}px`;
    frame.append(titleBar, client);
    this.area.append(frame);

    // A press anywhere in a window brings it to the front, as the component layer decides.
    frame.addEventListener('pointerdown', () => {
      if (!frame.classList.contains('front')) {
        this.input(Desktop.ACTIVATED, id);
      }
    }, true);
    this.makeMovable(frame, titleBar);

    if (ownerId === 0 && this.mainWindowId === 0) {
      this.mainWindowId = id;
    }
    this.windows.set(id, {frame, client, title, ownerId, position, placed: false,
                          claimedKeys: new Set()});
    this.elements.set(id, client);
  }

  makeControl(id, name, parentId, kind, focusable) {
    let element;
    if (kind === Desktop.BUTTON) {
      element = document.createElement('button');
      element.type = 'button';
      element.tabIndex = focusable ? 0 : -1;
      element.addEventListener('click', () => this.input(Desktop.CLICK, id));
    } else {
      element = document.createElement('div');
    }
    element.className = kind === Desktop.PANEL ? 'panel' : kind === Desktop.LABEL ? 'label' : 'button';
    element.dataset.name = name;
    if (kind === Desktop.PANEL) {
      // The caption sits under the panel's own controls, centred.
      const caption = document.createElement('span');
      caption.className = 'panel-caption';
      element.append(caption);
    }
    this.elements.get(parentId).append(element);
    this.elements.set(id, element);
  }

  place(id, left, top, width, height, fitsText) {
    const style = this.elements.get(id).style;
    style.left = `${left}px`;
    style.top = `${top}px`;
    style.width = fitsText ? 'auto' : `${width}px`;
    style.height = fitsText ? 'auto' : `${height}px`;
  }

  setVisible(id, visible) {
    this.elements.get(id).style.visibility = visible ? '' : 'hidden';
  }

  setColour(id, rgb) {
    const element = this.elements.get(id);
    if (element.tagName !== 'BUTTON') {
      element.style.backgroundColor = rgb < 0 ? 'transparent' : Desktop.css(rgb);
    }
  }

  setText(id, text) {
    const win = this.windows.get(id);
    if (win) {
      win.title.textContent = text;
      return;
    }
    const element = this.elements.get(id);
    if (element.className === 'panel') {
      element.firstChild.textContent = text;
    } else if (element.className === 'label') {
      // An empty caption still takes a line's height and a space's width, as on the
      // desktop, and draws nothing there: no underline either (page.css).
      element.textContent = text === '' ? ' ' : text;
      element.toggleAttribute('data-empty', text === '');
    } else {
      element.textContent = text;
    }
  }

  setFont(id, family, pixelSize, style, rgb) {
    const s = this.elements.get(id).style;
    s.fontFamily = `"${family}", "Noto Sans CJK JP", "DejaVu Sans"`;
    s.fontSize = `${pixelSize}px`;
    s.fontWeight = style & 1 ? '700' : '400';
    s.fontStyle = style & 2 ? 'italic' : 'normal';
    s.textDecoration = [style & 4 ? 'underline' : '', style & 8 ? 'line-through' : '']
                           .join(' ').trim() || 'none';
    s.color = Desktop.css(rgb);
  }

  claimKey(windowId, key) {
    this.windows.get(windowId).claimedKeys.add(key);
  }

  showWindow(id) {
    const win = this.windows.get(id);
    win.frame.hidden = false;
    if (!win.placed) {
      win.placed = true;
      this.placeOnFirstShow(win);
    }
    this.raiseWindow(id);
    if (id === this.mainWindowId && !this.firstFrameSeen) {
      this.firstFrameSeen = true;
      // The frame after this one is the first that shows the window.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        if (this.onFirstFrame) {
          this.onFirstFrame(performance.now());
        }
      }));
    }
  }

  hideWindow(id) {
    const win = this.windows.get(id);
    win.frame.hidden = true;
    win.frame.classList.remove('front');
    this.markFront();
  }

  raiseWindow(id) {
    this.windows.get(id).frame.style.zIndex = ++this.topZ;
    this.markFront();
  }

  clear() {
    for (const win of this.windows.values()) {
      win.frame.remove();
    }
    for (const box of this.boxes.values()) {
      box.remove();
    }
    this.area.classList.remove('modal');
    const wakeUp = this.wakeUp;
    clearTimeout(this.wakeTimer);
    this.reset();
    this.wakeUp = wakeUp;
  }

  // The client area of the main window centred on the desktop; another window's frame
  // centred over the main window's frame, when that one shows.
  placeOnFirstShow(win) {
    const area = this.area.getBoundingClientRect();
    let left = 0;
    let top = 0;
    const main = this.windows.get(this.mainWindowId);
    if (win.position === Desktop.CENTRE_ON_DESKTOP) {
      left = (area.width - win.client.offsetWidth) / 2 - win.client.offsetLeft;
      top = (area.height - win.client.offsetHeight) / 2 - win.client.offsetTop;
    } else if (win.position === Desktop.CENTRE_OVER_MAIN_WINDOW && main && main !== win &&
               !main.frame.hidden) {
      left = main.frame.offsetLeft + (main.frame.offsetWidth - win.frame.offsetWidth) / 2;
      top = main.frame.offsetTop + (main.frame.offsetHeight - win.frame.offsetHeight) / 2;
    }
    this.moveWindow(win.frame, left, top);
  }

  // Keeps the title bar on the desktop, where the player can take hold of it.
  moveWindow(frame, left, top) {
    const area = this.area.getBoundingClientRect();
    const keep = 48;
    left = Math.min(Math.max(left, keep - frame.offsetWidth), area.width - keep);
    top = Math.min(Math.max(top, 0), area.height - keep);
    frame.style.left = `${Math.round(left)}px`;
    frame.style.top = `${Math.round(top)}px`;
  }

  makeMovable(frame, titleBar) {
    let grip = null;
    titleBar.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || event.target.closest('.close-box')) {
        return;
      }
      grip = {x: event.clientX - frame.offsetLeft, y: event.clientY - frame.offsetTop};
      titleBar.setPointerCapture(event.pointerId);
      event.preventDefault();
    });
    titleBar.addEventListener('pointermove', (event) => {
      if (grip) {
        this.moveWindow(frame, event.clientX - grip.x, event.clientY - grip.y);
      }
    });
    const release = () => { grip = null; };
    titleBar.addEventListener('pointerup', release);
    titleBar.addEventListener('pointercancel', release);
  }

  makeCloseBox(onClose) {
    const closeBox = document.createElement('button');
    closeBox.type = 'button';
    closeBox.className = 'close-box';
    closeBox.tabIndex = -1;
    closeBox.title = "Close";
    closeBox.addEventListener('click', onClose);
    return closeBox;
  }

  // The shown window highest in the order is the front one; its title bar is lit.
  markFront() {
    let front = null;
    for (const win of this.windows.values()) {
      win.frame.classList.remove('front');
      if (!win.frame.hidden && (!front || +win.frame.style.zIndex > +front.style.zIndex)) {
        front = win.frame;
      }
    }
    if (front && this.boxes.size === 0) {
      front.classList.add('front');
    }
  }

  // The modal box: over its owner window, above everything; the desktop takes no clicks
  // while it is open.

  openBox(kind, text, ownerId) {
    const id = this.nextBoxId++;
    const box = document.createElement('div');
    box.className = 'window box front';
    const titleBar = document.createElement('div');
    titleBar.className = 'title-bar';
    const title = document.createElement('span');
    title.className = 'caption';
    title.textContent = "VELTORA";
    const close = () => this.input(Desktop.BOX_CLOSED, id);
    titleBar.append(title, this.makeCloseBox(close));
    const body = document.createElement('div');
    body.className = 'box-body';
    const icon = document.createElement('span');
    icon.className = kind === 1 ? 'box-icon error' : 'box-icon information';
    const message = document.createElement('span');
    message.className = 'box-text';
    message.textContent = text;
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.className = 'button box-ok';
    ok.textContent = "OK";
    ok.addEventListener('click', close);
    body.append(icon, message);
    box.append(titleBar, body, ok);
    box.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') {
        close();
      }
    });
    box.style.zIndex = 1000000 + id;
    this.area.append(box);
    this.area.classList.add('modal');
    this.makeMovable(box, titleBar);

    const owner = this.windows.get(ownerId);
    const over = owner ? owner.frame : null;
    const area = this.area.getBoundingClientRect();
    const centreX = over ? over.offsetLeft + over.offsetWidth / 2 : area.width / 2;
    const centreY = over ? over.offsetTop + over.offsetHeight / 2 : area.height / 2;
    this.moveWindow(box, centreX - box.offsetWidth / 2, centreY - box.offsetHeight / 2);
    this.boxes.set(id, box);
    this.markFront();
    ok.focus();
    return id;
  }

  closeBox(id) {
    const box = this.boxes.get(id);
    if (box) {
      box.remove();
      this.boxes.delete(id);
    }
    if (this.boxes.size === 0) {
      this.area.classList.remove('modal');
    }
    this.markFront();
  }

  // The keyboard belongs to the front window. A key it claims goes to the component layer
  // and never to the focused element; Return presses the focused button once, like Space.

  static keyCodeOf(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) {
      return 0;
    }
    if (/^[a-z]$/i.test(event.key)) {
      return event.key.toUpperCase().charCodeAt(0);
    }
    return Desktop.KEY_CODES[event.key] || 0;
  }

  frontWindow() {
    for (const win of this.windows.values()) {
      if (win.frame.classList.contains('front')) {
        return win;
      }
    }
    return null;
  }

  keyDown(event) {
    const key = Desktop.keyCodeOf(event);
    if (key === 0 || this.boxes.size > 0) {
      return;
    }
    const front = this.frontWindow();
    if (front && front.claimedKeys.has(key)) {
      event.preventDefault();
      event.stopPropagation();
      this.input(Desktop.KEY, key | (event.repeat ? Desktop.KEY_REPEATED : 0));
    } else if (key === 0x0D && event.repeat && event.target.tagName === 'BUTTON') {
      event.preventDefault();
    }
  }

  keyUp(event) {
    const key = Desktop.keyCodeOf(event);
    const front = this.frontWindow();
    if (key !== 0 && this.boxes.size === 0 && front && front.claimedKeys.has(key)) {
      event.preventDefault();
      event.stopPropagation();
    }
  }

  // Input and sleep: the backend's loop sleeps here until a timeout or the next input.

  input(kind, id) {
    this.inputs.push((kind << Desktop.INPUT_KIND_SHIFT) | id);
    this.wake();
  }

  nextInput() {
    return this.inputs.length > 0 ? this.inputs.shift() : 0;
  }

  // A timeout comes a millisecond or more after the time it is asked for, later still on a
  // busy machine; and one set from inside another, as this loop's are, lasts at least 4 ms
  // (the browsers' rule for nested timeouts). So the sleep asks for one that ends EARLY_MS
  // early, and the last stretch passes in turns of the page's task queue, which come round
  // at once yet let input and painting in between; the backend sleeps again each turn
  // until its tick is due.
  static EARLY_MS = 2;
  static SHORTEST_TIMEOUT_MS = 4;

  sleep(ms, wakeUp) {
    this.wakeUp = wakeUp;
    if (this.inputs.length > 0) {
      this.wake();
    } else if (ms - Desktop.EARLY_MS >= Desktop.SHORTEST_TIMEOUT_MS) {
      this.wakeTimer = setTimeout(() => this.wake(), ms - Desktop.EARLY_MS);
    } else if (ms >= 0) {
      this.nextTurn.postMessage(null);
    }
  }

  wake() {
    const wakeUp = this.wakeUp;
    if (wakeUp) {
      this.wakeUp = null;
      clearTimeout(this.wakeTimer);
      this.wakeTimer = null;
      wakeUp();
    }
  }

  tickFired(latenessMs) {
    if (this.onTick) {
      this.onTick(latenessMs);
    }
  }

  static css(rgb) {
    return `#${rgb.toString(16).padStart(6, '0')}`;
  }
}
