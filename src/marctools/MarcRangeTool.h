#pragma once

#include "core/JobPages.h"

#include <QDialog>
#include <QList>
#include <QSet>

#include <functional>

class LibText;
class MarcJobRun;
class QGroupBox;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QRadioButton;
class RecordJobAccount;
class RecordRangeFrame;
struct RecordTurn;

// What the index rebuild tool and the field add and delete tool share: the "区间" frame, the
// progress bar, the count of records still to do (lblNum), Start and Exit, the index parameters read
// as the window opens (when they do not load, Start stays off: a run on them would strip the records
// of their index rows), and the Start click's course: the question, the bounds padded to ten digits,
// the selection, one record at a time through the shared run.
class MarcRangeTool : public QDialog
{
    Q_OBJECT

public:
    ~MarcRangeTool() override;

    void optArea_Click(int index);
    void cmdExit_Click();
    bool paramsLoaded() const { return m_paramsLoaded; }

    RecordRangeFrame* range;
    QGroupBox* fraOption;
    QList<QRadioButton*> optArea;
    LibText* txtStart;
    LibText* txtEnd;
    QProgressBar* prbProcess;
    QLabel* lblNum;
    QPushButton* cmdStart;
    QPushButton* cmdExit;

protected:
    MarcRangeTool(const QString& name, const QString& caption, QWidget* parent);

    // The window from top to bottom: the tool's own widgets, the range frame, the progress bar, the
    // tool's counters and the buttons. Reads the index parameters (the window's load).
    void arrange(const QList<QWidget*>& top, QLayout* counters);
    // The Start click: question (a coded message), then work on every selected record in order, a
    // page of record numbers at a time (MarcJobRun::walkRecords). selection gives the records from the
    // padded bounds; display shows the tool's counters. A job
    // that would do its change twice to a record run again on it keeps an account: after the question,
    // the question about earlier runs of the same change that did not end, and the records they did
    // passed over (Yes); each record's turn carries the account's line before its commit.
    void runOverSelection(const QString& question,
        const std::function<KeySelection(bool range, const QString& from, const QString& to)>& selection,
        const std::function<short(const QString& recno, const RecordTurn& turn)>& work,
        const std::function<void(int left, const QString& recno)>& display, RecordJobAccount* account = nullptr);
    // The Start click of a job whose work may be done twice to a record without harm (the index
    // rebuild): as runOverSelection, the records worked on in batches (RecordBatches.h), inBatch inside
    // the open batch and alone in a transaction of its own for a record another workstation holds. The
    // run's mark is kept under run (its family and bounds): a run that stopped before its end leaves it,
    // and the next run of the same selection is asked whether to go on after the record it names.
    void runInBatches(const QString& question,
        const std::function<KeySelection(bool range, const QString& from, const QString& to)>& selection,
        const std::function<short(const QString& recno)>& inBatch,
        const std::function<short(const QString& recno)>& alone,
        const std::function<void(int left, const QString& recno)>& display,
        const std::function<QString(const QString& from, const QString& to)>& run);
    void showEvent(QShowEvent* event) override;

private:
    // Whether the run goes on after an earlier run's mark: the selection's records after it (Yes), all of
    // them (No, or no mark), or none (Cancel, or a mark that could not be read: false).
    bool goOnAfterMark(const QString& run, KeySelection& selection);

    int countDoneEarlier(const QSet<QString>& done) const;

    MarcJobRun* m_run = nullptr;
    bool m_paramsLoaded = false;
};
