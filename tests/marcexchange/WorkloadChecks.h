#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The checker of the randomised workload (RandomWorkloadTest.cpp): it reads only the database and the
// files the workstations left (their logs, the end boxes each wrote down, the records a cataloguer
// deleted, the exports' files) and says what in them is untrue.
//
// Every record of the workload's files carries a token of its own ("WA00012-") in its title, its call
// number ("K" + token) and its copy ("P" + token); a cataloguer's new record carries "CT<n>-".

// A file the workload imports: its path, the token of each of its records in order, and whether the
// wizard imports it (the three-family import's otherwise).
struct WorkloadFile
{
    QString path;
    QStringList tokens;
    QStringList numbers; // the wizard's files: the number (001) each record carries, in order
    bool wizard = true;
};

// What the workstations wrote down beside their logs, each in its TMP folder:
//   ends.txt     one line per job that ended by itself: "<job>\t<records of its file>\t<fresh>\t<boxes>",
//                fresh 1 when the run began with no earlier run of its file left unfinished there;
//   deleted.txt  one line per record a cataloguer deleted: "<record number>\t<token>";
//   export*.iso  the exports' files;
//   fieldtool-R<n>.txt  the records stored when the field tool's run R<n> began (one number a line): the
//                run adds to each a 300 "$a附注R<n>".
namespace WorkloadNotes {
inline const QString kEnds = QStringLiteral("ends.txt");
inline const QString kDeleted = QStringLiteral("deleted.txt");
inline const QString kExportPrefix = QStringLiteral("export");
inline const QString kFieldToolNote = QStringLiteral("附注");
inline QString FieldToolRecords(const QString& run)
{
    return QStringLiteral("fieldtool-") + run + QStringLiteral(".txt");
}
// Whether a file of a TMP folder is one of these notes (not a job's log).
bool IsNote(const QString& name);
void AppendLine(const QString& folder, const QString& name, const QString& line);
} // namespace WorkloadNotes

class WorkloadChecker
{
public:
    WorkloadChecker(QList<WorkloadFile> files, QStringList tmpFolders);

    // What is untrue now: a file's record stored twice, a record holding two files' records, holdings on
    // another record or held twice, the register behind the stored numbers, an end box that says a stop
    // that never happened, an error, a refusal or an unknown commit, a wizard's end whose counts do not
    // add up to its file, a log line naming a record the database does not hold under that number, a
    // wizard's record deleted from a number and stored again under a new one while that number stands
    // free (a number taken for nothing), an export holding a record twice, a field tool's 300 twice in a record or,
    // once its run ended, missing from a record stored before the run began. With complete, also a record of a file the
    // workload ran to its end that is missing (and was not deleted).
    QStringList faults(bool complete) const;

private:
    void checkRecords(bool complete, QStringList& out) const;
    void checkNumbersTaken(QStringList& out) const;
    void checkHoldings(QStringList& out) const;
    void checkRegister(QStringList& out) const;
    void checkEnds(QStringList& out) const;
    // A killed run's last transaction may still be at work on the server (LastRunMark waits for it): the
    // database is read once none is, so that it holds what the logs, settled, are checked against.
    void awaitKilledRuns() const;
    void checkLogs(QStringList& out) const;
    void checkExports(QStringList& out) const;
    void checkFieldTool(QStringList& out) const;
    QString tokenOfPlace(const QString& path, int piece) const;

    QList<WorkloadFile> m_files;
    QStringList m_tmpFolders;
    // Read once per check: the stored records by token, the tokens deleted from each number (a number a
    // cataloguer stored a record of its own under again may be deleted twice).
    mutable QHash<QString, QStringList> m_numbersByToken;
    mutable QHash<QString, QStringList> m_deletedByNumber;
};
