// The game's entry point: the options answered without a display, then the Qt front end,
// the application object, and the start-up every backend shares.
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/best_runs.h"
#include "app/board_client.h"
#include "app/command_line.h"
#include "app/desktop_identity.h"
#include "app/game_store.h"
#include "app/recorder.h"
#include "app/runs_helper.h"
#include "app/watch.h"
#include "forms/game2/game2.h"
#include "vcl/application.h"
#include "vcl/qt/key_delivery.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/qt/widgets.h"

namespace {

// The program itself, for the helper and the watchers it starts.
std::string ThisProgram(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : self.string();
}

// B on the title window opens the best runs: a key of the application's, not of Form1, so it
// is claimed here, before the forms' own keys, and only while no box is open.
class BestRunsKey : public QObject {
 public:
  BestRunsKey(QObject* parent, std::function<void()> open)
      : QObject(parent), open_(std::move(open)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* window =
        widget != nullptr ? dynamic_cast<vcl::qt::FormWindow*>(widget->window()) : nullptr;
    const auto& keyEvent = dynamic_cast<const QKeyEvent&>(*event);
    if (window == nullptr || window->Form() == nullptr || window->Form() != Form1 ||
        vcl::qt::KeyOf(keyEvent) != vcl::LetterKey('B')) {
      return false;
    }
    if (event->type() == QEvent::KeyPress && !keyEvent.isAutoRepeat() &&
        vcl::Application != nullptr && vcl::Application->OpenMessageBoxes().empty()) {
      open_();
    }
    return true;
  }

 private:
  std::function<void()> open_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == veltora::kListRunsOption) {
    return veltora::ServeRuns(std::cin, std::cout);
  }
  if (const auto status = veltora::AnswerInfoOption(args, std::cout, std::cerr)) {
    return *status;
  }
  auto options = veltora::ReadGameOptions(args, std::cerr);
  const std::filesystem::path boardSettings = veltora::BoardSettingsFile();
  // A watcher sends nothing: its game was played, and sent if it was, already.
  if (!options ||
      (!options->watch &&
       !veltora::SettleBoard(*options, veltora::LoadBoardSettings(boardSettings, std::cerr),
                             boardSettings.string(), std::cerr))) {
    return 2;
  }
  if (const auto reason = vcl::qt::MissingDisplay(argc, argv)) {
    std::cerr << "cannot open a display: " << *reason << '\n';
    return 1;
  }
  if (options->watch) {
    return veltora::WatchRecordedGame(argc, argv, *options->watch, options->speed, std::cerr);
  }
  const std::string program = ThisProgram(argv[0]);
  vcl::qt::QtBackend backend(argc, argv);
  veltora::ApplyDesktopIdentity();
  vcl::TApplication application(backend);

  veltora::RunsHelper helper(program);
  const auto openBest = [&helper, &program, &options] {
    Tfrmbest& best = veltora::OpenBestRuns(
        veltora::GamesFolder(), std::ref(helper),
        [&program](const std::filesystem::path& file) {
          if (!veltora::StartWatcher(program, file)) {
            std::cerr << "veltora: cannot start a watcher\n";
          }
        },
        std::cerr);
    if (options->board) {
      // Where the finished games go, said where the runs are listed.
      best.Caption = "記録一覧（送信先 " + *options->board + "、" + *options->name + "）";
    }
  };
  // Every game is kept as it is played, each run for good once its record window opens.
  veltora::GameFileSink store(veltora::GamesFolder(), std::cerr);
  // With a board, the whole game is also kept in memory, to send it once it has ended.
  std::optional<veltora::GameCopySink> copy;
  if (options->board) {
    copy.emplace(store);
  }
  veltora::RecordingSink* sink = copy ? static_cast<veltora::RecordingSink*>(&*copy) : &store;
  const int status = veltora::PlayRecorded(sink, [&] {
    QCoreApplication::instance()->installEventFilter(
        new BestRunsKey(QCoreApplication::instance(), openBest));
    if (options->best) {
      // Once the loop runs, after the title window is shown: the list opens in front of it.
      QTimer::singleShot(0, QCoreApplication::instance(), openBest);
    }
  });
  if (copy && copy->FinishedRuns() > 0) {
    if (copy->TooLong()) {
      std::cerr << "veltora: the game was not ranked: it is over the 1 MiB a board takes\n";
    } else {
      veltora::SubmitGame(*options->board, *options->name, copy->Text(), std::cerr);
    }
  }
  return status != 0 ? status : backend.ExitStatus();
}
