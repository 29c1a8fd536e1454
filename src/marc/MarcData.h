#pragma once

#include "platform/text/Gbk.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The data part of a record: its fields and the record terminator. In plain storage mode it holds
// the GBK bytes, in wide-character mode the text; either way positions and lengths count GBK bytes
// (a double-byte character 2), as the directory does. A data part keeps the mode it was made in.
class MarcData
{
public:
    // An empty data part in the run's storage mode (gUnicodeMarc).
    MarcData();
    static MarcData fromGbk(QByteArray bytes);
    static MarcData fromWideText(QString text);
    // Text held in the run's storage mode: its GBK bytes in plain mode, the text in wide mode.
    static MarcData fromText(QStringView text);
    // The same text in the mode of this data part.
    MarcData sameMode(QStringView text) const;

    bool isWide() const { return m_wide; }
    // Changes whenever the contents change; copies share it. Readers key caches on it.
    quint64 version() const { return m_version; }
    bool isEmpty() const { return m_wide ? m_text.isEmpty() : m_bytes.isEmpty(); }
    qsizetype byteSize() const;
    const QByteArray& gbkBytes() const { return m_bytes; } // plain mode
    const QString& wideText() const { return m_text; } // wide mode

    QString toText() const;
    QByteArray toGbk() const;

    // The characters that lie wholly inside bytes [start, start + length), clamped to the data part.
    QString textAt(qsizetype start, qsizetype length) const;
    // The same into out, reusing its buffer when it can (gbk::decode).
    void textAt(qsizetype start, qsizetype length, QString& out) const;
    // The same slice as a data part of this mode.
    MarcData mid(qsizetype start, qsizetype length) const;
    // Whether a byte position falls between two characters. Plain data answers here: every record's
    // every field asks it twice.
    bool isBoundary(qsizetype bytePos) const
    {
        return m_wide ? wideIsBoundary(bytePos) : bytePos >= 0 && bytePos <= m_bytes.size();
    }
    // The last character of the bytes before bytePos (0 when there is none).
    char16_t charBefore(qsizetype bytePos) const
    {
        if (m_wide)
            return wideCharBefore(bytePos);
        return bytePos > 0 && bytePos <= m_bytes.size() ? static_cast<unsigned char>(m_bytes[bytePos - 1]) : 0;
    }

    void append(const MarcData& slice);
    // append(from.mid(start, length)) without the slice made first when both are plain; returns the
    // size of what was appended (byteSize's count).
    qsizetype appendPart(const MarcData& from, qsizetype start, qsizetype length);
    bool endsWith(char16_t ch) const;
    void append(char16_t asciiChar);
    // Removes the last character (the record terminator).
    void chopLast();

private:
    bool wideIsBoundary(qsizetype bytePos) const;
    char16_t wideCharBefore(qsizetype bytePos) const;
    const gbk::CharIndex& index() const;
    // Plain mode: bytes [start, start + length), clamped to the data part.
    QByteArrayView bytesAt(qsizetype start, qsizetype length) const;
    void changed();

    bool m_wide = false;
    quint64 m_version = 0;
    QByteArray m_bytes;
    QString m_text;
    mutable std::shared_ptr<const gbk::CharIndex> m_index; // wide mode, built when first needed
    mutable qsizetype m_byteSize = -1; // wide mode, counted when first needed (-1: not yet)
};
