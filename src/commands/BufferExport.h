#pragma once

#include <QByteArray>
#include <QString>

class PrintBufferGrid;
class SpreadSource;

enum class ExportEncoding
{
    Gbk,
    Utf16 // little-endian, with a byte-order mark
};

// The buffer as "|"-separated text: every row (hidden ones too), every cell of it (hidden columns
// too), each line ended by CR LF. A "|" or a line break inside a cell becomes a blank, so every line
// keeps its columns.
QString BufferExportText(const PrintBufferGrid& buffer);
// The same text for a list the print buffer cannot hold, as the buffer would hold it: the caption row
// first, then every row, with order 1 the first column numbering the rows from 1.
QString SpreadExportText(const SpreadSource& source, short order);

// The text's bytes in the encoding; false, and error saying which character on which line, when the
// encoding is GBK and GBK lacks a character of the text (never written as "?").
bool EncodeExportText(const QString& text, ExportEncoding encoding, QByteArray& bytes, QString* error);

// Writes the buffer into a new file of that name, replacing any file there (never one of the
// database's files). On failure nothing of the new text is left behind, the old file stays, and error
// tells why.
bool WriteBufferExport(const PrintBufferGrid& buffer, const QString& fileName, ExportEncoding encoding, QString* error);
// The same for a text already made (BufferExportText, SpreadExportText).
bool WriteExportText(const QString& text, const QString& fileName, ExportEncoding encoding, QString* error);
