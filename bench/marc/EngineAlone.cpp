// What the MARC engine's reading asks of the rest of the program, for bench_marc_dump, which is built
// from the engine's own sources and Qt's core alone (as yaz-marcdump links its MARC library alone):
// linked with the program's libraries, the process would load the widget, network and database
// libraries too, and their loading was a fifth of its processor time.
//
// The dump opens no database and shows no window: no file it reads can be a database the process has
// open, and a failure the engine raises is written to standard error (the dump then stops with 1).
#include "core/FileJobPaths.h"
#include "marc/MarcErrors.h"

#include <cstdio>

QString DatabaseFileAmong(const QStringList&)
{
    return QString();
}

QString DatabaseFileReason(const QString&)
{
    return QString();
}

namespace {

void writeFailure(const QString& source, const QString& description)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(source), qPrintable(description));
}

} // namespace

void RaiseMarcError(const QString& source, const QString& description)
{
    writeFailure(source, description);
}

void RaiseMarcRefusal(const QString& source, const QString& description)
{
    writeFailure(source, description);
}

void ReportMarcError() { }
