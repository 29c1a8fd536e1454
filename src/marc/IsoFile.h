#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The reader of the system's ISO 2709 files, for every tool that reads them: GBK text lines ended by
// CR LF or LF, each holding one record or several, each record ended by 0x1D (SplitIsoRecords). An
// empty line is passed over, so nothing after it is lost. Bytes between records that begin none are
// passed over silently when they are only filling (a DOS end-of-file byte, NULs, blanks); any other
// such stretch is handed out as a piece that is no record, so the caller can log and count it.
struct IsoFilePiece
{
    QByteArray bytes; // as the file holds them
    bool isRecord = true; // false: bytes that begin no record
    qint64 line = 0; // the line they stand on, from 1
};

class IsoFileReader
{
public:
    explicit IsoFileReader(const QString& path);

    // False, with why, when the path names no readable plain file (a folder, a missing file ...).
    bool open(QString* why);
    // The next piece; false at the end of the file or when reading failed (error() then says why).
    bool next(IsoFilePiece& piece);
    QString error() const { return m_error; }

private:
    void splitLine(const QByteArray& line);

    QFile m_file;
    QList<IsoFilePiece> m_pending;
    qsizetype m_nextPending = 0;
    qint64 m_line = 0;
    QString m_error;
};
