// The real binary where no window can be opened: one clear line and status 1, no crash.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace {

// Runs the game as a child process once per case, with the inherited display variables replaced by
// the case's own, then checks how it ended and what it printed.
struct Environment {
  const char* what;
  std::vector<std::pair<const char*, const char*>> set;
};

}  // namespace

TEST(NoDisplay, TheGameSaysSoInOneLineAndExitsWithStatus1) {
  const Environment cases[] = {
      {"nothing to connect to", {}},
      {"xcb asked for without DISPLAY", {{"QT_QPA_PLATFORM", "xcb"}}},
      // Qt itself finds out: its xcb plugin cannot connect and gives up.
      {"an X display that is not there", {{"DISPLAY", ":97531"}}},
  };
  for (const Environment& c : cases) {
    SCOPED_TRACE(c.what);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed before the case's own are set, so that a display on the testing machine can't let
    // the game open its window and outlast the wait.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    for (const auto& [name, value] : c.set) {
      environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    QProcess game;
    game.setProcessEnvironment(environment);
    game.start(QStringLiteral(VELTORA_GAME_BINARY), {});
    ASSERT_TRUE(game.waitForFinished(30000));
    // After a crash the exit code means nothing.
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 1);
    const QByteArray errors = game.readAllStandardError();
    // Trimming drops the final newline, which would add an empty second element; empty output
    // still counts as one line, and the prefix check below catches it.
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    EXPECT_EQ(lines.size(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith("cannot open a display: ")) << errors.toStdString();
    EXPECT_TRUE(errors.endsWith("\n"));
    EXPECT_TRUE(game.readAllStandardOutput().isEmpty());
  }
}
