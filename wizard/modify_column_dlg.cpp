/*
 * A modal dialog that edits the search/replace and fill settings of one output item. The
 * constructor copies the item's fields into members, builds the two frames and the buttons, and
 * fills the controls with DoDataExchange(false). accept runs DoDataExchange(true) to read and
 * validate the controls, and only when that succeeds writes the members back to the item and calls
 * prepare(). Cancel leaves the item untouched. Help opens a separate non-modal window that deletes
 * itself when closed.
 */
#include "wizard/modify_column_dlg.h"

#include "match/search_expression.h"

#include "match/column_modify.h"
#include "res/strings.h"
#include "wizard/data_exchange.h"
#include "wizard/ui_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace trellion {

CModifyColumnDlg::CModifyColumnDlg(OutputItem* item, QWidget* owner) : QDialog(owner), m_item(item) {
  setObjectName("modifyColumnDialog");
  setWindowTitle(Text(IDS_MODIFY_CAPTION));
  setWindowIcon(AppIcon());
  // The dialog works on copies, so the item changes only in accept; the item pointer must stay
  // valid for the dialog's life.
  m_preFill = item->preFill;
  m_fillWidth = item->fillWidth;
  m_fillWith = item->fillText;
  m_search = item->searchText;
  m_replace = item->replaceText;
  m_caseSensitive = item->caseSensitive;

  auto* modifyBox = new QGroupBox(Text(IDS_MODIFY_GROUP).trimmed(), this);
  modifyBox->setObjectName("modifyGroup");
  m_searchEdit = new QLineEdit(modifyBox);
  m_searchEdit->setObjectName("searchEdit");
  m_replaceEdit = new QLineEdit(modifyBox);
  m_replaceEdit->setObjectName("replaceEdit");
  m_caseBox = new QCheckBox(Text(IDS_CASE_SENSITIVE_SEARCH), modifyBox);
  m_caseBox->setObjectName("caseSensitiveSearchCheck");
  m_caseBox->setAccessibleName(AccessibleText(m_caseBox->text()));
  auto* modifyLayout = new QGridLayout(modifyBox);
  QLabel* searchLabel = MakeLabel(IDS_SEARCH_LABEL, "searchLabel", m_searchEdit, modifyBox);
  QLabel* replaceLabel = MakeLabel(IDS_REPLACE_LABEL, "replaceLabel", m_replaceEdit, modifyBox);
  modifyLayout->addWidget(searchLabel, 0, 0);
  modifyLayout->addWidget(m_searchEdit, 0, 1);
  modifyLayout->addWidget(replaceLabel, 1, 0);
  modifyLayout->addWidget(m_replaceEdit, 1, 1);
  modifyLayout->addWidget(m_caseBox, 2, 0, 1, 2);

  auto* fillBox = new QGroupBox(Text(IDS_FILL_GROUP).trimmed(), this);
  fillBox->setObjectName("fillGroup");
  m_fillWidthEdit = new QLineEdit(fillBox);
  m_fillWidthEdit->setObjectName("fillWidthEdit");
  // The fill width is entered as text, limited to 20 characters, and read as a number by
  // DoDataExchange.
  m_fillWidthEdit->setMaxLength(20);
  m_fillWithEdit = new QLineEdit(fillBox);
  m_fillWithEdit->setObjectName("fillWithEdit");
  m_preFillBox = new QCheckBox(Text(IDS_PRE_FILL), fillBox);
  m_preFillBox->setObjectName("preFillCheck");
  m_preFillBox->setAccessibleName(AccessibleText(m_preFillBox->text()));
  auto* fillLayout = new QGridLayout(fillBox);
  QLabel* widthLabel = MakeLabel(IDS_FILL_WIDTH_LABEL, "fillWidthLabel", m_fillWidthEdit, fillBox);
  QLabel* withLabel = MakeLabel(IDS_FILL_WITH_LABEL, "fillWithLabel", m_fillWithEdit, fillBox);
  fillLayout->addWidget(widthLabel, 0, 0);
  fillLayout->addWidget(m_fillWidthEdit, 0, 1);
  fillLayout->addWidget(withLabel, 1, 0);
  fillLayout->addWidget(m_fillWithEdit, 1, 1);
  fillLayout->addWidget(m_preFillBox, 2, 0, 1, 2);
  // The edit boxes of the two frames line up: both label columns are as wide as the widest label.
  int labelWidth = 0;
  // Measured after all four labels exist; each frame's label column gets the same minimum width.
  for (QLabel* label : {searchLabel, replaceLabel, widthLabel, withLabel})
    labelWidth = std::max(labelWidth, label->sizeHint().width());
  modifyLayout->setColumnMinimumWidth(0, labelWidth);
  fillLayout->setColumnMinimumWidth(0, labelWidth);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(Text(IDS_OK), QDialogButtonBox::AcceptRole);
  ok->setObjectName("okButton");
  ok->setAccessibleName(AccessibleText(ok->text()));
  ok->setDefault(true);
  QPushButton* cancel = buttons->addButton(Text(IDS_CANCEL), QDialogButtonBox::RejectRole);
  cancel->setObjectName("cancelButton");
  cancel->setAccessibleName(AccessibleText(cancel->text()));
  QPushButton* help = buttons->addButton(Text(IDS_HELP), QDialogButtonBox::HelpRole);
  help->setObjectName("helpButton");
  help->setAccessibleName(AccessibleText(help->text()));
  // Not auto-default, so Enter keeps triggering OK even when Help has focus.
  help->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &CModifyColumnDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CModifyColumnDlg::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, &CModifyColumnDlg::OnHelp);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(modifyBox);
  layout->addWidget(fillBox);
  layout->addWidget(buttons);
  setMinimumWidth(420);

  // The tab order runs across both frames in the order the fields are read.
  setTabOrder(m_searchEdit, m_replaceEdit);
  setTabOrder(m_replaceEdit, m_caseBox);
  setTabOrder(m_caseBox, m_fillWidthEdit);
  setTabOrder(m_fillWidthEdit, m_fillWithEdit);
  setTabOrder(m_fillWithEdit, m_preFillBox);
  // Called last because it needs every control created.
  DoDataExchange(false);
}

bool CModifyColumnDlg::DoDataExchange(bool save) {
  DataExchange dx(this, save);
  dx.Check(m_preFillBox, m_preFill);
  // A negative width would be written as a fill on the left, which the notation cannot carry.
  dx.Number(m_fillWidthEdit, m_fillWidth, 0, INT_MAX);
  dx.Text(m_searchEdit, m_search);
  dx.Text(m_replaceEdit, m_replace);
  dx.Check(m_caseBox, m_caseSensitive);
  dx.Text(m_fillWithEdit, m_fillWith);
  // Checking dx.ok() skips this test after an earlier failure, so only one problem is reported at
  // a time; a width of 10 with an empty fill fails on the fill edit, while a width of 0 with no
  // fill passes.
  if (save && dx.ok() && m_fillWidth != 0 && m_fillWith.empty())
    dx.Fail(m_fillWithEdit, Text(IDS_FILL_TEXT_REQUIRED));
  // An empty search is not compiled, so the replacement is not checked either; a compile error
  // points at the search edit, and an unresolved reference in the replacement points at the
  // replace edit, naming the missing number and the count of items.
  if (save && dx.ok() && !m_search.empty()) {
    SearchExpression compiled(m_search, m_replace);
    if (compiled.failed())
      dx.Fail(m_searchEdit, ToQt(FormatString(IDS_SEARCH_NOT_COMPILED, compiled.compileError())));
    else if (int missing = compiled.unresolvedReference())
      dx.Fail(m_replaceEdit, Text(IDS_REPLACE_ITEM_MISSING).arg(missing).arg(compiled.countedItems()));
  }
  return dx.ok();
}

void CModifyColumnDlg::accept() {
  // On failure the dialog stays open, with the item unchanged.
  if (!DoDataExchange(true))
    return;
  m_item->preFill = m_preFill;
  m_item->fillWidth = m_fillWidth;
  m_item->fillText = m_fillWith;
  m_item->searchText = m_search;
  m_item->replaceText = m_replace;
  m_item->caseSensitive = m_caseSensitive;
  // Called after all six fields are set, so it prepares from the finished values.
  m_item->prepare();
  QDialog::accept();
}

void CModifyColumnDlg::OnHelp() {
  ShowModifyColumnHelp(this);
}

// Non-modal, and with WA_DeleteOnClose set, OK or closing deletes it, so the returned pointer must
// not be kept past that.
QDialog* ShowModifyColumnHelp(QWidget* parent) {
  auto* help = new QDialog(parent);
  help->setObjectName("modifyColumnHelp");
  help->setAttribute(Qt::WA_DeleteOnClose);
  help->setWindowTitle(Text(IDS_MODIFY_HELP_TITLE));
  auto* text = new QTextBrowser(help);
  text->setObjectName("helpText");
  text->setAccessibleName(Text(IDS_MODIFY_HELP_TITLE));
  text->setHtml(Text(IDS_MODIFY_HELP));
  auto* buttons = new QDialogButtonBox(help);
  QPushButton* close = buttons->addButton(Text(IDS_OK), QDialogButtonBox::AcceptRole);
  close->setObjectName("okButton");
  QObject::connect(buttons, &QDialogButtonBox::accepted, help, &QDialog::accept);
  auto* layout = new QVBoxLayout(help);
  layout->addWidget(text);
  layout->addWidget(buttons);
  help->resize(580, 640);
  help->show();
  return help;
}

} // namespace trellion
