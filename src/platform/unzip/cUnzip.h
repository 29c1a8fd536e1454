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
// Entry names are split into their parts at "/" and "\" alike (SplitEntryPath), by the listing, the checks and
// the unpacker: a name is written as the parts that were checked.
//
// Extraction is guarded: a name that cannot be read, an entry with a part that names no file of its own (see
// IsSafeEntryPath), any symbolic link, two entries of the same path, a file whose path another entry writes as a
// folder, more entries than MaxEntries, or entries that together declare more than kMaxUnpackedBytes refuse the whole
// archive before anything is written. An entry that turns out longer than it declared is cut there and fails. An
// existing file is never replaced and an encrypted entry is never extracted.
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
    // The most entries an archive may have (0: no bound). An archive whose central directory says it
    // has more is neither listed nor extracted: the count is read from the directory's end record
    // before any entry is, so a huge archive costs neither time nor memory.
    qint64 MaxEntries() const { return m_maxEntries; }
    void setMaxEntries(qint64 count) { m_maxEntries = count; }

    qint32 FileCount() const { return qint32(m_entries.size()); }
    // The number of entries the archive's central directory gives, read by the last Directory (-1 before
    // one, or for a file with no directory end record); more than FileCount when MaxEntries kept them
    // from being listed.
    qint64 DeclaredFileCount() const { return m_declaredCount; }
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

    // Appends the archive's entries to the file list, each selected. An unreadable archive, or one of more
    // entries than MaxEntries, adds none.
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

    // The parts of an entry's path, split at every "/" and "\" (empty parts kept), up to a NUL character.
    static QStringList SplitEntryPath(const QString& path);
    // An entry's folder and name from its path in the archive: the parts before the last one joined
    // with "\", and the last one.
    static void SplitZipPath(const QString& path, QString& folder, QString& name);
    // Whether an entry path may be written below a folder: every part names a file or folder of its own
    // there. Refused: an empty part (so no absolute path), ".", ".." or any part of dots and blanks only,
    // a ":" (a drive prefix or a stream name), a NUL, and a device name of Windows (CON, PRN, AUX, NUL,
    // COM0-9, LPT0-9, CONIN$, CONOUT$, with or without an extension). A folder entry's one trailing
    // separator is taken.
    static bool IsSafeEntryPath(const QString& path);
    // The number of entries the central directory of a zip file gives, read from its end record (the
    // largest any record at the file's end gives, its Zip64 form included); -1 when the file has none.
    static qint64 ReadDeclaredEntryCount(const QString& file);
    // Why an archive is refused for having more than MaxEntries entries.
    static QString TooManyEntriesError(qint64 maxEntries);
    // Why an archive is refused for an entry name that cannot be read.
    static QString UnreadableNameError(const QString& name);
    // Why an archive is refused for an entry path IsSafeEntryPath refuses.
    static QString UnsafePathError(const QString& name);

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
    qint64 m_maxEntries = 0;
    qint64 m_declaredCount = -1;

    // The path an entry is written to below UnzipFolder, its parts joined with "/" ("" for a folder
    // entry that is not written): without its folders unless UseFolderNames, blanks as "_" when
    // SpaceToUnderScore. A folder entry's path ends with "/".
    QString targetPath(const QString& entryName) const;
    bool tooManyEntries(qint64 count) const { return m_maxEntries > 0 && count > m_maxEntries; }

    QString m_zipFile;
    QString m_unzipFolder;
    QList<Entry> m_entries;
    QStringList m_extracted;
    QString m_lastError;
};
