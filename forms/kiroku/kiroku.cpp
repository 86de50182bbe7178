#include "forms/kiroku/kiroku.h"

#include <array>
#include <cstddef>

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

// Back to the race window, with its colours as they were before the run, and the record
// screen made ready for the next result.
void Tfrmkiroku::btnmodoruClick(TObject* /*Sender*/) {
  frmMain->dodai->Color = clGray;
  frmMain->hosi1->Color = clGray;
  frmMain->hosi2->Color = clGray;
  const std::array<TPanel*, 26> edges = frmMain->EdgePanels();
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // The layout's stripes: odd rows (index 0 and 13 are row 1) money green, even sky blue.
    edges[i]->Color = (i % 13) % 2 == 0 ? clMoneyGreen : clSkyBlue;
  }
  frmMain->point1->Visible = false;
  frmMain->Tcolor->Enabled = false;
  lblkiroku->Caption = "";
  lblsanketa->Caption = "";
  // A four-digit result would otherwise stay behind a later one, on its black panel.
  lblyonketa->Caption = "";
  dodai->Color = clHighlight;
  lblbun->Font.Color = clWhite;
  btnmodoru->Font.Color = clWindowText;
  Close();
  frmMain->Show();
}
