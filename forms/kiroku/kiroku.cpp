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
  const std::array<TPanel*, 26> edges{
      frmMain->hasi1,  frmMain->hasi2,  frmMain->hasi3,  frmMain->hasi4,  frmMain->hasi5,
      frmMain->hasi6,  frmMain->hasi7,  frmMain->hasi8,  frmMain->hasi9,  frmMain->hasi10,
      frmMain->hasi11, frmMain->hasi12, frmMain->hasi13, frmMain->hasi14, frmMain->hasi15,
      frmMain->hasi16, frmMain->hasi17, frmMain->hasi18, frmMain->hasi19, frmMain->hasi20,
      frmMain->hasi21, frmMain->hasi22, frmMain->hasi23, frmMain->hasi24, frmMain->hasi25,
      frmMain->hasi26};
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
