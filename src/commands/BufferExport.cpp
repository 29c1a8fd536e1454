/*
 * Turns a print buffer or a spread into lines of cells parted by "|", encodes them and writes them
 * to a file. WriteBufferExport builds the text and passes it to WriteExportText, which encodes all
 * of it in memory before the file is touched, so a character GBK lacks costs nothing on disk.
 */
#include "commands/BufferExport.h"

#include "commands/PrintBufferGrid.h"
#include "commands/PrintBufferLoaders.h"
#include "core/FileJobPaths.h"
#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QRegularExpression>

namespace {

QString exportCell(QString text)
{
    // "\r\n" stands first so that a Windows line break becomes one space, not two. A "|" inside a
    // cell would shift the columns after it.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n|\\|"));
    return text.replace(breaks, QStringLiteral(" "));
}

} // namespace

QString BufferExportText(const PrintBufferGrid& buffer)
{
    QString text;
    for (int row = 0; row < buffer.rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < buffer.columnCount(); ++col)
            cells.append(exportCell(buffer.cellText(row, col)));
        text += cells.join(QLatin1Char('|')) + QStringLiteral("\r\n");
    }
    return text;
}

QString SpreadExportText(const SpreadSource& source, short order)
{
    QString text;
    // Both loops start at 0 to take in the headers. With order 1, column 0 carries the row number
    // from row 1 on, and the corner cell keeps its own text.
    for (int row = 0; row <= source.maxRows(); ++row) {
        QStringList cells;
        for (int col = 0; col <= source.maxCols(); ++col)
            cells.append(exportCell(order == 1 && col == 0 && row > 0 ? QString::number(row) : source.text(row, col)));
        text += cells.join(QLatin1Char('|')) + QStringLiteral("\r\n");
    }
    return text;
}

bool EncodeExportText(const QString& text, ExportEncoding encoding, QByteArray& bytes, QString* error)
{
    if (encoding == ExportEncoding::Gbk) {
        qsizetype missing = -1;
        if (gbk::encodeExact(text, bytes, &missing))
            return true;
        if (error) {
            const qsizetype line = QStringView(text).left(missing).count(QStringLiteral("\r\n")) + 1;
            *error = QStringLiteral("第%1行的字符%2在GBK中没有，请选Unicode编码保存。")
                         .arg(line)
                         .arg(gbk::describeChar(text, missing));
        }
        return false;
    }
    // UTF-16 with its byte order mark, low byte first: U+4E2D goes out as 2D 4E. A surrogate pair
    // passes through as its two units.
    bytes = QByteArray("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return true;
}

bool WriteBufferExport(const PrintBufferGrid& buffer, const QString& fileName, ExportEncoding encoding, QString* error)
{
    return WriteExportText(BufferExportText(buffer), fileName, encoding, error);
}

bool WriteExportText(const QString& text, const QString& fileName, ExportEncoding encoding, QString* error)
{
    if (!DatabaseFileAmong({ fileName }).isEmpty()) {
        if (error)
            *error = DatabaseFileReason(fileName);
        return false; // the database stays as it was
    }
    QByteArray bytes;
    if (!EncodeExportText(text, encoding, bytes, error))
        return false; // nothing written, the old file stays
    return WriteWholeFile(fileName, bytes, error, WholeFileAccess::OwnerOnly, WholeFileLinks::Follow);
}
