// Keyboard play without a toolkit: the keys a form binds to its buttons, and what a press of
// one does. The backend turns its own key events into TKey and hands them to PressKey.
#pragma once

#include <cstdint>
#include <map>

namespace vcl {

class TButton;
class TForm;

// A key by what is printed on it. A letter key's code is its upper-case letter, so that
// TKey('A') is the A key, whatever the case or the Shift state.
enum class TKey : std::uint16_t {
  Return = 0x0D,
  Pause = 0x13,
  Space = 0x20,
  Left = 0x25,
  Up = 0x26,
  Right = 0x27,
  Down = 0x28,
};

constexpr TKey LetterKey(char upperCaseLetter) {
  return static_cast<TKey>(static_cast<unsigned char>(upperCaseLetter));
}

// The keys that act on one form whatever control has the focus. A bound key is one click on
// its button; an ignored key does nothing at all (the toolkit does not move the focus with it
// either). Every other key is the toolkit's.
class TKeyBindings {
 public:
  void Bind(TKey key, TButton& button) { keys_[key] = &button; }
  void Ignore(TKey key) { keys_[key] = nullptr; }

  // Whether the key is the form's (bound or ignored) rather than the toolkit's.
  bool Claims(TKey key) const { return keys_.contains(key); }
  // The button the key clicks; null for a key that is ignored or not the form's.
  TButton* ButtonOf(TKey key) const;

 private:
  std::map<TKey, TButton*> keys_;
};

// A key pressed while `form` has the keyboard. `repeated` marks the auto-repeat of a held
// key: a held key is one press. A bound key clicks its button as the mouse would, under the
// same rules: nothing while a message box is open, nothing on a hidden form or for a hidden
// button. Returns whether the form claims the key: if so, the backend must not act on it.
bool PressKey(TForm& form, TKey key, bool repeated);

}  // namespace vcl
