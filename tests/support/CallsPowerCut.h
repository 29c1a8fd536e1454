#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// What a power cut could leave of folders a program wrote, worked out from the system calls the program
// made, never from what it says it did. The program runs under strace (ChildProgram's launcher), which
// logs every call that writes, syncs or names a file: the bytes written at their offsets, fsync and
// fdatasync (of a file or of a folder), an open that makes or empties a file, rename, link and unlink.
// The log is then played over a copy of the folders as they stood before the program started (all of
// it taken as on the disk), one call at a time, keeping for each file the bytes of its last sync and the
// writes made since, and for each folder the names of its last sync and the changes made since.
//
// At every sync point (the moment before each fsync or fdatasync, and the end) the folders can be rebuilt
// as the disk could hold them after a cut there:
//   - every unsynced write and name lost together, or the names alone lost (the writes reached the disk);
//   - everything kept (a kill);
//   - all kept but one unsynced write, for each of them in turn (a dozen at most at a sync point, spread
//     evenly over them, the first and the last always);
//   - all kept, the last write torn (its first half written);
//   - all kept but one unsynced name, for each of them in turn (a dozen at most), under the second rule:
//     a folder's changes may reach the disk before its sync, in any order.
// A name made or changed (a file made, a rename, a link, an unlink) lasts, under the first rule, once its
// folder or the file it names is synced (most journalling file systems), under the second only once its
// folder is synced (POSIX's rule, kept by some file systems and network shares). The shared-memory index
// of the embedded database ("-shm", written through a mapping, which no call shows) is left out: the next
// start rebuilds it.
class CallsPowerCut
{
public:
    enum class NameRule
    {
        WithItsFile, // a name lasts once its file or its folder is synced
        WithItsFolder, // a name lasts only once its folder is synced
    };
    enum class Loss
    {
        Everything, // every unsynced write and name lost
        Names, // the unsynced names lost, the writes kept
        Nothing, // all kept
        OneWrite, // all kept but one unsynced write
        TornLast, // all kept, the last write torn
        OneName, // all kept but one unsynced name (a folder's changes may reach the disk in any order)
    };
    struct State
    {
        int point = 0; // the sync point, 1 for the first; the last is the program's end
        Loss loss = Loss::Everything;
        NameRule rule = NameRule::WithItsFolder;
        int write = 0; // OneWrite, OneName: which of the unsynced writes or names is lost, 0 for the first made
        QString describe() const;
    };

    // Folders whose files are followed (the program folder, where the database and TMP lie): their
    // files now are taken as the disk holds them.
    explicit CallsPowerCut(const QStringList& folders);
    ~CallsPowerCut();
    CallsPowerCut(const CallsPowerCut&) = delete;
    CallsPowerCut& operator=(const CallsPowerCut&) = delete;

    // Whether strace is there and may trace a child (a container may forbid it): the test is skipped
    // when not.
    static bool Available(QString* why);
    // What starts the program under the recorder: ChildProgram's launcher.
    QStringList launcher() const;
    // Reads the log, once the program has ended. False, with the reason, when it cannot be read.
    bool read(QString* why);
    // The program's sync points (read first).
    int syncPoints() const;

    // The number of distinct states a cut could leave (states that would rebuild the same files are one).
    int stateCount() const;
    // Each distinct state a cut could leave, or those whose index (0 for the first) wanted says, rebuilt
    // into fresh folders, one for each folder followed, in the order given, handed to check with the state.
    // A state whose check returns false stops the walk. The number of distinct states walked.
    int forEachState(const std::function<bool(const State&, const QStringList& folders)>& check,
        const std::function<bool(int index)>& wanted = {}) const;

    struct Model;
    struct Calls;

private:
    QStringList m_folders;
    QTemporaryDir m_work;
    QString m_log;
    std::unique_ptr<Model> m_model; // the folders as they stood before the program started
    std::unique_ptr<Calls> m_calls;

    int walk(const std::function<bool(int, const State&, const QStringList&)>& check, bool build) const;
};

// A job of the test's (ChildJobs.h) run once under the recorder over program folders (the database's,
// TMP's), then run again over states a cut could leave, as the librarian starts it again after the power
// came back.
struct CutAndRunAgain
{
    // Where a file of the folders followed lies in the state at hand.
    using There = std::function<QString(const QString& path)>;

    QString job;
    // The job's arguments: those naming a folder followed or a path below one name the state's when it is
    // run again.
    QStringList arguments;
    // Arguments added for the run under the recorder alone (a fault its disk gives it): the runs again
    // are given only those above, on a disk that works.
    QStringList recordedOnly;
    // At most this many states are run again, spread evenly over all of them (the first and the last
    // always): a run costs a second or more, and a job has hundreds of states.
    int reruns = 20;
    // Checks every state as the cut left it, and says whether the job would be started again there (not
    // after a run that ended); then checks the states run again once the job has ended. A failure stops
    // the walk.
    std::function<bool(const CallsPowerCut::State&, const There& there)> atCut;
    std::function<void(const CallsPowerCut::State&, const There& there)> afterRun;

    // Runs it all over the folders; the number of distinct states, or -1 (a failure added) when the job
    // could not be recorded.
    int over(const QStringList& folders) const;
    // The same over a program folder and its TMP folder (ProgramFolders), the test's own connection to the
    // database let go meanwhile (the folders as they stand are then the disk's) and made again after.
    int overProgram(const QString& home, const QString& tmp) const;

    // Why a job cannot be cut and run again here, "" when it can: a cut is the embedded database's, and
    // strace must be there and allowed to trace a child.
    static QString Unavailable(bool embeddedDatabase);
    // The folders a job over a program folder follows: the program folder, and TMP where it lies elsewhere.
    static QStringList ProgramFolders(const QString& home, const QString& tmp);
};
