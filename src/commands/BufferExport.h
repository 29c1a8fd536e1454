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

QByteArray EncodeExportText(const QString& text, ExportEncoding encoding);

// Writes the buffer into a new file of that name, replacing any file there. On failure nothing of
// the new text is left behind, the old file stays, and error tells why.
bool WriteBufferExport(const PrintBufferGrid& buffer, const QString& fileName, ExportEncoding encoding, QString* error);
