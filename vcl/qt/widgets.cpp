#include "vcl/qt/widgets.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "vcl/application.h"
#include "vcl/qt/look.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/show/focus_ring.h"
#include "vcl/show/rules.h"

namespace vcl::qt {
namespace {

// Whether the change shows the widget, hides it, moves it or resizes it; if so, it is done.
bool SyncPlacement(QWidget& widget, const TControl& control, Shows shows) {
  switch (shows) {
    case Shows::Visibility:
      widget.setVisible(control.Visible);
      return true;
    case Shows::Move:
    case Shows::Resize:
      widget.setGeometry(control.Left, control.Top, control.Width, control.Height);
      return true;
    default:
      return false;
  }
}

// Wide enough for any caption on one line.
constexpr qreal kUnboundedLine = 1 << 20;

// The changes that leave the pixels of a control's looks as they were: it shows elsewhere, or
// not at all.
bool KeepsLooks(Shows shows) {
  return shows == Shows::Nothing || shows == Shows::Visibility || shows == Shows::Move;
}

// What two rectangles share (empty if nothing), without a call into Qt: it is asked for every
// rectangle of a repaint's region and every plain panel it crosses.
QRect Meet(const QRect& a, const QRect& b) {
  return {QPoint(std::max(a.left(), b.left()), std::max(a.top(), b.top())),
          QPoint(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom()))};
}
}  // namespace

DirectPixels::DirectPixels(QPainter& painter) {
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster || painter.opacity() < 1.0 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return;
  }
  auto* image = dynamic_cast<QImage*>(engine->paintDevice());
  if (image == nullptr) {
    return;
  }
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied) {
    return;
  }
  const QTransform& toPicture = painter.deviceTransform();
  const qreal dx = toPicture.dx();
  const qreal dy = toPicture.dy();
  if (toPicture.type() > QTransform::TxTranslate || dx != std::round(dx) || dy != std::round(dy)) {
    return;
  }
  offset_ = QPoint(static_cast<int>(dx), static_cast<int>(dy));
  bounds_ = image->rect().translated(-offset_);
  bytesPerLine_ = image->bytesPerLine();
  bits_ = image->bits();
}

void DirectPixels::Fill(const QRect& rect, QRgb colour) const {
  const QRect inside = Meet(rect, bounds_);
  if (inside.isEmpty()) {
    return;
  }
  const int left = inside.left() + offset_.x();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    auto* line = reinterpret_cast<quint32*>(bits_ + (y + offset_.y()) * bytesPerLine_);
    std::fill_n(line + left, inside.width(), colour);
  }
}

void DirectPixels::Fill(const QRegion& region, QRgb colour) const {
  for (const QRect& rect : region) {
    Fill(rect, colour);
  }
}

void DrawingHost::PaintDrawn(QPainter& painter, const QRegion& region) const {
  bool clipped = false;
  std::optional<DirectPixels> pixels;  // made for the first control that can use it
  for (const DrawnControl* control : drawn_) {
    const QRect area = control->Area();
    if (!area.isEmpty() && region.intersects(area)) {
      if (!control->Clipped()) {
        if (!pixels) {
          pixels.emplace(painter);
        }
        if (pixels->Usable() && control->PaintInto(*pixels, region)) {
          continue;
        }
      }
      // Clipped to its area, as a widget of its own would be; every kind sets its own pen
      // and font. One that paints only its area does without: the repaint's own clip will
      // do, and Qt's clip arithmetic for each of the road's panels is saved (perf over 40 s
      // at pace: setClipRect 47 of the game's 800 samples before, 12 of 678 now).
      if (control->Clipped()) {
        painter.setClipRect(area);
        clipped = true;
      } else if (clipped) {
        painter.setClipping(false);
        clipped = false;
      }
      // In its own coordinates, as a widget of its own paints.
      painter.translate(area.topLeft());
      control->Paint(painter);
      painter.translate(-area.topLeft());
    }
  }
  if (clipped) {
    painter.setClipping(false);
  }
}

void PaintFocusRing(QPainter& painter, const QRect& control) {
  constexpr show::FocusRing ring = show::kFocusRing;
  QPen pen(QtRgb(ring.rgb), ring.width,
           ring.line == show::RingLine::Dotted ? Qt::DotLine : Qt::SolidLine);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A pen of even width is centred on the line between two pixels: the outer edge lies
  // `inset` pixels inside the control, the ring `width` pixels thick.
  const int half = ring.width / 2;
  const int edge = ring.inset + half;
  painter.drawRect(QRectF(control).adjusted(edge, edge, -edge, -edge));
  painter.restore();
}

namespace {

// Lets the button paint itself, then paints the ring over it, inside the same paint event.
class FocusRingOver : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || painting_) {
      return false;
    }
    painting_ = true;
    QCoreApplication::sendEvent(watched, event);
    painting_ = false;
    auto* button = dynamic_cast<QWidget*>(watched);
    if (button != nullptr && button->hasFocus()) {
      QPainter painter(button);
      PaintFocusRing(painter, button->rect());
    }
    return true;
  }

 private:
  bool painting_ = false;
};

}  // namespace

void RingWhenFocused(QAbstractButton& button) {
  // Owned by the button: it goes when the button does.
  button.installEventFilter(new FocusRingOver(&button));
}

namespace {
// A panel's face and bevel, in the order they are painted: five solid rectangles.
struct PanelLook {
  std::array<QRect, 5> parts;
  std::array<QRgb, 5> colours;
};

PanelLook LookOf(const TPanel& panel, const QRect& area) {
  const int x = area.x();
  const int y = area.y();
  const int w = area.width();
  const int h = area.height();
  const QRgb light = QtRgb(show::kBevelLight).rgba();
  const QRgb shadow = QtRgb(show::kBevelShadow).rgba();
  return {{area, QRect(x, y, w - 1, 1), QRect(x, y, 1, h - 1), QRect(x + w - 1, y, 1, h),
           QRect(x, y + h - 1, w, 1)},
          {QtColor(panel.ShownColor()).rgba(), light, light, shadow, shadow}};
}

// The panel's face and bevel where `region` meets `area`, written into `pixels`; whether it
// could be (an opaque face).
bool FillPanel(const DirectPixels& pixels, const QRegion& region, const TPanel& panel,
               const QRect& area) {
  PanelLook look = LookOf(panel, area);
  if (qAlpha(look.colours[0]) != 255) {
    return false;
  }
  // The bevel covers the rim, so the face is written only inside it.
  look.parts[0] = area.adjusted(1, 1, -1, -1);
  for (const QRect& rect : region) {
    // A region's rectangles come in bands from the top down.
    if (rect.top() > area.bottom()) {
      break;
    }
    const QRect seen = Meet(rect, area);
    if (seen.isEmpty()) {
      continue;
    }
    for (std::size_t i = 0; i < look.parts.size(); ++i) {
      pixels.Fill(Meet(seen, look.parts[i]), look.colours[i]);
    }
  }
  return true;
}

void PaintCaption(QPainter& painter, const TPanel& panel, const QRect& area) {
  const std::string& caption = panel.Caption;
  if (!caption.empty()) {
    painter.setFont(QtFont(panel.Font));
    painter.setPen(QtColor(panel.Font.Color));
    painter.drawText(area.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine,
                     ToQString(caption));
  }
}
}  // namespace

void PaintPanel(QPainter& painter, const TPanel& panel, const QRect& area) {
  const PanelLook look = LookOf(panel, area);
  for (std::size_t i = 0; i < look.parts.size(); ++i) {
    painter.fillRect(look.parts[i], QColor::fromRgba(look.colours[i]));
  }
  PaintCaption(painter, panel, area);
}

FormWindow::FormWindow(TForm& form, QWidget* owner, RepaintQueue& repaints,
                       std::function<void(TForm&)> activated)
    // An owned window is a (modeless) dialog to the window system: transient for its owner,
    // above it, without a task-bar entry of its own.
    : QWidget(owner, (owner != nullptr ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      form_(&form),
      changes_(form),
      repaints_(repaints),
      activated_(std::move(activated)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowTitle(ToQString(form.Caption));
  setFixedSize(form.ClientWidth, form.ClientHeight);
}

void FormWindow::Sync(const PropertyBase& changed) {
  if (form_ == nullptr) {
    return;
  }
  // Visible is the business of FormShown and FormHidden, the place the window system's.
  switch (changes_.Of(changed)) {
    case Shows::Text:
      setWindowTitle(ToQString(form_->Caption));
      break;
    case Shows::Colour:
      update();
      show::TellBackgroundTakers(*form_);
      break;
    default:
      break;
  }
}

void FormWindow::Show() {
  PlaceOnFirstShow();
  BelongOnFirstShow();
  show();
  raise();
  activateWindow();
}

void FormWindow::Raise() {
  if (followingActivation_) {
    return;
  }
  if (isMinimized()) {
    showNormal();
  }
  raise();
  activateWindow();
}

void FormWindow::MakeControls() {
  if (build_) {
    auto build = std::move(build_);
    build_ = nullptr;
    build(*this);
  }
}

void FormWindow::PlaceOnFirstShow() {
  if (placed_ || form_ == nullptr) {
    return;
  }
  placed_ = true;
  const TForm* mainForm = Application != nullptr ? Application->MainForm() : nullptr;
  const QWidget* mainWindow = mainForm != nullptr ? WidgetOf(*mainForm) : nullptr;
  if (form_->Position == TPosition::poScreenCenter) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // The frame is not known before the first show; centre the client area.
      QRect client(QPoint(0, 0), size());
      client.moveCenter(screen->availableGeometry().center());
      move(client.topLeft());
    }
  } else if (form_->Position == TPosition::poMainFormCenter && mainWindow != nullptr &&
             mainWindow != this && mainWindow->isVisible()) {
    // Our frame will be like the main window's: centre frame over frame.
    const QRect mainFrame = mainWindow->frameGeometry();
    const QRect mainClient = mainWindow->geometry();
    const QMargins frameMargins(
        mainClient.left() - mainFrame.left(), mainClient.top() - mainFrame.top(),
        mainFrame.right() - mainClient.right(), mainFrame.bottom() - mainClient.bottom());
    QRect frame(QPoint(0, 0), size().grownBy(frameMargins));
    frame.moveCenter(mainFrame.center());
    move(frame.topLeft());
  }
}

void FormWindow::BelongOnFirstShow() {
  if (belongs_ || form_ == nullptr) {
    return;
  }
  belongs_ = true;
  const TForm* behind = Application != nullptr ? Application->FormBehind(*form_) : nullptr;
  QWidget* openedOver = behind != nullptr ? WidgetOf(*behind) : nullptr;
  // The main window belongs to none; the owner Qt knows (the main window) is the fallback.
  if (parentWidget() == nullptr || openedOver == nullptr || openedOver == this ||
      !openedOver->isVisible()) {
    return;
  }
  winId();
  openedOver->winId();
  windowHandle()->setTransientParent(openedOver->windowHandle());
}

void FormWindow::paintEvent(QPaintEvent* event) {
  if (form_ == nullptr) {
    return;
  }
  QPainter painter(this);
  const QColor face = QtColor(form_->Color);
  if (const DirectPixels pixels(painter); pixels.Usable() && face.alpha() == 255) {
    pixels.Fill(event->region(), face.rgba());
  } else {
    painter.fillRect(event->rect(), face);
  }
  PaintDrawn(painter, event->region());
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The component layer decides: the main form ends the program, any other only hides.
  event->ignore();
  if (form_ != nullptr && Application != nullptr) {
    TForm* form = form_;
    if (InputListener* input = Application->InputOn(form)) {
      input->CloseBox(*form);
    }
    Application->Dispatch([form] { form->Close(); });
  }
}

void FormWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && form_ != nullptr &&
      activated_) {
    followingActivation_ = true;
    activated_(*form_);
    followingActivation_ = false;
  }
  QWidget::changeEvent(event);
}

PanelWidget::PanelWidget(TPanel& panel, QWidget* parent)
    : QWidget(parent), panel_(&panel), changes_(panel) {
  // Fills every pixel itself, so what lies below need not be painted first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(panel.Left, panel.Top, panel.Width, panel.Height);
  setVisible(panel.Visible);
}

void PanelWidget::Sync(const PropertyBase& changed) {
  const Shows shows = changes_.Of(changed);
  if (panel_ == nullptr || shows == Shows::Nothing || SyncPlacement(*this, *panel_, shows)) {
    return;
  }
  update();
  if (shows == Shows::Colour) {
    show::TellBackgroundTakers(*panel_);
  }
}

void PanelWidget::ContainerColorChanged() {
  if (panel_ != nullptr) {
    update();
    show::TellBackgroundTakers(*panel_);
  }
}

void PanelWidget::paintEvent(QPaintEvent* event) {
  if (panel_ == nullptr) {
    return;
  }
  QPainter painter(this);
  if (const DirectPixels pixels(painter);
      pixels.Usable() && FillPanel(pixels, event->region(), *panel_, rect())) {
    PaintCaption(painter, *panel_, rect());
  } else {
    PaintPanel(painter, *panel_, rect());
  }
  PaintDrawn(painter, event->region());
}

namespace {
// The repaint queue of the window a widget lies in.
RepaintQueue* RepaintsOf(const QWidget& widget) {
  const auto* window = dynamic_cast<const FormWindow*>(widget.window());
  return window != nullptr ? &window->Repaints() : nullptr;
}
}  // namespace

DrawnControl::DrawnControl(TControl& control, QWidget& host)
    : changes_(control), control_(&control), host_(&host), repaints_(RepaintsOf(host)) {
  if (auto* drawing = dynamic_cast<DrawingHost*>(&host)) {
    drawing->AddDrawn(*this);
  }
}

namespace {

// Whether the two make one rectangle together; if so, `into` becomes it.
bool JoinInto(QRect& into, const QRect& area) {
  const bool sameColumn = into.left() == area.left() && into.right() == area.right();
  const bool sameRow = into.top() == area.top() && into.bottom() == area.bottom();
  const bool touchDown = area.top() <= into.bottom() + 1 && into.top() <= area.bottom() + 1;
  const bool touchAcross = area.left() <= into.right() + 1 && into.left() <= area.right() + 1;
  if (into.contains(area)) {
    return true;
  }
  if (area.contains(into) || (sameColumn && touchDown) || (sameRow && touchAcross)) {
    into = into.united(area);
    return true;
  }
  return false;
}

}  // namespace

void DirtyAreas::Add(QWidget& host, const QRect& area) {
  if (area.isEmpty()) {
    return;
  }
  for (auto& [marked, into] : areas_) {
    if (marked == &host && JoinInto(into, area)) {
      return;
    }
  }
  areas_.emplace_back(&host, area);
}

void DirtyAreas::Mark() {
  for (const auto& [host, area] : areas_) {
    host->update(area);
  }
  areas_.clear();
}

RepaintBatch::~RepaintBatch() {
  if (--queue_.depth_ == 0) {
    queue_.Settle();
  }
}

int RepaintQueue::SettleAndSuspend() {
  const int depth = depth_;
  depth_ = 0;
  Settle();
  return depth;
}

void RepaintQueue::Settle() {
  for (DrawnControl* control : pending_) {
    control->Settle(dirty_);
  }
  pending_.clear();
  dirty_.Mark();
}

DrawnControl::~DrawnControl() {
  if (pending_ != kNone && repaints_ != nullptr) {
    std::erase(repaints_->pending_, this);
  }
  if (host_ != nullptr) {
    if (auto* drawing = dynamic_cast<DrawingHost*>(host_.data())) {
      drawing->RemoveDrawn(*this);
    }
    host_->update(area_);
  }
}

QRect DrawnControl::Bounds() const {
  return {control_->Left, control_->Top, control_->Width, control_->Height};
}

QRect DrawnControl::Place() const {
  return control_ != nullptr ? Bounds() : QRect();
}

bool DrawnControl::Shown() const {
  if (host_ == nullptr || !host_->isVisible() || control_ == nullptr) {
    return false;
  }
  // Marked to move in the open batch: where it will be once settled.
  if ((pending_ & kFollow) != 0) {
    return control_->Visible && !Bounds().isEmpty();
  }
  return !area_.isEmpty();
}

void DrawnControl::Follow() {
  Mark(kFollow);
}

void DrawnControl::Follow(DirtyAreas& dirty) {
  if (control_ == nullptr) {
    return;
  }
  const QRect before = area_;
  area_ = control_->Visible ? Bounds() : QRect();
  if (area_ != before && host_ != nullptr) {
    dirty.Add(*host_, before);
    dirty.Add(*host_, area_);
  }
}

void DrawnControl::Sync(const PropertyBase& changed) {
  const Shows shows = changes_.Of(changed);
  if (control_ == nullptr || shows == Shows::Nothing) {
    return;
  }
  const bool reshapes = Reshapes(shows);
  if (shows == Shows::Visibility || shows == Shows::Move || shows == Shows::Resize) {
    Mark(kFollow);
  } else if (reshapes) {
    // A new caption as wide as the old one keeps the area, and is drawn there all the same.
    Mark(Work(kFollow | kRepaint));
  } else {
    Mark(kRepaint);
  }
}

void DrawnControl::Mark(Work work) {
  if (repaints_ == nullptr || !repaints_->Open()) {
    pending_ = work;
    DirtyAreas dirty;
    Settle(dirty);
    dirty.Mark();
    return;
  }
  if (pending_ == kNone) {
    repaints_->pending_.push_back(this);
  }
  pending_ |= work;
}

void DrawnControl::Settle(DirtyAreas& dirty) {
  const std::uint8_t work = pending_;
  pending_ = kNone;
  if (control_ == nullptr || host_ == nullptr) {
    return;
  }
  const QRect before = area_;
  if ((work & kFollow) != 0) {
    Follow(dirty);
  }
  if ((work & kRepaint) != 0 && area_ == before) {
    dirty.Add(*host_, area_);
  }
}

void DrawnControl::Repaint() {
  Mark(kRepaint);
}

void DrawnControl::Detach() {
  control_ = nullptr;
}

bool DrawnPanel::Reshapes(Shows shows) const {
  if (!KeepsLooks(shows)) {
    look_ = QPixmap();
  }
  return false;
}

bool DrawnPanel::Clipped() const {
  // Its picture, though as big as its area, stays clipped: Qt copies an unclipped picture
  // with the help of its thread pool, whose threads cost more than the clip (perf, the race
  // window at pace: 57 samples of the game's 956 in the pool's threads, none with the clip).
  return panel_ == nullptr || !panel_->Caption.get().empty();
}

void DrawnPanel::ContainerColorChanged() {
  if (panel_ != nullptr) {
    look_ = QPixmap();
    Repaint();
  }
}

bool DrawnPanel::PaintInto(const DirectPixels& pixels, const QRegion& region) const {
  return panel_ != nullptr && panel_->Caption.get().empty() &&
         FillPanel(pixels, region, *panel_, Area());
}

void DrawnPanel::Paint(QPainter& painter) const {
  if (panel_ == nullptr) {
    return;
  }
  const QRect area(QPoint(0, 0), Area().size());
  if (panel_->Caption.get().empty()) {
    PaintPanel(painter, *panel_, area);
    return;
  }
  // Laying out and drawing a caption costs far more than copying its pixels, and panels
  // with a caption look alike by the dozen (every "×" of a row, every "●"): their looks are
  // drawn once, by the same code, into a picture kept in Qt's pixmap cache.
  const qreal ratio = painter.device()->devicePixelRatioF();
  if (look_.isNull() || look_.devicePixelRatio() != ratio) {
    // Its looks are what its registration says shows, and the colour it takes from its
    // container.
    const QString key = QStringLiteral("veltora panel %1x%2 %3 %4 ")
                            .arg(area.width())
                            .arg(area.height())
                            .arg(QtColor(panel_->ShownColor()).rgb())
                            .arg(ratio) +
                        ToQString(Changes().LooksText());
    if (!QPixmapCache::find(key, &look_)) {
      look_ = QPixmap(area.size() * ratio);
      look_.setDevicePixelRatio(ratio);
      QPainter onLook(&look_);
      PaintPanel(onLook, *panel_, area);
      onLook.end();
      QPixmapCache::insert(key, look_);
    }
  }
  painter.drawPixmap(0, 0, look_);
}

namespace {
// Whitespace that would break a label's line: shown as spaces, on the one line.
bool BreaksTheLine(const std::string& caption) {
  return caption.find_first_of("\t\n\r") != std::string::npos;
}
}  // namespace

QRect DrawnLabel::Bounds() const {
  const TLabel& label = *label_;
  if (!label.AutoSize) {
    return DrawnControl::Bounds();
  }
  if (!measured_) {
    if (!metrics_) {
      metrics_.emplace(Font());
    }
    // The caption is shaped once, to be measured and then drawn (a caption of digits not at
    // all, see ShapedCaption): the distance label, new every 100 ms, was shaped twice. perf
    // over 40 s at pace, quiet cores: measuring and drawing it took 83 of the game's 800
    // samples before, 16 of 678 now.
    const ShapedText* shaped = ShapedCaption();
    const std::string& caption = label.Caption;
    // An empty caption is measured as one space, so the label keeps a line's height.
    const int advance = shaped != nullptr
                            ? shaped->advance
                            : metrics_->horizontalAdvance(caption.empty() ? QStringLiteral(" ")
                                                                          : ToQString(caption));
    measured_ = QSize(advance, metrics_->height());
  }
  return {QPoint(label.Left, label.Top), *measured_};
}

const QFont& DrawnLabel::Font() const {
  if (!font_) {
    font_ = QtFont(label_->Font);
  }
  return *font_;
}

namespace {
// One line of text at (0, 0), as QFontMetrics measures and QPainter draws plain text.
QTextLayout& LayOutLine(QTextLayout& layout) {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(kUnboundedLine);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  return layout;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

std::optional<DigitGlyphs> DigitGlyphs::Learn(const QFont& font) {
  // Every ordered pair of digits, side by side: each digit before every other.
  std::string pairs;
  for (char first = '0'; first <= '9'; ++first) {
    for (char second = '0'; second <= '9'; ++second) {
      pairs += first;
      pairs += second;
    }
  }
  QTextLayout layout(ToQString(pairs), font);
  const QList<QGlyphRun> runs = LayOutLine(layout).glyphRuns();
  if (runs.size() != 1 || runs[0].glyphIndexes().size() != static_cast<qsizetype>(pairs.size())) {
    return std::nullopt;
  }
  const QList<quint32> glyphs = runs[0].glyphIndexes();
  const QList<QPointF> places = runs[0].positions();
  const qreal lineAdvance = layout.lineAt(0).horizontalAdvance();
  DigitGlyphs digits;
  digits.font = runs[0].rawFont();
  digits.origin = places[0];
  std::array<bool, 10> seen{};
  for (qsizetype i = 0; i < places.size(); ++i) {
    const auto digit = static_cast<std::size_t>(pairs[static_cast<std::size_t>(i)] - '0');
    const qreal next = i + 1 < places.size() ? places[i + 1].x() : digits.origin.x() + lineAdvance;
    const qreal advance = next - places[i].x();
    if (places[i].y() != digits.origin.y()) {
      return std::nullopt;
    }
    if (!seen[digit]) {
      seen[digit] = true;
      digits.glyphs[digit] = glyphs[i];
      digits.advances[digit] = advance;
    } else if (digits.glyphs[digit] != glyphs[i] || digits.advances[digit] != advance) {
      return std::nullopt;
    }
  }
  return digits;
}

QGlyphRun DigitGlyphs::Run(const std::string& digits, qreal& advance) const {
  QList<quint32> indexes;
  QList<QPointF> places;
  indexes.reserve(static_cast<qsizetype>(digits.size()));
  places.reserve(static_cast<qsizetype>(digits.size()));
  QPointF pen = origin;
  for (const char c : digits) {
    const auto digit = static_cast<std::size_t>(c - '0');
    indexes.push_back(glyphs[digit]);
    places.push_back(pen);
    pen.rx() += advances[digit];
  }
  advance = pen.x() - origin.x();
  QGlyphRun run;
  run.setRawFont(font);
  run.setGlyphIndexes(indexes);
  run.setPositions(places);
  return run;
}

const ShapedText* DrawnLabel::ShapedCaption() const {
  const std::string& caption = label_->Caption;
  if (BreaksTheLine(caption)) {
    return nullptr;
  }
  if (!shaped_ && AllDigits(caption)) {
    // The distance is new every 100 ms: put together from the digits' glyphs, it costs a
    // tenth of shaping it (perf over 40 s at pace: shaping it was 40 of the game's 761
    // samples, putting it together 4 of 678).
    if (!digits_) {
      digits_ = DigitGlyphs::Learn(Font());
    }
    if (*digits_) {
      ShapedText& shaped = shaped_.emplace();
      qreal advance = 0;
      shaped.runs.push_back((*digits_)->Run(caption, advance));
      shaped.advance = qRound(advance);
    }
  }
  if (!shaped_) {
    QTextLayout layout(caption.empty() ? QStringLiteral(" ") : ToQString(caption), Font());
    LayOutLine(layout);
    ShapedText& shaped = shaped_.emplace();
    shaped.advance = qRound(layout.lineAt(0).horizontalAdvance());
    if (!caption.empty()) {
      shaped.runs = layout.glyphRuns();
    }
  }
  return &*shaped_;
}

bool DrawnLabel::Reshapes(Shows shows) const {
  if (shows == Shows::Font) {
    font_.reset();
    metrics_.reset();
    digits_.reset();
  }
  if (shows == Shows::Text || shows == Shows::Fit || shows == Shows::Font) {
    measured_.reset();
    shaped_.reset();
    return true;
  }
  return false;
}

void DrawnLabel::Paint(QPainter& painter) const {
  if (label_ == nullptr) {
    return;
  }
  painter.setFont(Font());
  painter.setPen(QtColor(label_->Font.Color));
  const ShapedText* shaped = ShapedCaption();
  if (shaped == nullptr) {
    painter.drawText(QRect(QPoint(0, 0), Area().size()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ToQString(label_->Caption));
    return;
  }
  // Drawn from the kept glyphs: a label is drawn again whenever what lies below it is, and
  // the same pixels come twice as fast without laying the text out again.
  for (const QGlyphRun& run : shaped->runs) {
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
}

ButtonWidget::ButtonWidget(TButton& button, QWidget* parent)
    : QPushButton(parent), button_(&button), changes_(button) {
  setAutoDefault(false);
  setFocusPolicy(button.TabStop ? Qt::StrongFocus : Qt::NoFocus);
  setText(ToQString(button.Caption));
  ApplyFont();
  setGeometry(button.Left, button.Top, button.Width, button.Height);
  setVisible(button.Visible);
  connect(this, &QPushButton::clicked, this, [this] {
    if (button_ != nullptr) {
      button_->Click();
    }
  });
}

void ButtonWidget::ApplyFont() {
  setFont(QtFont(button_->Font));
  QPalette colours = palette();
  colours.setColor(QPalette::ButtonText, QtColor(button_->Font.Color));
  setPalette(colours);
}

void ButtonWidget::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const bool focused = option.state.testFlag(QStyle::State_HasFocus);
  option.state &= ~QStyle::State_HasFocus;
  painter.drawControl(QStyle::CE_PushButton, option);
  if (focused) {
    PaintFocusRing(painter, rect());
  }
}

void ButtonWidget::Sync(const PropertyBase& changed) {
  const Shows shows = changes_.Of(changed);
  if (button_ == nullptr || SyncPlacement(*this, *button_, shows)) {
    return;
  }
  if (shows == Shows::Text) {
    setText(ToQString(button_->Caption));
  } else if (shows == Shows::Font || shows == Shows::TextColour) {
    ApplyFont();
  }
}

ListWidget::ListWidget(TListBox& list, QWidget* parent)
    : QListWidget(parent), list_(&list), changes_(list) {
  setFocusPolicy(list.TabStop ? Qt::StrongFocus : Qt::NoFocus);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFont(QtFont(list.Font));
  ShowText();
  setGeometry(list.Left, list.Top, list.Width, list.Height);
  setVisible(list.Visible);
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (list_ != nullptr && !showing_ && row >= 0) {
      list_->Select(row);
    }
  });
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (list_ != nullptr && item != nullptr) {
      list_->Activate(row(item));
    }
  });
}

void ListWidget::ShowText() {
  showing_ = true;
  if (shownItems_ != list_->Items.get()) {
    shownItems_ = list_->Items;
    clear();
    for (const std::string& line : shownItems_) {
      addItem(ToQString(line));
    }
  }
  if (currentRow() != list_->ItemIndex) {
    setCurrentRow(list_->ItemIndex);
  }
  showing_ = false;
}

void ListWidget::Sync(const PropertyBase& changed) {
  const Shows shows = changes_.Of(changed);
  if (list_ == nullptr || SyncPlacement(*this, *list_, shows)) {
    return;
  }
  if (shows == Shows::Text) {
    ShowText();
  } else if (shows == Shows::Font) {
    setFont(QtFont(list_->Font));
  }
}

}  // namespace vcl::qt
