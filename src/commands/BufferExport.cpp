#include "commands/BufferExport.h"

#include "commands/PrintBufferGrid.h"
#include "platform/text/Gbk.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace {

QString exportCell(QString text)
{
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

QByteArray EncodeExportText(const QString& text, ExportEncoding encoding)
{
    if (encoding == ExportEncoding::Gbk)
        return gbk::encode(text);
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

bool WriteBufferExport(const PrintBufferGrid& buffer, const QString& fileName, ExportEncoding encoding, QString* error)
{
    QSaveFile file(fileName);
    const QByteArray bytes = EncodeExportText(BufferExportText(buffer), encoding);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
