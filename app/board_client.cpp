/*
 * Keeps a copy of a game while it is recorded, posts it to a leaderboard and says on a stream what
 * came of it. SubmitGame builds the address, waits for the reply in a local event loop, then sorts
 * the outcome into one message or a list of ranks. Text taken from the reply or the address goes
 * through TerminalSafe before it is printed, and a body is used for ranks only when ReadEntry
 * accepts the whole of it.
 */
#include "app/board_client.h"

#include <QByteArray>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

#include "app/game_store.h"

namespace veltora {

// The store gets the lines first, whatever becomes of the copy. Durable pieces are counted even
// after the copy is dropped, because FinishedRuns() rests on them: three durable pieces mean two
// runs and the end of the game.
void GameCopySink::Append(std::string_view lines, bool durable) {
  store_.Append(lines, durable);
  if (durable) {
    ++durables_;
  }
  // Tested before appending, so the copy never passes the limit; a game of exactly kMostGameBytes
  // is still kept. The flag stays set: a later short piece would otherwise start a copy that lacks
  // the game's beginning.
  if (!tooLong_ && text_.size() + lines.size() > kMostGameBytes) {
    tooLong_ = true;
    text_.clear();
    text_.shrink_to_fit();
  }
  if (!tooLong_) {
    text_ += lines;
  }
}

namespace {

// The board's address for a game: the base the player named, /games, the name
// percent-encoded whole (a '+' or '&' in it stays the name's).
QUrl GamesAddress(const std::string& url, const std::string& name) {
  QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  QString path = address.path();
  while (path.endsWith('/')) {
    path.chop(1);
  }
  address.setPath(path + "/games");
  address.setQuery("name=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(
                                 name.data(), static_cast<qsizetype>(name.size())))),
                   QUrl::StrictMode);
  return address;
}

// A whole number the board wrote, within what a distance, a rank or an id can be.
std::optional<long long> WholeNumber(const QJsonValue& value) {
  // JSON numbers arrive as doubles. Up to this bound a double holds whole numbers exactly, so the
  // cast loses nothing: 12 and 12.0 pass, while 12.5, -1 and the string "12" do not.
  constexpr double kMost = 1e15;
  if (!value.isDouble()) {
    return std::nullopt;
  }
  const double number = value.toDouble();
  if (number != std::floor(number) || number < 0 || number > kMost) {
    return std::nullopt;
  }
  return static_cast<long long>(number);
}

struct RankedRun {
  long long number = 0;
  long long distance = 0;
  long long rank = 0;
  bool centre = false;
};
struct Entry {
  long long id = 0;
  std::vector<RankedRun> runs;
};

// The board's answer to a game, or nothing when it is not one.
std::optional<Entry> ReadEntry(const QByteArray& body) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    return std::nullopt;
  }
  const QJsonObject object = document.object();
  const auto id = WholeNumber(object.value("id"));
  if (!id || !object.value("runs").isArray()) {
    return std::nullopt;
  }
  Entry entry{*id, {}};
  const QJsonArray runs = object.value("runs").toArray();
  for (const auto& item : runs) {
    // An item that is no object becomes an empty one here, and the field checks below then refuse
    // it.
    const QJsonObject run = item.toObject();
    const auto number = WholeNumber(run.value("number"));
    const auto distance = WholeNumber(run.value("distance"));
    const auto rank = WholeNumber(run.value("rank"));
    if (!number || !distance || !rank || !run.value("centre").isBool()) {
      return std::nullopt;
    }
    entry.runs.push_back({*number, *distance, *rank, run.value("centre").toBool()});
  }
  return entry;
}

// A refusal's reason, as far as the terminal may show it.
std::string ReasonOf(const QByteArray& body) {
  constexpr qsizetype kMostReason = 200;
  const QJsonDocument document = QJsonDocument::fromJson(body);
  const QString reason = document.object().value("error").toString().left(kMostReason);
  return reason.isEmpty() ? std::string("no reason given") : TerminalSafe(reason.toStdString());
}

}  // namespace

bool SubmitGame(const std::string& url, const std::string& name, std::string_view game,
                std::ostream& out, std::chrono::milliseconds timeout) {
  QNetworkAccessManager manager;
  const QUrl address = GamesAddress(url, name);
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
  // A game is sent to the board named, never on to wherever an answer points.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply =
      manager.post(request, QByteArray(game.data(), static_cast<qsizetype>(game.size())));

  QByteArray body;
  bool tooBig = false;
  bool late = false;
  // Declared after the variables the lambdas capture, and used as the context of the connections:
  // it is destroyed first, which ends them while those variables still exist.
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    // Asks for one byte more than the limit in total, to tell a full answer from one too long:
    // with 65000 bytes held, at most 537 more are read.
    body += reply->read(static_cast<qint64>(kMostAnswerBytes) + 1 - body.size());
    if (body.size() > static_cast<qsizetype>(kMostAnswerBytes)) {
      tooBig = true;
      reply->abort();
    }
  });
  // abort() finishes the reply too, so this one connection leaves the loop after an answer, an
  // error, an oversized body or the timeout.
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The time covers the whole exchange, not a pause in it: a board that keeps sending slowly is
  // cut off as well.
  QTimer::singleShot(timeout, &loop, [&] {
    late = true;
    reply->abort();
  });
  // A reply that has already finished would not signal again, and the loop would wait for nothing.
  if (!reply->isFinished()) {
    loop.exec();
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply->error();
  const std::string errorText = TerminalSafe(reply->errorString().toStdString());
  reply->deleteLater();

  const std::string board =
      TerminalSafe(address.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery)
                       .toString()
                       .toStdString());
  const auto cannot = [&](const std::string& why) {
    out << "veltora: the game was not ranked: " << why << '\n';
    return false;
  };
  // These two come first because both aborted the reply themselves: the error that leaves behind
  // would otherwise be blamed on the network or the board.
  if (late) {
    return cannot("the board at " + board + " did not answer within " +
                  std::to_string(timeout.count() / 1000) + " s");
  }
  if (tooBig) {
    return cannot("the board at " + board + " answered more than a board's answer");
  }
  // No status means that no HTTP answer came at all, as when the host is unknown or the connection
  // is refused.
  if (!status.isValid()) {
    return cannot("cannot reach the board at " + board + ": " + errorText);
  }
  const int code = status.toInt();
  // A redirect ends here too, as a refusal with its code, since it is not followed.
  if (code != 200 && code != 201) {
    return cannot("the board at " + board + " refused it (" + std::to_string(code) +
                  "): " + ReasonOf(body));
  }
  // A good status can still come with a transfer that broke off; its partial body is not read.
  const std::optional<Entry> entry =
      error == QNetworkReply::NoError ? ReadEntry(body) : std::nullopt;
  if (!entry) {
    return cannot("the board at " + board + " answered something that is not a board's answer");
  }
  // Unlike `board`, this keeps the path, so that adding the id gives the entry's own address:
  // ".../games" and 17 make ".../games/17".
  const std::string entryAddress = TerminalSafe(
      address.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString().toStdString());
  out << "veltora: the board at " << board
      << (code == 201 ? " ranked the game" : " had the game already") << " as entry " << entry->id
      << " (" << entryAddress << '/' << entry->id << ")\n";
  for (const RankedRun& run : entry->runs) {
    out << "veltora: run " << run.number << ": " << run.distance << " m, rank " << run.rank
        << (run.centre ? " among the centre-star runs" : "") << '\n';
  }
  return true;
}

}  // namespace veltora
