/*
 * Splits a ';' list of paths into the element being edited and the earlier entries. It then shows
 * a directories-only picker that starts at the nearest existing folder, and joins the result back.
 * SetPath must come before DoModal, which reads m_path, and GetPath after it.
 */
#include "wizard/directory_dialog.h"

#include "res/strings.h"
#include "wizard/ui_text.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace trellion {

void CDirectoryDialog::SetPath(const QString& text) {
  m_earlier.clear();
  m_path = text;
  qsizetype semicolon = text.lastIndexOf(';');
  if (semicolon < 0)
    return;
  m_earlier = text.left(semicolon);
  m_path = text.mid(semicolon + 1);
  // For "/a;/b;", earlier becomes "/a;/b" and the empty tail is replaced by the last of those,
  // "/b".
  if (m_path.isEmpty())
    m_path = m_earlier.mid(m_earlier.lastIndexOf(';') + 1);
}

QString CDirectoryDialog::GetPath() const {
  return m_earlier.isEmpty() ? m_path : m_earlier + ';' + m_path;
}

// The folder the picker opens at: `path` if it exists, else the nearest existing folder above it.
static QString startFolder(const QString& path) {
  // An empty path starts from the current directory. The loop climbs one parent at a time and
  // stops at the root, whose parent is itself.
  QString folder = QDir::cleanPath(QFileInfo(path.isEmpty() ? QString(".") : path).absoluteFilePath());
  while (!QFileInfo(folder).isDir()) {
    QString parent = QFileInfo(folder).path();
    if (parent == folder)
      break;
    folder = parent;
  }
  return folder;
}

int CDirectoryDialog::DoModal() {
  // A trailing '/' is removed, but the root "/" keeps its slash.
  if (m_path.size() > 1 && m_path.endsWith('/'))
    m_path.chop(1);
  QFileDialog dialog(m_owner, Text(IDS_SELECT_PATH), startFolder(m_path));
  dialog.setObjectName("directoryDialog");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  FitFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return kCancel;
  QString chosen = dialog.selectedFiles().first();
  if (chosen.size() > 1 && chosen.endsWith('/'))
    chosen.chop(1);
  m_path = chosen;
  return kOk;
}

} // namespace trellion
