// The log of an import run that did not end, as the next run reads it to go on after what that run
// stored (ReadEarlierImport, which settles a killed import). The input is a run: the events its log
// (MarcImportLog, the program's own writer) writes one after another (records stored under their
// numbers and places, one rolled back, files read to their end, a run going on after an earlier one,
// a record that failed with its reasons and its bytes as read, any other line of the program's), and
// the place where a kill cut the file. The log is closed as a killed run leaves it and read again
// (ReadEarlierImport, over ParseImportLog, the reader every import uses).
// What the reading gives is held to the events themselves, as the log's rules say, worked out here:
// each record stored whose line the kill left whole, less one rolled back by a later whole line (the
// last one stored of its number), and each file read to its end, in the order written. Where a line
// ends is learnt from the file's size after each event, never from the log's encoding; a record's
// bytes, whatever they hold (line breaks, text shaped like the log's own lines), are no event.
#include "FuzzSupport.h"

#include "marctools/MarcDataImport.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Characters names and texts are made of: ASCII, blanks, the log's "：" and "第", Chinese, and
// characters GBK lacks (a file another system named: "ö", a character of the supplementary planes).
const QStringList kPieces = { QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("1"), QStringLiteral(" "),
    QStringLiteral("."), QStringLiteral("-"), QStringLiteral("："), QStringLiteral("第"), QStringLiteral("图书"),
    QStringLiteral("é"), QStringLiteral("ö"), QString::fromUcs4(U"\U00020000"), QStringLiteral("条"),
    QStringLiteral("行"), QStringLiteral("/"), QStringLiteral("_") };

QString textOf(fuzz::Input& input, int most)
{
    QString text;
    for (int n = input.byte() % (most + 1); n > 0; --n)
        text += kPieces[input.byte() % kPieces.size()];
    return text;
}

// A file the run reads: below a folder, its name from the input (never empty, no line break: a
// folder's file list never holds one).
QString pathOf(fuzz::Input& input, const QString& folder)
{
    QString name = textOf(input, 6).replace(u'/', u'_');
    return folder + u'/' + (name.trimmed().isEmpty() ? QStringLiteral("x") + name : name) + QStringLiteral(".iso");
}

QByteArray bytesOf(fuzz::Input& input)
{
    // A record's bytes as read may hold anything, lines shaped like the log's own among them.
    static const QList<QByteArray> pieces = { QByteArray("00120nam"), QByteArray("\r\n"), QByteArray("\n"),
        QByteArray("\r"), QByteArray("\x1e"), QByteArray("\x1d"),
        QByteArray("\xd2\xd1\xb4\xe6\xc8\xeb \xbc\xc7\xc2\xbc\xba\xc5"
                   "0000000007 \xb5\xda"
                   "1\xcc\xf5 \xb5\xda"
                   "1\xd0\xd0\xa3\xba/x.iso"),
        QByteArray("\xce\xc4\xbc\xfe\xb6\xc1\xcd\xea\xa3\xba/x.iso"), QByteArray("\xff"), QByteArray("abc") };
    QByteArray bytes;
    for (int n = input.byte() % 8; n > 0; --n)
        bytes += pieces[input.byte() % pieces.size()];
    return bytes;
}

QString recnoOf(fuzz::Input& input)
{
    return QStringLiteral("%1").arg(input.byte() % 6 + 1, 10, 10, QLatin1Char('0'));
}

FilePlace placeOf(fuzz::Input& input)
{
    return FilePlace { input.byte() % 9 + 1, qint64(input.byte()) * 3 };
}

struct Expected
{
    qint64 end = 0; // where the event's last line ends in the file
    enum
    {
        Stored,
        Resumed,
        RolledBack,
        FileRead,
        Other
    } kind
        = Other;
    QString path;
    FilePlace place;
    QString recno;
};

QString describe(const EarlierImport& e)
{
    QStringList lines;
    for (const EarlierImport::Stored& s : e.stored)
        lines << QStringLiteral("stored %1 %2/%3 %4").arg(s.recno).arg(s.place.piece).arg(s.place.line).arg(s.path);
    for (const EarlierImport::Read& r : e.read)
        lines << QStringLiteral("read %1").arg(r.path);
    return lines.join(QStringLiteral("\n    "));
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int cut = input.byte(); // where the kill cut the log: at 255, nothing cut off
    const QString folder = fuzz::FreshFolder(QStringLiteral("importlog"));
    const QString path = folder + QStringLiteral("/log.txt");
    QList<Expected> events;
    {
        MarcImportLog log;
        QString why;
        FUZZ_CHECK(log.openAt(path, &why), why);
        const auto written = [&](Expected e) {
            e.end = QFileInfo(path).size();
            events.append(e);
        };
        for (int n = 0; !input.empty() && n < 40; ++n) {
            switch (input.byte() % 7) {
            case 0: {
                Expected e;
                e.kind = Expected::Stored;
                e.path = pathOf(input, folder);
                e.place = placeOf(input);
                e.recno = recnoOf(input);
                log.stored(e.path, e.place, e.recno);
                written(e);
                break;
            }
            case 1: {
                Expected e;
                e.kind = Expected::RolledBack;
                e.recno = recnoOf(input);
                log.notStored(e.recno);
                written(e);
                break;
            }
            case 2: {
                Expected e;
                e.kind = Expected::FileRead;
                e.path = pathOf(input, folder);
                log.fileRead(e.path);
                written(e);
                break;
            }
            case 3: {
                Expected e;
                e.kind = Expected::Resumed;
                e.path = pathOf(input, folder);
                e.place = placeOf(input);
                log.resumedAfter(e.path, e.place);
                written(e);
                break;
            }
            case 4: {
                log.failure(textOf(input, 4), { QStringLiteral("字段200") + textOf(input, 4) }, bytesOf(input));
                written({});
                break;
            }
            case 5: {
                log.file(pathOf(input, folder));
                written({});
                break;
            }
            default:
                log.line(QStringLiteral("读入") + textOf(input, 8));
                written({});
                break;
            }
        }
        FUZZ_CHECK(log.written(), log.fault());
        log.close(); // killed: the log stays marked as the log of a run that did not end
    }
    const qint64 full = QFileInfo(path).size();
    const qint64 kept = cut == 255 ? full : full * cut / 255;
    QFile file(path);
    FUZZ_CHECK(file.resize(kept), path);

    // The events whose lines the kill left whole, as the log's rules make them.
    EarlierImport expected;
    for (const Expected& e : std::as_const(events)) {
        if (e.end > kept)
            break;
        switch (e.kind) {
        case Expected::Stored:
            expected.stored.append({ e.path, e.place, e.recno, QString(), QString(), 0, QString() });
            break;
        case Expected::Resumed:
            expected.stored.append({ e.path, e.place, QString(), QString(), QString(), 0, QString() });
            break;
        case Expected::RolledBack:
            for (qsizetype i = expected.stored.size() - 1; i >= 0; --i)
                if (expected.stored[i].recno == e.recno) {
                    expected.stored.removeAt(i);
                    break;
                }
            break;
        case Expected::FileRead:
            expected.read.append({ e.path, QString(), 0 });
            break;
        case Expected::Other:
            break;
        }
    }
    const EarlierImport read = ReadEarlierImport(path);
    FUZZ_CHECK(read.logs == QStringList { path }, QStringLiteral("the log of a killed run is not read"));
    // The reader holds a path as the log wrote it; the run finds it again by the file's own name, a
    // character GBK lacks in it or not.
    bool same = read.stored.size() == expected.stored.size() && read.read.size() == expected.read.size();
    for (qsizetype i = 0; same && i < read.stored.size(); ++i) {
        const EarlierImport::Stored& a = read.stored[i];
        const EarlierImport::Stored& b = expected.stored[i];
        same = a.path == LoggedPathText(b.path) && a.place.piece == b.place.piece && a.place.line == b.place.line
            && a.recno == b.recno;
    }
    for (qsizetype i = 0; same && i < read.read.size(); ++i)
        same = read.read[i].path == LoggedPathText(expected.read[i].path) && read.wasRead(expected.read[i].path);
    for (qsizetype i = 0; same && i < expected.stored.size(); ++i) {
        // The last piece stored of a file is where the next run goes on.
        const FilePlace last = read.lastPlace(expected.stored[i].path);
        same = last.piece >= expected.stored[i].place.piece;
    }
    FUZZ_CHECK(same,
        QStringLiteral("the log of a killed run (%1 of %2 bytes kept) reads\n    %3\n  the run wrote\n    %4")
            .arg(kept)
            .arg(full)
            .arg(describe(read), describe(expected)));
    return 0;
}
