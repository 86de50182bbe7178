#include "vcl/keyboard.h"

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/form.h"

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
  if (repeated || button == nullptr) {
    return true;
  }
  const bool boxOpen = Application != nullptr && !Application->OpenMessageBoxes().empty();
  if (!boxOpen && form.Visible && button->Visible) {
    button->Click();
  }
  return true;
}

}  // namespace vcl
