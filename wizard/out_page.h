// COutPage: the fourth page, "Trellion - Output Definition".
//
// The output line as an ordered list of items, each an input column (with an optional search and
// replace and fill, edited in CModifyColumnDlg) or a literal text, kept in the wizard's job draft.
// The preview below shows the first input lines as the run writes them, made by the same formatting
// code, after every change. A job without an output format starts from every input column in turn
// joined by the delimiter. Back and Next write the items back to the job's output format; values
// typed but not applied are not taken over.
#pragma once

#include "engine/preview.h"
#include "wizard/wizard_page.h"

#include <string>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace trellion {

class CGridCtrl;
class OutputItem;

class COutPage : public CWizardPage {
  Q_OBJECT
public:
  explicit COutPage(QWidget* parent = nullptr);

  bool DoDataExchange(bool save) override;
  void OnSetActive() override;
  bool OnKillActive() override;

  void OnAddItem();
  void OnApplyItem();
  void OnRemoveItem();
  void OnSelectItem();
  void OnMoveUp();
  void OnMoveDown();
  void OnModifyColumn();

  CGridCtrl* grid() const { return m_grid; }
  QListWidget* itemList() const { return m_itemList; }
  // The text of the last output preview (one line per preview line, LF ended).
  const std::string& previewText() const { return m_previewOutput; }

  int m_itemType = -1; // 0 column, 1 text, -1 neither
  std::string m_value;
  int m_shownItem = -1;

  // Behind preview values that a search blanked (it found nothing in them): light red.
  static constexpr unsigned kBlankedCellColor = 0xC8C8FF;
  // True when the preview shows the value at (row, col) of its grid blanked by a search.
  bool IsBlankedCell(int row, int col) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void MarkBlankedValues();

  void Refresh();
  void ShowItem(int index);
  void WriteItem(OutputItem& item);
  // Stores the controls into item `index`; false when refused.
  bool storeShownItem(int index);
  // Moves item `index` by one place up (-1) or down (1), after storing the shown values into it.
  void moveItem(int index, int by);
  int itemCount() const;
  void FillItemList();
  void selectEntry(int index);
  int selection() const;

  QListWidget* m_itemList;
  QPushButton* m_apply;
  QPushButton* m_add;
  QPushButton* m_remove;
  QPushButton* m_moveUp;
  QPushButton* m_moveDown;
  QRadioButton* m_columnRadio;
  QRadioButton* m_textRadio;
  QButtonGroup* m_typeGroup;
  QLineEdit* m_valueEdit;
  QPushButton* m_modify;
  CGridCtrl* m_grid;
  std::string m_previewOutput;
  std::vector<BlankedValue> m_blanked; // of the preview shown
};

} // namespace trellion
