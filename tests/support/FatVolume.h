#pragma once

#include <QString>
#include <QTemporaryDir>

// A folder on a volume formatted as a USB stick or a small share is (exFAT, or FAT), whose file system
// knows no hard links and no nameless files: an image file made for the test and loop-mounted, by the
// kernel's file system or else by FUSE's exFAT. The mount is made in a mount namespace of the test
// program's own (its main thread's, which the programs it starts inherit), so no other program on the
// machine sees it, and it goes with the test.
//
// Where the machine allows none of that (not root, no mount namespace, no loop device, no mkfs.vfat or
// mkfs.exfat from dosfstools or exfatprogs, neither file system to mount), the volume is not ok() and
// skipReason() says why: the test is skipped with it.
class FatVolume
{
public:
    FatVolume();
    ~FatVolume();
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    bool ok() const { return !m_mounted.isEmpty(); }
    QString skipReason() const { return m_why; }
    // The volume's root folder, and which file system it is ("exfat", "vfat", "exfat (FUSE)").
    QString path() const { return m_mounted; }
    QString kind() const { return m_kind; }

private:
    bool mountAs(const QString& type, const QString& image, const QString& at);

    QTemporaryDir m_dir;
    QString m_mounted;
    QString m_kind;
    QString m_loop; // the loop device a FUSE mount reads, detached at the end
    QString m_why;
};
