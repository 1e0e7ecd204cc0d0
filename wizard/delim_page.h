// CDelimPage: the second page, "Trellion - Column definition".
//
// Each time the page is shown it reads the start of the first input file, guesses the delimiter
// and shows the first lines split into columns. The guess is taken only when the job has no
// delimiter, or when the first input file changed since the page was last shown and nobody (a
// script) set the delimiter meanwhile; a delimiter the user typed or a script gave is kept. The
// user may type another delimiter, with escapes such as \t, and press Preview.
#pragma once

#include "wizard/wizard_page.h"

#include <string>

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
  bool m_visited = false;
  std::string m_shownFile;      // the first input file when the page was last shown
  std::string m_shownDelimiter; // the job's delimiter as the page last showed or stored it
  QPushButton* m_preview;
  CGridCtrl* m_grid;
};

} // namespace trellion
