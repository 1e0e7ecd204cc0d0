// CSortPage: the third page, "Trellion - Sort Column Definition".
//
// The sort keys in priority order, each a column number, a direction, a case rule and whether it
// is numeric and ignores quotes, edited in
// the wizard's job draft beside a preview of the input headed A, B, C ... Add, Apply and the Move
// buttons take the values shown in the controls (refusing a column number below 1); choosing
// another key first applies the shown values to the key shown before. Every store writes the key
// list back to the job's sort format; leaving the page applies nothing typed. Return in the column
// number adds a key; a click on a preview column fills in its number. "Delete Duplicate Keys"
// belongs to the job; leaving the page with it and without usable keys is refused.
#pragma once

#include "engine/keys.h"
#include "wizard/wizard_page.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace trellion {

class CGridCtrl;

class CSortPage : public CWizardPage {
  Q_OBJECT
public:
  explicit CSortPage(QWidget* parent = nullptr);

  bool DoDataExchange(bool save) override;
  void OnSetActive() override;

  void OnSelectKey();
  void OnAddKey();
  void OnApplyKey();
  void OnRemoveKey();
  void OnMoveUp();
  void OnMoveDown();

  CGridCtrl* grid() const { return m_grid; }
  QListWidget* keyList() const { return m_keyList; }

  int m_ascending = 0;
  int m_caseSensitive = 0;
  int m_numeric = 0; // the key compares the numbers its fields start with
  int m_unquote = 0; // the key compares quoted fields without their quotes
  int m_column = 0;
  int m_shownKey = -1;
  int m_checkColumn = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Refresh();
  void FillKeyList();
  void ShowKey(int index);
  // Stores the controls into key `index` (the column checked); false when refused.
  bool storeShownKey(int index);
  // Moves key `index` by one place up (-1) or down (1), after storing the shown values into it.
  void moveKey(int index, int by);
  int keyCount() const;
  void selectEntry(int index);
  int selection() const;
  // Stores with the column check on.
  bool storeChecked();
  // The key the controls show.
  SortKey shownValues() const;

  int m_previewColumns = 0; // columns the preview shows
  QListWidget* m_keyList;
  QPushButton* m_apply;
  QPushButton* m_add;
  QPushButton* m_remove;
  QPushButton* m_moveUp;
  QPushButton* m_moveDown;
  QLineEdit* m_columnEdit;
  QCheckBox* m_ascendingBox;
  QCheckBox* m_caseBox;
  QCheckBox* m_numericBox;
  QCheckBox* m_quotesBox;
  QCheckBox* m_uniqueKeyBox;
  CGridCtrl* m_grid;
};

} // namespace trellion
