#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The reader of the system's ISO 2709 files, for every tool that reads them: GBK text lines ended by
// CR LF or LF, each holding one record or several, each record ended by 0x1D (SplitIsoRecords). An
// empty line is passed over, so nothing after it is lost. A line feed inside a record (a value that
// holds one, which ISO 2709 allows) does not end its line: a record is read to the length its leader
// gives when that length ends on its 0x1D past the line's break. Bytes between records that begin none are
// passed over silently when they are only filling (a DOS end-of-file byte, NULs, blanks); any other
// such stretch is handed out as a piece that is no record, so the caller can log and count it.
//
// The file is read a block at a time into one buffer that is reused, never whole: a file without
// line breaks (as other systems write them) or a broken one costs no more memory than a slice of a
// line and its longest record. A "record" longer than ISO 2709's five digits allow is handed out as no
// record (its first bytes only, fault saying why) and the rest of it, up to its 0x1D or the end of
// its line, is passed over; so is the rest of a long stretch of bytes that begins no record.
struct IsoFilePiece
{
    QByteArray bytes; // as the file holds them
    bool isRecord = true; // false: bytes that begin no record, or a record too long to be one
    qint64 line = 0; // the line they stand on, from 1
    QString fault; // for a piece that is no record: why, when it began as a record
};

// What a piece that is no record is, for the message and log of a run that passes over it.
QString NoRecordReason(const IsoFilePiece& piece);
// What a file that holds no record at all is, named by its path alone: an import logs none of its bytes
// (a file that holds no MARC record is no catalogue's, and may hold anything: a password file, mail).
QString NotMarcFileReason(const QString& path);

class IsoFileReader
{
public:
    // sliceBytes: how much of a line without a break is worked on at a time; more than the longest
    // record, so that each slice ends one or is cut. What the reader hands out does not depend on it:
    // a smaller one lets a small file cross slices (the fuzz target's).
    explicit IsoFileReader(const QString& path, qsizetype sliceBytes = kSliceBytes);

    // False, with why, when the path names no readable plain file (a folder, a missing file ...) or one
    // of the database's files, which it never opens.
    bool open(QString* why);
    // The next piece; false at the end of the file or when reading failed (error() then says why).
    bool next(IsoFilePiece& piece);
    QString error() const { return m_error; }
    // The bytes of the file read before the read that failed: where the file could not be read further.
    qint64 failedAt() const { return m_failedAt; }
    // The pieces not read yet, read to the end of the file: what a run that stopped never tried.
    int countRest();
    // The pieces of a whole file; 1 for a file that cannot be read (a run would fail it as one).
    static int CountPieces(const QString& path);
    // Whether the file holds something, yet no piece this reader takes for a record (read up to the
    // first record): a file that is no MARC file. False for an empty file or one of filling only (nothing
    // to read, nothing to log), for one that holds a record, and for one that cannot be read.
    static bool HoldsNoRecord(const QString& path);

    // The most bytes a record, or a piece handed out, may hold.
    static constexpr qsizetype kMaxRecordBytes = 99999;
    // How much of a line without a break is worked on at a time, unless the reader is given less.
    static constexpr qsizetype kSliceBytes = 1 << 20;

private:
    bool readSlice();
    bool nextStretch(qsizetype& end, bool& lineEnds);
    // Whether the line from m_begin to end ends inside a record that goes on past its break; the line
    // then goes on (end moved to the next break after the record).
    bool continuesPastBreak(qsizetype& end, bool& lineEnds);
    bool fill();
    // Hands out the records of bytes of the current line and the stretches between them; the stretch
    // after the last record stays open unless closesLine.
    void splitRecords(QByteArrayView bytes, bool closesLine);
    void cutLongRest(QByteArrayView rest);
    void addGap(QByteArrayView bytes);
    void closeGap();

    QFile m_file;
    qsizetype m_sliceBytes;
    QList<IsoFilePiece> m_pending;
    qsizetype m_nextPending = 0;
    qint64 m_line = 0;
    qint64 m_breaksInRecords = 0; // line breaks inside the records of the current line
    // Bytes read and not yet handed out are m_buffer's from m_begin to m_filled: the rest of the
    // current line after its last 0x1D, and what follows it. No line break lies before m_scanned.
    QByteArray m_buffer;
    qsizetype m_begin = 0;
    qsizetype m_filled = 0;
    qsizetype m_scanned = 0;
    bool m_fileEnded = false;
    bool m_lineOpen = false; // the current line's break has not been read yet
    bool m_dropping = false; // passing over the rest of a record too long to be one
    bool m_droppingGap = false; // passing over the rest of a long stretch that begins no record
    bool m_gapOpen = false; // a stretch between records is being read, not handed out yet
    bool m_gapFilling = true; // the open stretch holds only filling so far
    QByteArray m_gapHead; // its first bytes, as many as a piece holds
    QString m_error;
    qint64 m_failedAt = 0;
};

// What a run says of a file it could not read to its end after it had read lastLine's records (the
// reader's error()): the file, the last line read and the bytes read before the failure, the system's
// reason. The records after that point were never read, and their number is not known: they are counted
// neither failed nor untried. A file that fails before its first line is the file's failure as a whole.
QString FileNotReadWholeReason(const QString& path, qint64 lastLine, const IsoFileReader& reader);
// What a run says of a file it could not open or read at all: the file and the system's reason (why).
QString FileUnreadableReason(const QString& path, const QString& why);
