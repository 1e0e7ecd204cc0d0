// A page's data exchange: one function fills its controls from the job, or stores them back and
// validates them.
//
// A page writes its exchange once, as a list of calls in order:
//
//   DataExchange dx(this, save);
//   dx.Check(m_subdirs, sheet.m_searchSubdirs);
//   dx.Number(m_skip, sheet.m_skipLines, 0, 1000);
//   return dx.ok();
//
// When filling, every call sets its control. When storing, every call checks and stores its value
// in order; the first check that fails shows its message (captioned "Trellion"), focuses its
// control and ends the exchange: the calls after it do nothing, and values stored before it stay.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace trellion {

class DataExchange {
public:
  // An exchange for the page `page` (the parent of its messages): storing when `save`.
  DataExchange(QWidget* page, bool save) : page_(page), save_(save) {}

  bool save() const { return save_; }
  // True while no check has failed.
  bool ok() const { return !failed_; }

  // A check box and a 0/1 flag.
  void Check(QCheckBox* box, int& flag);

  // A line edit and a text (bytes kept as they are while the control shows them unchanged).
  void Text(QLineEdit* edit, std::string& text);

  // A line edit and a signed number in [min, max]: "Please enter an integer." when the text is not
  // one, "Please enter an integer between <min> and <max>." when it is out of range.
  void Number(QLineEdit* edit, int& value, int min, int max);

  // A line edit and an unsigned number in [min, max]: "Please enter a positive integer." when the
  // text is not one, then the range message. A number too large for 32 bits is out of range.
  void Number(QLineEdit* edit, std::uint32_t& value, std::uint32_t min, std::uint32_t max);

  // Fails the exchange with `message`, focusing `control` (when not null).
  void Fail(QWidget* control, const QString& message);

private:
  // What both Number overloads do, over long long: fills `edit` with `current`, or parses its text
  // (a minus sign only when `allowMinus`) and checks the range, failing with the message
  // `parseMessage` or the range message. Returns the number to store, if any.
  std::optional<long long> ExchangeNumber(QLineEdit* edit, long long current, long long min, long long max,
                                          bool allowMinus, int parseMessage);

  QWidget* page_;
  bool save_;
  bool failed_ = false;
};

// The framework's range message: "Please enter an integer between <min> and <max>."
QString RangeMessage(long long min, long long max);

// Reads a decimal integer as the numeric fields take it: blanks around it, an optional sign
// (only '+' when `allowMinus` is false), at least one digit, nothing else. Values beyond the range
// of long long saturate. Returns false when the text is not such a number.
bool ParseInteger(const QString& text, bool allowMinus, long long& value);

} // namespace trellion
