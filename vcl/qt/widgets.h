// The widgets that show a form and its controls, and the controls they draw themselves. Each
// paints from its component at paint time, so a property write only has to mark the area of
// its control for repainting.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QList>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QRegion>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vcl/controls.h"
#include "vcl/form.h"
#include "vcl/qt/widget_classes.h"
#include "vcl/show/changes.h"
#include "vcl/show/window.h"

namespace vcl::qt {

// Every widget here answers what its peer passes on (see WidgetPeer in widget_classes.h):
//   void Sync(const PropertyBase& changed);  a published property of its component changed
//   void ContainerColorChanged();            optional: the colour it may show through changed
//   void Detach();                           the component goes: never touch it again

class DrawnControl;
class RepaintQueue;

// The 32-bit picture under a painter on Qt's raster engine, for solid fills written into it
// directly. Under a repaint's region of many rectangles Qt fills a rectangle through its clipped
// span path, line by line, unless the rectangle lies inside the region's largest one; written
// here, rectangle by rectangle of the region, the pixels are the same. Plain panels and the
// windows' own background are filled so. Beside the same build without it, same runs: perf,
// 30 s at pace, the game 553 against 602 ms of CPU, inside Qt's painting library 98 against
// 175 ms, the writes here 36 ms; bench/pace.py, 4 x 120 s on 4 cores kept free, program + X
// server 0.96, 0.95, 0.87 and 0.79 x (centre star), 1.02, 0.93, 0.97 and 0.88 x (steered),
// lateness p99 0.310 against 0.297 ms.
class DirectPixels {
 public:
  // Usable for a painter on a 32-bit picture, moved from it by whole pixels only.
  explicit DirectPixels(QPainter& painter);
  bool Usable() const { return bits_ != nullptr; }
  // Fills `rect`, in the painter's coordinates, with the opaque `colour`.
  void Fill(const QRect& rect, QRgb colour) const;
  // Fills what `region` covers, in the painter's coordinates, with the opaque `colour`.
  void Fill(const QRegion& region, QRgb colour) const;

 private:
  uchar* bits_ = nullptr;
  qsizetype bytesPerLine_ = 0;
  QRect bounds_;   // the picture's, in the painter's coordinates
  QPoint offset_;  // from the painter's coordinates to the picture's
};

// A widget that draws the controls lying on it that have no widget of their own, in their
// stacking order, beneath its child widgets. Leaf panels and labels take no input: a widget
// each would cost Qt's region arithmetic and a paint event of its own on every change, and
// to hide or show a widget Qt asks the X server where the pointer is (a blocking round trip).
class DrawingHost {
 public:
  void AddDrawn(DrawnControl& control) { drawn_.push_back(&control); }
  void RemoveDrawn(const DrawnControl& control) { std::erase(drawn_, &control); }

 protected:
  // Draws those of them that are shown and meet `region`.
  void PaintDrawn(QPainter& painter, const QRegion& region) const;

 private:
  std::vector<DrawnControl*> drawn_;
};

// A top-level window of the exact client size of its form.
class FormWindow : public QWidget, public DrawingHost, public show::Window {
 public:
  // `activated` is told when the user (or the window system) makes this window the active one;
  // its drawn controls wait in `repaints` while a batch is open.
  FormWindow(TForm& form, QWidget* owner, RepaintQueue& repaints,
             std::function<void(TForm&)> activated);

  TForm* Form() const { return form_; }
  RepaintQueue& Repaints() const { return repaints_; }
  void Sync(const PropertyBase& changed);
  void Detach() {
    form_ = nullptr;
    build_ = nullptr;
  }
  // Makes the widgets of the form's controls (see EnsureControls).
  void SetControlsBuilder(std::function<void(FormWindow&)> build) { build_ = std::move(build); }

  void Show() override;
  void Hide() override { hide(); }
  void Raise() override;

 protected:
  void MakeControls() override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Places the window as its form's Position says, the first time it is shown.
  void PlaceOnFirstShow();
  // An owned window belongs to the window it first opens over: transient for it, so the
  // window system keeps it above that one (and a Wayland compositor opens it there).
  void BelongOnFirstShow();

  TForm* form_;
  show::ShownChanges changes_;
  RepaintQueue& repaints_;
  std::function<void(TForm&)> activated_;
  std::function<void(FormWindow&)> build_;
  bool placed_ = false;
  bool belongs_ = false;
  // Set while the component layer's window order follows an activation the window system
  // has already made: the window need not be raised again.
  bool followingActivation_ = false;
};

// Its Color (or, taking the parent's background, the first opaque colour up the chain), a
// raised one-pixel bevel and the caption centred.
class PanelWidget : public QWidget, public DrawingHost {
 public:
  PanelWidget(TPanel& panel, QWidget* parent);
  void Sync(const PropertyBase& changed);
  void ContainerColorChanged();
  void Detach() { panel_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPanel* panel_;
  show::ShownChanges changes_;
};

// The areas of hosts that a settling marks for repainting, joined where two make one
// rectangle: the road's edge panels lie edge to edge and change together, and Qt's region
// arithmetic for every update() costs more than the joining.
class DirtyAreas {
 public:
  void Add(QWidget& host, const QRect& area);
  // Marks them all on their hosts and forgets them.
  void Mark();
  const std::vector<std::pair<QWidget*, QRect>>& Areas() const { return areas_; }

 private:
  std::vector<std::pair<QWidget*, QRect>> areas_;
};

// The drawn controls of a backend's windows that wait for the open batch to close (see
// RepaintBatch); one per backend, which its windows and their drawn controls share.
class RepaintQueue {
 public:
  RepaintQueue() = default;
  RepaintQueue(const RepaintQueue&) = delete;
  RepaintQueue& operator=(const RepaintQueue&) = delete;

  bool Open() const { return depth_ > 0; }
  // Settles what is pending now (a box is about to open over the windows): the caller
  // keeps the depth and restores it.
  int SettleAndSuspend();
  void Resume(int depth) { depth_ = depth; }

 private:
  friend class DrawnControl;
  friend class RepaintBatch;
  void Settle();

  int depth_ = 0;
  std::vector<DrawnControl*> pending_;
  DirtyAreas dirty_;  // kept between settlings for its storage
};

// While a batch is open, drawn controls take their new places and mark them for repainting
// only when it closes. The ticks due at one instant run in a batch: each handler's writes cost
// little more than the writes themselves, so the next tick is not kept waiting behind the
// measuring of text and Qt's region work, which are all done once, before the one repaint
// that shows the instant. Batches nest; the outermost one settles.
class RepaintBatch {
 public:
  explicit RepaintBatch(RepaintQueue& queue) : queue_(queue) { ++queue_.depth_; }
  ~RepaintBatch();
  RepaintBatch(const RepaintBatch&) = delete;
  RepaintBatch& operator=(const RepaintBatch&) = delete;

 private:
  RepaintQueue& queue_;
};

// A control drawn by the widget it lies on (its host): the peer itself marks the host's area
// for repainting when the control changes, and paints it when the host paints.
class DrawnControl : public WidgetPeerBase {
 public:
  DrawnControl(TControl& control, QWidget& host);
  ~DrawnControl() override;

  QWidget* Widget() const override { return nullptr; }
  QWidget* PaintedBy() const override { return host_; }
  QRect Place() const override;
  bool Shown() const override;
  void Sync(const PropertyBase& changed) override;
  void Detach() override;

  // The area it covers on the host now: empty while hidden.
  QRect Area() const { return area_; }
  // Paints the control in Area(); the painter is clipped to it.
  virtual void Paint(QPainter& painter) const = 0;
  // Whether it is painted clipped to Area(); one that paints only there need not be.
  virtual bool Clipped() const { return true; }
  // Writes its pixels where `region` meets Area() straight into `pixels` instead of painting;
  // whether it could. Asked only of one that is not clipped.
  virtual bool PaintInto(const DirectPixels& /*pixels*/, const QRegion& /*region*/) const {
    return false;
  }

 protected:
  // Where the control is when shown, in the host's coordinates.
  virtual QRect Bounds() const;
  // Told of every change that shows, before it is marked; whether it moves or resizes the
  // control beyond what Left, Top, Width and Height say.
  virtual bool Reshapes(Shows /*shows*/) const { return false; }
  const show::ShownChanges& Changes() const { return changes_; }
  // Repaints its area after a change that shows; now, or when the open batch closes.
  void Repaint();
  // Takes the area the control covers, repainting what it left and what it covers; now, or
  // when the open batch closes. Each kind calls it once made, as Bounds() is its own.
  void Follow();

 private:
  friend class RepaintQueue;
  enum Work : std::uint8_t { kNone = 0, kFollow = 1, kRepaint = 2 };
  // Does `work` now, or when the open batch closes.
  void Mark(Work work);
  void Settle(DirtyAreas& dirty);
  void Follow(DirtyAreas& dirty);

  show::ShownChanges changes_;
  TControl* control_;
  QPointer<QWidget> host_;
  RepaintQueue* repaints_;  // its window's
  QRect area_;
  std::uint8_t pending_ = kNone;  // work marked in the open batch
};

// Its Color (or, taking the parent's background, the first opaque colour up the chain), a
// raised one-pixel bevel and the caption centred: a panel that holds no other control.
class DrawnPanel final : public DrawnControl {
 public:
  DrawnPanel(TPanel& panel, QWidget& host) : DrawnControl(panel, host), panel_(&panel) { Follow(); }
  void ContainerColorChanged() override;
  void Paint(QPainter& painter) const override;
  bool Clipped() const override;
  bool PaintInto(const DirectPixels& pixels, const QRegion& region) const override;
  void Detach() override {
    DrawnControl::Detach();
    panel_ = nullptr;
  }

 protected:
  bool Reshapes(Shows shows) const override;

 private:
  TPanel* panel_;
  // Its looks, drawn once or shared through Qt's pixmap cache with the panels that look
  // alike; none until painted, and after a change to them.
  mutable QPixmap look_;
};

// A line of text shaped: its advance and its glyphs.
struct ShapedText {
  int advance = 0;
  QList<QGlyphRun> runs;
};

// The glyphs of "0" to "9" in one font and how far each advances the pen, as Qt's shaping
// lays them out.
struct DigitGlyphs {
  QRawFont font;
  std::array<quint32, 10> glyphs{};
  std::array<qreal, 10> advances{};
  QPointF origin;  // the first glyph's place in a line at (0, 0)

  // Learnt from one line holding every pair of digits side by side; none if a digit's glyph
  // or advance changes with its neighbour (kerning, ligatures, another font for some).
  static std::optional<DigitGlyphs> Learn(const QFont& font);
  // The glyphs of `digits` (nothing else) on one line at (0, 0), and their advance.
  QGlyphRun Run(const std::string& digits, qreal& advance) const;
};

// Only its text, straight on what lies below; with AutoSize it is exactly as big as the text.
// The text is measured when first needed: a label never shown loads no font.
class DrawnLabel final : public DrawnControl {
 public:
  DrawnLabel(TLabel& label, QWidget& host) : DrawnControl(label, host), label_(&label) { Follow(); }
  void Paint(QPainter& painter) const override;
  void Detach() override {
    DrawnControl::Detach();
    label_ = nullptr;
  }

 protected:
  QRect Bounds() const override;
  bool Reshapes(Shows shows) const override;

 private:
  // The label's font, made once: the distance label is measured and drawn anew every 100 ms,
  // and resolving the font each time was a third of that work.
  const QFont& Font() const;
  // The caption shaped once, for both its advance and its drawing; none for a caption with
  // whitespace that would break the line, which is drawn as Qt lays out text on one line.
  const ShapedText* ShapedCaption() const;

  TLabel* label_;
  // The digits' glyphs in the label's font, once they are known to stand side by side
  // unchanged by their neighbours: a caption of digits is then put together from them, not
  // shaped (none when they do not, or not yet asked for).
  mutable std::optional<std::optional<DigitGlyphs>> digits_;
  mutable std::optional<QSize> measured_;  // the text's size, with AutoSize
  mutable std::optional<QFont> font_;
  mutable std::optional<QFontMetrics> metrics_;
  mutable std::optional<ShapedText> shaped_;  // the caption, shaped
};

class ButtonWidget : public QPushButton {
 public:
  ButtonWidget(TButton& button, QWidget* parent);
  void Sync(const PropertyBase& changed);
  void Detach() { button_ = nullptr; }
  TButton* Button() const { return button_; }

 protected:
  // The style's button without its own focus frame, which shows only after Tab and is one
  // pixel wide; the game's focus ring instead, whichever way the focus came.
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplyFont();
  TButton* button_;
  show::ShownChanges changes_;
};

// A list box: Qt's list of lines, its selection the component's ItemIndex both ways.
class ListWidget : public QListWidget {
 public:
  ListWidget(TListBox& list, QWidget* parent);
  void Sync(const PropertyBase& changed);
  void Detach() { list_ = nullptr; }

 private:
  // Shows the component's lines (when they are not those shown) and its selection.
  void ShowText();
  TListBox* list_;
  show::ShownChanges changes_;
  TStrings shownItems_;
  bool showing_ = false;  // set while the widget follows the component, not the user
};

// The focus ring of vcl/show/focus_ring.h inside `control`.
void PaintFocusRing(QPainter& painter, const QRect& control);
// A button that is not the game's own (a message box's) carries the ring too, over what its
// style draws, whenever it has the focus.
void RingWhenFocused(QAbstractButton& button);

// A panel's looks in `area`: its colour, the raised bevel, the caption centred.
void PaintPanel(QPainter& painter, const TPanel& panel, const QRect& area);

}  // namespace vcl::qt
