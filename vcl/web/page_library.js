// The web backend's side of vcl/web/page.h: every call goes to the page object handed to the
// module as `page` (web/desktop.js), with texts turned from UTF-8 into strings.
mergeInto(LibraryManager.library, {
  veltora_page_make_window: function (id, name, caption, clientWidth, clientHeight, ownerId,
                                     position) {
    Module['page'].makeWindow(id, UTF8ToString(name), UTF8ToString(caption), clientWidth,
                              clientHeight, ownerId, position);
  },
  veltora_page_make_control: function (id, name, parentId, kind, focusable) {
    Module['page'].makeControl(id, UTF8ToString(name), parentId, kind, focusable !== 0);
  },
  veltora_page_place: function (id, left, top, width, height, fitsText) {
    Module['page'].place(id, left, top, width, height, fitsText !== 0);
  },
  veltora_page_set_visible: function (id, visible) {
    Module['page'].setVisible(id, visible !== 0);
  },
  veltora_page_set_colour: function (id, rgb) {
    Module['page'].setColour(id, rgb);
  },
  veltora_page_set_text: function (id, text) {
    Module['page'].setText(id, UTF8ToString(text));
  },
  veltora_page_set_lines: function (id, lines, selected) {
    Module['page'].setLines(id, UTF8ToString(lines), selected);
  },
  veltora_page_chosen_line: function (id) {
    return Module['page'].chosenLine(id);
  },
  veltora_page_set_font: function (id, family, pixelSize, style, rgb) {
    Module['page'].setFont(id, UTF8ToString(family), pixelSize, style, rgb);
  },
  veltora_page_claim_key: function (windowId, key) {
    Module['page'].claimKey(windowId, key);
  },
  veltora_page_show_window: function (id) {
    Module['page'].showWindow(id);
  },
  veltora_page_hide_window: function (id) {
    Module['page'].hideWindow(id);
  },
  veltora_page_raise_window: function (id) {
    Module['page'].raiseWindow(id);
  },
  veltora_page_clear: function () {
    Module['page'].clear();
  },
  veltora_page_open_box: function (kind, text, ownerId) {
    return Module['page'].openBox(kind, UTF8ToString(text), ownerId);
  },
  veltora_page_close_box: function (box) {
    Module['page'].closeBox(box);
  },
  // The one place where the program sleeps: the stack unwinds, the browser runs, and the
  // page's wake-up (a timeout or its next input) rewinds it here.
  veltora_page_wait: function (ms) {
    Asyncify.handleSleep(function (wakeUp) {
      Module['page'].sleep(ms, wakeUp);
    });
  },
  veltora_page_next_input: function () {
    return Module['page'].nextInput();
  },
  veltora_page_tick_fired: function (latenessMs, intervalMs) {
    Module['page'].tickFired(latenessMs, intervalMs);
  },
});
