// What the web backend asks of the page (vcl/web/page_library.js): elements for windows and
// controls, the modal box, and the one place where the program sleeps.
#pragma once

namespace vcl::web::page {

enum class ControlKind { None = 0, Panel = 1, Label = 2, Button = 3, ListBox = 4 };

// Where a window goes the first time it is shown.
constexpr int kWhereDesigned = 0;
constexpr int kCentreOnDesktop = 1;
constexpr int kCentreOverMainWindow = 2;

// The page's input, one int each: the kind in the high byte, the element's id below it;
// for a Key, the key's TKey code, with kKeyRepeated for the auto-repeat of a held key. A list's
// LineChosen (a click on a line) and LineActivated (a double click, or Return on the list)
// come with the line in veltora_page_chosen_line.
enum class InputKind {
  Click = 1,
  CloseBox = 2,
  Activated = 3,
  BoxClosed = 4,
  Key = 5,
  LineChosen = 6,
  LineActivated = 7
};
constexpr int kInputKindShift = 24;
constexpr int kInputIdMask = (1 << kInputKindShift) - 1;
constexpr int kKeyRepeated = 1 << 16;
constexpr int kKeyCodeMask = kKeyRepeated - 1;

// veltora_page_wait's "no timeout".
constexpr double kUntilInput = -1;

}  // namespace vcl::web::page

extern "C" {
// Ids are the backend's own, from 1; a control's parent is a window's or a control's id.
// Names ("Form1", "Form1.Button1") mark the elements for the page's tests.
void veltora_page_make_window(int id, const char* name, const char* caption, int clientWidth,
                              int clientHeight, int ownerId, int position);
// A focusable control takes the keyboard focus (Tab, then Space or Enter presses a button).
void veltora_page_make_control(int id, const char* name, int parentId, int kind, int focusable);
// With fitsText the element takes the size of its text, from the given top left corner.
void veltora_page_place(int id, int left, int top, int width, int height, int fitsText);
void veltora_page_set_visible(int id, int visible);
// 0xRRGGBB, or -1 for none.
void veltora_page_set_colour(int id, int rgb);
// A window's caption or a control's text, UTF-8.
void veltora_page_set_text(int id, const char* text);
// A list's lines, UTF-8, each ended by '\n', and the selected one (from 0; -1 for none).
void veltora_page_set_lines(int id, const char* lines, int selected);
// The line of the list's last LineChosen or LineActivated input, from 0.
int veltora_page_chosen_line(int id);
// family: one the page carries; style: the bits of TFontStyles.
void veltora_page_set_font(int id, const char* family, int pixelSize, int style, int rgb);
// The window claims the key (a TKey code): the page keeps it from the focused element.
void veltora_page_claim_key(int windowId, int key);
void veltora_page_show_window(int id);
void veltora_page_hide_window(int id);
void veltora_page_raise_window(int id);
// Removes every window and box.
void veltora_page_clear(void);

// A modal box with an OK button over the window `ownerId` (0: over the desktop); kind 1 is
// an error. Returns the box's id; its BoxClosed input comes when OK is pressed.
int veltora_page_open_box(int kind, const char* text, int ownerId);
void veltora_page_close_box(int box);

// Sleeps (through Asyncify) for `ms` milliseconds or until the page has input, whichever
// comes first; ms < 0 waits for input only.
void veltora_page_wait(double ms);
// The oldest input not yet taken, or 0.
int veltora_page_next_input(void);
// A tick of a timer of `intervalMs` fires `latenessMs` after it was due.
void veltora_page_tick_fired(double latenessMs, int intervalMs);
}
