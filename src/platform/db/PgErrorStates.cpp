#include "platform/db/PgErrorStates.h"

#include "platform/db/Connection.h"

#include <libpq-fe.h>

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libintl.h>
#include <netdb.h>

namespace db {
namespace {

// What follows the Oracle words in brackets.
enum class Detail
{
    None,
    Message, // the server's message
    Constraint, // the constraint's name
};

// Where a state is met: a statement's, a connect's, or both. A state that means one thing at a connect
// may mean another in a statement.
enum class When
{
    Always,
    Connecting,
    InStatement,
};

struct StateLabel
{
    const char* state; // five characters, or the two of a whole class
    When when;
    int oraCode;
    const char* words;
    Detail detail;
};

const StateLabel kLabels[] = {
    { "23505", When::Always, 1, "unique constraint (%1) violated", Detail::Constraint },
    { "23502", When::Always, 1400, "cannot insert NULL into (%1)", Detail::Message },
    { "23514", When::Always, 2290, "check constraint (%1) violated", Detail::Constraint },
    { "55P03", When::Always, 54, "resource busy and acquire with NOWAIT specified or timeout expired", Detail::None },
    { "40P01", When::Always, 60, "deadlock detected while waiting for resource", Detail::None },
    { "42P01", When::Always, 942, "table or view does not exist (%1)", Detail::Message },
    { "42703", When::Always, 904, "invalid identifier (%1)", Detail::Message },
    { "42883", When::Always, 904, "invalid identifier (%1)", Detail::Message },
    { "42601", When::Always, 900, "invalid SQL statement (%1)", Detail::Message },
    { "22001", When::Always, 12899, "value too large for column (%1)", Detail::Message },
    { "22P02", When::Always, 1722, "invalid number (%1)", Detail::Message },
    { "22003", When::Always, 1438, "value larger than specified precision allowed for this column (%1)",
        Detail::Message },
    { "28P01", When::Always, 1017, "invalid username/password; logon denied (%1)", Detail::Message },
    // A refusal by the server's access rules (pg_hba.conf, a role that may not log in) is no wrong
    // password: the password was never asked for, or was not the reason.
    { "28000", When::Always, 28040,
        "No matching authentication protocol: the server's access rules refuse this connection (%1)", Detail::Message },
    { "42501", When::Always, 1031, "insufficient privileges (%1)", Detail::Message },
    // The server's storage: said as the embedded database says it, never as a lost connection.
    { "53100", When::Always, 1237, "cannot extend a database file on the server: the disk is full (%1)",
        Detail::Message },
    { "58030", When::Always, 1114, "IO error on a database file of the server (%1)", Detail::Message },
    { "XX001", When::Always, 1578, "data block corrupted: a database file of the server is damaged (%1)",
        Detail::Message },
    { "XX002", When::Always, 1578, "data block corrupted: a database file of the server is damaged (%1)",
        Detail::Message },
    { "25006", When::Always, 16000, "database open for read-only access: the server takes no writes (%1)",
        Detail::Message },
    // The server is there, but will not serve this connection.
    { "3D000", When::Always, 12514,
        "TNS:listener does not currently know of service requested in connect descriptor: the database does not "
        "exist (%1)",
        Detail::Message },
    { "53300", When::Always, 18, "maximum number of sessions exceeded (%1)", Detail::Message },
    { "57P03", When::Always, 1033, "ORACLE initialization or shutdown in progress (%1)", Detail::Message },
    { "55000", When::Connecting, 12528, "TNS:listener: all appropriate instances are blocking new connections (%1)",
        Detail::Message },
    // A session the server ended, or a connection that broke.
    { "57P01", When::InStatement, 3113, "end-of-file on communication channel (%1)", Detail::Message },
    { "57P02", When::InStatement, 3113, "end-of-file on communication channel (%1)", Detail::Message },
    { "08", When::InStatement, 3113, "end-of-file on communication channel (%1)", Detail::Message },
};

const StateLabel* labelOf(const QString& state, bool connecting)
{
    const StateLabel* classLabel = nullptr;
    for (const StateLabel& label : kLabels) {
        if (label.when == (connecting ? When::InStatement : When::Connecting))
            continue;
        const QLatin1String code(label.state);
        if (code.size() == 5 && state == code)
            return &label;
        if (code.size() == 2 && state.size() == 5 && state.startsWith(code) && !classLabel)
            classLabel = &label;
    }
    return classLabel;
}

// The server names a refused connection that came without TLS by these words (as its access rules put it
// in English: "..., no encryption").
bool refusedWithoutEncryption(const StateLabel& label, const QString& message)
{
    return label.oraCode == 28040 && message.contains(QLatin1String("no encryption"), Qt::CaseInsensitive);
}

QString labelled(const StateLabel& label, const QString& message, const QString& constraint)
{
    if (refusedWithoutEncryption(label, message))
        return oraText(12650,
            QStringLiteral("No common encryption or data integrity algorithm: the server's access rules refuse this "
                           "connection, which is not encrypted (%1)")
                .arg(message));
    QString words = QString::fromLatin1(label.words);
    if (label.detail == Detail::Message)
        words = words.arg(message);
    else if (label.detail == Detail::Constraint)
        words = words.arg(constraint);
    return oraText(label.oraCode, words);
}

// The words libpq puts in a failed connect when no server answered there, as this process words them (the
// system's and libpq's own messages follow the language of the locale): a name no address was found for,
// or an address where nothing took the connection before the time ran out.
struct NoAnswerWords
{
    QStringList unknownHost;
    QStringList noListener;
};

const NoAnswerWords& noAnswerWords()
{
    static const NoAnswerWords words = [] {
        NoAnswerWords w;
        for (int code : { EAI_NONAME, EAI_AGAIN, EAI_FAIL, EAI_NODATA })
            w.unknownHost << QString::fromLocal8Bit(gai_strerror(code));
        for (int code :
            { ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH, ENETUNREACH, EHOSTDOWN, ENETDOWN, ENOENT, EADDRNOTAVAIL })
            w.noListener << QString::fromLocal8Bit(std::strerror(code));
        // libpq's own words for the time running out, in its message catalogue and as written.
        w.noListener << QStringLiteral("timeout expired") << LibpqWords("timeout expired");
        return w;
    }();
    return words;
}

bool holdsAny(const QString& message, const QStringList& words)
{
    return std::any_of(words.cbegin(), words.cend(),
        [&](const QString& w) { return !w.isEmpty() && message.contains(w, Qt::CaseInsensitive); });
}

} // namespace

QString PgUnusableSettingsError(const QString& message)
{
    // libpq looks a host's name up, and tries a socket folder, before it reports the connect begun.
    if (holdsAny(message, noAnswerWords().unknownHost) || holdsAny(message, noAnswerWords().noListener))
        return PgConnectError(QString(), message, false);
    return oraText(12154,
        QStringLiteral("TNS:could not resolve the connect identifier specified: a setting of the connection is not "
                       "one PostgreSQL takes (%1)")
            .arg(message));
}

QString PgStatementError(const QString& state, const QString& message, const QString& constraint)
{
    if (message.startsWith(QLatin1String("ORA-")))
        return message; // raised by one of the server's own functions
    if (state == QLatin1String("23503")) {
        if (message.startsWith(QLatin1String("update or delete")))
            return oraText(
                2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(constraint));
        return oraText(
            2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(constraint));
    }
    if (const StateLabel* label = labelOf(state, false))
        return labelled(*label, message, constraint);
    return oraText(20000, message);
}

QString PgConnectError(const QString& state, const QString& message, bool passwordNeeded)
{
    if (passwordNeeded)
        return oraText(1017, QStringLiteral("invalid username/password; logon denied (%1)").arg(message));
    if (state.isEmpty()) {
        // No server's state: either none answered, or one answered and the connection still did not come
        // about (a refused or failed TLS handshake, a server that is not the kind target_session_attrs
        // asks for, one that closed the connection): each is named for what it is.
        if (holdsAny(message, noAnswerWords().noListener))
            return oraText(12541, QStringLiteral("TNS:no listener (%1)").arg(message));
        if (holdsAny(message, noAnswerWords().unknownHost))
            return oraText(
                12545, QStringLiteral("Connect failed because target host or object does not exist (%1)").arg(message));
        return oraText(12537,
            QStringLiteral("TNS:connection closed: the server answered, but the connection was not made "
                           "(%1)")
                .arg(message));
    }
    if (const StateLabel* label = labelOf(state, true))
        return labelled(*label, message, QString());
    return oraText(20000, message);
}

QString LibpqWords(const char* english)
{
    // libpq's catalogue is named for its major version ("libpq5-16"). Before version 16 its messages ended
    // in a line break, which the catalogue keeps in the key: either key is looked up. dgettext hands back
    // the key itself where the catalogue has no words for it.
    static const QByteArray domain = "libpq5-" + QByteArray::number(PQlibVersion() / 10000);
    for (const QByteArray& key : { QByteArray(english), QByteArray(english) + '\n' }) {
        const char* words = dgettext(domain.constData(), key.constData());
        if (words != key.constData())
            return QString::fromLocal8Bit(words).trimmed();
    }
    return QString::fromLatin1(english);
}

QString TakeStateFromVerboseMessage(QString& message)
{
    // libpq writes a server's error as "SEVERITY:  STATE: message" and, verbose, a line "LOCATION:  ..."
    // after it; the severity may be in the server's language, the rest of the layout is libpq's own.
    static const QRegularExpression stateAfterSeverity(QStringLiteral(":  ([0-9A-Z]{5}): "));
    static const QRegularExpression location(QStringLiteral("\\n?LOCATION:  [^\\n]*"));
    QString state;
    for (auto it = stateAfterSeverity.globalMatch(message); it.hasNext();)
        state = it.next().captured(1);
    message.replace(stateAfterSeverity, QStringLiteral(":  "));
    message.remove(location);
    return state;
}

} // namespace db
