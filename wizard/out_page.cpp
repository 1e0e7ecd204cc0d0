/*
 * Builds the output definition page: an item list beside add, apply, remove and move buttons, a
 * column or text choice with a value field, and a read-only preview grid. Each button handler
 * stores the controls into the shown item (storeShownItem, through DoDataExchange(true) and
 * WriteItem), changes the job draft, then calls Refresh. Refresh rebuilds the preview, its
 * blanked-cell colours and the list while keeping the selected row. ShowItem copies the selected
 * item into m_itemType and m_value, and DoDataExchange(false) puts them into the controls.
 * m_shownItem records which item the controls hold, so a change of selection can store that item
 * first.
 */
#include "wizard/out_page.h"

#include "engine/format.h"
#include "engine/preview.h"
#include "grid/grid_ctrl.h"
#include "res/strings.h"
#include "wizard/data_exchange.h"
#include "wizard/job_draft.h"
#include "wizard/modify_column_dlg.h"
#include "wizard/preview_grid.h"
#include "wizard/ui_text.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace trellion {

namespace {
// A value as a number, the way the column field reads it: leading blanks, a sign and the digits
// that follow; 0 when there are none. Clamped to the int range.
int readNumber(const std::string& text) {
  // strtoll stops at the first character that is not a digit, so "12abc" reads 12 and "abc" reads
  // 0; the clamp keeps a very long digit string from wrapping when it is cast to int.
  long long n = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

// A TAB in a text item shows as \t, the escape the Value field reads back: a TAB itself would look
// like nothing at all in the list and the field.
std::string showTabs(const std::string& text) {
  std::string shown;
  for (char c : text)
    shown += c == '\t' ? std::string("\\t") : std::string(1, c);
  return shown;
}

// Reverses showTabs: each backslash directly followed by t becomes one TAB, and any other
// backslash stays as typed, so the four characters a, backslash, t, b read as a, TAB, b.
std::string readTabs(const std::string& text) {
  std::string read;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // At the last index the compare sees only one character, so a trailing backslash never matches
    // and is copied as it is.
    if (text.compare(i, 2, "\\t") == 0) {
      read += '\t';
      // Skips the t as well, so it is not copied after the TAB.
      ++i;
    } else {
      read += text[i];
    }
  }
  return read;
}
} // namespace

COutPage::COutPage(QWidget* parent) : CWizardPage(Text(IDS_OUT_PAGE_CAPTION), parent) {
  setObjectName("outPage");
  m_itemList = new QListWidget(this);
  m_itemList->setObjectName("itemList");
  m_itemList->setSelectionMode(QAbstractItemView::SingleSelection);
  QLabel* listLabel = MakeLabel(IDS_OUTPUT_ITEMS_LABEL, "outputItemsLabel", m_itemList, this);
  m_apply = MakeButton(IDS_APPLY_ITEM, "applyButton", this);
  m_add = MakeButton(IDS_ADD_ITEM, "addButton", this);
  m_remove = MakeButton(IDS_REMOVE, "removeButton", this);
  m_moveUp = MakeButton(IDS_MOVE_UP, "moveUpButton", this);
  m_moveDown = MakeButton(IDS_MOVE_DOWN_ITEM, "moveDownButton", this);

  auto* typeBox = new QGroupBox(Text(IDS_DATA_TYPE_GROUP).trimmed(), this);
  typeBox->setObjectName("dataTypeGroup");
  m_columnRadio = new QRadioButton(Text(IDS_COLUMN_RADIO), typeBox);
  m_columnRadio->setObjectName("columnRadio");
  m_columnRadio->setAccessibleName(AccessibleText(m_columnRadio->text()));
  m_textRadio = new QRadioButton(Text(IDS_TEXT_RADIO), typeBox);
  m_textRadio->setObjectName("textRadio");
  m_textRadio->setAccessibleName(AccessibleText(m_textRadio->text()));
  m_typeGroup = new QButtonGroup(this);
  // The ids equal the m_itemType values (0 column, 1 text), so checkedId() can be stored directly;
  // it gives -1 when neither button is checked.
  m_typeGroup->addButton(m_columnRadio, 0);
  m_typeGroup->addButton(m_textRadio, 1);
  auto* typeLayout = new QVBoxLayout(typeBox);
  typeLayout->addWidget(m_columnRadio);
  typeLayout->addWidget(m_textRadio);

  m_valueEdit = new QLineEdit(this);
  m_valueEdit->setObjectName("valueEdit");
  QLabel* valueLabel = MakeLabel(IDS_VALUE_LABEL, "valueLabel", m_valueEdit, this);
  m_modify = MakeButton(IDS_MODIFY_COLUMN, "modifyColumnButton", this);

  // The grid starts with no rows or columns; OnSetActive sizes it through SetUpPreviewGrid before
  // the first fill.
  m_grid = new CGridCtrl(0, 0, 0, 0, this);
  m_grid->setObjectName("previewGrid");
  m_grid->setAccessibleName(Text(IDS_OUTPUT_PREVIEW_NAME));
  m_grid->Options().editable = false;
  // The filter on the viewport routes the grid's tooltip events to eventFilter, which explains
  // blanked cells.
  m_grid->viewport()->installEventFilter(this);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {m_add, m_apply, m_remove, m_moveUp, m_moveDown})
    buttons->addWidget(b);
  // The list runs beside its buttons, from the first to the last.
  m_itemList->setMaximumHeight(buttons->sizeHint().height());
  auto* valueRow = new QHBoxLayout;
  valueRow->addWidget(valueLabel);
  valueRow->addWidget(m_valueEdit, 1);
  auto* item = new QVBoxLayout;
  item->addWidget(typeBox);
  item->addLayout(valueRow);
  item->addWidget(m_modify);
  item->addStretch();
  item->setContentsMargins(12, 0, 0, 0);
  auto* top = new QGridLayout;
  top->addWidget(listLabel, 0, 0);
  top->addWidget(m_itemList, 1, 0);
  top->addLayout(buttons, 1, 1, Qt::AlignTop);
  // The item controls span both grid rows in the third column, beside the label and the list.
  top->addLayout(item, 0, 2, 2, 1);
  top->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_grid, 1);

  setTabOrder(m_itemList, m_add);
  setTabOrder(m_add, m_apply);
  setTabOrder(m_apply, m_remove);
  setTabOrder(m_remove, m_moveUp);
  setTabOrder(m_moveUp, m_moveDown);
  setTabOrder(m_moveDown, m_columnRadio);
  setTabOrder(m_columnRadio, m_textRadio);
  setTabOrder(m_textRadio, m_valueEdit);
  setTabOrder(m_valueEdit, m_modify);
  setTabOrder(m_modify, m_grid);

  // The row argument is dropped; OnSelectItem reads currentRow itself.
  connect(m_itemList, &QListWidget::currentRowChanged, this, [this] { OnSelectItem(); });
  connect(m_add, &QPushButton::clicked, this, &COutPage::OnAddItem);
  connect(m_apply, &QPushButton::clicked, this, &COutPage::OnApplyItem);
  connect(m_remove, &QPushButton::clicked, this, &COutPage::OnRemoveItem);
  connect(m_moveUp, &QPushButton::clicked, this, &COutPage::OnMoveUp);
  connect(m_moveDown, &QPushButton::clicked, this, &COutPage::OnMoveDown);
  connect(m_modify, &QPushButton::clicked, this, &COutPage::OnModifyColumn);
}

bool COutPage::DoDataExchange(bool save) {
  DataExchange dx(this, save);
  if (save) {
    m_itemType = m_typeGroup->checkedId();
  } else {
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while m_itemType -1 clears both radios.
    m_typeGroup->setExclusive(false);
    m_columnRadio->setChecked(m_itemType == 0);
    m_textRadio->setChecked(m_itemType == 1);
    m_typeGroup->setExclusive(true);
  }
  dx.Text(m_valueEdit, m_value);
  // A column value is checked only after the text was read without failure and only for the column
  // choice; a text item takes any value.
  if (save && dx.ok() && m_itemType == 0) {
    int n = readNumber(m_value);
    const int last = itemCount();
    if (n < 1 || n > last)
      dx.Fail(m_valueEdit, Text(IDS_INVALID_COLUMN) + '\n' + Text(IDS_COLUMN_RANGE).arg(1).arg(last));
  }
  return dx.ok();
}

void COutPage::OnSetActive() {
  JobDraft& job = draft();
  // On the first visit without an output format, Refresh builds the default format from the
  // preview's column count, and StoreItems writes the items back before that format is kept as the
  // default.
  if (job.m_outputFormat.empty()) {
    Refresh();
    job.StoreItems();
    job.m_defaultOutputFormat = job.m_outputFormat;
  }
  frame().SetWizardButtons(WizardFrame::kBack | WizardFrame::kNext);
  SetUpPreviewGrid(m_grid, job.m_previewLines);
  Refresh();
  CWizardPage::OnSetActive();
}

bool COutPage::OnKillActive() {
  draft().StoreItems();
  return CWizardPage::OnKillActive();
}

// A current row alone is no selection: it counts only while its item is also selected, otherwise
// -1.
int COutPage::selection() const {
  return m_itemList->currentItem() && m_itemList->currentItem()->isSelected() ? m_itemList->currentRow() : -1;
}

void COutPage::selectEntry(int index) {
  // Signals are blocked so that setting the row from code does not call OnSelectItem again.
  QSignalBlocker block(m_itemList);
  m_itemList->setCurrentRow(index);
}

int COutPage::itemCount() const {
  return static_cast<int>(draft().items().size());
}

void COutPage::FillItemList() {
  QSignalBlocker block(m_itemList);
  m_itemList->clear();
  const OutputItems& items = draft().items();
  std::vector<std::string> entries = ItemListEntries(items);
  for (std::size_t i = 0; i < entries.size(); ++i)
    m_itemList->addItem(ToQt(items[i]->isLiteral() ? showTabs(entries[i]) : entries[i]));
}

void COutPage::Refresh() {
  JobDraft& job = draft();
  // The row is taken before FillItemList clears the list; with no selection, -1 becomes 0, so a
  // list of three entries comes back with its first entry selected.
  int remembered = std::max(selection(), 0);
  // Only the first character of the delimiter is used; an empty delimiter gives '\0'.
  char d = job.m_delimiter.empty() ? '\0' : job.m_delimiter[0];
  if (job.m_outputFormat.empty()) {
    int columns = CountColumns(job.m_previewText, d, job.m_previewLines);
    job.SetOutputFormat(DefaultOutputFormat(columns, d));
    job.m_defaultOutputFormat = job.m_outputFormat;
  }
  m_previewOutput = job.PreviewOutput(d, kQuote);
  // The columns are counted in the formatted output, not in the input, so the grid fits what the
  // run writes.
  int columns = CountColumns(m_previewOutput, d, job.m_previewLines);
  FillPreviewGrid(m_grid, m_previewOutput, d, columns, kQuote, job.m_previewLines, job.m_headerLines);
  // Must follow FillPreviewGrid, since it colours the cells that the fill has just made.
  MarkBlankedValues();
  FillItemList();
  if (remembered < m_itemList->count())
    selectEntry(remembered);
  ShowItem(-1);
}

// A search that finds nothing in a value empties it: the preview shows where, before the run does.
void COutPage::MarkBlankedValues() {
  JobDraft& job = draft();
  char d = job.m_delimiter.empty() ? '\0' : job.m_delimiter[0];
  m_blanked = BlankedPreviewValues(job.m_previewText, d, kQuote, job.m_outputFormat, job.m_previewLines);
  GridItemInfo colour;
  colour.mask = GIM_BKCOLOR;
  // Starts at 1 to skip the heading row and the row-number column; IsBlankedCell subtracts 1, so
  // grid cell (1, 1) is the first value of the first line.
  for (int row = 1; row < m_grid->GetRowCount(); ++row) {
    for (int col = 1; col < m_grid->GetColumnCount(); ++col) {
      colour.row = row;
      colour.col = col;
      // Every cell is set, so a cell blanked by an earlier format loses its colour once it is no
      // longer blanked.
      colour.backColor = IsBlankedCell(row, col) ? kBlankedCellColor : CLR_DEFAULT;
      m_grid->SetItem(colour);
    }
  }
  m_grid->viewport()->update();
}

bool COutPage::IsBlankedCell(int row, int col) const {
  return std::find(m_blanked.begin(), m_blanked.end(), BlankedValue{row - 1, col - 1}) != m_blanked.end();
}

bool COutPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_grid->viewport() && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    GridCellPos cell = m_grid->GetCellFromPoint(help->pos());
    if (m_grid->Model().IsValid(cell) && IsBlankedCell(cell.row, cell.col))
      QToolTip::showText(help->globalPos(), Text(IDS_NO_MATCH_EMPTY), m_grid->viewport());
    else
      QToolTip::hideText();
    // Every tooltip event on the viewport is consumed here, so only this tooltip or none is shown
    // over the grid.
    return true;
  }
  return CWizardPage::eventFilter(watched, event);
}

void COutPage::ShowItem(int index) {
  // -1 means the selected entry; an index out of range leaves m_itemType and m_value as they were.
  if (index == -1)
    index = selection();
  const OutputItems& items = draft().items();
  if (index >= 0 && index < itemCount()) {
    const OutputItem& item = *items[static_cast<std::size_t>(index)];
    if (item.isLiteral()) {
      m_itemType = 1;
      m_value = showTabs(item.fillText);
    } else {
      m_itemType = 0;
      // Columns are shown counting from 1: column 0 shows "1".
      m_value = std::to_string(item.column + 1);
    }
    if (index != m_shownItem)
      selectEntry(index);
  }
  // Indexes past the end become -1; a negative index stays as it is.
  m_shownItem = index < itemCount() ? index : -1;
}

void COutPage::WriteItem(OutputItem& item) {
  // A text item drops the column, fill width, search, replace and compiled expression, so nothing
  // of a former column item stays with it.
  if (m_itemType != 0) {
    item.fillText = readTabs(m_value);
    item.fillWidth = 0;
    item.column = -1;
    item.searchText.clear();
    item.replaceText.clear();
    item.expression.reset();
  } else {
    // Only the column changes, and its search and replace are kept; a value of "3" stores column
    // 2.
    item.column = readNumber(m_value) - 1;
  }
}

bool COutPage::storeShownItem(int index) {
  // The checks short-circuit: the controls are not read for an index out of range, and the item is
  // edited only when the exchange succeeds.
  return index >= 0 && index < itemCount() && DoDataExchange(true) &&
         draft().EditItem(index, [this](OutputItem& item) { WriteItem(item); });
}

void COutPage::OnSelectItem() {
  // The entry the user chose: a press makes it current before the list selects it, and a refused
  // value below must not leave the controls on the entry shown before.
  int chosen = m_itemList->currentRow();
  // The item shown before is stored first; its result is ignored, so a refused value is dropped
  // and the new choice still goes ahead.
  if (m_shownItem >= 0 && m_shownItem != chosen)
    storeShownItem(m_shownItem);
  // The chosen entry is selected before Refresh, which remembers the selection and restores it
  // after refilling the list.
  selectEntry(chosen);
  Refresh();
  ShowItem(chosen);
  DoDataExchange(false);
}

void COutPage::OnApplyItem() {
  if (storeShownItem(selection()))
    Refresh();
  // Runs even when the store is refused, reloading the controls from m_itemType and m_value.
  DoDataExchange(false);
}

void COutPage::OnAddItem() {
  if (!DoDataExchange(true))
    return;
  auto item = std::make_unique<OutputItem>();
  // The new item is built from the controls and selected as the last entry, so that Refresh keeps
  // it selected and shows it.
  WriteItem(*item);
  draft().AddItem(std::move(item));
  FillItemList();
  selectEntry(m_itemList->count() - 1);
  Refresh();
  DoDataExchange(false);
}

void COutPage::OnRemoveItem() {
  int i = selection();
  if (!draft().RemoveItem(i))
    return;
  FillItemList();
  // Removing the last of three items (i 2) leaves two and selects index 1; removing the only item
  // gives -1, so nothing is selected.
  int next = i < itemCount() ? i : i - 1;
  // Cleared so that the next change of selection does not store the controls over the item that
  // has moved into the removed one's place.
  m_shownItem = -1;
  if (next >= 0)
    selectEntry(next);
  Refresh();
  DoDataExchange(false);
}

void COutPage::OnMoveUp() {
  moveItem(selection(), -1);
}

void COutPage::OnMoveDown() {
  moveItem(selection(), 1);
}

void COutPage::moveItem(int index, int by) {
  int to = index + by;
  // The shown values are stored before the move so that they travel with the item; a refused value
  // cancels the move.
  if (to < 0 || to >= itemCount() || !storeShownItem(index))
    return;
  draft().MoveItem(index, to);
  FillItemList();
  // Moving item 2 up: ShowItem(2) makes the item that came down the shown one, then ShowItem(1)
  // differs from it and selects entry 1, where the moved item now is.
  ShowItem(index);
  ShowItem(to);
  Refresh();
  DoDataExchange(false);
}

void COutPage::OnModifyColumn() {
  int i = selection();
  // Only column items have contents to modify; a text item or no selection does nothing.
  if (i < 0 || i >= itemCount() || draft().items()[static_cast<std::size_t>(i)]->isLiteral())
    return;
  bool accepted = false;
  draft().EditItem(i, [&](OutputItem& item) {
    CModifyColumnDlg dialog(&item, this);
    accepted = dialog.exec() == QDialog::Accepted;
  });
  // The dialog writes to the item only on OK, so only then is there a preview to rebuild; the
  // controls are reloaded either way.
  if (accepted)
    Refresh();
  DoDataExchange(false);
}

} // namespace trellion
