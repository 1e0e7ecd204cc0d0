// CFileNameCombo: the file-name box of the start page.
//
// An editable combo box with the recent input names, most recent first. AddRecent puts a name on
// top (replacing an entry that differs only in case) and selects it. A local file dropped from a
// file manager is added the same way; a directory, a name that does not exist, and every file
// after the first of a drop are ignored. The list has no length limit; the sheet saves the first
// "Num Files Saved" names.
#pragma once

#include <QComboBox>

namespace trellion {

class CFileNameCombo : public QComboBox {
  Q_OBJECT
public:
  explicit CFileNameCombo(QWidget* parent = nullptr);

  // Closes the list; puts `name` at the top and selects it (an empty name changes nothing).
  void AddRecent(const QString& name);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

} // namespace trellion
