#pragma once

#include <QByteArray>
#include <QString>

// Lock files as other programs leave them beside a shared file, in QLockFile's layout (process, program,
// computer, the computer's id, the id of its boot), with the file's time set off from this computer's
// clock by offsetSecs: old (negative) or ahead (positive), as another computer's clock or a file server
// stamps it.
struct ForeignLock
{
    qint64 pid = 0;
    QString program;
    QString computer;
    QByteArray computerId;
    QByteArray bootId;

    // A program on the computer "name", another machine with an id and a boot of its own.
    static ForeignLock otherComputer(const QString& name);
    // A program of this computer with the process pid, started as this test program was.
    static ForeignLock thisComputer(qint64 pid);

    QByteArray text() const;
    // Writes the lock file and sets its time; false when it could not.
    bool writeAt(const QString& lockPath, qint64 offsetSecs) const;
};

// The id of a process of this computer that has ended.
qint64 EndedProcessId();
