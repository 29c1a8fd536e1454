#pragma once

#include <QByteArray>
#include <QString>

class PrintBufferGrid;

enum class ExportEncoding
{
    Gbk,
    Utf16 // little-endian, with a byte-order mark
};

// The buffer as "|"-separated text: every row (hidden ones too), every cell of it (hidden columns
// too), each line ended by CR LF. A "|" or a line break inside a cell becomes a blank, so every line
// keeps its columns.
QString BufferExportText(const PrintBufferGrid& buffer);

// The text's bytes in the encoding; false, and error saying which character on which line, when the
// encoding is GBK and GBK lacks a character of the text (never written as "?").
bool EncodeExportText(const QString& text, ExportEncoding encoding, QByteArray& bytes, QString* error);

// Writes the buffer into a new file of that name, replacing any file there (never one of the
// database's files). On failure nothing of the new text is left behind, the old file stays, and error
// tells why.
bool WriteBufferExport(const PrintBufferGrid& buffer, const QString& fileName, ExportEncoding encoding, QString* error);
