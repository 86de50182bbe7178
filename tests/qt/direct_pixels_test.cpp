// Solid fills written straight into a raster painter's picture: the pixels Qt's own clipped
// fill gives, and no writing at all where that cannot be promised.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QRegion>
#include <functional>

#include "vcl/qt/widgets.h"

namespace {

using vcl::qt::DirectPixels;

// Qt's painting needs an application object, so one is made unless the process already has one.
// The statics keep it and its arguments alive after the function returns, because Qt holds
// references to argc and argv.
class DirectPixelsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QGuiApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "direct_pixels_test";
      static char* argv[] = {name, nullptr};
      static QGuiApplication app(argc, argv);
    }
  }
};

// Overlapping rectangles merge into bands that share no pixel. QRect(2, 2, 30, 20) with QRect(20,
// 10, 30, 30) becomes three: rows 2 to 9, 10 to 21 and 22 to 39.
QRegion Of(std::initializer_list<QRect> rects) {
  QRegion region;
  for (const QRect& rect : rects) {
    region += rect;
  }
  return region;
}

// Two pictures alike, grey with a stripe of another colour, so that a write to the wrong
// place shows on either.
QImage Picture(QImage::Format format) {
  QImage picture(64, 48, format);
  picture.fill(QColor(0x80, 0x80, 0x80));
  // The temporary painter ends with this statement, so nothing is still painting on the picture
  // when it is returned.
  QPainter(&picture).fillRect(0, 20, 64, 4, QColor(0x10, 0x20, 0x30));
  return picture;
}

TEST_F(DirectPixelsTest, FillsWhatQtsClippedFillsPaintUnderAnyRegionAndOffset) {
  const QColor colour(0xC0, 0x40, 0x20);
  const struct {
    const char* what;
    QImage::Format format;
    QPoint offset;  // where the painter's origin lies in the picture
    QRegion region;
    QRect rect;
  } cases[] = {
      {"one rectangle", QImage::Format_RGB32, {0, 0}, QRect(3, 4, 20, 10), QRect(0, 0, 64, 48)},
      {"two that overlap, cut into bands",
       QImage::Format_RGB32,
       {0, 0},
       Of({QRect(2, 2, 30, 20), QRect(20, 10, 30, 30)}),
       QRect(0, 0, 64, 48)},
      {"moved as a child widget is",
       QImage::Format_ARGB32_Premultiplied,
       {7, 3},
       Of({QRect(0, 0, 10, 10), QRect(15, 5, 12, 30), QRect(30, 30, 9, 9)}),
       QRect(0, 0, 50, 40)},
      {"a rectangle only partly in the region",
       QImage::Format_RGB32,
       {5, 9},
       Of({QRect(0, 0, 40, 6), QRect(0, 20, 40, 6)}),
       QRect(10, 2, 12, 22)},
      {"past the picture's edges",
       QImage::Format_ARGB32,
       {-6, -4},
       Of({QRect(-10, -10, 30, 30), QRect(50, 30, 40, 40)}),
       QRect(-20, -20, 200, 200)},
      {"many small ones",
       QImage::Format_RGB32,
       {1, 1},
       Of({QRect(1, 1, 2, 2), QRect(4, 1, 2, 2), QRect(1, 4, 2, 2), QRect(9, 9, 1, 30),
           QRect(12, 9, 30, 1)}),
       QRect(0, 0, 60, 44)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's picture, painted by `paint` with the painter's origin at the offset.
    auto painted = [&c](const std::function<void(QPainter&)>& paint) {
      QImage picture = Picture(c.format);
      QPainter painter(&picture);
      painter.translate(c.offset);
      paint(painter);
      // Ended by hand, since the picture must not be handed out while a painter is active on it.
      painter.end();
      return picture;
    };
    const QImage byQt = painted([&](QPainter& painter) {
      // Set after the translation, so the region is read in the painter's moved coordinates, as
      // the rectangle is.
      painter.setClipRegion(c.region);
      painter.fillRect(c.rect, colour);
    });
    const QImage written = painted([&](QPainter& painter) {
      const DirectPixels pixels(painter);
      // A failure here leaves only the lambda; the picture then stays unfilled and the comparison
      // below fails too.
      ASSERT_TRUE(pixels.Usable());
      for (const QRect& part : c.region) {
        // Parts are passed without the offset, which the fill has to add. In the "only partly"
        // case the first part is rows 2 to 5, columns 10 to 21, landing at rows 11 to 14, columns
        // 15 to 26. In the "edges" case the first part would start at column -16, so the fill must
        // also cut to the picture.
        pixels.Fill(part & c.rect, colour.rgba());
      }
    });
    EXPECT_EQ(written, byQt);
    // The region filled whole, as a window's background is.
    const QImage regionByQt = painted([&](QPainter& painter) {
      painter.setClipRegion(c.region);
      // The bounding rectangle covers the whole region, so the clip alone decides which pixels
      // change.
      painter.fillRect(c.region.boundingRect(), colour);
    });
    const QImage regionWritten =
        painted([&](QPainter& painter) { DirectPixels(painter).Fill(c.region, colour.rgba()); });
    EXPECT_EQ(regionWritten, regionByQt);
  }
}

// Each setting breaks a plain copy of one 32-bit value to whole pixels: the pixel size differs,
// the transform is more than a whole-pixel move, or the result depends on what lies beneath.
TEST_F(DirectPixelsTest, IsNotUsableWhereAWriteWouldNotGiveQtsPixels) {
  const struct {
    const char* what;
    QImage::Format format;
    std::function<void(QPainter&)> set;
  } cases[] = {
      {"a picture of 16-bit pixels", QImage::Format_RGB16, [](QPainter&) {}},
      {"scaled", QImage::Format_RGB32, [](QPainter& p) { p.scale(2, 2); }},
      {"moved by half a pixel", QImage::Format_RGB32, [](QPainter& p) { p.translate(0.5, 0); }},
      {"rotated", QImage::Format_RGB32, [](QPainter& p) { p.rotate(90); }},
      {"see-through", QImage::Format_RGB32, [](QPainter& p) { p.setOpacity(0.5); }},
      {"another composition", QImage::Format_ARGB32_Premultiplied,
       [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage picture = Picture(c.format);
    QPainter painter(&picture);
    // Applied before DirectPixels is built, so that it meets the painter in this state.
    c.set(painter);
    EXPECT_FALSE(DirectPixels(painter).Usable());
  }
  // Recorded, not painted: no pixels to write to.
  QPicture recorded;
  QPainter onRecorded(&recorded);
  EXPECT_FALSE(DirectPixels(onRecorded).Usable());
}

}  // namespace
