// The script reader and checker on any text, with the game's windows to check names against:
// no crash, and every message it would print is safe to print (valid UTF-8, no control
// character, no byte-order mark).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/printable.h"
#include "tools/replay/script.h"
#include "vcl/application.h"
#include "vcl/headless/headless_backend.h"

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"

namespace {

// The game's three windows, made once; the checker only reads them.
class GameWindows {
 public:
  GameWindows() : app_(backend_) {
    app_.CreateForm(Form1);
    app_.CreateForm(frmMain);
    app_.CreateForm(frmkiroku);
  }
  const std::vector<std::unique_ptr<vcl::TForm>>& Forms() const { return app_.Forms(); }

 private:
  vcl::headless::HeadlessBackend backend_;
  vcl::TApplication app_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const GameWindows windows;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  fuzz::CheckPrintable(veltora::replay::Quoted(text));
  // The tool reads no further into a text that is not UTF-8.
  if (veltora::replay::FirstNonUtf8Line(text)) {
    return 0;
  }
  veltora::replay::Script script = veltora::replay::ParseScript(text);
  veltora::replay::ResolveScript(script, windows.Forms());
  for (const veltora::replay::Problem& problem : script.problems) {
    fuzz::CheckPrintable(problem.reason);
  }
  return 0;
}
