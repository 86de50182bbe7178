#include "app/startup.h"

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/vcl.h"

namespace veltora {

int RunGuarded(const std::function<void()>& startUp) {
  using vcl::Application;
  try {
    startUp();
  } catch (const vcl::Exception& exception) {
    Application->ShowException(&exception);
    return 1;
  } catch (...) {
    const vcl::Exception exception("");
    Application->ShowException(&exception);
    return 1;
  }
  return 0;
}

int RunGame() {
  return RunGuarded([] {
    using vcl::Application;
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->CreateForm(frmMain);
    Application->CreateForm(frmkiroku);
    Application->Run();
  });
}

}  // namespace veltora
