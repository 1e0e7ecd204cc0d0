// CDirectoryDialog: the folder picker behind the output path's "..." button.
//
// The output path may be a ';' list; the dialog edits its last element and keeps the ones before:
// "/a;/b" with "/c" chosen gives "/a;/c". A list ending in ';' edits its last non-empty element.
// The picker ("Select Path") starts at the path without a trailing '/', or at the nearest folder
// above it that exists; the result has no trailing '/'. Cancel leaves the path as it was.
#pragma once

#include <QString>

class QWidget;

namespace trellion {

class CDirectoryDialog {
public:
  enum Result { kOk = 1, kCancel = 2 };

  // A picker owned by `owner` (its modal parent).
  explicit CDirectoryDialog(QWidget* owner) : m_owner(owner) {}

  // Takes the starting text: the path to edit and the entries before it.
  void SetPath(const QString& text);
  // The earlier entries, ';' and the path; or the path alone.
  QString GetPath() const;
  // Shows the picker; kOk with the chosen folder as the path, or kCancel.
  int DoModal();

  // The element being edited and the entries before it (for tests).
  const QString& path() const { return m_path; }
  const QString& earlierEntries() const { return m_earlier; }

private:
  QWidget* m_owner;
  QString m_path;
  QString m_earlier;
};

} // namespace trellion
