// The job draft: each change to its key and item lists writes the format text they come from.
#include "wizard/job_draft.h"

#include <QtTest>

#include <memory>
#include <string>

using namespace trellion;

namespace {
// How one row changes the draft's lists; `index` and `to` pick the entries, `column` is the 1-based
// column of a key or item that the row adds or applies.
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

  static void addColumns() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("after");
  }

private Q_SLOTS:
  // Keys: added ones are descending and ignore case, so that they show in the text.
  void keyChangesWriteTheSortFormat_data() {
    addColumns();
    QTest::newRow("add to none") << "" << Change::Add << 0 << 0 << 3 << true << "3DI;";
    QTest::newRow("add after the others") << "1AS;" << Change::Add << 0 << 0 << 2 << true << "1AS;2DI;";
    QTest::newRow("apply") << "1AS;2AS;" << Change::Apply << 1 << 0 << 5 << true << "1AS;5DI;";
    QTest::newRow("apply beyond the end") << "1AS;" << Change::Apply << 1 << 0 << 5 << false << "1AS;";
    QTest::newRow("move up") << "1AI;2DSN;3AI;" << Change::Move << 1 << 0 << 0 << true << "2DSN;1AI;3AI;";
    QTest::newRow("move down") << "1AI;2DSN;3AI;" << Change::Move << 1 << 2 << 0 << true << "1AI;3AI;2DSN;";
    QTest::newRow("move past the end") << "1AI;2DS;" << Change::Move << 1 << 2 << 0 << false << "1AI;2DS;";
    QTest::newRow("remove the first")
        << "1AI;2DS;3AIQ;" << Change::Remove << 0 << 0 << 0 << true << "2DS;3AIQ;";
    QTest::newRow("remove the only one") << "4AI;" << Change::Remove << 0 << 0 << 0 << true << "";
    QTest::newRow("remove without a choice") << "4AI;" << Change::Remove << -1 << 0 << 0 << false << "4AI;";
  }
  void keyChangesWriteTheSortFormat() {
    QFETCH(QString, before);
    QFETCH(Change, change);
    QFETCH(int, index);
    QFETCH(int, to);
    QFETCH(int, column);
    QFETCH(bool, done);
    QFETCH(QString, after);
    JobDraft draft;
    draft.m_sortFormat = before.toStdString();
    draft.ReadFormats();
    const SortKey key{column - 1, 0, 0, 0, 0};
    bool changed = true;
    switch (change) {
    case Change::Add:
      draft.AddKey(key);
      break;
    case Change::Apply:
      changed = draft.ApplyKey(index, key);
      break;
    case Change::Move:
      changed = draft.MoveKey(index, to);
      break;
    case Change::Remove:
      changed = draft.RemoveKey(index);
      break;
    }
    QCOMPARE(changed, done);
    QCOMPARE(QString::fromStdString(draft.m_sortFormat), after);
    QCOMPARE(QString::fromStdString(GetSortFormat(draft.keys())), after);
  }

  // Items: a column item, the text "," and another column item to begin with; an added or applied
  // item is a column (Apply keeps the item's search).
  void itemChangesWriteTheOutputFormat_data() {
    addColumns();
    const QString three = "<<1>>,<<2\tx\ty\t>>";
    QTest::newRow("add") << three << Change::Add << 0 << 0 << 4 << true << "<<1>>,<<2\tx\ty\t>><<4>>";
    QTest::newRow("apply") << three << Change::Apply << 2 << 0 << 7 << true << "<<1>>,<<7\tx\ty\t>>";
    QTest::newRow("apply beyond the end") << three << Change::Apply << 3 << 0 << 7 << false << three;
    QTest::newRow("move up") << three << Change::Move << 1 << 0 << 0 << true << ",<<1>><<2\tx\ty\t>>";
    QTest::newRow("move down") << three << Change::Move << 0 << 1 << 0 << true << ",<<1>><<2\tx\ty\t>>";
    QTest::newRow("move before the start") << three << Change::Move << 0 << -1 << 0 << false << three;
    QTest::newRow("remove the text") << three << Change::Remove << 1 << 0 << 0 << true
                                     << "<<1>><<2\tx\ty\t>>";
    QTest::newRow("remove beyond the end") << three << Change::Remove << 3 << 0 << 0 << false << three;
  }
  void itemChangesWriteTheOutputFormat() {
    QFETCH(QString, before);
    QFETCH(Change, change);
    QFETCH(int, index);
    QFETCH(int, to);
    QFETCH(int, column);
    QFETCH(bool, done);
    QFETCH(QString, after);
    JobDraft draft;
    draft.SetOutputFormat(before.toStdString());
    bool changed = true;
    switch (change) {
    case Change::Add:
      draft.AddItem(columnItem(column));
      break;
    case Change::Apply:
      changed = draft.EditItem(index, [column](OutputItem& item) { item.column = column - 1; });
      break;
    case Change::Move:
      changed = draft.MoveItem(index, to);
      break;
    case Change::Remove:
      changed = draft.RemoveItem(index);
      break;
    }
    QCOMPARE(changed, done);
    QCOMPARE(QString::fromStdString(draft.m_outputFormat), after);
    QCOMPARE(QString::fromStdString(GetOutputFormat(draft.items())), after);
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
