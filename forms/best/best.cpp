#include "forms/best/best.h"

#include "layouts/best_dfm.h"

using namespace vcl;

Tfrmbest::Tfrmbest(TComponent* Owner) : TForm(Owner) {
  PublishHandlers<Tfrmbest>({
      {"btnmiruClick", &Tfrmbest::btnmiruClick},
  });
  LoadLayout(layouts::best_dfm);
}

// The selected run, or the best one when none is selected.
void Tfrmbest::btnmiruClick(TObject* /*Sender*/) {
  if (lstkiroku->Items.get().empty() || !OnWatch) {
    return;
  }
  OnWatch(lstkiroku->ItemIndex >= 0 ? lstkiroku->ItemIndex.get() : 0);
}
