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
  static LIST_BOX = 4;
  static CLICK = 1;
  static CLOSE_BOX = 2;
  static ACTIVATED = 3;
  static BOX_CLOSED = 4;
  static KEY = 5;
  static LINE_CHOSEN = 6;
  static LINE_ACTIVATED = 7;
  static INPUT_KIND_SHIFT = 24;
  static KEY_REPEATED = 1 << 16;
  // The keys the component layer knows (its TKey codes), by the browser's names for them.
  static KEY_CODES = {Enter: 0x0D, Pause: 0x13, ' ': 0x20, ArrowLeft: 0x25, ArrowUp: 0x26,
                      ArrowRight: 0x27, ArrowDown: 0x28};
  // The kinds of property write held together (see sleep), one of each per element.
  static PLACE = 0;
  static VISIBILITY = 1;
  static COLOUR = 2;
  static TEXT = 3;
  static FONT = 4;
  static WRITE_KINDS = 5;
  static CENTRE_ON_DESKTOP = 1;
  static CENTRE_OVER_MAIN_WINDOW = 2;
  // A window's frame around its client area (page.css): the border and the title bar.
  static FRAME_BORDER = 1;
  static TITLE_BAR_HEIGHT = 24;

  constructor(area) {
    this.area = area;
    // Told of every timer tick's lateness and its timer's interval in milliseconds (the
    // measuring hook).
    this.onTick = null;
    // Told once the main window has been shown and painted for the first time.
    this.onFirstFrame = null;
    // The desktop's coordinates are the page's divided by this (fitToScreen).
    this.scale = 1;
    // {areaName, leftName, rightName}: where a tap stands for a button (steerByTaps).
    this.tapSteering = [];
    // While set, nothing the player does reaches the program: no click, key or window brought
    // to the front (a watched game, or the game behind one). A close box then calls
    // onClosedWhileShutOut, when set.
    this.inputShutOut = false;
    this.onClosedWhileShutOut = null;
    this.reset();
    // A turn of the page's task queue: it comes at once, after input and painting, and a
    // timeout set from it is not one nested in another (see sleep).
    const turns = new MessageChannel();
    turns.port1.onmessage = () => this.afterTurn();
    this.nextTurn = turns.port2;
    this.onTurn = null;
    document.addEventListener('keydown', (event) => this.keyDown(event), true);
    document.addEventListener('keyup', (event) => this.keyUp(event), true);
    area.addEventListener('pointerdown', (event) => this.tapToSteer(event));
    // A control that sticks out of its panel stays where it is drawn: focus and a selection
    // never scroll what only clips.
    area.addEventListener('scroll', (event) => {
      const scrolled = event.target;
      if (scrolled instanceof Element) {
        scrolled.scrollTop = 0;
        scrolled.scrollLeft = 0;
      }
    }, true);
    area.addEventListener('focusin', (event) => {
      const win = this.windowOf(event.target);
      if (win) {
        win.lastFocused = event.target;
      }
    });
    window.addEventListener('resize', () => this.fitToScreen());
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
    // The property writes of the backend's events while they are held (see sleep): one
    // function per element and kind of write, the last one made, in the order first made.
    this.heldWrites = new Map();
    this.holding = false;
    this.heldSince = 0;
    this.afterHeldWrites = [];
    this.firstFrameSeen = false;
    this.front = null;
    this.chosenLines = new Map();  // a list's id -> the line of its last LINE_* input
  }

  // Windows and controls.

  makeWindow(id, name, caption, clientWidth, clientHeight, ownerId, position) {
    this.writeHeld();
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

    // Without a control to focus, the window itself takes the focus when it comes to the front.
    frame.tabIndex = -1;

    // A press anywhere in a window brings it to the front, as the component layer decides.
    frame.addEventListener('pointerdown', () => {
      if (!frame.classList.contains('front')) {
        this.input(Desktop.ACTIVATED, id);
      }
    }, true);
    const win = {frame, client, title, ownerId, position, placed: false, moved: false,
                 width: clientWidth + 2 * Desktop.FRAME_BORDER,
                 height: clientHeight + Desktop.TITLE_BAR_HEIGHT + 2 * Desktop.FRAME_BORDER,
                 claimedKeys: new Set(), lastFocused: null};
    this.makeMovable(frame, titleBar, () => { win.moved = true; });

    if (ownerId === 0 && this.mainWindowId === 0) {
      this.mainWindowId = id;
    }
    this.windows.set(id, win);
    this.elements.set(id, client);
    this.fitToScreen();
  }

  makeControl(id, name, parentId, kind, focusable) {
    this.writeHeld();
    let element;
    if (kind === Desktop.BUTTON) {
      element = document.createElement('button');
      element.type = 'button';
      element.tabIndex = focusable ? 0 : -1;
      element.addEventListener('click', () => this.input(Desktop.CLICK, id));
    } else if (kind === Desktop.LIST_BOX) {
      element = this.makeListBox(id, focusable);
    } else {
      element = document.createElement('div');
    }
    element.className = kind === Desktop.PANEL ? 'panel' : kind === Desktop.LABEL ? 'label'
                      : kind === Desktop.LIST_BOX ? 'listbox' : 'button';
    element.dataset.name = name;
    if (kind === Desktop.PANEL) {
      // The caption sits under the panel's own controls, centred.
      const caption = document.createElement('span');
      caption.className = 'panel-caption';
      element.append(caption);
    }
    const parent = this.elements.get(parentId);
    parent.append(element);
    this.elements.set(id, element);
    PanelPicture.joined(parent, element);
  }

  // A list of lines: a click chooses one, a double click or Return activates it, the arrow
  // keys choose the one above or below. The program says which is selected (setLines).
  makeListBox(id, focusable) {
    const list = document.createElement('div');
    list.tabIndex = focusable ? 0 : -1;
    list.setAttribute('role', 'listbox');
    const lineAt = (event) => [...list.children].indexOf(event.target.closest('.line'));
    const choose = (kind, line) => {
      if (line >= 0 && line < list.children.length) {
        this.chosenLines.set(id, line);
        this.input(kind, id);
      }
    };
    list.addEventListener('click', (event) => choose(Desktop.LINE_CHOSEN, lineAt(event)));
    list.addEventListener('dblclick', (event) => choose(Desktop.LINE_ACTIVATED, lineAt(event)));
    list.addEventListener('keydown', (event) => {
      const selected = [...list.children].findIndex((line) => line.classList.contains('selected'));
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        choose(Desktop.LINE_CHOSEN, Math.max(0, selected + (event.key === 'ArrowDown' ? 1 : -1)));
      } else if (event.key === 'Enter' && !event.repeat) {
        event.preventDefault();
        choose(Desktop.LINE_ACTIVATED, selected);
      }
    });
    return list;
  }

  setLines(id, lines, selected) {
    this.writeHeld();
    const list = this.elements.get(id);
    const texts = lines.split('\n').slice(0, -1);
    list.replaceChildren(...texts.map((text, index) => {
      const line = document.createElement('div');
      line.className = index === selected ? 'line selected' : 'line';
      line.textContent = text;
      return line;
    }));
  }

  chosenLine(id) {
    return this.chosenLines.has(id) ? this.chosenLines.get(id) : -1;
  }

  place(id, left, top, width, height, fitsText) {
    this.write(id, Desktop.PLACE, () => {
      const style = this.elements.get(id).style;
      style.left = `${left}px`;
      style.top = `${top}px`;
      style.width = fitsText ? 'auto' : `${width}px`;
      style.height = fitsText ? 'auto' : `${height}px`;
    }, {left, top, width, height});
  }

  setVisible(id, visible) {
    this.write(id, Desktop.VISIBILITY, () => {
      this.elements.get(id).style.visibility = visible ? '' : 'hidden';
    }, {visible});
  }

  setColour(id, rgb) {
    this.write(id, Desktop.COLOUR, () => {
      const element = this.elements.get(id);
      // A panel drawn into its container's picture has its face there only: a write of
      // its style would be the browser's work for nothing.
      if (element.tagName !== 'BUTTON' && !PanelPicture.drawsFaceOf(element)) {
        element.style.backgroundColor = rgb < 0 ? 'transparent' : Desktop.css(rgb);
      }
    }, {face: rgb < 0 ? '' : Desktop.css(rgb)});
  }

  setText(id, text) {
    this.write(id, Desktop.TEXT, () => this.showText(id, text), {text});
  }

  showText(id, text) {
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
    const families = `"${family}", "Noto Sans CJK JP", "DejaVu Sans"`;
    const weight = style & 1 ? '700' : '400';
    const slant = style & 2 ? 'italic' : 'normal';
    this.write(id, Desktop.FONT, () => {
      const s = this.elements.get(id).style;
      s.fontFamily = families;
      s.fontSize = `${pixelSize}px`;
      s.fontWeight = weight;
      s.fontStyle = slant;
      s.textDecoration = [style & 4 ? 'underline' : '', style & 8 ? 'line-through' : '']
                             .join(' ').trim() || 'none';
      s.color = Desktop.css(rgb);
    }, {font: `${slant} ${weight} ${pixelSize}px ${families}`, colour: Desktop.css(rgb),
        decorated: (style & 12) !== 0});
  }

  claimKey(windowId, key) {
    this.windows.get(windowId).claimedKeys.add(key);
  }

  showWindow(id) {
    this.writeHeld();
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
    this.writeHeld();
    const win = this.windows.get(id);
    win.frame.hidden = true;
    win.frame.classList.remove('front');
    this.markFront();
  }

  raiseWindow(id) {
    this.writeHeld();
    this.windows.get(id).frame.style.zIndex = ++this.topZ;
    this.markFront();
  }

  clear() {
    this.writeHeld();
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
    const spot = this.designedSpot(win);
    this.keepWhole(win.frame, win.width, win.height, spot ? spot.left : 0, spot ? spot.top : 0);
  }

  // Where the window's rule puts it now, or null where the rule says nothing.
  designedSpot(win) {
    const main = this.windows.get(this.mainWindowId);
    if (win.position === Desktop.CENTRE_ON_DESKTOP) {
      return {left: (this.desktopWidth() - win.client.offsetWidth) / 2 - win.client.offsetLeft,
              top: (this.desktopHeight() - win.client.offsetHeight) / 2 - win.client.offsetTop};
    }
    if (win.position === Desktop.CENTRE_OVER_MAIN_WINDOW && main && main !== win &&
        !main.frame.hidden) {
      return {left: main.frame.offsetLeft + (main.frame.offsetWidth - win.frame.offsetWidth) / 2,
              top: main.frame.offsetTop + (main.frame.offsetHeight - win.frame.offsetHeight) / 2};
    }
    return null;
  }

  // The desktop's size in its own coordinates: the viewport's, undone by the scale.
  desktopWidth() {
    return this.area.clientWidth;
  }

  desktopHeight() {
    return this.area.clientHeight;
  }

  // Keeps the title bar on the desktop, where the player can take hold of it.
  moveWindow(frame, left, top) {
    const keep = 48;
    left = Math.min(Math.max(left, keep - frame.offsetWidth), this.desktopWidth() - keep);
    top = Math.min(Math.max(top, 0), this.desktopHeight() - keep);
    frame.style.left = `${Math.round(left)}px`;
    frame.style.top = `${Math.round(top)}px`;
  }

  // The desktop at its size where the largest window fits the viewport; where it does not,
  // the whole desktop scaled down by one transform until it does. Then every window is put
  // back on the page: one the player never moved where its rule puts it, the others moved
  // no further than they must to be whole on screen.
  fitToScreen() {
    this.writeHeld();
    const viewWidth = document.documentElement.clientWidth;
    const viewHeight = document.documentElement.clientHeight;
    let needWidth = 0;
    let needHeight = 0;
    for (const win of this.windows.values()) {
      needWidth = Math.max(needWidth, win.width);
      needHeight = Math.max(needHeight, win.height);
    }
    const scale = Math.min(1, viewWidth / Math.max(needWidth, 1), viewHeight / Math.max(needHeight, 1));
    if (scale !== this.scale) {
      this.scale = scale;
      const style = this.area.style;
      if (scale === 1) {
        style.transform = style.width = style.height = '';
      } else {
        style.transform = `scale(${scale})`;
        style.width = `${viewWidth / scale}px`;
        style.height = `${viewHeight / scale}px`;
      }
    } else if (scale !== 1) {
      this.area.style.width = `${viewWidth / scale}px`;
      this.area.style.height = `${viewHeight / scale}px`;
    }
    this.keepWindowsOnPage();
  }

  // Puts a frame at (left, top), or as near as it can be and still be whole on the desktop.
  keepWhole(frame, frameWidth, frameHeight, left, top) {
    const right = this.desktopWidth() - frameWidth;
    const bottom = this.desktopHeight() - frameHeight;
    frame.style.left = `${Math.round(Math.max(0, Math.min(left, right)))}px`;
    frame.style.top = `${Math.round(Math.max(0, Math.min(top, bottom)))}px`;
  }

  keepWindowsOnPage() {
    // The main window first: the others' rule places them over it.
    const windows = [...this.windows.values()].sort(
        (a, b) => (b.ownerId === 0) - (a.ownerId === 0));
    for (const win of windows) {
      if (!win.placed) {
        continue;
      }
      const spot = win.moved || win.frame.hidden ? null : this.designedSpot(win);
      // Where it stands, read from its style: a hidden frame has no offsets.
      this.keepWhole(win.frame, win.width, win.height,
                     spot ? spot.left : parseFloat(win.frame.style.left),
                     spot ? spot.top : parseFloat(win.frame.style.top));
    }
    for (const box of this.boxes.values()) {
      this.keepWhole(box, box.offsetWidth, box.offsetHeight, box.offsetLeft, box.offsetTop);
    }
  }

  // A point of the viewport (a pointer event's clientX, clientY) on the desktop.
  toDesktop(clientX, clientY) {
    return {x: clientX / this.scale, y: clientY / this.scale};
  }

  makeMovable(frame, titleBar, onMoved) {
    let grip = null;
    titleBar.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || event.target.closest('.close-box')) {
        return;
      }
      this.writeHeld();
      const at = this.toDesktop(event.clientX, event.clientY);
      grip = {x: at.x - frame.offsetLeft, y: at.y - frame.offsetTop};
      titleBar.setPointerCapture(event.pointerId);
      event.preventDefault();
    });
    titleBar.addEventListener('pointermove', (event) => {
      if (grip) {
        const at = this.toDesktop(event.clientX, event.clientY);
        this.moveWindow(frame, at.x - grip.x, at.y - grip.y);
        if (onMoved) {
          onMoved();
        }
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

  // The shown window highest in the order is the front one; its title bar is lit, and the
  // focus goes to it as on the desktop: to the control it last had, else to its first.
  markFront() {
    let front = null;
    for (const win of this.windows.values()) {
      win.frame.classList.remove('front');
      if (!win.frame.hidden && (!front || +win.frame.style.zIndex > +front.frame.style.zIndex)) {
        front = win;
      }
    }
    if (!front || this.boxes.size > 0) {
      this.front = null;
      return;
    }
    front.frame.classList.add('front');
    if (this.front !== front || !front.frame.contains(document.activeElement)) {
      this.front = front;
      // A desktop that takes no input (a game being watched) leaves the focus where it is.
      if (this.inputShutOut) {
        return;
      }
      const last = front.lastFocused;
      const target = last && this.focusable(front.frame).includes(last)
          ? last : this.focusable(front.frame)[0] || front.frame;
      target.focus({preventScroll: true});
    }
  }

  windowOf(element) {
    const frame = element instanceof Element ? element.closest('.window') : null;
    for (const win of this.windows.values()) {
      if (win.frame === frame) {
        return win;
      }
    }
    return null;
  }

  // The controls of a window that Tab goes through, in the order they were made.
  focusable(frame) {
    return [...frame.querySelectorAll('button, .listbox')].filter(
        (b) => b.tabIndex >= 0 && !b.disabled && b.checkVisibility({visibilityProperty: true}));
  }

  // Tab and Shift+Tab go round the front window's controls (or the open box's) and never
  // leave it.
  tabWithin(frame, backwards) {
    const controls = this.focusable(frame);
    if (controls.length === 0) {
      frame.focus({preventScroll: true});
      return;
    }
    const at = controls.indexOf(document.activeElement);
    const next = at < 0 ? (backwards ? controls.length - 1 : 0)
                        : (at + (backwards ? controls.length - 1 : 1)) % controls.length;
    controls[next].focus({preventScroll: true});
  }

  // On a touch screen a tap on the left half of the element `areaName` presses the button
  // `leftName`, one on its right half `rightName`: the same click as a tap on the button.
  steerByTaps(areaName, leftName, rightName) {
    this.tapSteering.push({areaName, leftName, rightName});
  }

  tapToSteer(event) {
    this.writeHeld();
    if (event.pointerType !== 'touch' || this.boxes.size > 0 || event.target.closest('button')) {
      return;
    }
    for (const steering of this.tapSteering) {
      const area = event.target.closest(`[data-name="${steering.areaName}"]`);
      if (!area) {
        continue;
      }
      const box = area.getBoundingClientRect();
      const name = event.clientX < box.left + box.width / 2 ? steering.leftName
                                                            : steering.rightName;
      const button = this.area.querySelector(`button[data-name="${name}"]`);
      if (button && !button.disabled && button.checkVisibility({visibilityProperty: true})) {
        event.preventDefault();
        button.click();
      }
      return;
    }
  }

  // The modal box: over its owner window, above everything; the desktop takes no clicks
  // while it is open.

  openBox(kind, text, ownerId) {
    this.writeHeld();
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
    const centreX = over ? over.offsetLeft + over.offsetWidth / 2 : this.desktopWidth() / 2;
    const centreY = over ? over.offsetTop + over.offsetHeight / 2 : this.desktopHeight() / 2;
    this.moveWindow(box, centreX - box.offsetWidth / 2, centreY - box.offsetHeight / 2);
    this.boxes.set(id, box);
    this.markFront();
    ok.focus({preventScroll: true});
    return id;
  }

  closeBox(id) {
    this.writeHeld();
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
    this.writeHeld();
    if (this.inputShutOut) {
      return;
    }
    if (event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) {
      const boxes = [...this.boxes.values()];
      const front = boxes.length > 0 ? boxes[boxes.length - 1] : this.frontWindow()?.frame;
      if (front) {
        event.preventDefault();
        this.tabWithin(front, event.shiftKey);
      }
      return;
    }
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
    if (this.inputShutOut) {
      return;
    }
    const key = Desktop.keyCodeOf(event);
    const front = this.frontWindow();
    if (key !== 0 && this.boxes.size === 0 && front && front.claimedKeys.has(key)) {
      event.preventDefault();
      event.stopPropagation();
    }
  }

  // Input and sleep: the backend's loop sleeps here until a timeout or the next input.

  input(kind, id) {
    if (this.inputShutOut) {
      if (kind === Desktop.CLOSE_BOX && this.onClosedWhileShutOut) {
        this.onClosedWhileShutOut();
      }
      return;
    }
    this.writeHeld();
    this.inputs.push((kind << Desktop.INPUT_KIND_SHIFT) | id);
    this.wake();
  }

  nextInput() {
    return this.inputs.length > 0 ? this.inputs.shift() : 0;
  }

  // One timeout per due instant, rounded up so that it never ends before the tick is due.
  // A timeout set from inside another, as this loop's are, lasts at least 4 ms (the
  // browsers' rule for nested timeouts): a shorter one is set from a turn of the task
  // queue, which is not nested; a tick already due waits for that turn only, so input and
  // painting still come in between.
  static SHORTEST_NESTED_TIMEOUT_MS = 4;
  // The property writes of the backend's events reach the page as it goes to sleep. When the
  // next tick is due this soon, they wait for that tick's and go with them, in one frame (a
  // tick armed in a late event falls due a millisecond after its fellows, and the page drew
  // two frames for one step of the road); the ticks run when they are due all the same. No
  // write waits longer than HOLD_AT_MOST_MS, and anything else that touches the page (a new
  // element, a window shown, input, a resize) writes the held ones first.
  static HOLD_FOR_NEXT_TICK_MS = 2;
  static HOLD_AT_MOST_MS = 4;

  sleep(ms, wakeUp) {
    this.wakeUp = wakeUp;
    // The instant the backend wakes for, fixed before the held writes go out: a timeout
    // counted from after them would come as much later as they took.
    const due = performance.now() + ms;
    if (!(ms >= 0 && ms <= Desktop.HOLD_FOR_NEXT_TICK_MS &&
          due - this.heldSince <= Desktop.HOLD_AT_MOST_MS)) {
      this.writeHeld();
    }
    const left = due - performance.now();
    if (this.inputs.length > 0) {
      this.wake();
    } else if (ms >= 0 && left >= Desktop.SHORTEST_NESTED_TIMEOUT_MS) {
      this.wakeTimer = setTimeout(() => this.wake(), Math.ceil(left));
    } else if (ms >= 0) {
      this.onTurn = () => {
        const rest = due - performance.now();
        if (rest > 0) {
          this.wakeTimer = setTimeout(() => this.wake(), Math.ceil(rest));
        } else {
          this.wake();
        }
      };
      this.nextTurn.postMessage(null);
    }
  }

  afterTurn() {
    const onTurn = this.onTurn;
    this.onTurn = null;
    if (onTurn && this.wakeUp) {
      onTurn();
    }
  }

  wake() {
    const wakeUp = this.wakeUp;
    if (wakeUp) {
      this.holding = true;
      this.wakeUp = null;
      clearTimeout(this.wakeTimer);
      this.wakeTimer = null;
      this.onTurn = null;
      wakeUp();
    }
  }

  // A write of the element `id`: made at once, or while the backend's events are held,
  // kept in place of the last one of its kind. `shown` is what it shows, by name, for a
  // panel's picture (PanelPicture.changed).
  write(id, kind, apply, shown) {
    const element = this.elements.get(id);
    if (PanelPicture.drawsPart(element)) {
      const applyToElement = apply;
      apply = () => {
        applyToElement();
        PanelPicture.changed(element, shown);
      };
    }
    if (!this.holding) {
      apply();
      return;
    }
    if (this.heldWrites.size === 0) {
      this.heldSince = performance.now();
    }
    this.heldWrites.set(id * Desktop.WRITE_KINDS + kind, apply);
  }

  writeHeld() {
    if (this.heldWrites.size > 0) {
      const writes = this.heldWrites;
      this.heldWrites = new Map();
      for (const apply of writes.values()) {
        apply();
      }
    }
    if (this.afterHeldWrites.length > 0) {
      const waiting = this.afterHeldWrites;
      this.afterHeldWrites = [];
      for (const then of waiting) {
        then();
      }
    }
  }

  // Calls `then` once the writes of the backend's event under way are on the page: at once
  // outside its events.
  whenWritten(then) {
    if (!this.holding) {
      then();
    } else {
      this.afterHeldWrites.push(then);
    }
  }

  tickFired(latenessMs, intervalMs) {
    if (this.onTick) {
      this.onTick(latenessMs, intervalMs);
    }
  }

  static css(rgb) {
    return `#${rgb.toString(16).padStart(6, '0')}`;
  }
}

// A panel's plain child panels drawn into one picture of its own (a canvas under its other
// controls) rather than each by the browser: showing, hiding or recolouring one is then a
// change of that picture's pixels only. The browser records what takes the pointer in its
// paint, so each element that shows or hides by itself, however it is hidden, makes it
// layerize the page again in that frame, and raster the whole window's layer again.
//
// The children drawn are the panels made before the container's first other control, each
// with no controls of its own and a caption on one line without decoration; one that stops
// being so goes back to being drawn by the browser, with every child after it. They keep
// their elements, with their places, visibility, captions and fonts as the program wrote
// them (their faces are in the picture only, until they go back), but never show by
// themselves (page.css): they take no pointer (the container under them does) and are out
// of the accessibility tree, as decoration is.
class PanelPicture {
  // The picture of a container, and of each child drawn into it, by element.
  static pictures = new WeakMap();
  // The panels' bevel, as page.css draws it (the game's look: protocol_test checks both).
  static BEVEL_LIGHT = '#ffffff';
  static BEVEL_SHADOW = '#a0a0a0';

  static joined(parent, child) {
    const ofParent = PanelPicture.pictures.get(parent);
    if (ofParent && ofParent.container !== parent) {
      // A drawn panel that takes a control of its own is drawn by the browser from now on.
      ofParent.release(parent);
    }
    if (parent.className !== 'panel') {
      return;
    }
    let picture = ofParent && ofParent.container === parent ? ofParent : null;
    if (child.className !== 'panel') {
      if (picture) {
        picture.closed = true;
      }
      return;
    }
    if (!picture) {
      if (parent.children.length > 2) {
        return;  // it had other controls before this one (beside its caption)
      }
      picture = new PanelPicture(parent);
    }
    if (!picture.closed) {
      picture.children.push(child);
      child.toggleAttribute('data-drawn', true);
      PanelPicture.pictures.set(child, picture);
      picture.shown.set(child, PanelPicture.shownBefore(child));
      picture.changed(child, {});
    }
  }

  // Whether the element is drawn into a picture, or holds one.
  static drawsPart(element) {
    return element !== undefined && PanelPicture.pictures.has(element);
  }

  // Whether the element is a child drawn into a picture, its face kept there.
  static drawsFaceOf(element) {
    const picture = PanelPicture.pictures.get(element);
    return picture !== undefined && picture.container !== element;
  }

  static changed(element, shown) {
    const picture = PanelPicture.pictures.get(element);
    if (picture) {
      picture.changed(element, shown);
    }
  }

  constructor(container) {
    this.container = container;
    this.canvas = document.createElement('canvas');
    this.canvas.className = 'panel-picture';
    this.canvas.setAttribute('aria-hidden', 'true');
    // Over the container's own caption, under the controls made after it.
    container.firstChild.after(this.canvas);
    this.context = this.canvas.getContext('2d');
    this.children = [];
    // What the container and each drawn child show, as the desktop writes it.
    this.shown = new Map();
    this.shown.set(container, PanelPicture.shownBefore(container));
    this.closed = false;
    this.drawPending = false;
    PanelPicture.pictures.set(container, this);
    // Captions drawn before their font came are drawn again with it.
    const onFonts = () => {
      if (!this.canvas.isConnected) {
        document.fonts.removeEventListener('loadingdone', onFonts);
        return;
      }
      PanelPicture.captions.clear();
      PanelPicture.sprites.clear();
      this.changed(this.container, {});
    };
    document.fonts.addEventListener('loadingdone', onFonts);
  }

  // What the element shows now: `shown` (as Desktop.write gives it) over what it showed.
  changed(element, shown) {
    const panel = this.shown.get(element);
    if (panel === undefined) {
      return;  // a write held while the child went back to the browser
    }
    Object.assign(panel, shown);
    if (element !== this.container &&
        (panel.text.includes('\n') || (panel.decorated && panel.text !== ''))) {
      // A caption that a picture does not draw as the browser does.
      this.release(element);
      return;
    }
    if (!this.drawPending) {
      this.drawPending = true;
      // Once for all the writes of the task under way, before the browser paints.
      queueMicrotask(() => this.draw());
    }
  }

  static shownBefore(element) {
    const s = element.style;
    return {left: parseInt(s.left, 10) || 0, top: parseInt(s.top, 10) || 0,
            width: parseInt(s.width, 10) || 0, height: parseInt(s.height, 10) || 0,
            visible: s.visibility !== 'hidden', face: null, text: element.firstChild.textContent,
            font: null, colour: null, decorated: false, child: element};
  }

  // The child, and every drawn child after it, go back to being drawn by the browser.
  release(child) {
    const at = this.children.indexOf(child);
    if (at < 0) {
      return;
    }
    for (const released of this.children.splice(at)) {
      const {face} = this.shown.get(released);
      if (face !== null) {
        released.style.backgroundColor = face === '' ? 'transparent' : face;
      }
      released.removeAttribute('data-drawn');
      PanelPicture.pictures.delete(released);
      this.shown.delete(released);
    }
    this.closed = true;
    this.changed(this.container, {});
  }

  // Drawn whole. Tried and taken back (bench/web_page.py beside main's page, cores 12-14): the
  // changed places only, under a clip, spent as much script (+0.2-0.3 % of a core) as it saved
  // in the canvas's flush; with an opaque canvas that drew the container too, the compositor's
  // drawing fell from 1.23-1.37 to 0.97 x the anchor page's (bench/web_trace.py), but the page's
  // CPU came to 0.97 and 1.03 x main's in two runs, where two copies of main's differ by 4 %.
  draw() {
    this.drawPending = false;
    const {width, height} = this.shown.get(this.container);
    const ratio = window.devicePixelRatio || 1;
    const canvas = this.canvas;
    const [pixelsWide, pixelsHigh] = [Math.round(width * ratio), Math.round(height * ratio)];
    if (canvas.width !== pixelsWide || canvas.height !== pixelsHigh) {
      canvas.width = pixelsWide;
      canvas.height = pixelsHigh;
    }
    const c = this.context;
    c.setTransform(ratio, 0, 0, ratio, 0, 0);
    c.clearRect(0, 0, width, height);
    for (const child of this.children) {
      const panel = this.shown.get(child);
      if (!panel.visible || panel.width <= 0 || panel.height <= 0) {
        continue;
      }
      if (panel.font === null || panel.colour === null) {
        // The backend gives every control its font; one without has its container's.
        const inherited = getComputedStyle(child);
        panel.font ??= inherited.font;
        panel.colour ??= inherited.color;
      }
      if (panel.face && panel.text !== '' && ratio === 1) {
        // An opaque captioned panel covers its place whole: drawn once, then copied (the
        // caption is most of the drawing).
        c.drawImage(PanelPicture.spriteOf(panel), panel.left, panel.top);
      } else {
        PanelPicture.drawPanel(c, panel, panel.left, panel.top);
      }
    }
  }

  // The panel's face, bevel and caption, its top left corner at (left, top).
  static drawPanel(c, panel, left, top) {
    const {width: w, height: h} = panel;
    if (panel.face) {
      c.fillStyle = panel.face;
      c.fillRect(left, top, w, h);
    }
    // The bevel of page.css: light along the top and left, the shadow over it along the
    // right and the bottom.
    c.fillStyle = PanelPicture.BEVEL_LIGHT;
    c.fillRect(left, top, w, 1);
    c.fillRect(left, top, 1, h);
    c.fillStyle = PanelPicture.BEVEL_SHADOW;
    c.fillRect(left + w - 1, top, 1, h);
    c.fillRect(left, top + h - 1, w, 1);
    if (panel.text === '') {
      return;
    }
    c.font = panel.font;
    const place = PanelPicture.captionPlace(c, panel);
    c.save();
    c.beginPath();
    c.rect(left, top, w, h);
    c.clip();
    c.fillStyle = panel.colour;
    c.textBaseline = 'alphabetic';
    c.fillText(panel.text, left + place.x, top + place.y);
    c.restore();
  }

  // Opaque captioned panels drawn whole, by everything they show (a few looks in a game).
  static sprites = new Map();
  static SPRITES_KEPT = 64;

  static spriteOf(panel) {
    const key = `${panel.width}x${panel.height}|${panel.face}|${panel.text}|${panel.font}|` +
                panel.colour;
    let sprite = PanelPicture.sprites.get(key);
    if (!sprite) {
      sprite = document.createElement('canvas');
      sprite.width = panel.width;
      sprite.height = panel.height;
      PanelPicture.drawPanel(sprite.getContext('2d'), panel, 0, 0);
      if (PanelPicture.sprites.size >= PanelPicture.SPRITES_KEPT) {
        PanelPicture.sprites.clear();
      }
      PanelPicture.sprites.set(key, sprite);
    }
    return sprite;
  }

  // A caption's place in its panel ({x, y}: the start of its text and its baseline), once
  // per text, font and panel size.
  static captions = new Map();

  static captionPlace(c, panel) {
    const key = `${panel.text}|${panel.font}|${panel.width}x${panel.height}`;
    let place = PanelPicture.captions.get(key);
    if (!place) {
      place = PanelPicture.measureCaption(c, panel);
      if (place.measured) {
        PanelPicture.captions.set(key, place);
      }
    }
    return place;
  }

  // Where the browser lays the caption out, read from the page (a box of no size on its
  // baseline), or, while the panel is not laid out, worked out from the font.
  static measureCaption(c, panel) {
    const caption = panel.child.firstChild;
    if (panel.child.getClientRects().length > 0) {
      const mark = document.createElement('span');
      mark.style.cssText = 'display:inline-block;width:0;height:0';
      caption.append(mark);
      const box = panel.child.getBoundingClientRect();
      const start = caption.getBoundingClientRect();
      const baseline = mark.getBoundingClientRect();
      mark.remove();
      const scale = box.width / panel.width;
      return {measured: true, x: (start.left - box.left) / scale,
              y: (baseline.top - box.top) / scale};
    }
    const metrics = c.measureText(panel.text);
    const ascent = metrics.fontBoundingBoxAscent;
    return {measured: false, x: (panel.width - metrics.width) / 2,
            y: (panel.height - ascent - metrics.fontBoundingBoxDescent) / 2 + ascent};
  }
}
