#include "forms/kiroku/kiroku.h"

#include "forms/miti/miti.h"
#include "layouts/kiroku_dfm.h"

using namespace vcl;

Tfrmkiroku* frmkiroku = nullptr;

Tfrmkiroku::Tfrmkiroku(TComponent* Owner) : TForm(Owner) {
  PublishHandlers<Tfrmkiroku>({
      {"btnmodoruClick", &Tfrmkiroku::btnmodoruClick},
  });
  LoadLayout(layouts::kiroku_dfm);
}

// Back to the race window, with its colours as they were before the run.
void Tfrmkiroku::btnmodoruClick(TObject* /*Sender*/) {}
