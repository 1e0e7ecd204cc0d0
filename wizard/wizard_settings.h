// The wizard's settings: QSettings("Brisbel", "Trellion"), group "Settings".
//
//   "Last Script"      the full path of the last script loaded
//   "File Processed1".. the recent input names, as many as "Num Files Saved" says (5 by default)
//   "File Processed"   the input name shown last
//   "Num Files Saved"  how many recent names are kept
//
// The wizard reads them when it is first shown and writes them on Finish only.
#pragma once

#include <string>

class QComboBox;
class QWidget;

namespace trellion {

class WizardSettings {
public:
  static constexpr int kDefaultRecentCount = 5;

  // Reads the settings: the last script into `lastScript` (kept when none is stored), the recent
  // names into `recent` (in alphabetical order, the one shown last selected), and that one into
  // `fileSpec` when it is empty.
  void Load(std::string& lastScript, QComboBox* recent, std::string& fileSpec);
  // Writes all four values: the first recent names of `recent` and its text. False, after a message
  // over `parent`, when the settings file cannot be written.
  bool Save(const std::string& lastScript, const QComboBox* recent, QWidget* parent) const;

  int recentCount() const { return m_recentCount; }

private:
  int m_recentCount = kDefaultRecentCount; // recent input names kept ("Num Files Saved")
};

} // namespace trellion
