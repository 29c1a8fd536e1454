#pragma once

#include <QStringList>
#include <QtGlobal>

// Records every Qt warning and critical message for the lifetime of the object, so a test can
// say that a path of a window prints none ("edit: editing failed", a layout set twice ...). The
// handler installed before comes back when the object goes; debug and info lines pass through to it.
//
//   QtWarnings warnings;
//   click("Modify");
//   EXPECT_EQ(warnings.messages(), QStringList());
class QtWarnings
{
public:
    QtWarnings();
    ~QtWarnings();
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    // The texts recorded so far, in order.
    QStringList messages() const { return m_messages; }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QStringList m_messages;
    QtMessageHandler m_previous;
    QtWarnings* m_outer;
};

// When OSTREL_QT_WARNINGS_LOG names a file, every Qt warning and critical message of the test
// program is appended to it with the test that printed it, to survey a whole run.
void InstallQtWarningsLog();
