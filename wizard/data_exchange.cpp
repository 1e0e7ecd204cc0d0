/*
 * Implements the page data exchange and the integer parser behind its numeric fields. One
 * DataExchange object carries a direction and a failed_ latch. Every exchange method returns at
 * once after the first failure, and Fail reports only that first failure, so one exchange shows at
 * most one message. Both Number overloads go through ExchangeNumber, which widens int and uint32
 * to long long so that one parser and one range check serve both.
 */
#include "wizard/data_exchange.h"

#include "res/strings.h"
#include "wizard/ui_text.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <climits>

namespace trellion {

QString RangeMessage(long long min, long long max) {
  return Text(IDS_PARSE_INT_RANGE).arg(min).arg(max);
}

bool ParseInteger(const QString& text, bool allowMinus, long long& value) {
  QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  // Only one sign is taken. With allowMinus false, "-5" leaves the '-' in place to fail the digit
  // test.
  if (i < t.size() && (t[i] == '+' || (allowMinus && t[i] == '-'))) {
    negative = t[i] == '-';
    ++i;
  }
  // Empty text, blanks only, or a bare sign are all rejected here.
  if (i == t.size())
    return false;
  long long result = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9')
      return false;
    int digit = t[i].unicode() - '0';
    // The value saturates instead of overflowing. Once the next step would pass LLONG_MAX, result
    // stays at LLONG_MAX for every further digit. A huge entry therefore fails the range check
    // instead of wrapping into range.
    result = result > (LLONG_MAX - digit) / 10 ? LLONG_MAX : result * 10 + digit;
  }
  value = negative ? -result : result;
  return true;
}

void DataExchange::Fail(QWidget* control, const QString& message) {
  if (failed_)
    return;
  failed_ = true;
  ShowMessage(page_, message, QMessageBox::Warning);
  if (control) {
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
      edit->selectAll();
  }
}

void DataExchange::Check(QCheckBox* box, int& flag) {
  if (failed_)
    return;
  if (save_)
    flag = box->isChecked() ? 1 : 0;
  else
    box->setChecked(flag != 0);
}

void DataExchange::Text(QLineEdit* edit, std::string& text) {
  if (failed_)
    return;
  if (save_)
    text = StoreText(edit->text(), text);
  else
    edit->setText(ToQt(text));
}

std::optional<long long> DataExchange::ExchangeNumber(QLineEdit* edit, long long current, long long min,
                                                      long long max, bool allowMinus, int parseMessage) {
  if (failed_)
    return std::nullopt;
  // Only what can become a number is typed; the range and the messages stay with the check below,
  // which also sees a pasted or loaded text.
  if (!edit->validator()) {
    QRegularExpression number(allowMinus ? QStringLiteral("\\s*[+-]?[0-9]*\\s*")
                                         : QStringLiteral("\\s*[+]?[0-9]*\\s*"));
    edit->setValidator(new QRegularExpressionValidator(number, edit));
  }
  if (!save_) {
    // Loading returns nothing, so the Number callers leave their value untouched.
    edit->setText(QString::number(current));
    return std::nullopt;
  }
  long long parsed = 0;
  if (!ParseInteger(edit->text(), allowMinus, parsed)) {
    Fail(edit, trellion::Text(parseMessage));
    return std::nullopt;
  }
  if (parsed < min || parsed > max) {
    Fail(edit, RangeMessage(min, max));
    return std::nullopt;
  }
  return parsed;
}

void DataExchange::Number(QLineEdit* edit, int& value, int min, int max) {
  if (auto parsed = ExchangeNumber(edit, value, min, max, true, IDS_PARSE_INT))
    value = static_cast<int>(*parsed);
}

void DataExchange::Number(QLineEdit* edit, std::uint32_t& value, std::uint32_t min, std::uint32_t max) {
  // An entry of 4294967296 parses as a long long and then fails the range check against max. It is
  // never truncated to 32 bits.
  if (auto parsed = ExchangeNumber(edit, value, min, max, false, IDS_PARSE_UINT))
    value = static_cast<std::uint32_t>(*parsed);
}

} // namespace trellion
