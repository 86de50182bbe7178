/*
 * Creates the game's three windows and runs its message loop inside a guard that turns an escaping
 * exception into a shown message and status 1.
 */
#include "app/startup.h"

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/vcl.h"

namespace veltora {

// vcl::Application must already be set: the handlers show the failure through it.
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
  return RunGameWith({});
}

int RunGameWith(const std::function<void()>& beforeRun) {
  return RunGuarded([&beforeRun] {
    using vcl::Application;
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->CreateForm(frmMain);
    Application->CreateForm(frmkiroku);
    // RunGame passes an empty function, and calling that would throw. What beforeRun itself throws
    // reaches the guard too, and the loop is then not started.
    if (beforeRun) {
      beforeRun();
    }
    Application->Run();
  });
}

}  // namespace veltora
