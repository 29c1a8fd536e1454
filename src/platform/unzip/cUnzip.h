#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Lists and extracts a zip archive (the add-in and theme packages). Entries are numbered from 1;
// their folders use "\" as separator, as the package readers expect.
//
// Entry names are read as UTF-8 when flagged so or valid, else as GBK, else as CP437.
//
// Extraction is guarded: a name that cannot be read, an entry whose path climbs out with "..", is absolute or carries a
// drive prefix, any symbolic link, two entries of the same path, or entries that together declare more than
// kMaxUnpackedBytes refuse the whole archive before anything is written. An entry that turns out longer than it
// declared is cut there and fails. An existing file is never replaced and an encrypted entry is never extracted.
class cUnzip : public QObject
{
    Q_OBJECT

public:
    explicit cUnzip(QObject* parent = nullptr);

    // The most an archive may unpack to: far above any add-in or theme, far below a full disk.
    static constexpr qint64 kMaxUnpackedBytes = qint64(1) << 30;

    bool ExtractOnlyNewer() const { return m_extractOnlyNewer; }
    void setExtractOnlyNewer(bool bState) { m_extractOnlyNewer = bState; }
    bool SpaceToUnderScore() const { return m_spaceToUnderscore; }
    void setSpaceToUnderScore(bool bState) { m_spaceToUnderscore = bState; }
    bool PromptToOverwrite() const { return m_promptToOverwrite; }
    void setPromptToOverwrite(bool bState) { m_promptToOverwrite = bState; }
    qint32 MessageLevel() const { return m_messageLevel; }
    void setMessageLevel(qint32 eLevel) { m_messageLevel = eLevel; }
    bool TestZip() const { return m_testZip; }
    void setTestZip(bool bState) { m_testZip = bState; }
    bool UseFolderNames() const { return m_useFolderNames; }
    void setUseFolderNames(bool bState) { m_useFolderNames = bState; }
    // Kept for callers that set it; an existing file is never replaced.
    bool OverwriteExisting() const { return m_overwriteExisting; }
    void setOverwriteExisting(bool bState) { m_overwriteExisting = bState; }
    bool ConvertCRToCRLF() const { return m_convertCrToCrLf; }
    void setConvertCRToCRLF(bool bState) { m_convertCrToCrLf = bState; }
    bool CaseSensitiveFileNames() const { return m_caseSensitive; }
    void setCaseSensitiveFileNames(bool bState) { m_caseSensitive = bState; }

    qint32 FileCount() const { return qint32(m_entries.size()); }
    QString FileName(qint32 lIndex) const;
    QString FileDirectory(qint32 lIndex) const;
    qint64 FileSize(qint32 lIndex) const;
    qint64 FilePackedSize(qint32 lIndex) const;
    // The size the entry declares it unpacks to (extraction never writes more).
    qint64 FileUnpackedSize(qint32 lIndex) const;
    // False for a name that could not be read (flagged UTF-8 but none); FileName then holds what
    // can be shown of it, and Unzip refuses the archive naming it.
    bool FileNameReadable(qint32 lIndex) const;
    qint32 FileCompressionRatio(qint32 lIndex) const;
    QDateTime FileDate(qint32 lIndex) const;
    quint32 FileCRC(qint32 lIndex) const;
    QString FileCompressionMethod(qint32 lIndex) const;
    bool FileEncrypted(qint32 lIndex) const;
    bool FileSelected(qint32 lIndex) const;
    void setFileSelected(qint32 lIndex, bool selected);

    QString ZipFile() const { return m_zipFile; }
    // Sets the archive and empties the file list.
    void setZipFile(const QString& sFile);
    QString UnzipFolder() const { return m_unzipFolder; }
    void setUnzipFolder(const QString& sFolder) { m_unzipFolder = sFolder; }

    // Appends the archive's entries to the file list, each selected. An unreadable archive adds none.
    void Directory();
    // Extracts the selected entries (all of them when every one or none is selected) into
    // UnzipFolder. True when every entry meant was written or already existed; false for an empty
    // ZipFile, an archive that cannot be read, a refused archive (nothing written then), an
    // encrypted entry or a write failure.
    bool Unzip();
    // The paths ("folder/name") Unzip picks entries by; empty when it takes the whole archive.
    QStringList IncludeNames() const;
    // What the last Unzip wrote: files, and the folders it had to create, in the order made.
    const QStringList& ExtractedPaths() const { return m_extracted; }
    // Deletes what the last Unzip wrote (files, then the folders it created when they are empty).
    void RemoveExtracted();
    // Why the last Unzip failed ("" after a success).
    QString LastError() const { return m_lastError; }

    // Whether some entry's FileName is fileName, without regard to letter case.
    bool IsExistFile(const QString& fileName) const;
    // The FileDirectory of every entry named fileName (letter case ignored), in list order.
    qint32 GetFilePath(const QString& fileName, QStringList& varResult) const;
    // The zip library's version; dDate is left as passed and sExtraInfo gets any suffix.
    void GetVersion(qint32& lMajor, qint32& lMinor, qint32& lRevision, QDateTime& dDate, QString& sExtraInfo) const;

    // An entry's folder and name from its path in the archive: "/" become "\", the folder is the
    // text before the last one.
    static void SplitZipPath(const QString& path, QString& folder, QString& name);
    // Whether an entry path may be written below a folder: no "..", no absolute path, no drive.
    static bool IsSafeEntryPath(const QString& path);
    // Why an archive is refused for an entry name that cannot be read.
    static QString UnreadableNameError(const QString& name);

signals:
    void Cancel(const QString& sMsg, bool& bCancel);
    void OverwritePrompt(const QString& sFile, qint32& eResponse);
    void PasswordRequest(QString& sPassword, bool& bCancel);
    void Progress(qint32 lCount, const QString& sMsg);

private:
    struct Entry
    {
        QString path; // as stored, with "/"
        QString name;
        QString folder;
        qint64 size = 0;
        qint64 unpackedSize = 0;
        qint32 ratio = 0;
        QDateTime date;
        quint32 crc = 0;
        QString method;
        bool encrypted = false;
        bool selected = true;
        bool nameReadable = true;
        quint64 zipIndex = 0;
    };
    const Entry* entry(qint32 lIndex) const;
    template <typename T> T field(qint32 lIndex, T Entry::*member) const;

    bool m_extractOnlyNewer = false;
    bool m_spaceToUnderscore = false;
    bool m_promptToOverwrite = false;
    qint32 m_messageLevel = 0;
    bool m_testZip = false;
    bool m_useFolderNames = false;
    bool m_overwriteExisting = false;
    bool m_convertCrToCrLf = false;
    bool m_caseSensitive = false;

    QString m_zipFile;
    QString m_unzipFolder;
    QList<Entry> m_entries;
    QStringList m_extracted;
    QString m_lastError;
};
