// The game as a player starts it, recorded into a file, with a witness of what the live
// windows show as each run ends: for the test that replays the recording and compares.
// usage: veltora-recording-game RECORDING WITNESS
// WITNESS gets, for each end-of-run box, a line "@BYTES" (how much of the recording had been
// written when the box opened) and the state the windows showed then, as a replay dump.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "app/desktop_identity.h"
#include "app/recorder.h"
#include "app/startup.h"
#include "tools/replay/dump.h"
#include "vcl/application.h"
#include "vcl/qt/qt_backend.h"

namespace {

// Appends to a file, synced when asked.
class FileSink : public veltora::RecordingSink {
 public:
  explicit FileSink(const char* path) : fd_(open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
  ~FileSink() override {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  void Append(std::string_view lines, bool durable) override {
    while (!lines.empty() && fd_ >= 0) {
      const ssize_t wrote = write(fd_, lines.data(), lines.size());
      if (wrote <= 0) {
        std::perror("recording");
        return;
      }
      lines.remove_prefix(static_cast<std::size_t>(wrote));
    }
    if (durable && fd_ >= 0) {
      fsync(fd_);
    }
  }

 private:
  int fd_;
};

// Passes everything on to the recorder; as a run's end opens its box, notes what the windows
// show.
class Witness : public vcl::InputListener {
 public:
  Witness(veltora::Recorder& recorder, const char* path) : recorder_(recorder), out_(path) {}
  void Clicked(const vcl::TButton& button) override { recorder_.Clicked(button); }
  void CloseBox(const vcl::TForm& form) override { recorder_.CloseBox(form); }
  void BoxOpened(const std::string& text) override {
    recorder_.BoxOpened(text);
    if (text == "終了！") {
      out_ << '@' << recorder_.RecordedBytes() << '\n'
           << veltora::replay::DumpState(*vcl::Application, vcl::Application->Timers().Now())
           << std::flush;
    }
  }
  void BoxDismissed(const std::string& text) override { recorder_.BoxDismissed(text); }
  void Raised(const vcl::TForm& form) override { recorder_.Raised(form); }

 private:
  veltora::Recorder& recorder_;
  std::ofstream out_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: veltora-recording-game RECORDING WITNESS\n");
    return 2;
  }
  FileSink sink(argv[1]);
  const char* witnessPath = argv[2];
  vcl::qt::QtBackend backend(argc, argv);
  veltora::ApplyDesktopIdentity();
  vcl::TApplication application(backend);
  std::optional<veltora::Recorder> recorder;
  std::optional<Witness> witness;
  const int status = veltora::RunGameWith([&] {
    recorder.emplace(application, sink, backend.StartClock());
    witness.emplace(*recorder, witnessPath);
    application.SetInputListener(&*witness);
  });
  application.SetInputListener(nullptr);
  if (recorder) {
    recorder->Finish();
  }
  return status;
}
