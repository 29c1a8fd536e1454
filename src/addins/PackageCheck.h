#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class cUnzip;

// What an add-in or theme package must be before anything of it is unpacked, and how the loaders
// find and read the definition file of an installed folder. Both managers and both collections
// share these rules; none of them needs a widget.

// More entries than any add-in or theme holds; unpacking that many files would block the window.
constexpr qint32 kMaxPackageEntries = 10000;
// A definition file is a page of settings; anything larger is refused unread.
constexpr qint64 kMaxDefinitionBytes = qint64(4) << 20;

// The kind of package a manager installs.
struct PackageRules
{
    QString targetFolder; // the add-ins or themes folder
    QString definitionFile; // "addin.xml", "theme.xml"
    // Which top folders of the package are packages of this kind (all when not set).
    std::function<bool(const QString& folder)> keepFolder;
    // Whether a folder of targetFolder stays only until the program closes (an add-in marked for
    // removal); not set when nothing waits for removal.
    std::function<bool(const QString& existingFolder)> markedForRemoval;
};

// The verdict on a listed package.
struct PackagePlan
{
    enum class Verdict
    {
        Accepted,
        Invalid, // reason says why ("" for a package without a definition file of its kind)
        FolderExists, // folder is taken in targetFolder (letter case ignored)
        FolderMarkedForRemoval, // folder is taken, but only until the program closes
    };
    Verdict verdict = Verdict::Invalid;
    QString reason;
    QString folder;
    // The top folders to unpack, as the package spells them, and the definition file of each
    // ("folder/addin.xml"), in the order of the entries.
    QStringList folders;
    QStringList definitions;
};

// Judges the entries cUnzip listed. A package is one or more top folders, each holding the
// definition file directly; a definition at the package's root, or only deeper down, makes no
// package. Refused: more than kMaxPackageEntries entries (listed, or given by the archive's directory
// when they were too many to list), a name that cannot be read, a path cUnzip::IsSafeEntryPath refuses, a definition
// file declaring more than kMaxDefinitionBytes, two entries whose paths differ only in letter case,
// and a top folder that exists in targetFolder already in any letter case: a package never writes
// into a folder it did not create, so removing it can never take what was there before.
PackagePlan PlanPackage(const cUnzip& listed, const PackageRules& rules);

// The position of the first id of a package that is installed already or stands twice in the
// package (letter case ignored); -1 when there is none.
qsizetype FirstTakenId(const QStringList& ids, const std::function<bool(const QString& id)>& installed);

// The definition file in a folder, its name matched without regard to letter case (the spelling
// given first, else the first in name order); "" when the folder holds none.
QString FindDefinitionFile(const QString& folder, const QString& definitionFile);
// The bytes of a definition file; false when it cannot be read or is larger than
// kMaxDefinitionBytes.
bool ReadDefinitionFile(const QString& path, QByteArray& bytes);
