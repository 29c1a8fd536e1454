#pragma once

#include "marc/MarcRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// ISO 2709 text of one record: leader (24), directory (tag, length in 4 digits, start in 5 digits per
// field), 0x1E, then the data part, its fields each ended by 0x1E and the record by 0x1D. Starts,
// lengths, the record length and the base address count GBK bytes.
//
// The "U" form is the same text preceded by "U", its base address and directory counting UTF-16
// bytes. It is read, never written: its directory and leader are turned into GBK bytes as it is
// parsed, so a "U" record is edited and written like any other (uflag still tells where it came from).
//
// In plain storage mode a text holding a character GBK lacks is refused (why names the field and the
// character); wide storage keeps it.
//
// Leader position 10 "a" says a record's data is UTF-8. A record is held as GBK bytes or as text, never
// as UTF-8, so every parse (of any form, and of the stored text) leaves that position blank and every
// writer writes it blank: what the engine writes reads back as it was.

// Parses one record into the leader, directory and data part of record (its attribute fields stay
// as they are). Returns 0, or -1 without touching the record when the text cannot be read safely:
// too short for its leader, a base address that does not end a directory, a directory entry that
// points outside the data or splits a character, a field or directory without its 0x1E. why, when
// given, receives the reason. A missing record terminator 0x1D is added.
short IsoToMarc(const QString& text, MarcRecord& record, QString* why = nullptr);
// The same from the bytes of a file: GBK, or UTF-8 when leader position 10 is "a" and the data part
// is UTF-8 (then the record is held as GBK bytes or text like any other, its directory counting GBK
// bytes and position 10 blank). A data part behind "a" that is no UTF-8 is read as GBK when its bytes
// read as GBK throughout (gbk::readsWhole), and is refused as damaged UTF-8 otherwise, why naming the
// record, the field, the bytes and where they begin in the record. A head byte from 0x80 up is refused,
// why naming the leader position or the directory entry. In plain storage mode a GBK record's bytes are kept exactly,
// and a record holding a character GBK lacks is refused, why naming the field and the character.
short IsoBytesToMarc(QByteArrayView gbkBytes, MarcRecord& record, QString* why = nullptr);
// The record's stored text as the loaders parse it: as IsoToMarc, but a leading "U" is no form mark.
short StoredTextToMarc(const QString& text, MarcRecord& record, QString* why = nullptr);

// The record's ISO 2709 text, written as held (nothing is recomputed), but for a leader beginning
// with "U", which only a stored text can bring: its positions 1-5 are written as the record length,
// or the text would read as the "U" form. A record whose field lengths, starts or total length do
// not fit the digits of the format is not written: the error is reported (ReportMarcError) and the
// result is empty.
QString MarcToIso(const MarcRecord& record);
// The same as GBK bytes, as files hold it. A record in wide storage holding a character GBK lacks is
// refused and reported, never written with a replacement; the result is then empty.
QByteArray MarcToIsoBytes(const MarcRecord& record);

// The records of a file or line, cut where each ends with its 0x1D (a last one may lack it). A record
// begins with a head as the parser reads one (after the "U" of the "U" form): the base address at
// leader positions 13 to 17 read as the parser reads it, a directory of whole entries ended by 0x1E
// right before it, ASCII only, and no 0x1D up to there; every record the parser accepts begins so,
// whatever its leader holds elsewhere. A leader byte from 0x80 up (a CP1251 letter where a code letter
// belongs) still begins a record, which the parser refuses naming the leader position. Every byte before one is
// skipped: line breaks, and stray bytes (a DOS end-of-file 0x1A, NULs, blanks, digits or a damaged record that begin no
// head) whose number goes to *skipped, when given, so that an import can say how many it passed over. A record that has
// lost its 0x1D ends where its leader's length (five digits) says, when a field's 0x1E ends there and
// the head of a record of the plain form follows, so the record after it is neither lost nor glued to
// it.
QList<QByteArrayView> SplitIsoRecords(QByteArrayView bytes, qsizetype* skipped = nullptr);
// The record length a plain leader's first five positions give; -1 when they are not five digits (the
// "U" form among them).
qsizetype IsoRecordLength(QByteArrayView bytes);
// Whether bytes begin with a record's head, as SplitIsoRecords looks for one.
bool BeginsIsoRecord(QByteArrayView bytes);
// The most bytes a record's head takes: its leader and the longest directory a base address allows.
constexpr qsizetype kMaxIsoHeadBytes = 32766;
