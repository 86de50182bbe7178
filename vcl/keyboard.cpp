/*
 * Looks up the button bound to a key and turns a press into a click.
 */
#include "vcl/keyboard.h"

#include "vcl/controls.h"
#include "vcl/form.h"
#include "vcl/show/rules.h"

namespace vcl {

TButton* TKeyBindings::ButtonOf(TKey key) const {
  const auto found = keys_.find(key);
  return found != keys_.end() ? found->second : nullptr;
}

bool PressKey(TForm& form, TKey key, bool repeated) {
  if (!form.Keys.Claims(key)) {
    return false;
  }
  TButton* button = form.Keys.ButtonOf(key);
  // An auto-repeat or an ignored key is still claimed, so the backend leaves it alone.
  if (repeated || button == nullptr) {
    return true;
  }
  if (!show::RefuseClick(form, *button)) {
    button->Click();
  }
  return true;
}

}  // namespace vcl
