#include "forms/miti/miti.h"

#include "forms/kiroku/kiroku.h"
#include "layouts/miti_dfm.h"

using namespace vcl;

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TComponent* Owner) : TForm(Owner) {
  PublishHandlers<TfrmMain>({
      {"btnstartClick", &TfrmMain::btnstartClick},
      {"Button1Click", &TfrmMain::Button1Click},
      {"Button2Click", &TfrmMain::Button2Click},
      {"TsukoaTimer", &TfrmMain::TsukoaTimer},
      {"TmitiTimer", &TfrmMain::TmitiTimer},
      {"ThasiTimer", &TfrmMain::ThasiTimer},
      {"TbatuTimer", &TfrmMain::TbatuTimer},
      {"TmaruTimer", &TfrmMain::TmaruTimer},
      {"TcolorTimer", &TfrmMain::TcolorTimer},
  });
  LoadLayout(layouts::miti_dfm);
}

// The handlers of a run come with the game itself; until then the buttons do nothing.
void TfrmMain::btnstartClick(TObject* /*Sender*/) {}
void TfrmMain::Button1Click(TObject* /*Sender*/) {}
void TfrmMain::Button2Click(TObject* /*Sender*/) {}
void TfrmMain::TsukoaTimer(TObject* /*Sender*/) {}
void TfrmMain::TmitiTimer(TObject* /*Sender*/) {}
void TfrmMain::ThasiTimer(TObject* /*Sender*/) {}
void TfrmMain::TbatuTimer(TObject* /*Sender*/) {}
void TfrmMain::TmaruTimer(TObject* /*Sender*/) {}
void TfrmMain::TcolorTimer(TObject* /*Sender*/) {}
