// The widget test set-up itself: a Qt Test program runs on the offscreen platform and measures text.
#include <QFontMetrics>
#include <QWidget>
#include <QtTest>

class SmokeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void offscreenWidgetsMeasureText() {
    QWidget widget;
    widget.resize(100, 50);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QVERIFY(QFontMetrics(widget.font()).horizontalAdvance("Trellion") > 10);
    QImage picture = widget.grab().toImage();
    QCOMPARE(picture.width(), 100 * int(widget.devicePixelRatioF()));
  }
};

QTEST_MAIN(SmokeTest)
#include "smoke_test.moc"
