// trellion-gridbench: the preview grid on a table of 10,000 rows by 200 columns (plus one header
// row and one numbered column): how long filling, AutoSize, painting, scrolling, bringing a far
// cell into view, selecting (all, by dragging across the window, out to the far corner), copying
// the selection, sorting and hit-testing take, and what reading it through the accessibility
// interface costs. It prints one line per measurement.
//
//   trellion-gridbench [ROWS [COLUMNS]]
#include "grid/grid_accessible.h"
#include "grid/grid_ctrl.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace trellion;

namespace {

// Cell texts like the benchmark data's fields: words, numbers, versions and short phrases.
std::string CellText(std::mt19937& random, int col) {
  // Sixteen words, so `random() % 16` always lands inside the table.
  static const char* words[] = {"alpha", "Bravo",  "charlie", "Delta", "echo", "foxtrot",  "Golf",  "hotel",
                                "India", "juliet", "kilo",    "Lima",  "mike", "November", "oscar", "Papa"};
  // The column number picks the kind of text. For example, column 5 gives 5 % 4 = 1, a number
  // below 1,000,000,000; column 6 gives a version such as "3.47.812"; column 7 gives two words and
  // a number; column 8 gives one word.
  switch (col % 4) {
  case 0:
    return words[random() % 16];
  case 1:
    return std::to_string(random() % 1000000000);
  case 2:
    return std::to_string(random() % 10) + "." + std::to_string(random() % 100) + "." +
           std::to_string(random() % 1000);
  default:
    return std::string(words[random() % 16]) + " " + words[random() % 16] + " " +
           std::to_string(random() % 100);
  }
}

// Converts nanoseconds to milliseconds, e.g. 2,500,000 ns gives 2.5 ms.
double Milliseconds(const QElapsedTimer& timer) {
  return double(timer.nsecsElapsed()) / 1e6;
}

// Prints the mean per repetition. For example, 90 ms over 300 steps prints 0.300 ms followed by
// "(x300, 90.0 ms in all)"; a single run omits the tail.
void Report(const char* what, double total, int times) {
  std::printf("%-44s %10.3f ms", what, total / times);
  if (times > 1)
    std::printf("  (x%d, %.1f ms in all)", times, total);
  std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
  // Sets the offscreen platform only when none is chosen. This lets the bench run without a
  // display, and it must happen before the QApplication below is built.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // std::atoi yields 0 for text that is not a number, and the value is not checked afterwards.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int cols = argc > 2 ? std::atoi(argv[2]) : 200;
  std::printf("grid of %d rows x %d columns, viewport 1200 x 800\n", rows, cols);

  CGridCtrl grid;
  grid.SetTextBkColor(0x00E0FFFF);
  std::mt19937 random(42);
  QElapsedTimer timer;
  timer.start();
  // The table gets one extra row for the fixed header and one extra column for the fixed numbered
  // column. Data therefore sits in rows 1..rows and columns 1..cols.
  grid.SetRowCount(rows + 1);
  grid.SetFixedRowCount(1);
  grid.SetFixedColumnCount(1);
  grid.SetColumnCount(cols + 1);
  const std::uint32_t format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  // Row 0 is the header and holds the column numbers.
  for (int c = 1; c <= cols; ++c)
    grid.SetItemText(0, c, std::to_string(c));
  for (int r = 1; r <= rows; ++r) {
    grid.SetItemText(r, 0, std::to_string(r));
    grid.SetItemFormat(r, 0, format);
    for (int c = 1; c <= cols; ++c) {
      grid.SetItemText(r, c, CellText(random, c));
      grid.SetItemFormat(r, c, format);
    }
  }
  // The time covers setting the counts and every cell's text and format together.
  Report("fill (counts and every cell)", Milliseconds(timer), 1);

  timer.restart();
  grid.AutoSize();
  Report("AutoSize", Milliseconds(timer), 1);

  // Adds the scroll bars' hinted sizes so the viewport itself comes out at 1200 x 800.
  grid.resize(1200 + grid.verticalScrollBar()->sizeHint().width(),
              800 + grid.horizontalScrollBar()->sizeHint().height());
  grid.show();
  // Lets showing and layout finish before anything is timed.
  QApplication::processEvents();
  grid.SetCurrentCell(GridCellPos(5, 5));

  // Each step ends in a synchronous repaint of the whole viewport, so every repetition includes a
  // full paint.
  auto repeat = [&](const char* what, int times, auto step) {
    timer.restart();
    for (int i = 0; i < times; ++i) {
      step(i);
      grid.viewport()->repaint();
    }
    Report(what, Milliseconds(timer), times);
  };
  // Unlike repeat, this lets the event loop paint only what the step invalidated, so the cost
  // measured is that of the partial repaint the scroll causes.
  auto scroll = [&](const char* what, int times, auto step) {
    timer.restart();
    for (int i = 0; i < times; ++i) {
      step(i);
      QApplication::processEvents(); // paints what the step left to paint
    }
    Report(what, Milliseconds(timer), times);
  };

  // An empty step, so only painting is timed.
  repeat("paint the whole viewport", 50, [](int) {});
  scroll("line down (shift and paint the strip)", 300, [&](int) { grid.OnVScroll(SB_LINEDOWN); });
  scroll("line right", 100, [&](int) { grid.OnHScroll(SB_LINEDOWN); });
  scroll("page down", 100, [&](int) { grid.OnVScroll(SB_PAGEDOWN); });
  scroll("thumb track across the table", 100, [&](int i) {
    // The division is done first. With a maximum of 350,000 the thumb moves 3,500 per step, and
    // since i stops at 99 the thumb never quite reaches the maximum.
    grid.OnVScroll(SB_THUMBTRACK, grid.verticalScrollBar()->maximum() / 100 * i);
    grid.OnHScroll(SB_THUMBTRACK, grid.horizontalScrollBar()->maximum() / 100 * i);
  });
  // Even steps go to the bottom and odd steps to the top, so 20 steps make 10 round trips.
  scroll("bottom and top ends", 20, [&](int i) { grid.OnVScroll(i % 2 ? SB_TOP : SB_BOTTOM); });
  // Even steps jump to the last data cell (rows, cols) and odd steps return to (1, 1).
  scroll("ScrollIntoView of the far corner and back", 4, [&](int i) {
    if (i % 2)
      grid.ScrollIntoView(1, 1);
    else
      grid.ScrollIntoView(rows, cols);
  });
  grid.OnVScroll(SB_BOTTOM);
  grid.OnHScroll(SB_BOTTOM);
  QApplication::processEvents();
  repeat("paint at the bottom-right end", 50, [](int) {});

  timer.restart();
  int found = 0;
  // x and y cycle over the viewport. Each hit with a row of 0 or more is added to found, which
  // decides the exit code, so the loop's work is used.
  for (int i = 0; i < 10000; ++i)
    found += grid.GetCellFromPoint(QPoint(i % 1200, i % 800)).row >= 0;
  Report("GetCellFromPoint", Milliseconds(timer), 10000);

  // --- Selection and the clipboard, as the user drives them -----------------------------------
  grid.OnVScroll(SB_TOP);
  grid.OnHScroll(SB_TOP);
  grid.setFocus();
  QApplication::processEvents();
  // The button that caused the event is always the left one; `buttons` gives the buttons held, and
  // the release passes NoButton.
  auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(grid.viewport()->mapToGlobal(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &event);
  };
  // Key presses go to the grid widget, while mouse events go to its viewport.
  auto key = [&](int code, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(&grid, &press);
  };
  // Taken while scrolled to the top-left, so `first` is where cell (1, 1) is on screen for the
  // click and the drag.
  QRect first;
  grid.GetCellBounds(1, 1, &first);
  timer.restart();
  // The label's 2,000,000 cells is the product of the default 10,000 rows and 200 columns; other
  // sizes print the same label.
  key(Qt::Key_A, Qt::ControlModifier);
  QApplication::processEvents();
  Report("select all (Ctrl+A, 2,000,000 cells) and paint", Milliseconds(timer), 1);

  timer.restart();
  // The bench deletes the returned object, so only building the text is timed.
  delete grid.CopyToDataSource();
  Report("the selection as text (no clipboard)", Milliseconds(timer), 1);
  timer.restart();
  grid.OnEditCopy();
  Report("copy everything to the clipboard", Milliseconds(timer), 1);
  // The length is counted in QString units.
  const qsizetype copied = QGuiApplication::clipboard()->text().size();
  std::printf("%-44s %10lld characters\n", "  copied text", static_cast<long long>(copied));

  timer.restart();
  mouse(QEvent::MouseButtonPress, first.center(), Qt::LeftButton);
  QApplication::processEvents();
  Report("click a cell (ends the full selection)", Milliseconds(timer), 1);

  // The drag: from the first cell to the bottom-right of the window in 200 moves, each painted.
  const QPoint far(1190, 790);
  scroll("drag a selection across the window (a move)", 200, [&](int i) {
    // Integer interpolation from the first cell toward `far`. At i = 99 the point is halfway, and
    // at i = 199 it is exactly `far`.
    QPoint at = first.center() + (far - first.center()) * (i + 1) / 200;
    mouse(QEvent::MouseMove, at, Qt::LeftButton);
  });
  mouse(QEvent::MouseButtonRelease, far, Qt::NoButton);
  std::printf("%-44s %10zu cells\n", "  selected by the drag", grid.Model().GetSelectedCount());

  // Out past the corner of the window the selection follows the auto-scroll one row or column
  // a tick; here the whole way to the last cell is taken in 100 steps.
  timer.restart();
  // Each step grows the span toward the corner. With 10,000 rows, i = 50 ends at row 1 + 9999 * 50
  // / 100 = 5000, and i = 100 ends at row `rows`.
  for (int i = 1; i <= 100; ++i)
    grid.SelectSpan(1, 1, 1 + (rows - 1) * i / 100, 1 + (cols - 1) * i / 100, false);
  // Events are processed once, after all 100 steps.
  QApplication::processEvents();
  Report("extend a selection to the far corner (a step)", Milliseconds(timer), 100);

  timer.restart();
  grid.OnEditCopy();
  Report("copy the dragged-out selection", Milliseconds(timer), 1);
  timer.restart();
  grid.ClearSelection();
  QApplication::processEvents();
  Report("clear the selection", Milliseconds(timer), 1);

  timer.restart();
  // Column 1 holds random numbers as text. The second call measures sorting input that is already
  // in order.
  grid.SortRowsByText(1, true);
  Report("SortRowsByText (random numbers)", Milliseconds(timer), 1);
  timer.restart();
  grid.SortRowsByText(1, true);
  Report("SortRowsByText (already sorted)", Milliseconds(timer), 1);

  // Focus moves with no assistive tool listening, before and after a tool made the interface.
  auto focusMoves = [&](const char* what) {
    timer.restart();
    for (int i = 0; i < 10000; ++i)
      grid.SetCurrentCell(GridCellPos(1 + i % rows, 1 + i % cols));
    Report(what, Milliseconds(timer), 10000);
  };
  focusMoves("SetCurrentCell, no accessible interface");
  timer.restart();
  // The first query builds the interface, so the timing includes its creation.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
  QAccessibleTableInterface* table = iface->tableInterface();
  const int tableCells = table->rowCount() * table->columnCount();
  Report("accessible: query and counts", Milliseconds(timer), 1);
  // Shows how many cell interfaces exist after only counting rows and columns.
  std::printf("%-44s %10d (of %d table cells)\n", "  cell interfaces made by that",
              dynamic_cast<CGridAccessible*>(iface)->CachedCellCount(), tableCells);
  timer.restart();
  // Reads one cell from the middle of the table, then counts the cell interfaces again.
  QString farText = table->cellAt(rows / 2, cols / 2)->text(QAccessible::Name);
  Report("accessible: one far cell's text", Milliseconds(timer), 1);
  std::printf("%-44s %10d\n", "  cell interfaces made by that",
              dynamic_cast<CGridAccessible*>(iface)->CachedCellCount());
  focusMoves("SetCurrentCell, interface made, no tool");
  // Folding the text into found keeps the read from being discarded.
  found += farText.isEmpty() ? 0 : 1;

  timer.restart();
  grid.SetRowCount(0);
  Report("SetRowCount(0)", Milliseconds(timer), 1);
  // Exits with 0 only if some hit-test found a cell or the far cell had text.
  return found > 0 ? 0 : 1;
}
