/*
 * Runs the title window: the constructor publishes the handlers and then loads the layout, each
 * timer tick paints the frame squares in one colour and steps the index kept as text in edtsuji,
 * and the button shows the race window through frmMain.
 */
#include "forms/game2/game2.h"

#include "forms/miti/miti.h"
#include "layouts/game2_dfm.h"

using namespace vcl;

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  PublishHandlers<TForm1>({
      {"Timer1Timer", &TForm1::Timer1Timer},
      {"Button1Click", &TForm1::Button1Click},
  });
  LoadLayout(layouts::game2_dfm);
}

std::array<TPanel*, 62> TForm1::FrameSquares() const {
  return {Panel2,  Panel3,  Panel4,  Panel5,  Panel6,  Panel7,  Panel8,  Panel9,  Panel10,
          Panel11, Panel12, Panel13, Panel14, Panel15, Panel16, Panel17, Panel18, Panel19,
          Panel20, Panel21, Panel22, Panel23, Panel24, Panel25, Panel26, Panel27, Panel28,
          Panel29, Panel30, Panel31, Panel32, Panel33, Panel34, Panel35, Panel36, Panel37,
          Panel38, Panel39, Panel40, Panel41, Panel42, Panel43, Panel44, Panel45, Panel46,
          Panel47, Panel48, Panel49, Panel50, Panel51, Panel52, Panel53, Panel54, Panel55,
          Panel56, Panel57, Panel58, Panel59, Panel60, Panel61, Panel62, Panel63};
}

// One step of the frame's colour cycle: blue, green, yellow, purple, aqua, lime, red.
void TForm1::Timer1Timer(TObject* /*Sender*/) {
  int i = StrToInt(edtsuji->Text);
  // Red is the starting value, so it serves index 7 and also anything else outside 1 to 6.
  TColor color = clRed;
  if (i == 1) {
    color = clBlue;
  } else if (i == 2) {
    color = clGreen;
  } else if (i == 3) {
    color = clYellow;
  } else if (i == 4) {
    color = clPurple;
  } else if (i == 5) {
    color = clAqua;
  } else if (i == 6) {
    color = clLime;
  }
  for (TPanel* square : FrameSquares()) {
    square->Color = color;
  }
  i = ClampedAdd(i, 1);
  // Tick 7 paints red, counts to 8 and stores 1, so 8 itself is not written back from there.
  if (i == 8) {
    i = 1;
  }
  edtsuji->Text = IntToStr(i);
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  frmMain->Show();
}
