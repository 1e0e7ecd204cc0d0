// CFinPage: the last page, "Trellion - Sort Parameters".
//
// "Delete Duplicate Lines", the output path ("..." picks a folder), "Save Script" for the job as it
// stands, and Finish, which stores the page, saves the settings and runs the job. Coming to the
// page with an empty output path fills in the default, "output/" beside the input directory. The
// page has no checks of its own: an empty or missing output path is accepted (the run creates
// missing directories and reports per file what it cannot create).
#pragma once

#include "wizard/wizard_page.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace trellion {

class CFinPage : public CWizardPage {
  Q_OBJECT
public:
  explicit CFinPage(QWidget* parent = nullptr);

  bool DoDataExchange(bool save) override;
  void OnSetActive() override;
  bool OnWizardFinish() override;

  // The buttons' handlers.
  void OnBrowseOutput();
  void OnSaveScript();

private:
  QCheckBox* m_deleteDuplicates;
  QLineEdit* m_outputPath;
  QToolButton* m_browse;
  QPushButton* m_saveScript;
};

} // namespace trellion
