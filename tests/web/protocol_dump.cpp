// The page's protocol as the C++ side has it (vcl/web/page.h, vcl/keyboard.h), one line per
// item, for protocol_test.py to hold web/desktop.js and vcl/web/page_library.js against.
//   const NAME VALUE     a constant of desktop.js's Desktop class
//   key NAME CODE        a browser key name in Desktop.KEY_CODES and the TKey code it is
//   letters FIRST LAST   the letter keys' codes, their upper-case letters
//   colour NAME RRGGBB   a colour of the game's look (vcl/show/look.h) that web/page.css
//                        writes itself
//   ring RRGGBB WIDTH INSET LINE   the focus ring (vcl/show/focus_ring.h), LINE solid or dotted
#include <cstdio>

#include "vcl/keyboard.h"
#include "vcl/show/focus_ring.h"
#include "vcl/show/look.h"
#include "vcl/web/page.h"

namespace {

namespace page = vcl::web::page;
using vcl::TKey;

template <class E>
int Code(E value) {
  return static_cast<int>(value);
}

}  // namespace

int main() {
  const struct {
    const char* name;
    int value;
  } constants[] = {
      {"PANEL", Code(page::ControlKind::Panel)},
      {"LABEL", Code(page::ControlKind::Label)},
      {"BUTTON", Code(page::ControlKind::Button)},
      {"LIST_BOX", Code(page::ControlKind::ListBox)},
      {"CLICK", Code(page::InputKind::Click)},
      {"CLOSE_BOX", Code(page::InputKind::CloseBox)},
      {"ACTIVATED", Code(page::InputKind::Activated)},
      {"BOX_CLOSED", Code(page::InputKind::BoxClosed)},
      {"KEY", Code(page::InputKind::Key)},
      {"LINE_CHOSEN", Code(page::InputKind::LineChosen)},
      {"LINE_ACTIVATED", Code(page::InputKind::LineActivated)},
      {"INPUT_KIND_SHIFT", page::kInputKindShift},
      {"KEY_REPEATED", page::kKeyRepeated},
      {"CENTRE_ON_DESKTOP", page::kCentreOnDesktop},
      {"CENTRE_OVER_MAIN_WINDOW", page::kCentreOverMainWindow},
  };
  for (const auto& constant : constants) {
    std::printf("const %s %d\n", constant.name, constant.value);
  }
  const struct {
    const char* name;
    TKey key;
  } keys[] = {
      {"Enter", TKey::Return},   {"Pause", TKey::Pause}, {"' '", TKey::Space},
      {"ArrowLeft", TKey::Left}, {"ArrowUp", TKey::Up},  {"ArrowRight", TKey::Right},
      {"ArrowDown", TKey::Down},
  };
  for (const auto& key : keys) {
    std::printf("key %s %d\n", key.name, Code(key.key));
  }
  std::printf("letters %d %d\n", Code(vcl::LetterKey('A')), Code(vcl::LetterKey('Z')));
  const struct {
    const char* name;
    vcl::show::Rgb rgb;
  } colours[] = {
      {"buttonFace", vcl::show::RgbOf(vcl::clBtnFace)},
      {"highlight", vcl::show::RgbOf(vcl::clHighlight)},
      {"bevelLight", vcl::show::kBevelLight},
      {"bevelShadow", vcl::show::kBevelShadow},
  };
  for (const auto& colour : colours) {
    std::printf("colour %s %06x\n", colour.name, static_cast<unsigned>(colour.rgb));
  }
  const vcl::show::FocusRing& ring = vcl::show::kFocusRing;
  std::printf("ring %06x %d %d %s\n", static_cast<unsigned>(ring.rgb), ring.width, ring.inset,
              ring.line == vcl::show::RingLine::Solid ? "solid" : "dotted");
  return 0;
}
