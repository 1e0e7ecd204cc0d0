// CModifyColumnDlg: "Modify Column Contents", the search and replace and the fill of one column
// item. OK checks and writes the values back into the item (recompiling its search); Cancel
// leaves it as it was. Help shows the pattern language and the replacement codes in brief.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

namespace trellion {

class OutputItem;

class CModifyColumnDlg : public QDialog {
  Q_OBJECT
public:
  CModifyColumnDlg(OutputItem* item, QWidget* owner);

  bool DoDataExchange(bool save);
  void accept() override; // OnOK
  void OnHelp();

  int m_preFill = 0;
  int m_fillWidth = 0;
  std::string m_fillWith;
  std::string m_search;
  std::string m_replace;
  int m_caseSensitive = 0;
  OutputItem* m_item;

private:
  QCheckBox* m_preFillBox;
  QLineEdit* m_fillWidthEdit;
  QLineEdit* m_fillWithEdit;
  QLineEdit* m_searchEdit;
  QLineEdit* m_replaceEdit;
  QCheckBox* m_caseBox;
};

// The help window of the dialog (modeless, deleted on close); `parent` owns it.
QDialog* ShowModifyColumnHelp(QWidget* parent);

} // namespace trellion
