// A stand-in for the programs the add-ins start: writes its arguments, and the operator hash its
// environment carries, as JSON to the file that OSTREL_RECORD_FILE names, with the environment as the
// system shows it to every process of the user (/proc/<pid>/environ).
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QJsonArray arguments;
    for (const QString& argument : app.arguments().mid(1))
        arguments.append(argument);
    QJsonObject record { { QStringLiteral("arguments"), arguments } };
    if (qEnvironmentVariableIsSet("OSTREL_OPERATOR_HASH"))
        record.insert(QStringLiteral("hash"), qEnvironmentVariable("OSTREL_OPERATOR_HASH"));
    QFile environ(QStringLiteral("/proc/%1/environ").arg(QCoreApplication::applicationPid()));
    QJsonArray variables;
    if (environ.open(QIODevice::ReadOnly)) {
        for (const QByteArray& variable : environ.readAll().split('\0'))
            if (!variable.isEmpty())
                variables.append(QString::fromLocal8Bit(variable));
    }
    record.insert(QStringLiteral("environment"), variables);
    QSaveFile file(qEnvironmentVariable("OSTREL_RECORD_FILE"));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(record).toJson());
    return file.commit() ? 0 : 1;
}
