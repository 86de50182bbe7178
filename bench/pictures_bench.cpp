// What --pictures costs at a dump, beside the dump alone: 100 virtual ms of a race, then the
// state dump, then (with pictures) a PNG of each shown window on the offscreen platform.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/startup.h"
#include "forms/game2/game2.h"
#include "forms/miti/miti.h"
#include "tools/replay/dump.h"
#include "tools/replay/picture_backend.h"
#include "vcl/application.h"
#include "vcl/headless/headless_backend.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for the pictures, removed afterwards.
class PictureFolder {
 public:
  PictureFolder() {
    std::string pattern = (fs::temp_directory_path() / "pictures-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~PictureFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string Path() const { return path_.string(); }

 private:
  fs::path path_;
};

// The centre-star mode (eight presses of "→") keeps every race timer at its fastest pace
// with nothing to hit, so each step has the same kind of work.
void RaceAndDump(benchmark::State& state, bool pictures) {
  const PictureFolder folder;
  const vcl::TDateTime start = vcl::SystemNow();
  std::unique_ptr<vcl::headless::HeadlessBackend> backend;
  veltora::replay::PictureBackend* drawing = nullptr;
  if (pictures) {
    auto made = veltora::replay::MakeQtPictureBackend(start, folder.Path(), std::cerr);
    drawing = made.get();
    backend = std::move(made);
  } else {
    backend = std::make_unique<vcl::headless::HeadlessBackend>(start);
  }
  vcl::TApplication app(*backend);
  backend->onRun = [&] {
    Form1->Button1->Click();
    frmMain->btnstart->Click();
    for (int i = 0; i < 8; ++i) {
      frmMain->Button2->Click();
    }
    const veltora::replay::StateDump dump(app);
    for (auto _ : state) {
      backend->Wait(100);
      benchmark::DoNotOptimize(dump.Text(backend->Now()));
      if (drawing != nullptr) {
        drawing->TakePictures();
      }
    }
    if (drawing != nullptr && !drawing->AllSaved()) {
      state.SkipWithError("a picture was not saved");
    }
    vcl::Application->MainForm()->Close();
  };
  veltora::RunGame();
}

void BM_RaceStepAndDump(benchmark::State& state) {
  RaceAndDump(state, false);
}
BENCHMARK(BM_RaceStepAndDump)->Unit(benchmark::kMillisecond);

void BM_RaceStepAndDumpWithPictures(benchmark::State& state) {
  RaceAndDump(state, true);
}
BENCHMARK(BM_RaceStepAndDumpWithPictures)->Unit(benchmark::kMillisecond);

}  // namespace
