#include "wizard/wizard_settings.h"

#include "res/strings.h"
#include "wizard/ui_text.h"

#include <QComboBox>
#include <QSettings>

#include <algorithm>

namespace trellion {

namespace {
const char* const kCompany = "Brisbel";
const char* const kApplication = "Trellion";
const char* const kSection = "Settings";
const char* const kLastScript = "Last Script";
const char* const kFileProcessed = "File Processed";
const char* const kNumFilesSaved = "Num Files Saved";

// Fills `combo` from "<entry>1".."<entry><count>" and selects "<entry>", which also goes into an
// empty `fileSpec` (group already chosen).
void readRecentNames(QSettings& settings, const QString& entry, int count, QComboBox* combo,
                     std::string& fileSpec) {
  combo->clear();
  QStringList names;
  for (int i = 1; i <= count; ++i) {
    QString name = settings.value(entry + QString::number(i)).toString();
    if (!name.isEmpty())
      names << name;
  }
  // The box keeps its list in alphabetical order, ignoring case; only AddRecent puts a name on top.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  combo->addItems(names);
  QString last = settings.value(entry).toString();
  if (last.isEmpty())
    return;
  int at = combo->findText(last, Qt::MatchFixedString);
  if (at < 0) {
    combo->insertItem(0, last);
    at = 0;
  }
  combo->setCurrentIndex(at);
  if (fileSpec.empty())
    fileSpec = PathToCore(last);
}

// Writes the first `count` names of the box and its text (group already chosen).
void writeRecentNames(QSettings& settings, const QString& entry, const QComboBox* combo, int count) {
  int n = std::min(count, combo->count());
  for (int i = 0; i < n; ++i)
    settings.setValue(entry + QString::number(i + 1), combo->itemText(i));
  settings.setValue(entry, combo->currentText());
}
} // namespace

void WizardSettings::Load(std::string& lastScript, QComboBox* recent, std::string& fileSpec) {
  QSettings settings(kCompany, kApplication);
  settings.beginGroup(kSection);
  lastScript = PathToCore(settings.value(kLastScript, ToQt(lastScript)).toString());
  // The names are read with the count in force before "Num Files Saved" is.
  readRecentNames(settings, kFileProcessed, m_recentCount, recent, fileSpec);
  bool ok = false;
  int count = settings.value(kNumFilesSaved, m_recentCount).toInt(&ok);
  if (ok)
    m_recentCount = count;
}

bool WizardSettings::Save(const std::string& lastScript, const QComboBox* recent, QWidget* parent) const {
  QSettings settings(kCompany, kApplication);
  settings.beginGroup(kSection);
  settings.setValue(kLastScript, ToQt(lastScript));
  writeRecentNames(settings, kFileProcessed, recent, m_recentCount);
  settings.setValue(kNumFilesSaved, m_recentCount);
  settings.sync();
  if (settings.status() == QSettings::NoError)
    return true;
  ShowMessage(parent, Text(IDS_SETTINGS_NOT_SAVED).replace("%s", settings.fileName()), QMessageBox::Warning);
  return false;
}

} // namespace trellion
