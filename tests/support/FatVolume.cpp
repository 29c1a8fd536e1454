/*
 * Makes an image file, formats it with mkfs and mounts it, so that a test can work on an exFAT or
 * FAT file system. The constructor first moves to private mounts, then tries exfat and after it
 * vfat; the first that mounts ends the search. Success shows in m_mounted, which the destructor
 * reads to know what to undo, while failures are gathered into m_why. Formatting, mounting and
 * detaching are left to system programs started through runToItsEnd.
 */
#include "support/FatVolume.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr qint64 kFatImageBytes = 64 * 1024 * 1024;

// Runs a program to its end; its error output in *why when it failed.
bool runToItsEnd(const QString& program, const QStringList& arguments, QString* why, QString* out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(30000) || !process.waitForFinished(60000)) {
        *why = program + QStringLiteral(" did not run");
        return false;
    }
    // Trimmed because losetup ends the device name with a newline, and the name is passed on as an
    // argument.
    if (out)
        *out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *why = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return false;
}

// Mounts made from here on are this process's own: its main thread leaves the machine's mount namespace
// for a copy (the programs it starts inherit it), in which nothing propagates back.
QString privateMounts()
{
    // Static, so the namespace is left once per process and later volumes get the first answer, a
    // failure included.
    static const QString why = [] {
        if (::geteuid() != 0)
            return QStringLiteral("mounting a volume needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace of its own: ") + QString::fromLocal8Bit(std::strerror(errno));
        // The copied namespace can still share mount events with the one it came from. This
        // recursive change to private has to come after unshare, or it would alter the machine's
        // own mounts.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts not made private: ") + QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }();
    return why;
}

} // namespace

FatVolume::FatVolume()
{
    m_why = privateMounts();
    if (!m_why.isEmpty())
        return;
    const QString mountPoint = m_dir.filePath(QStringLiteral("volume"));
    QDir().mkpath(mountPoint);
    QStringList reasons;
    for (const QString& type : { QStringLiteral("exfat"), QStringLiteral("vfat") }) {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.") + type,
            { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") });
        if (mkfs.isEmpty()) {
            reasons << QStringLiteral("no mkfs.%1 (scripts/install-deps --test)").arg(type);
            continue;
        }
        const QString image = m_dir.filePath(type + QStringLiteral(".img"));
        QFile file(image);
        QString why;
        if (!file.open(QIODevice::WriteOnly) || !file.resize(kFatImageBytes)) {
            m_why = QStringLiteral("no room for an image: ") + file.errorString();
            return;
        }
        file.close();
        if (!runToItsEnd(mkfs, { image }, &why)) {
            reasons << why;
            continue;
        }
        if (mountAs(type, image, mountPoint))
            return;
        reasons << m_why;
    }
    m_why = QStringLiteral("no exFAT or FAT volume could be mounted here: ") + reasons.join(QStringLiteral("; "));
}

bool FatVolume::mountAs(const QString& type, const QString& image, const QString& at)
{
    QString why;
    if (runToItsEnd(QStringLiteral("mount"),
            { QStringLiteral("-o"), QStringLiteral("loop"), QStringLiteral("-t"), type, image, at }, &why)) {
        m_mounted = at;
        m_kind = type;
        return true;
    }
    m_why = why;
    if (type != QLatin1String("exfat"))
        return false;
    // The kernel without exFAT: FUSE's, on a loop device of the image.
    const QString fuse = QStandardPaths::findExecutable(
        QStringLiteral("mount.exfat-fuse"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    if (fuse.isEmpty()) {
        m_why += QStringLiteral("; no mount.exfat-fuse (exfat-fuse)");
        return false;
    }
    QString loop;
    // Attaches the image to the first free loop device and prints its name, for example
    // /dev/loop0, which lands in loop.
    if (!runToItsEnd(
            QStringLiteral("losetup"), { QStringLiteral("-f"), QStringLiteral("--show"), image }, &why, &loop)) {
        m_why += QStringLiteral("; ") + why;
        return false;
    }
    if (!runToItsEnd(fuse, { loop, at }, &why)) {
        // m_loop is not set yet, so the destructor would leave this device attached.
        runToItsEnd(QStringLiteral("losetup"), { QStringLiteral("-d"), loop }, &why);
        m_why += QStringLiteral("; ") + why;
        return false;
    }
    m_loop = loop;
    m_mounted = at;
    m_kind = QStringLiteral("exfat (FUSE)");
    return true;
}

FatVolume::~FatVolume()
{
    QString why;
    // Unmounting comes before detaching, since the mount still reads the device, and before m_dir
    // is destroyed after this body, since a folder that is still a mount point cannot be removed.
    // A kernel mount leaves m_loop empty: umount itself frees the device that "-o loop" set up.
    if (!m_mounted.isEmpty())
        runToItsEnd(QStringLiteral("umount"), { m_mounted }, &why);
    if (!m_loop.isEmpty())
        runToItsEnd(QStringLiteral("losetup"), { QStringLiteral("-d"), m_loop }, &why);
}
