// The job draft: each change to its key and item lists writes the format text they come from.
#include "gui/gui_test_support.h"
#include "wizard/job_draft.h"

#include <QtTest>

#include <memory>
#include <string>

using namespace trellion;
using namespace trellion::test;

namespace {
// How one row changes the draft's lists; `index` and `to` pick the entries, `column` is the 1-based
// column of the key or item that the row adds or applies.
enum class Change { Add, Apply, Move, Remove };

std::unique_ptr<OutputItem> columnItem(int column) {
  auto item = std::make_unique<OutputItem>();
  item->column = column - 1;
  return item;
}
} // namespace

Q_DECLARE_METATYPE(Change)

class JobDraftTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Keys: an added or applied key is descending and ignores case, so that it shows in the text.
  // Items: a column item, the text "," and another column item to begin with; an added or applied
  // item is a column (Apply keeps the item's search).
  void changesWriteTheFormatText_data() {
    QTest::addColumn<bool>("items"); // the change is to the items, not the keys
    QTest::addColumn<QString>("before");
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("after");
    DataRow("key: add to none", false, QString(""), Change::Add, 0, 0, 3, true, QString("3DI;"));
    DataRow("key: add after the others", false, QString("1AS;"), Change::Add, 0, 0, 2, true,
            QString("1AS;2DI;"));
    DataRow("key: apply", false, QString("1AS;2AS;"), Change::Apply, 1, 0, 5, true, QString("1AS;5DI;"));
    DataRow("key: apply beyond the end", false, QString("1AS;"), Change::Apply, 1, 0, 5, false,
            QString("1AS;"));
    DataRow("key: move up", false, QString("1AI;2DSN;3AI;"), Change::Move, 1, 0, 0, true,
            QString("2DSN;1AI;3AI;"));
    DataRow("key: move down", false, QString("1AI;2DSN;3AI;"), Change::Move, 1, 2, 0, true,
            QString("1AI;3AI;2DSN;"));
    DataRow("key: move past the end", false, QString("1AI;2DS;"), Change::Move, 1, 2, 0, false,
            QString("1AI;2DS;"));
    DataRow("key: remove the first", false, QString("1AI;2DS;3AIQ;"), Change::Remove, 0, 0, 0, true,
            QString("2DS;3AIQ;"));
    DataRow("key: remove the only one", false, QString("4AI;"), Change::Remove, 0, 0, 0, true, QString(""));
    DataRow("key: remove without a choice", false, QString("4AI;"), Change::Remove, -1, 0, 0, false,
            QString("4AI;"));
    const QString three = "<<1>>,<<2\tx\ty\t>>";
    DataRow("item: add", true, three, Change::Add, 0, 0, 4, true, QString("<<1>>,<<2\tx\ty\t>><<4>>"));
    DataRow("item: apply", true, three, Change::Apply, 2, 0, 7, true, QString("<<1>>,<<7\tx\ty\t>>"));
    DataRow("item: apply beyond the end", true, three, Change::Apply, 3, 0, 7, false, three);
    DataRow("item: move up", true, three, Change::Move, 1, 0, 0, true, QString(",<<1>><<2\tx\ty\t>>"));
    DataRow("item: move down", true, three, Change::Move, 0, 1, 0, true, QString(",<<1>><<2\tx\ty\t>>"));
    DataRow("item: move before the start", true, three, Change::Move, 0, -1, 0, false, three);
    DataRow("item: remove the text", true, three, Change::Remove, 1, 0, 0, true,
            QString("<<1>><<2\tx\ty\t>>"));
    DataRow("item: remove beyond the end", true, three, Change::Remove, 3, 0, 0, false, three);
  }
  void changesWriteTheFormatText() {
    QFETCH(bool, items);
    QFETCH(QString, before);
    QFETCH(Change, change);
    QFETCH(int, index);
    QFETCH(int, to);
    QFETCH(int, column);
    QFETCH(bool, done);
    QFETCH(QString, after);
    JobDraft draft;
    (items ? draft.m_outputFormat : draft.m_sortFormat) = before.toStdString();
    draft.ReadFormats();
    bool changed = true;
    switch (change) {
    case Change::Add:
      if (items)
        draft.AddItem(columnItem(column));
      else
        draft.AddKey(SortKey{column - 1, 0, 0, 0, 0});
      break;
    case Change::Apply:
      changed = items ? draft.EditItem(index, [column](OutputItem& item) { item.column = column - 1; })
                      : draft.ApplyKey(index, SortKey{column - 1, 0, 0, 0, 0});
      break;
    case Change::Move:
      changed = items ? draft.MoveItem(index, to) : draft.MoveKey(index, to);
      break;
    case Change::Remove:
      changed = items ? draft.RemoveItem(index) : draft.RemoveKey(index);
      break;
    }
    QCOMPARE(changed, done);
    const std::string& text = items ? draft.m_outputFormat : draft.m_sortFormat;
    QCOMPARE(QString::fromStdString(text), after);
    // The text is what the lists give.
    QCOMPARE(text, items ? GetOutputFormat(draft.items()) : GetSortFormat(draft.keys()));
  }

  // Texts set from elsewhere (a script) are read into the lists and kept as written until a list
  // changes: "<<01>>" and "1ai;" stand for "<<1>>" and "1AI;".
  void readTextsStayAsWrittenUntilAListChanges() {
    JobDraft draft;
    draft.m_sortFormat = "1ai;";
    draft.m_outputFormat = "<<01>>";
    draft.ReadFormats();
    QCOMPARE(draft.keys().size(), std::size_t(1));
    QCOMPARE(draft.items().size(), std::size_t(1));
    QCOMPARE(draft.m_sortFormat, std::string("1ai;"));
    QCOMPARE(draft.m_outputFormat, std::string("<<01>>"));
    draft.AddKey(SortKey{1, 1, 1, 0, 0});
    draft.AddItem(columnItem(2));
    QCOMPARE(draft.m_sortFormat, std::string("1AI;2AS;"));
    QCOMPARE(draft.m_outputFormat, std::string("<<1>><<2>>"));
  }

  // A new input drops an output format that is still the default built for the old one, and its
  // file set; an edited format stays.
  void aNewInputDropsOnlyTheDefaultFormat() {
    JobDraft draft;
    draft.m_fileSpec = "/in/a.csv";
    draft.SetOutputFormat("<<1>>,<<2>>");
    draft.m_defaultOutputFormat = draft.m_outputFormat;
    draft.SetFileSpec("/in/b.csv");
    QCOMPARE(draft.m_outputFormat, std::string());
    draft.SetOutputFormat("<<1>>,<<2>>");
    draft.RemoveItem(1);
    draft.SetFileSpec("/in/c.csv");
    QCOMPARE(draft.m_outputFormat, std::string("<<1>><<2>>"));
    QCOMPARE(draft.m_fileSpec, std::string("/in/c.csv"));
  }
};

QTEST_GUILESS_MAIN(JobDraftTest)
#include "job_draft_test.moc"
