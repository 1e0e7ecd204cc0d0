// The Windows vocabulary mapped onto Qt (colours, fonts, text format flags) and how a cell's bytes
// become the text a user sees.
#include "grid/cell_text.h"
#include "grid/win_mapping.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

using namespace trellion;

class WinMappingTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void colours() {
    // A ColorRef keeps red in the low byte, then green, then blue, so 0x00E0FFFF gives red 0xFF,
    // green 0xFF and blue 0xE0, that is QColor(255, 255, 224).
    QCOMPARE(ToQColor(0x00E0FFFF), QColor(255, 255, 224));
    QCOMPARE(ToQColor(RGBColor(1, 2, 3)), QColor(1, 2, 3));
    // CLR_DEFAULT selects the given fallback, while 0 is real black and does not fall back.
    QCOMPARE(ToQColor(CLR_DEFAULT, QColor(9, 9, 9)), QColor(9, 9, 9));
    QCOMPARE(ToQColor(0x00000000, QColor(9, 9, 9)), QColor(0, 0, 0));
    QCOMPARE(ToColorRef(QColor(255, 255, 224)), ColorRef(0x00E0FFFF));
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(1, 2, 3));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(4, 5, 6));
    // The active and inactive highlights differ here, and GetSysColor returns the active one.
    QCOMPARE(GetSysColor(palette, SysColor::Highlight), RGBColor(1, 2, 3));
  }

  void fonts() {
    LogFont log;
    log.height = -20;
    log.weight = 600;
    log.italic = true;
    log.underline = true;
    log.faceName = "DejaVu Sans";
    QFont font = ToQFont(log, QFont());
    QCOMPARE(font.pixelSize(), 20);
    QCOMPARE(font.weight(), QFont::DemiBold);
    QVERIFY(font.italic() && font.underline() && !font.strikeOut());
    QCOMPARE(font.family(), QString("DejaVu Sans"));
    QVERIFY(ToLogFont(font) == log);
    LogFont open; // no face, no height, weight 0: the base decides
    open.weight = 0;
    QFont base;
    base.setPixelSize(17);
    QFont fromBase = ToQFont(open, base);
    QCOMPARE(fromBase.pixelSize(), 17);
    QCOMPARE(fromBase.weight(), QFont::Normal);
    // INT_MIN + 1 is the most negative height whose negation still fits in int. Together with an
    // out-of-range weight, the result must still be a positive pixel size.
    LogFont silly;
    silly.height = INT_MIN + 1;
    silly.weight = 5000;
    QVERIFY(ToQFont(silly, base).pixelSize() > 0);
  }

  // DT_END_ELLIPSIS adds no Qt flag, so the ellipsis is applied when drawing. DT_VCENTER without
  // DT_SINGLELINE falls back to top alignment.
  void textFlags_data() {
    QTest::addColumn<uint>("format");
    QTest::addColumn<int>("flags");
    QTest::newRow("left top") << uint(DT_LEFT) << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("word break") << uint(DT_WORDBREAK) << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    QTest::newRow("preview cells") << uint(DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS)
                                   << int(Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine);
    QTest::newRow("centre bottom line") << uint(DT_CENTER | DT_BOTTOM | DT_SINGLELINE)
                                        << int(Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine);
    QTest::newRow("vcentre needs a single line") << uint(DT_VCENTER) << int(Qt::AlignLeft | Qt::AlignTop);
  }
  void textFlags() {
    QFETCH(uint, format);
    QFETCH(int, flags);
    QCOMPARE(ToQtTextFlags(format), flags);
  }

  // The end ellipsis cuts a single line that does not fit; '&' is data, not a mnemonic.
  void drawFormattedText() {
    QImage full(200, 20, QImage::Format_RGB32);
    QImage cut(200, 20, QImage::Format_RGB32);
    auto draw = [](QImage& image, const QString& text, std::uint32_t format, int width) {
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.setPen(Qt::black);
      DrawFormattedText(painter, QRect(0, 0, width, 20), text, format);
    };
    // The ink count is the number of pixels darker than mid grey, a size-independent proxy for how
    // much text was painted.
    auto ink = [](const QImage& image) {
      int count = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          count += qGray(image.pixel(x, y)) < 128;
      return count;
    };
    draw(full, "A&B", DT_SINGLELINE, 200);
    QImage ampersand(200, 20, QImage::Format_RGB32);
    draw(ampersand, "AB", DT_SINGLELINE, 200);
    // "A&B" leaves more ink than "AB", so the ampersand is drawn as a character and not consumed
    // as a mnemonic marker.
    QVERIFY(ink(full) > ink(ampersand));
    draw(cut, "MMMMMMMMMMMMMMMMMMMM", DT_SINGLELINE | DT_END_ELLIPSIS, 60);
    QFontMetrics metrics(QPainter(&cut).font());
    QImage plain(200, 20, QImage::Format_RGB32);
    draw(plain, "MMMMMMMMMMMMMMMMMMMM", DT_SINGLELINE, 60);
    QVERIFY(ink(cut) != ink(plain));
    QImage nothing(10, 10, QImage::Format_RGB32);
    // At zero width nothing may be painted.
    draw(nothing, "x", DT_SINGLELINE, 0);
    QCOMPARE(ink(nothing), 0);
  }

  // Rows cover valid UTF-8, single bytes that are not UTF-8 and malformed sequences. A NUL byte is
  // kept as a character instead of ending the text.
  void cellDisplayText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("abc") << QString("abc");
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")
                           << QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9") << QString::fromUtf8("caf\xC3\xA9");
    QTest::newRow("Windows-1252 euro") << QByteArray("\x80") << QString(QChar(0x20AC));
    QTest::newRow("unassigned byte") << QByteArray("\x81") << QString(QChar(0xFFFD));
    QTest::newRow("cut sequence") << QByteArray("\xE2\x82") << QString::fromUtf8("\xC3\xA2\xE2\x80\x9A");
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QString::fromUtf8("\xC3\x80\xC2\xAF");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80")
                               << QString::fromUtf8("\xC3\xAD\xC2\xA0\xE2\x82\xAC");
    QTest::newRow("mixed") << QByteArray("\xFF\xC3\xA9\xFE") << QString::fromUtf8("\xC3\xBF\xC3\xA9\xC3\xBE");
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + "b");
  }
  void cellDisplayText() {
    QFETCH(QByteArray, bytes);
    // The explicit size keeps the embedded NUL of the three-byte "a\0b" row.
    QTEST(CellDisplayText(std::string_view(bytes.constData(), size_t(bytes.size()))), "shown");
  }

  // No byte is ever dropped: each invalid byte shows as one character.
  void everyByteShows() {
    // All 256 single bytes, NUL and ASCII included, must each yield exactly one QChar.
    for (int b = 0; b < 256; ++b) {
      std::string one(1, char(b));
      QCOMPARE(CellDisplayText(one).size(), 1);
    }
  }

  void megabyteTextIsCut() {
    std::string huge(1 << 20, '\xE9');
    QString shown = CellDisplayText(huge);
    // 1 MiB of one repeated byte is cut to kMaxShownCellChars characters plus a single U+2026. A
    // text of exactly kMaxShownCellChars characters is shown whole, so the limit is inclusive.
    QCOMPARE(shown.size(), kMaxShownCellChars + 1);
    QCOMPARE(shown.back(), QChar(0x2026));
    QCOMPARE(CellDisplayText(std::string(kMaxShownCellChars, 'a')).size(), kMaxShownCellChars);
  }

  void typedTextIsStoredAsUtf8() {
    // Typed text goes back to bytes as UTF-8, so this two-byte sequence comes back unchanged.
    QCOMPARE(CellBytes(QString::fromUtf8("\xC3\xA9")), std::string("\xC3\xA9"));
  }
};

QTEST_MAIN(WinMappingTest)
#include "win_mapping_test.moc"
