#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file written whole (WholeFiles.h) is written beside its target, as "<target>.unfinished-XXXXXX", and
// put in place at its end; a writer killed midway (or cut off by a power failure) leaves that file behind,
// as large as it had grown. Each writer holds its file under the system's lock (flock) while it writes, so
// a file of that name that no program locks is a dead writer's: nothing will finish it, and the next
// writer of the same target takes it away. A job whose files' names change from run to run (an export
// named by its day) takes away those of its earlier runs as well.

// Makes the file beside the target (name: the target's name and ".unfinished-XXXXXX", which mkostemp
// fills in) under its system lock; its descriptor, or -1 with errno set. A job holds the lock of each
// file it has written until it puts the file in place (a split export's thousands of sealed files): when
// the process's descriptors run out, their soft limit is raised to the hard one the system grants.
int MakeUnfinishedWrite(QByteArray& name);

// What was left unfinished beside a target: the file and its size.
struct UnfinishedWrite
{
    QString path;
    qint64 size = 0;
};

// The unfinished writes in folder of the targets whose names match one of targetPatterns (wildcards,
// "*.mrc") that no running writer holds: the files a killed writer left, and the room they take. With
// remove, each is taken away (and so not listed) unless that fails.
QList<UnfinishedWrite> DeadUnfinishedWrites(const QString& folder, const QStringList& targetPatterns, bool remove);

// The same for the one target, whatever characters its name holds, each taken away.
void RemoveDeadUnfinishedWritesOf(const QString& target);

// A file of the program's given a name of an unfinished write for a while ("<its name>.unfinished-XXXXXX"): an
// earlier file kept under a second name until the file replacing it is on the disk, an earlier file moved
// aside during a swap. The name is held under the lock a writer holds on its unfinished write, taken before
// the name exists, so no other writer's clean-up takes it for a dead one while its holder may still need it;
// a kill lets the lock go, and the next writer of the target then takes the name away.
class HeldUnfinishedName
{
public:
    enum class Way
    {
        SecondName, // a hard link: the file stays under its own name too
        Move, // the file leaves its own name for this one
    };

    HeldUnfinishedName() = default;
    ~HeldUnfinishedName(); // lets the lock go; the name stays where it is
    HeldUnfinishedName(const HeldUnfinishedName&) = delete;
    HeldUnfinishedName& operator=(const HeldUnfinishedName&) = delete;
    HeldUnfinishedName(HeldUnfinishedName&& other) noexcept;
    HeldUnfinishedName& operator=(HeldUnfinishedName&& other) noexcept;

    // Gives the plain file at path the name, held. False, with errno set, when it could not be locked or
    // named (a file system without second names: FAT), nothing changed then.
    bool take(const QString& path, Way way);
    // The name given; empty when none was.
    const QString& name() const { return m_name; }
    bool isEmpty() const { return m_name.isEmpty(); }
    // Lets the lock go: the name, where it still stands, is a dead writer's leftover from then on.
    void letGo();
    // Takes over a writer's descriptor of its unfinished write, under the writer's lock (a sealed file
    // waiting for its swap: WholeFileWriter::release), and closes it when let go.
    void adopt(int fd, const QString& name);

private:
    int m_fd = -1;
    QString m_name;
};
