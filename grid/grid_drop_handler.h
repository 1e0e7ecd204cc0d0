// CGridDropHandler: makes a CGridCtrl a drop target. It watches the grid's viewport for drag
// events and hands them to the grid's OnDragEnter, OnDragOver, OnDragLeave and OnDrop.
#pragma once

#include <QObject>
#include <QPointer>

class QMimeData;

namespace trellion {

class CGridCtrl;

// True for dragged or pasted data that is plain text: not files, not a picture.
bool OffersPlainText(const QMimeData* data);

class CGridDropHandler : public QObject {
  Q_OBJECT

public:
  CGridDropHandler() = default;
  // Registers once; false when already registered or `grid` is null.
  bool Register(CGridCtrl* grid);
  void Revoke();
  bool IsRegistered() const { return m_registered; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<CGridCtrl> m_grid;
  bool m_registered = false;
};

} // namespace trellion
