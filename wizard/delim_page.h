// CDelimPage: the second page, "Trellion - Column definition".
//
// Each time the page is shown it reads the start of the first input file, guesses the delimiter
// (the guess replaces the job's delimiter whenever it differs) and shows the first lines split
// into columns. The user may type another delimiter, with escapes such as \t, and press Preview.
#pragma once

#include "wizard/wizard_page.h"

class QLineEdit;
class QPushButton;

namespace trellion {

class CGridCtrl;

class CDelimPage : public CWizardPage {
  Q_OBJECT
public:
  explicit CDelimPage(QWidget* parent = nullptr);

  bool DoDataExchange(bool save) override;
  void OnSetActive() override;

  // Splits the preview at the typed delimiter.
  void OnPreview();

  CGridCtrl* grid() const { return m_grid; }

private:
  QLineEdit* m_delimiterEdit;
  QPushButton* m_preview;
  CGridCtrl* m_grid;
};

} // namespace trellion
