#include "forms/miti/miti.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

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
  // Keyboard play: the arrows and A/D steer, P and Pause start and pause. The arrows only
  // steer here: Up and Down do nothing, and none of them moves the focus (Tab still does).
  Keys.Bind(TKey::Left, *Button1);
  Keys.Bind(LetterKey('A'), *Button1);
  Keys.Bind(TKey::Right, *Button2);
  Keys.Bind(LetterKey('D'), *Button2);
  Keys.Bind(LetterKey('P'), *btnstart);
  Keys.Bind(TKey::Pause, *btnstart);
  Keys.Ignore(TKey::Up);
  Keys.Ignore(TKey::Down);
}

namespace {

// "→" opens the centre-star mode when the lane-press balance stands at this count.
constexpr int kTriggerCount = 7;

// One row of a scripted motion: the old position goes, then the new one shows.
struct Step {
  TControl* hide;
  TControl* show;
};

// Carries out the row of `step` (from 1); a step without a row changes nothing.
void Perform(std::span<const Step> rows, int step) {
  if (step < 1 || static_cast<std::size_t>(step) > rows.size()) {
    return;
  }
  const Step& row = rows[static_cast<std::size_t>(step) - 1];
  if (row.hide != nullptr) {
    row.hide->Visible = false;
  }
  if (row.show != nullptr) {
    row.show->Visible = true;
  }
}

void SetVisible(std::initializer_list<TControl*> controls, bool visible) {
  for (TControl* control : controls) {
    control->Visible = visible;
  }
}

}  // namespace

std::array<TPanel*, 26> TfrmMain::EdgePanels() const {
  return {hasi1,  hasi2,  hasi3,  hasi4,  hasi5,  hasi6,  hasi7,  hasi8,  hasi9,
          hasi10, hasi11, hasi12, hasi13, hasi14, hasi15, hasi16, hasi17, hasi18,
          hasi19, hasi20, hasi21, hasi22, hasi23, hasi24, hasi25, hasi26};
}

// Start, pause and resume. The start leaves Tmaru alone: only the obstacle cycle switches
// the items on.
void TfrmMain::btnstartClick(TObject* /*Sender*/) {
  if (btnstart->Caption != "スタート") {
    Tmiti->Enabled = false;
    Thasi->Enabled = false;
    Tbatu->Enabled = false;
    Tsukoa->Enabled = false;
    Tmaru->Enabled = false;
    btnstart->Caption = "スタート";
    return;
  }
  Tmiti->Enabled = true;
  Thasi->Enabled = true;
  Tbatu->Enabled = true;
  Tsukoa->Enabled = true;
  if (!hosi1->Visible && !hosi2->Visible) {
    hosi1->Visible = true;
  }
  btnstart->Caption = "一時停止";
}

// "←": the balance drops on every press, whatever the lane.
void TfrmMain::Button1Click(TObject* /*Sender*/) {
  const int ura = StrToInt(edtura->Text);
  edtura->Text = IntToStr(ClampedAdd(ura, -1));
  if (hosi2->Visible) {
    hosi2->Visible = false;
    hosi1->Visible = true;
  }
}

// "→": at the trigger count it takes the star off both lanes and runs the road at 100 ms,
// leaving the balance where it is.
void TfrmMain::Button2Click(TObject* /*Sender*/) {
  const int ura = StrToInt(edtura->Text);
  if (ura == kTriggerCount) {
    hosi3->Visible = true;
    hosi1->Visible = false;
    hosi2->Visible = false;
    Tmiti->Interval = 100u;
    Thasi->Interval = 100u;
    Tbatu->Interval = 100u;
    Tsukoa->Interval = 100u;
    Tmaru->Interval = 100u;
    return;
  }
  edtura->Text = IntToStr(ClampedAdd(ura, 1));
  if (hosi1->Visible) {
    hosi1->Visible = false;
    hosi2->Visible = true;
  }
}

// The distance and the speed ramp. The pace is set from the distance before the step, on
// every tick; from 1500 on nothing is assigned and the last pace stays.
void TfrmMain::TsukoaTimer(TObject* /*Sender*/) {
  const int d = StrToInt(lblmetru->Caption);
  std::uint32_t interval = 0u;
  if (d < 50) {
    interval = 500u;
  } else if (d < 80) {
    interval = 400u;
  } else if (d < 100) {
    interval = 300u;
  } else if (d < 300) {
    interval = 200u;
  } else if (d < 500) {
    interval = 150u;
  } else if (d < 600) {
    interval = 100u;
  } else if (d < 700) {
    interval = 90u;
  } else if (d < 800) {
    interval = 80u;
  } else if (d < 1000) {
    interval = 70u;
  } else if (d < 1500) {
    interval = 50u;
  }
  if (interval != 0u) {
    Tmiti->Interval = interval;
    Thasi->Interval = interval;
    Tbatu->Interval = interval;
    Tmaru->Interval = interval;
  }
  lblmetru->Caption = IntToStr(ClampedAdd(d, 1));
}

// The centre line: hide one lane-mark group, show the next, 20 px further up the road.
void TfrmMain::TmitiTimer(TObject* /*Sender*/) {
  int p = StrToInt(edtmiti->Text);
  if (p == 1) {
    SetVisible({Prain11, Prain22, Prain33, Prain44, Prain55}, false);
    SetVisible({Prain1111, Prain2222, Prain3333, Prain4444}, true);
  } else if (p == 2) {
    SetVisible({Prain1111, Prain2222, Prain3333, Prain4444}, false);
    SetVisible({Prain111, Prain222, Prain333, Prain444, Prain555}, true);
  } else if (p == 3) {
    SetVisible({Prain111, Prain222, Prain333, Prain444, Prain555}, false);
    SetVisible({Prain1, Prain2, Prain3, Prain4, Prain5}, true);
  } else {
    SetVisible({Prain1, Prain2, Prain3, Prain4, Prain5}, false);
    SetVisible({Prain11, Prain22, Prain33, Prain44, Prain55}, true);
  }
  p = ClampedAdd(p, 1);
  if (p == 5) {
    p = 1;
  }
  edtmiti->Text = IntToStr(p);
}

// The road edges: the stage's colour pair, swapped on every tick. From 1500 on the edges
// are left as they are while the phase still flips.
void TfrmMain::ThasiTimer(TObject* /*Sender*/) {
  const int d = StrToInt(lblmetru->Caption);
  int ph = StrToInt(edthasi->Text);
  const bool phaseOne = ph == 1;
  if (d < 1500) {
    TColor first = clLime;
    TColor second = clAqua;
    if (d < 300) {
      first = clSkyBlue;
      second = clMoneyGreen;
    } else if (d < 600) {
      first = clOlive;
      second = clTeal;
    } else if (d < 1000) {
      first = clGreen;
      second = clNavy;
    }
    const TColor oddRows = phaseOne ? first : second;
    const TColor evenRows = phaseOne ? second : first;
    const std::array<TPanel*, 26> edges = EdgePanels();
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const bool oddRow = (i % 13) % 2 == 0;  // row 1 is index 0 (left) and 13 (right)
      edges[i]->Color = oddRow ? oddRows : evenRows;
    }
    if (d >= 1000 && phaseOne) {
      dodai->Color = clBlack;
    }
  }
  ph = ClampedAdd(ph, 1);
  if (ph == 3) {
    ph = 1;
  }
  edthasi->Text = IntToStr(ph);
}

// The obstacle cycle: phases 100 to 103, 14 + 5 + 6 + 14 = 39 ticks. The five collision
// steps end the run in the tick that brings the "×" beside the star.
void TfrmMain::TbatuTimer(TObject* /*Sender*/) {
  // What the end of a run shows, taken on every tick before the counters are read.
  const int digits = TextLength(lblmetru->Caption.get());
  const std::string date = FormatDateTime("mm/dd", Now());
  int step = StrToInt(edtteki->Text);
  int phase = StrToInt(edtkaisu1->Text);

  // Each phase's rows from step 1: the "×" hidden, the "×" shown. Only the current phase's
  // rows are made: this runs on every tick.
  if (phase == 100) {
    const std::array<Step, 14> phase100{{{nullptr, teki1},
                                         {teki1, teki2},
                                         {teki2, teki3},
                                         {teki3, teki4},
                                         {teki4, teki5},
                                         {teki5, teki6},
                                         {teki6, teki7},
                                         {teki7, teki8},
                                         {teki8, teki9},
                                         {teki9, teki10},
                                         {teki10, teki11},
                                         {teki11, teki12},
                                         {teki12, teki13},
                                         {teki13, nullptr}}};
    Perform(phase100, step);
  } else if (phase == 101) {
    const std::array<Step, 5> phase101{
        {{nullptr, teki1}, {teki1, teki5}, {teki5, teki8}, {teki8, teki13}, {teki13, nullptr}}};
    Perform(phase101, step);
  } else if (phase == 102) {
    // Steps 2 and 4 hold the "×" where it is.
    const std::array<Step, 6> phase102{{{nullptr, teki3},
                                        {nullptr, nullptr},
                                        {teki3, teki8},
                                        {nullptr, nullptr},
                                        {teki8, teki13},
                                        {teki13, nullptr}}};
    Perform(phase102, step);
  } else if (phase == 103) {
    const std::array<Step, 14> phase103{{{nullptr, batu1},
                                         {batu1, batu2},
                                         {batu2, batu3},
                                         {batu3, batu4},
                                         {batu4, batu5},
                                         {batu5, batu6},
                                         {batu6, batu7},
                                         {batu7, batu8},
                                         {batu8, batu9},
                                         {batu9, batu10},
                                         {batu10, batu11},
                                         {batu11, batu12},
                                         {batu12, batu13},
                                         {batu13, nullptr}}};
    Perform(phase103, step);
  }

  bool hit = false;
  if (phase == 100 && step == 4) {
    Tmaru->Enabled = true;  // the items start once per cycle, also when already running
  } else if (phase == 100 && step == 8) {
    // Only a star of exactly 70 points meets the "×" here; any other size meets it at 9.
    hit = hosi1->Font.Size == 70 && hosi1->Visible;
  } else if ((phase == 100 && step == 9) || (phase == 101 && step == 3) ||
             (phase == 102 && step == 3)) {
    hit = hosi1->Visible;
  } else if (phase == 103 && step == 8) {
    hit = hosi2->Visible;
  } else if (phase == 100 && step == 14) {
    phase = 101;
  } else if (phase == 101 && step == 5) {
    phase = 102;
    step = 0;
  } else if (phase == 102 && step == 6) {
    phase = 103;
    step = 0;
  } else if (phase == 103 && step == 14) {
    phase = 100;
  }
  if (hit) {
    EndRun(digits, date);
    return;  // the end of the run has written the counters' start values
  }
  step = ClampedAdd(step, 1);
  if (step == 15) {
    step = 1;
  }
  edtteki->Text = IntToStr(step);
  edtkaisu1->Text = IntToStr(phase);
}

void TfrmMain::EndRun(int digits, const std::string& date) {
  Tmiti->Enabled = false;
  Thasi->Enabled = false;
  Tbatu->Enabled = false;
  Tmaru->Enabled = false;
  Tsukoa->Enabled = false;
  edtteki->Text = "0";
  edtkaisu1->Text = "100";
  edtkaisu2->Text = "100";
  // The result label goes by the number of digits of the distance.
  if (digits == 1 || digits == 2) {
    frmkiroku->lblkiroku->Caption = lblmetru->Caption;
  } else if (digits == 3) {
    frmkiroku->lblsanketa->Caption = lblmetru->Caption;
  } else if (digits >= 4) {
    frmkiroku->lblyonketa->Caption = lblmetru->Caption;
    frmkiroku->dodai->Color = clBlack;
    frmkiroku->lblbun->Font.Color = clRed;
    frmkiroku->btnmodoru->Font.Color = clRed;
  }
  frmkiroku->lblhiduke->Caption = date;
  frmkiroku->lblkiroku->Font.Size = 150;
  // Modal: the "×" and the star stay where they met until the player closes the box.
  ShowMessage("終了！");
  frmkiroku->Show();
  SetVisible({batu1, batu2, batu3, batu4, batu5, batu6, batu7, batu8, batu9, batu10, batu11, batu12,
              batu13},
             false);
  SetVisible({maru1, maru2, maru3, maru4, maru5, maru6, maru7, maru8, maru9}, false);
  SetVisible({maru111, maru222, maru333, maru444, maru555, maru666, maru777, maru888, maru999},
             false);
  SetVisible({teki1, teki2, teki3, teki4, teki5, teki6, teki7, teki8, teki9, teki10, teki11, teki12,
              teki13},
             false);
  hosi1->Font.Size = 20;
  hosi2->Font.Size = 20;
  hosi1->Font.Color = clBlack;
  hosi2->Font.Color = clBlack;
  lblmetru->Caption = "0";
  hosi1->Visible = false;
  hosi2->Visible = false;
  hosi3->Visible = false;
  btnstart->Caption = "スタート";
}

// The items: three down the right lane, one down the left. A catch is tested only on the
// tick that brings the "●" to row 6, against the star of its lane.
void TfrmMain::TmaruTimer(TObject* /*Sender*/) {
  int s = StrToInt(edtmaru->Text);
  int q = StrToInt(edtkaisu2->Text);
  const int a = hosi1->Font.Size;
  const int b = hosi2->Font.Size;
  const int d = StrToInt(lblmetru->Caption);

  // Each phase's rows from step 1: what is hidden, the "●" shown. Step 1 clears the
  // "＋１０" of a catch on the tick before. Only the current phase's rows are made.
  if (q == 100) {
    const std::array<Step, 10> phase100{{{point1, maru1},
                                         {maru1, maru2},
                                         {maru2, maru3},
                                         {maru3, maru4},
                                         {maru4, maru5},
                                         {maru5, maru6},
                                         {maru6, maru7},
                                         {maru7, maru8},
                                         {maru8, maru9},
                                         {maru9, nullptr}}};
    Perform(phase100, s);
  } else if (q == 101) {
    const std::array<Step, 4> phase101{
        {{point1, maru1}, {maru1, maru4}, {maru4, maru6}, {maru6, nullptr}}};
    Perform(phase101, s);
  } else if (q == 102) {
    // Step 2 holds the "●" on row 1.
    const std::array<Step, 8> phase102{{{point1, maru1},
                                        {nullptr, nullptr},
                                        {maru1, maru2},
                                        {maru2, maru3},
                                        {maru3, maru4},
                                        {maru4, maru5},
                                        {maru5, maru6},
                                        {maru6, nullptr}}};
    Perform(phase102, s);
  } else if (q == 103) {
    const std::array<Step, 10> phase103{{{point1, maru111},
                                         {maru111, maru222},
                                         {maru222, maru333},
                                         {maru333, maru444},
                                         {maru444, maru555},
                                         {maru555, maru666},
                                         {maru666, maru777},
                                         {maru777, maru888},
                                         {maru888, maru999},
                                         {maru999, nullptr}}};
    Perform(phase103, s);
  }

  if (q == 100 && s == 6) {
    if (hosi2->Visible) {
      Catch(maru6, d, a, b);
      q = 101;
      s = 0;
    }
  } else if (q == 101 && s == 3) {
    if (hosi2->Visible) {
      Catch(maru6, d, a, b);
      q = 102;
      s = 0;
    }
  } else if (q == 102 && s == 7) {
    if (hosi2->Visible) {
      Catch(maru6, d, a, b);
      q = 103;
      s = 0;
    }
  } else if (q == 103 && s == 6) {
    if (hosi1->Visible) {
      Catch(maru666, d, a, b);
      q = 100;
      s = 0;
    }
  } else if (q == 100 && s == 10) {
    q = 101;
  } else if (q == 101 && s == 4) {
    q = 102;
    s = 0;
  } else if (q == 102 && s == 8) {
    q = 103;
    s = 0;
  } else if (q == 103 && s == 10) {
    q = 100;
  }
  s = ClampedAdd(s, 1);
  if (s == 11) {
    s = 1;
  }
  edtmaru->Text = IntToStr(s);
  edtkaisu2->Text = IntToStr(q);
}

// +10, the "＋１０" popup, then the star grows to 150 points; a full-grown star takes the
// colour of the new distance instead.
void TfrmMain::Catch(TPanel* rowSix, int distance, int sizeLeft, int sizeRight) {
  rowSix->Visible = false;
  point1->Visible = true;
  const int d = ClampedAdd(distance, 10);
  lblmetru->Caption = IntToStr(d);
  if (sizeLeft < 150) {
    hosi1->Font.Size = ClampedAdd(sizeLeft, 10);
    hosi2->Font.Size = ClampedAdd(sizeRight, 10);
  } else if (sizeLeft == 150) {
    if (d < 800) {
      hosi1->Font.Color = clYellow;
      hosi2->Font.Color = clYellow;
    } else if (d < 1000) {
      hosi1->Font.Color = clRed;
      hosi2->Font.Color = clRed;
    } else if (d < 2000) {
      hosi1->Font.Color = clAqua;
      hosi2->Font.Color = clAqua;
      hosi1->Color = clBlack;
      hosi2->Color = clBlack;
    } else if (d < 10000) {
      Tcolor->Enabled = true;
    }
  }
}

// The star colour cycle. An index outside 1 to 7 writes no colour and only counts on.
void TfrmMain::TcolorTimer(TObject* /*Sender*/) {
  int c = StrToInt(edtcolor->Text);
  TColor color = clBlack;
  bool known = true;
  switch (c) {
    case 1:
      color = clBlack;
      break;
    case 2:
      color = clYellow;
      break;
    case 3:
      color = clRed;
      break;
    case 4:
      color = clAqua;
      break;
    case 5:
      color = clGreen;
      break;
    case 6:
      color = clPurple;
      break;
    case 7:
      color = clWhite;
      break;
    default:
      known = false;
      break;
  }
  if (known) {
    hosi1->Font.Color = color;
    hosi2->Font.Color = color;
  }
  c = ClampedAdd(c, 1);
  if (c == 8) {
    c = 1;
  }
  edtcolor->Text = IntToStr(c);
}
