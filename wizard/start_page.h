// CStartPage: the first page, "Trellion - File Parameters".
//
// The input file specification (typed, picked from the recent names, chosen with "...", or dropped
// from a file manager), "Search Subdirectories", the lines to skip and to preview, the buffer
// size and the encoding. "Load Script" loads a whole job; "About" opens the about box.
//
// Storing checks, in order, and stops at the first failure: the buffer size (a positive integer,
// 32000 to 4294967295, as on the command line), the lines to skip (0 to 1000), the preview lines (5 to 50),
// then the file name ("Please enter (or drop) a file name"; a directory is refused too). A file specification
// that differs from the stored one clears the file set and empties the output format, so the
// later pages rebuild them for the new input.
#pragma once

#include "wizard/wizard_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace trellion {

class CFileNameCombo;

class CStartPage : public CWizardPage {
  Q_OBJECT
public:
  explicit CStartPage(QWidget* parent = nullptr);

  bool DoDataExchange(bool save) override;

  CFileNameCombo* combo() const { return m_fileName; }

  // The buttons' handlers.
  void OnBrowse();
  void OnLoadScript();
  void OnAbout();

private:
  void exchangeFileSpec(bool save);

  QPushButton* m_loadScript;
  CFileNameCombo* m_fileName;
  QToolButton* m_browse;
  QCheckBox* m_searchSubdirs;
  QLineEdit* m_skip;
  QLineEdit* m_header;
  QLineEdit* m_preview;
  QLineEdit* m_bufferSize;
  QComboBox*
      m_encoding; // "Automatic" (translated), "UTF-8", "UTF-16" and the code pages; each holds its name
  QPushButton* m_about;
};

} // namespace trellion
