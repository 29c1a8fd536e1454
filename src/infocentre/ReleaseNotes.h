#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDomElement;

// One change item of a release-notes file. Nothing is interpreted: times, dates and levels are
// shown as the file writes them.
struct UpdatingItem
{
    QString strIssueTime;
    QString strFilePath;
    QString strCatalog;
    QString strDate;
    QString strSubject;
    QString strDescript;
    QString strLevel;
};

// Appends the items of every file of the folder that carries the signature and an issue time, the
// files in name order, sub-folders not entered. One trailing slash is removed from strPath, in the
// caller's variable too. False when the folder cannot be listed. A file named *.xml that cannot be
// read or is not well-formed is skipped, and why goes into *problems; other files that are no XML
// (backups, notes) are skipped without a word.
bool LoadUpdatingFolder(
    QString& strPath, const QString& strSignature, QList<UpdatingItem>& items, QStringList* problems = nullptr);

// Appends the items of one file; false with *problem when the file cannot be read as XML. A file
// that is XML but not signed, or without an issue time, contributes nothing and is no problem.
bool LoadUpdatingFile(
    const QString& path, const QString& strSignature, QList<UpdatingItem>& items, QString* problem = nullptr);

// Looks at a properties element: true when a signature property with the expected value comes
// before any with another value; issueTime takes the last issue time read up to a mismatch.
bool ReadUpdatingProperties(const QDomElement& node, const QString& signature, QString& issueTime);
