#include "app/startup.h"

#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/vcl.h"

namespace veltora {

int RunGame() {
  using vcl::Application;
  try {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->CreateForm(frmMain);
    Application->CreateForm(frmkiroku);
    Application->Run();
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

}  // namespace veltora
