// Shared set-up of the grid's interaction tests: a shown, focused grid of known cell sizes and
// helpers that find cells on screen.
#pragma once

#include "grid/grid_ctrl.h"

#include <QApplication>
#include <QDir>
#include <QtTest>
#include <string>
#include <vector>

namespace gridtest {

// rows x cols cells of 50 x 20 pixels, one fixed row and column, texts "r:c".
inline void Fill(trellion::CGridCtrl& grid, int rows, int cols) {
  QVERIFY(grid.SetRowCount(rows));
  QVERIFY(grid.SetColumnCount(cols));
  QVERIFY(grid.SetFixedRowCount(1));
  QVERIFY(grid.SetFixedColumnCount(1));
  for (int r = 0; r < rows; ++r) {
    grid.SetRowHeight(r, 20);
    for (int c = 0; c < cols; ++c)
      grid.SetItemText(r, c, std::to_string(r) + ":" + std::to_string(c));
  }
  for (int c = 0; c < cols; ++c)
    grid.SetColumnWidth(c, 50);
  grid.UpdateScrollBars();
}

// Shows the grid with a viewport of `viewport` pixels and both scroll bars.
inline void ShowWithViewport(trellion::CGridCtrl& grid, QSize viewport) {
  grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid.show();
  QVERIFY(QTest::qWaitForWindowExposed(&grid));
  QSize frame = grid.size() - grid.viewport()->size();
  grid.resize(viewport + frame);
  QTRY_COMPARE(grid.viewport()->size(), viewport);
}

// As ShowWithViewport, and the grid active and focused.
inline void Show(trellion::CGridCtrl& grid, QSize viewport) {
  ShowWithViewport(grid, viewport);
  if (QTest::currentTestFailed())
    return;
  grid.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(grid.window()));
  grid.setFocus();
  QTRY_VERIFY(grid.hasFocus());
}

// The centre of a cell in viewport coordinates.
inline QPoint At(const trellion::CGridCtrl& grid, int row, int col) {
  QRect rect;
  if (!grid.GetCellBounds(row, col, &rect))
    return QPoint(-1, -1);
  return rect.center();
}

inline void Click(trellion::CGridCtrl& grid, int row, int col, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, keys, At(grid, row, col));
}

// A double click as the window system delivers it: press, release, the double click, release.
inline void DoubleClick(QWidget* widget, QPoint point) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, point);
}

inline std::string Text(const trellion::CGridCtrl& grid, int row, int col) {
  return grid.GetItemText(row, col);
}

// The selected cells as a sorted list of "r:c".
inline QStringList SelectedCells(const trellion::CGridCtrl& grid) {
  QStringList cells;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    for (int c = 0; c < grid.GetColumnCount(); ++c) {
      if (grid.GetItemState(r, c) & trellion::GCS_SELECTED)
        cells << QStringLiteral("%1:%2").arg(r).arg(c);
    }
  }
  return cells;
}

inline QStringList Block(int r1, int c1, int r2, int c2) {
  QStringList cells;
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c)
      cells << QStringLiteral("%1:%2").arg(r).arg(c);
  }
  return cells;
}

inline QString PicturePath(const char* name) {
  QDir().mkpath(TRELLION_TEST_OUTPUT);
  return QDir(TRELLION_TEST_OUTPUT).filePath(QString::fromLatin1(name));
}

} // namespace gridtest
