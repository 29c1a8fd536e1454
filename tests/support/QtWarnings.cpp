/*
 * Collects Qt's messages for tests by way of the process-wide message handler. While a recorder
 * lives, its static handler finds it through a shared pointer, keeps the warning, critical and
 * fatal texts, and passes every line on. A separate handler can append the same kinds of message
 * to a log file named by the environment. One mutex guards both the recording and the file.
 */
#include "support/QtWarnings.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

QtWarnings* g_current = nullptr;
QMutex g_mutex;

bool IsWarning(QtMsgType type)
{
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

} // namespace

QtWarnings::QtWarnings()
    : m_outer(g_current)
{
    g_current = this;
    m_previous = qInstallMessageHandler(&QtWarnings::record);
}

QtWarnings::~QtWarnings()
{
    qInstallMessageHandler(m_previous);
    g_current = m_outer;
}

void QtWarnings::record(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QtMessageHandler previous = nullptr;
    {
        // The lock ends before the previous handler runs: LogWarning takes the same non-recursive
        // mutex, so calling it from inside this block would deadlock.
        QMutexLocker lock(&g_mutex);
        if (!g_current)
            return;
        if (IsWarning(type))
            g_current->m_messages.append(text);
        previous = g_current->m_previous;
    }
    // The outer handlers (a survey of the run, Qt's own output) still see the line.
    if (previous)
        previous(type, context, text);
}

namespace {

QString g_logPath;
QtMessageHandler g_logPrevious = nullptr;

void LogWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (IsWarning(type)) {
        QMutexLocker lock(&g_mutex);
        // Null outside a running test, such as during program start.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QFile file(g_logPath);
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            QTextStream out(&file);
            out << (test
                    ? QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name())
                    : QStringLiteral("(outside a test)"))
                << '\t' << (context.file ? QString::fromUtf8(context.file) : QString()) << ':' << context.line << '\t'
                << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
        }
    }
    if (g_logPrevious)
        g_logPrevious(type, context, text);
}

} // namespace

void InstallQtWarningsLog()
{
    // Without a file name the handler in place stays untouched.
    g_logPath = qEnvironmentVariable("OSTREL_QT_WARNINGS_LOG");
    if (g_logPath.isEmpty())
        return;
    g_logPrevious = qInstallMessageHandler(&LogWarning);
}
