#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

class HeldUnfinishedName;

// Files the program writes whole (ostrel.ini, the registry, settings, templates, stored messages,
// exports) replace the file they stand for only once every byte is on the disk: on a failure, a full disk
// among them, the old file stays as it was and no file cut short takes its place. The next start finds
// the old file or the new one whole, whatever the moment a kill or a power cut came: the new text is
// written to a file of its own beside the target and synced, put in place by a rename, and the folder is
// synced so that the rename outlives a power cut too. The earlier file keeps a second name beside it
// until then: when the folder's sync fails, it goes back under its name, and the write that is reported
// failed has left the earlier file whole whatever a cut then keeps.

enum class WholeFileAccess
{
    Usual, // as the system's defaults give a new file
    OwnerOnly, // readable and writable by its owner alone (OwnerOnlyFiles.h)
};

enum class WholeFileLinks
{
    // The program's own files (settings, the registry, stores): a link someone planted at the name is
    // refused, never followed (PlantedLinkRefusal).
    Refuse,
    // A file the operator chose in a file box: a link is the operator's own, and the file it leads to is
    // replaced.
    Follow,
};

// Writes bytes as the whole of the file at path and puts it in place; a file replaced keeps its
// permissions. False, the file as it was and *why holding the reason, when it could not be written.
bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* why = nullptr,
    WholeFileAccess access = WholeFileAccess::Usual, WholeFileLinks links = WholeFileLinks::Refuse);

// The same written in pieces, for a file too large to hold in memory at once (an export of many records):
// the pieces go to a file of their own beside the target ("<name>.unfinished-XXXXXX"), and only commit puts
// it in place, synced. Until
// then the target is the file it was (an earlier export stays whole), and a kill or a failure leaves it so:
// a job that dies midway never leaves a file cut short under the name, where it would read as a finished
// one. What is not committed is removed with the writer. WriteWholeFile is this writer with one piece.
class WholeFileWriter
{
public:
    WholeFileWriter() = default;
    ~WholeFileWriter(); // discards what was not committed
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Starts the file beside path. False, with the reason in *why, when it cannot be made, or when
    // something that is no plain file stands at path (a link, with links Refuse, or a device).
    bool open(const QString& path, QString* why = nullptr, WholeFileAccess access = WholeFileAccess::Usual,
        WholeFileLinks links = WholeFileLinks::Refuse);
    bool isOpen() const { return m_fd >= 0; }
    // Adds bytes; false, with the reason in *why, when the disk did not take them all. A writer that
    // failed takes nothing more and commits nothing.
    bool write(QByteArrayView bytes, QString* why = nullptr);
    // Syncs the bytes, puts the file in place of the target and syncs the folder. False, with the reason
    // in *why, when a write failed before or this could not be done: the target is then as it was.
    bool commit(QString* why = nullptr);
    // Syncs the bytes and closes the file without putting it in place: the caller takes the file beside
    // the target (its name returned) and puts it in place, or removes it, itself; the writer forgets it.
    // With held, the file stays open under its lock, held there, so that no other writer's clean-up takes
    // it for a dead one's until the caller lets it go. Empty, with the reason in *why, when a write failed
    // before or the sync failed: nothing is left.
    QString release(QString* why = nullptr, HeldUnfinishedName* held = nullptr);
    // Removes what was written; the target stays as it was.
    void discard();

private:
    int m_fd = -1;
    int m_failure = 0; // errno of the first write that failed
    QByteArray m_temporary;
    QString m_target;
};

// The steps a whole-file write takes on the disk, as a test's model of a power cut sees them.
struct WholeFileStep
{
    enum Kind
    {
        Create, // path made empty
        Write, // bytes written to path
        Sync, // path's bytes on the disk
        Rename, // path put in place of target
        SyncFolder, // the names in path's folder on the disk
        Remove, // path removed
    };
    Kind kind;
    QString path;
    QString target; // Rename
    QByteArray bytes; // Write
};
// Hands every step to watch, as it is taken, until it is called again with an empty function.
void WatchWholeFileSteps(std::function<void(const WholeFileStep&)> watch);
// A step another writer of the program's files took (a job's log: its lines, their syncs, its mark
// removed), handed to the same watch.
void ReportFileStep(WholeFileStep::Kind kind, const QString& path, QByteArrayView bytes = {});

// Puts a file released by a WholeFileWriter (release) in place of its target, by a rename. The folder is
// not synced: a caller putting several in place syncs it once. False, with the reason in *why, when the
// rename failed (the released file then stays where it was).
bool PutReleasedFileInPlace(const QString& released, const QString& target, QString* why = nullptr);

// Appends bytes to the file open for appending at fd (path names it); with sync, waits until they are on the
// disk with everything appended before them. "" when they went, else the system's reason (a write that came
// back short: the disk full). Linux says a sync failed once, and marks the pages it could not write clean:
// a sync after it succeeds without writing them, so a failure is never tried again and trusted.
QString AppendToFile(int fd, const QString& path, QByteArrayView bytes, bool sync);

// Waits until the bytes written to the file open at fd (path names it) are on the disk, its size with them
// (fdatasync: a file appended to needs no more): "" when they are, else the system's reason. Linux says a
// failed sync once (AppendToFile): the caller never tries it again and trusts it. Handed to the watch as a
// Sync step and failed by the tests' failing disk, as the syncs of these writers are.
QString SyncAppendedFile(int fd, const QString& path);

// For the tests of a disk that fails: called before each write and each sync these writers make (a file's
// bytes, a folder's names, a line appended), with the file or folder and the bytes a write asks to write. A
// system error number fails the call without making it; 0 makes it, with as many bytes as *amount then says
// (fewer: a write that comes back short). Until it is called again with an empty function.
enum class FileCall
{
    Write,
    Sync,
};
void FailFileCallsForTest(std::function<int(FileCall call, const QString& path, size_t* amount)> fault);

// Syncs the folder's names: without it a rename or a removal may be gone after a power cut, and the name
// then stands for the old file or for none. False when the folder could not be synced.
bool SyncFolder(const QString& folder);
// Why the folder's names could not be synced (SyncFolder false, error the errno it left): the folder and the
// system's reason.
QString FolderSyncFaultText(const QString& folder, int error);
