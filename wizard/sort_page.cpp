/*
 * Edits the job draft's sort keys through one set of controls. The list shows the draft's keys,
 * while the column box and check boxes show one key, held in the public int members that
 * DoDataExchange moves to and from the controls. Choosing another entry first stores the shown
 * values into the key shown before, then loads the new one. Add, Apply and the Move buttons store
 * through storeChecked, which runs the save exchange with the column check on; a save that passes
 * every check ends in StoreKeys. Refresh, run when the page becomes active, rereads the formats
 * and refills the preview grid and the key list.
 */
#include "wizard/sort_page.h"

#include "engine/keys.h"
#include "engine/preview.h"
#include "grid/grid_ctrl.h"
#include "res/strings.h"
#include "wizard/data_exchange.h"
#include "wizard/job_draft.h"
#include "wizard/preview_grid.h"
#include "wizard/ui_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <climits>

namespace trellion {

CSortPage::CSortPage(QWidget* parent) : CWizardPage(Text(IDS_SORT_PAGE_CAPTION), parent) {
  setObjectName("sortPage");
  m_keyList = new QListWidget(this);
  m_keyList->setObjectName("keyList");
  m_keyList->setSelectionMode(QAbstractItemView::SingleSelection);
  QLabel* listLabel = MakeLabel(IDS_SORT_COLUMNS_LABEL, "sortColumnsLabel", m_keyList, this);
  m_apply = MakeButton(IDS_APPLY_KEY, "applyButton", this);
  m_add = MakeButton(IDS_ADD_KEY, "addButton", this);
  m_remove = MakeButton(IDS_REMOVE, "removeButton", this);
  m_moveUp = MakeButton(IDS_MOVE_UP, "moveUpButton", this);
  m_moveDown = MakeButton(IDS_MOVE_DOWN_KEY, "moveDownButton", this);
  m_columnEdit = new QLineEdit(this);
  m_columnEdit->setObjectName("columnEdit");
  m_columnEdit->setMaxLength(20);
  // The box is never wider than ten digits, though up to 20 characters may be typed; longer text
  // scrolls inside it.
  m_columnEdit->setMaximumWidth(m_columnEdit->fontMetrics().horizontalAdvance(QString(10, '0')));
  // At the wizard's smallest size the box still shows a column number of six digits.
  m_columnEdit->setMinimumWidth(m_columnEdit->fontMetrics().horizontalAdvance(QString(6, '0')) +
                                2 * m_columnEdit->fontMetrics().averageCharWidth());
  QLabel* columnLabel = MakeLabel(IDS_COLUMN_NUMBER_LABEL, "columnNumberLabel", m_columnEdit, this);
  m_ascendingBox = new QCheckBox(Text(IDS_ASCENDING), this);
  m_ascendingBox->setObjectName("ascendingCheck");
  m_ascendingBox->setAccessibleName(AccessibleText(m_ascendingBox->text()));
  m_caseBox = new QCheckBox(Text(IDS_CASE_SENSITIVE), this);
  m_caseBox->setObjectName("caseSensitiveCheck");
  m_caseBox->setAccessibleName(AccessibleText(m_caseBox->text()));
  m_numericBox = new QCheckBox(Text(IDS_NUMERIC), this);
  m_numericBox->setObjectName("numericCheck");
  m_numericBox->setAccessibleName(AccessibleText(m_numericBox->text()));
  m_quotesBox = new QCheckBox(Text(IDS_IGNORE_QUOTES), this);
  m_quotesBox->setObjectName("ignoreQuotesCheck");
  m_quotesBox->setAccessibleName(AccessibleText(m_quotesBox->text()));
  m_uniqueKeyBox = new QCheckBox(Text(IDS_DELETE_DUPLICATE_KEYS), this);
  m_uniqueKeyBox->setObjectName("deleteDuplicateKeysCheck");
  m_uniqueKeyBox->setAccessibleName(AccessibleText(m_uniqueKeyBox->text()));
  m_grid = new CGridCtrl(0, 0, 0, 0, this);
  m_grid->setObjectName("previewGrid");
  m_grid->setAccessibleName(Text(IDS_INPUT_PREVIEW_NAME));
  // The preview is read-only; SetUpPreviewGrid and FillPreviewGrid fill it each time the page is
  // shown.
  m_grid->Options().editable = false;

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {m_add, m_apply, m_remove, m_moveUp, m_moveDown})
    buttons->addWidget(b);
  // The list runs beside its buttons, from the first to the last.
  m_keyList->setMaximumHeight(buttons->sizeHint().height());
  auto* key = new QGridLayout;
  key->addWidget(columnLabel, 0, 0);
  key->addWidget(m_columnEdit, 0, 1);
  key->addWidget(m_ascendingBox, 1, 0, 1, 2);
  key->addWidget(m_caseBox, 2, 0, 1, 2);
  key->addWidget(m_numericBox, 3, 0, 1, 2);
  key->addWidget(m_quotesBox, 4, 0, 1, 2);
  key->addWidget(m_uniqueKeyBox, 5, 0, 1, 2);
  // The stretch row under the last check box keeps the key controls packed at the top when the
  // page is taller.
  key->setRowStretch(6, 1);
  key->setContentsMargins(12, 0, 0, 0);
  auto* top = new QGridLayout;
  top->addWidget(listLabel, 0, 0);
  top->addWidget(m_keyList, 1, 0);
  top->addLayout(buttons, 1, 1, Qt::AlignTop);
  // The key controls span both rows of the third column, and only the list's column takes spare
  // width.
  top->addLayout(key, 0, 2, 2, 1);
  top->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_grid, 1);

  // The Tab order follows the screen: the list, the buttons from top to bottom, the key controls,
  // then the preview.
  setTabOrder(m_keyList, m_add);
  setTabOrder(m_add, m_apply);
  setTabOrder(m_apply, m_remove);
  setTabOrder(m_remove, m_moveUp);
  setTabOrder(m_moveUp, m_moveDown);
  setTabOrder(m_moveDown, m_columnEdit);
  setTabOrder(m_columnEdit, m_ascendingBox);
  setTabOrder(m_ascendingBox, m_caseBox);
  setTabOrder(m_caseBox, m_numericBox);
  setTabOrder(m_numericBox, m_quotesBox);
  setTabOrder(m_quotesBox, m_uniqueKeyBox);
  setTabOrder(m_uniqueKeyBox, m_grid);

  // Programmatic row changes go through selectEntry or FillKeyList, which block the list's
  // signals, so only the user's choice reaches OnSelectKey.
  connect(m_keyList, &QListWidget::currentRowChanged, this, [this] { OnSelectKey(); });
  connect(m_add, &QPushButton::clicked, this, &CSortPage::OnAddKey);
  connect(m_apply, &QPushButton::clicked, this, &CSortPage::OnApplyKey);
  connect(m_remove, &QPushButton::clicked, this, &CSortPage::OnRemoveKey);
  connect(m_moveUp, &QPushButton::clicked, this, &CSortPage::OnMoveUp);
  connect(m_moveDown, &QPushButton::clicked, this, &CSortPage::OnMoveDown);
  // A click on a preview column names it, ready for Add or Apply.
  connect(m_grid, &CGridCtrl::clicked, this, [this] {
    // Grid column 0 is not taken; grid column n fills in n, the same 1-based number the box uses,
    // since ShowKey shows key.column + 1.
    int col = m_grid->GetCurrentCell().col;
    if (col >= 1)
      m_columnEdit->setText(QString::number(col));
  });
  m_columnEdit->installEventFilter(this);
}

// Return in the column number adds the key, as Add does: it is the page's default button while
// the field has the focus, not the wizard's Next.
bool CSortPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_columnEdit) {
    // Add is the default button only while the column box has the focus.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
      m_add->setDefault(event->type() == QEvent::FocusIn);
    // Accepting ShortcutOverride keeps Return from triggering a shortcut or the default button;
    // only KeyPress adds, so one press adds one key, and returning true stops the box from
    // handling it.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          key->modifiers() == Qt::NoModifier) {
        key->accept();
        if (event->type() == QEvent::KeyPress)
          OnAddKey();
        return true;
      }
    }
  }
  return CWizardPage::eventFilter(watched, event);
}

bool CSortPage::DoDataExchange(bool save) {
  JobDraft& job = draft();
  DataExchange dx(this, save);
  dx.Check(m_ascendingBox, m_ascending);
  dx.Check(m_caseBox, m_caseSensitive);
  dx.Check(m_numericBox, m_numeric);
  dx.Check(m_quotesBox, m_unquote);
  dx.Check(m_uniqueKeyBox, job.m_deleteDuplicateKeys);
  // The number itself takes any int; the range is checked only when m_checkColumn is set.
  dx.Number(m_columnEdit, m_column, INT_MIN, INT_MAX);
  // With the check on, a column of 0 or below is refused with the range 1 to INT_MAX; a box
  // showing 0 would give key column -1 in shownValues.
  if (save && dx.ok() && m_checkColumn && m_column <= 0)
    dx.Fail(m_columnEdit, Text(IDS_INVALID_COLUMN) + '\n' + Text(IDS_COLUMN_RANGE).arg(1).arg(INT_MAX));
  // Leaving the page: one line per key needs keys that give an order.
  if (save && dx.ok() && !m_checkColumn && job.m_deleteDuplicateKeys && !KeysUsable(job.keys()))
    dx.Fail(m_uniqueKeyBox, Text(IDS_DUPLICATE_KEYS_NEED_KEYS));
  // StoreKeys runs only after every check passed, so a refused save leaves the job's sort format
  // as it was.
  if (save && dx.ok())
    job.StoreKeys();
  return dx.ok();
}

void CSortPage::OnSetActive() {
  JobDraft& job = draft();
  SetUpPreviewGrid(m_grid, job.m_previewLines);
  Refresh();
  CWizardPage::OnSetActive();
}

// Returns -1 unless the current entry is also selected, so the buttons act only on an entry shown
// as chosen.
int CSortPage::selection() const {
  return m_keyList->currentItem() && m_keyList->currentItem()->isSelected() ? m_keyList->currentRow() : -1;
}

void CSortPage::selectEntry(int index) {
  QSignalBlocker block(m_keyList);
  m_keyList->setCurrentRow(index);
}

int CSortPage::keyCount() const {
  return static_cast<int>(draft().keys().size());
}

void CSortPage::Refresh() {
  JobDraft& job = draft();
  // With no selection the first entry is chosen again once the list is refilled, if there is one.
  int remembered = std::max(selection(), 0);
  job.ReadFormats();
  // Only the delimiter's first character is used; an empty delimiter passes '\0'.
  char d = job.m_delimiter.empty() ? '\0' : job.m_delimiter[0];
  int columns = CountColumns(job.m_previewText, d, job.m_previewLines);
  FillPreviewGrid(m_grid, job.m_previewText, d, columns, kQuote, job.m_previewLines, job.m_headerLines);
  m_previewColumns = columns;
  FillKeyList();
  if (remembered < m_keyList->count())
    selectEntry(remembered);
  ShowKey(-1);
}

void CSortPage::FillKeyList() {
  QSignalBlocker block(m_keyList);
  // The current row survives the refill when it still exists; after the last of three keys is
  // removed, row 2 is gone and no row is current.
  int row = m_keyList->currentRow();
  m_keyList->clear();
  for (const std::string& entry : KeyListEntries(draft().keys())) {
    // A narrow window may cut the entry: its tip holds it whole.
    m_keyList->addItem(ToQt(entry));
    m_keyList->item(m_keyList->count() - 1)->setToolTip(ToQt(entry));
  }
  if (row >= 0 && row < m_keyList->count())
    m_keyList->setCurrentRow(row);
}

void CSortPage::ShowKey(int index) {
  // -1 means the selected entry; an index out of range changes nothing, m_shownKey included.
  if (index == -1)
    index = selection();
  if (index < 0 || index >= keyCount())
    return;
  const SortKey& key = draft().keys()[static_cast<std::size_t>(index)];
  m_column = key.column + 1;
  m_ascending = key.ascending;
  m_caseSensitive = key.caseSensitive;
  m_numeric = key.numeric;
  m_unquote = key.unquote;
  // The list is refilled so its entries match the draft after a store, then the key is reselected.
  FillKeyList();
  selectEntry(index);
  m_shownKey = index;
}

SortKey CSortPage::shownValues() const {
  // The inverse of ShowKey: a box showing 3 gives key column 2.
  return SortKey{m_column - 1, m_ascending, m_caseSensitive, m_numeric, m_unquote};
}

bool CSortPage::storeChecked() {
  // The check is on for this save only, so other saves skip it.
  m_checkColumn = 1;
  bool ok = DoDataExchange(true);
  m_checkColumn = 0;
  return ok;
}

bool CSortPage::storeShownKey(int index) {
  // The index is tested before anything is stored, and ApplyKey runs only after the exchange
  // passed; with no selection nothing happens.
  return index >= 0 && index < keyCount() && storeChecked() && draft().ApplyKey(index, shownValues());
}

void CSortPage::OnSelectKey() {
  // The entry the user chose: a press makes it current before the list selects it. After a
  // refused value the controls show the chosen entry, and every button acts on it.
  int chosen = m_keyList->currentRow();
  // The shown values belong to the key shown before; keep the new choice while applying them.
  if (m_shownKey >= 0 && m_shownKey != chosen && storeShownKey(m_shownKey))
    FillKeyList();
  // Even after a refused store the controls then show the chosen key, its values replacing what
  // was typed.
  selectEntry(chosen);
  ShowKey(chosen);
  DoDataExchange(false);
}

void CSortPage::OnApplyKey() {
  if (!storeShownKey(selection()))
    return;
  ShowKey(-1);
  DoDataExchange(false);
}

void CSortPage::OnAddKey() {
  if (!storeChecked())
    return;
  // The new key goes to the end of the list and becomes the selected, shown key.
  draft().AddKey(shownValues());
  FillKeyList();
  selectEntry(m_keyList->count() - 1);
  ShowKey(-1);
  DoDataExchange(false);
  // Taken all the same: later lines or files may have more columns than the preview.
  if (m_previewColumns > 0 && m_column > m_previewColumns)
    ShowMessage(this, Text(IDS_COLUMN_BEYOND_PREVIEW).arg(m_column).arg(m_previewColumns),
                QMessageBox::Information);
}

void CSortPage::OnRemoveKey() {
  int i = selection();
  // RemoveKey refusing (no selection) leaves everything as it was.
  if (!draft().RemoveKey(i))
    return;
  FillKeyList();
  // The entry that took the removed one's place, or the one before when the last went: removing
  // index 2 of three keys leaves two and shows index 1; removing the only key shows none.
  int next = i < keyCount() ? i : i - 1;
  // The removed key is no longer shown, so the next choice does not store the controls into
  // whichever key now has its index.
  m_shownKey = -1;
  if (next >= 0) {
    selectEntry(next);
    ShowKey(next);
  }
  DoDataExchange(false);
}

void CSortPage::OnMoveUp() {
  moveKey(selection(), -1);
}

void CSortPage::OnMoveDown() {
  moveKey(selection(), 1);
}

void CSortPage::moveKey(int index, int by) {
  int to = index + by;
  // Moving the first key up or the last down does nothing; a refused store also stops the move.
  if (to < 0 || to >= keyCount() || !storeShownKey(index))
    return;
  draft().MoveKey(index, to);
  // The second ShowKey leaves the moved key, now at `to`, shown, selected and in m_shownKey.
  ShowKey(index);
  ShowKey(to);
  DoDataExchange(false);
}

} // namespace trellion
