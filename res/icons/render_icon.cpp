// render_icon: draws the application icon (an SVG file) into a square PNG of the given size.
//
//   render_icon INPUT.svg SIZE OUTPUT.png
//
// Run by the build for each size the hicolor theme wants, so the PNGs can never fall behind the
// SVG. Only raster painting is used (no window system, no fonts), and Qt writes no time stamp into
// a PNG, so the same SVG and Qt give the same bytes on every build.
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: render_icon INPUT.svg SIZE OUTPUT.png\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  int size = std::atoi(argv[2]);
  if (size < 1 || size > 4096) {
    std::fprintf(stderr, "render_icon: bad size '%s'\n", argv[2]);
    return 2;
  }
  QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
  if (!renderer.isValid()) {
    std::fprintf(stderr, "render_icon: %s: not a readable SVG file\n", argv[1]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
  }
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "render_icon: %s: cannot write\n", argv[3]);
    return 1;
  }
  return 0;
}
