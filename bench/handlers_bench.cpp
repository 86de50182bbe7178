// The cost of each handler of the game, on the headless backend: what a click or a tick costs
// before anything is drawn. Paths that change the state for good (a catch, the end of a run,
// "戻る" after a run) are staged again on every iteration; the *_Staging benchmarks measure
// the staging alone, to be taken off.
#include <benchmark/benchmark.h>

#include <string>

#include "app/startup.h"
#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "vcl/headless/headless_backend.h"
#include "vcl/vcl.h"

namespace {

// The program started as the entry point starts it, with the race window in front.
class Game {
 public:
  Game() : app_(backend_) {
    backend_.onRun = [] {};
    veltora::RunGame();
    Form1->Button1->Click();
  }

 private:
  vcl::headless::HeadlessBackend backend_;
  vcl::TApplication app_;
};

void BM_btnstartClick_StartPause(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    frmMain->btnstartClick(frmMain->btnstart);
  }
  benchmark::DoNotOptimize(frmMain->btnstart->Caption.get());
}
BENCHMARK(BM_btnstartClick_StartPause);

// "→" then "←": the star changes lane on every click.
void BM_Button1Click_Button2Click_Steer(benchmark::State& state) {
  Game game;
  frmMain->hosi1->Visible = true;
  for (auto _ : state) {
    frmMain->Button2Click(frmMain->Button2);
    frmMain->Button1Click(frmMain->Button1);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_Button1Click_Button2Click_Steer);

void BM_Button1Click_NoMove(benchmark::State& state) {
  Game game;
  frmMain->hosi1->Visible = true;
  frmMain->edtura->Text = "2000000000";
  for (auto _ : state) {
    frmMain->Button1Click(frmMain->Button1);
  }
}
BENCHMARK(BM_Button1Click_NoMove);

void BM_Button2Click_NoMove(benchmark::State& state) {
  Game game;
  frmMain->hosi2->Visible = true;
  frmMain->edtura->Text = "-2000000000";
  for (auto _ : state) {
    frmMain->Button2Click(frmMain->Button2);
  }
}
BENCHMARK(BM_Button2Click_NoMove);

void BM_Button2Click_CentreStar(benchmark::State& state) {
  Game game;
  frmMain->edtura->Text = "7";
  for (auto _ : state) {
    frmMain->Button2Click(frmMain->Button2);
  }
}
BENCHMARK(BM_Button2Click_CentreStar);

// Below 0 every tick lands in the first band: four interval writes and the caption.
void BM_TsukoaTimer_Ramp(benchmark::State& state) {
  Game game;
  frmMain->lblmetru->Caption = "-2000000000";
  for (auto _ : state) {
    frmMain->TsukoaTimer(frmMain->Tsukoa);
  }
}
BENCHMARK(BM_TsukoaTimer_Ramp);

void BM_TsukoaTimer_From1500(benchmark::State& state) {
  Game game;
  frmMain->lblmetru->Caption = "1500";
  for (auto _ : state) {
    frmMain->TsukoaTimer(frmMain->Tsukoa);
  }
}
BENCHMARK(BM_TsukoaTimer_From1500);

void BM_TmitiTimer(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    frmMain->TmitiTimer(frmMain->Tmiti);
  }
}
BENCHMARK(BM_TmitiTimer);

// Every tick repaints all 26 edges in swapped colours.
void BM_ThasiTimer(benchmark::State& state) {
  Game game;
  frmMain->lblmetru->Caption = std::to_string(state.range(0));
  for (auto _ : state) {
    frmMain->ThasiTimer(frmMain->Thasi);
  }
  state.SetLabel("distance " + std::to_string(state.range(0)));
}
BENCHMARK(BM_ThasiTimer)->Arg(0)->Arg(1000)->Arg(1500);

// No star on the road: the whole 39-tick cycle, averaged.
void BM_TbatuTimer_CollisionFree(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    frmMain->TbatuTimer(frmMain->Tbatu);
  }
}
BENCHMARK(BM_TbatuTimer_CollisionFree);

void StageCollision() {
  frmMain->edtteki->Text = "9";
  frmMain->edtkaisu1->Text = "100";
  frmMain->hosi1->Visible = true;
  frmMain->teki8->Visible = true;
  frmMain->lblmetru->Caption = "1234";
  frmMain->btnstart->Caption = "一時停止";
}

// The end of a run, with its message box answered at once.
void BM_TbatuTimer_Collision(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    StageCollision();
    frmMain->TbatuTimer(frmMain->Tbatu);
  }
}
BENCHMARK(BM_TbatuTimer_Collision);

void BM_TbatuTimer_Collision_Staging(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    StageCollision();
    frmMain->edtteki->Text = "0";
    frmMain->hosi1->Visible = false;
    frmMain->teki8->Visible = false;
    frmMain->lblmetru->Caption = "0";
    frmMain->btnstart->Caption = "スタート";
  }
}
BENCHMARK(BM_TbatuTimer_Collision_Staging);

// No star: four missed items, 32 ticks, averaged.
void BM_TmaruTimer_NoCatch(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    frmMain->TmaruTimer(frmMain->Tmaru);
  }
}
BENCHMARK(BM_TmaruTimer_NoCatch);

void StageCatch() {
  frmMain->edtmaru->Text = "6";
  frmMain->edtkaisu2->Text = "100";
  frmMain->hosi1->Font.Size = 20;
  frmMain->hosi2->Font.Size = 20;
  frmMain->maru5->Visible = true;
  frmMain->point1->Visible = false;
}

// A catch by a growing star: +10, "＋１０", both stars 10 points larger.
void BM_TmaruTimer_Catch(benchmark::State& state) {
  Game game;
  frmMain->hosi2->Visible = true;
  frmMain->lblmetru->Caption = "-2000000000";
  for (auto _ : state) {
    StageCatch();
    frmMain->TmaruTimer(frmMain->Tmaru);
  }
}
BENCHMARK(BM_TmaruTimer_Catch);

void BM_TmaruTimer_Catch_Staging(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    StageCatch();
    frmMain->edtmaru->Text = "1";
    frmMain->edtkaisu2->Text = "101";
    frmMain->hosi1->Font.Size = 30;
    frmMain->hosi2->Font.Size = 30;
    frmMain->maru5->Visible = false;
    frmMain->point1->Visible = true;
  }
}
BENCHMARK(BM_TmaruTimer_Catch_Staging);

void BM_TcolorTimer(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    frmMain->TcolorTimer(frmMain->Tcolor);
  }
}
BENCHMARK(BM_TcolorTimer);

// "戻る" with nothing left to restore: the record window already hidden.
void BM_btnmodoruClick_NothingToRestore(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    frmkiroku->btnmodoruClick(frmkiroku->btnmodoru);
  }
}
BENCHMARK(BM_btnmodoruClick_NothingToRestore);

void StageRecord() {
  frmMain->dodai->Color = vcl::clBlack;
  frmMain->hosi1->Color = vcl::clBlack;
  frmMain->hosi2->Color = vcl::clBlack;
  frmMain->hasi1->Color = vcl::clLime;
  frmMain->hasi26->Color = vcl::clLime;
  frmMain->point1->Visible = true;
  frmMain->Tcolor->Enabled = true;
  frmkiroku->lblyonketa->Caption = "1234";
  frmkiroku->dodai->Color = vcl::clBlack;
  frmkiroku->Show();
}

// "戻る" after a four-digit run with a black road and the colour cycle running.
void BM_btnmodoruClick_AfterARun(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    StageRecord();
    frmkiroku->btnmodoruClick(frmkiroku->btnmodoru);
  }
}
BENCHMARK(BM_btnmodoruClick_AfterARun);

void BM_btnmodoruClick_AfterARun_Staging(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    StageRecord();
    frmMain->dodai->Color = vcl::clGray;
    frmMain->hosi1->Color = vcl::clGray;
    frmMain->hosi2->Color = vcl::clGray;
    frmMain->hasi1->Color = vcl::clMoneyGreen;
    frmMain->hasi26->Color = vcl::clMoneyGreen;
    frmMain->point1->Visible = false;
    frmMain->Tcolor->Enabled = false;
    frmkiroku->lblyonketa->Caption = "";
    frmkiroku->dodai->Color = vcl::clHighlight;
    frmkiroku->Hide();
  }
}
BENCHMARK(BM_btnmodoruClick_AfterARun_Staging);

// A tick as the timer queue delivers it: the queue, the exception guard, then the handler.
void BM_ThasiTick_ThroughTheQueue(benchmark::State& state) {
  vcl::headless::HeadlessBackend backend;
  vcl::TApplication app(backend);
  backend.onRun = [] {};
  veltora::RunGame();
  frmMain->Thasi->Interval = 50u;
  frmMain->Thasi->Enabled = true;
  for (auto _ : state) {
    backend.Wait(50);
  }
}
BENCHMARK(BM_ThasiTick_ThroughTheQueue);

}  // namespace
