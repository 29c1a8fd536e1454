#pragma once

#include "core/ResultShape.h"

#include <QString>

// The operator check behind the login and the password change, without widgets. The check builds a
// candidate session; the caller makes it current only when every check, the admission right
// included, has passed, so a refused login leaves the session that was current before whole.

// The session values a login sets (see core/OperatorSession.h for each).
struct OperatorSessionData
{
    QString operatorId;
    QString password; // as stored: a hash, or the plain text an older tool wrote
    QString email;
    QString tele;
    bool code2 = false;
    QString computerName;
    QString workLocation;
    ResultShape rights;
    ResultShape userLocations;
};

OperatorSessionData CurrentOperatorSession();
void MakeSessionCurrent(const OperatorSessionData& session);

// The right that admits an operator to this program.
inline const QString kAdmissionRight = QStringLiteral("6000");

// The box the check moves the focus to after a refusal.
enum class LoginField
{
    None,
    OperatorId,
    Password
};

struct LoginCheckResult
{
    short status = -1; // 0 admitted, -1 refused (already reported to the operator)
    LoginField focus = LoginField::None;
};

// The computer name this workstation is registered under.
QString GetComputerNameText();

// The operator id as the login uses it: without leading and trailing blanks, in upper case.
QString OperatorIdOf(const QString& typedId);

// The refusal of a login whose stored password is in the hash's form but not as this program writes
// it (IsDamagedPasswordHash): said at once, without deriving anything from the stored value.
QString DamagedPasswordHashMessage(const QString& operatorId);

// Whether a plain stored password (one another client wrote) may be taken at a login, to be replaced by
// its hash: always on the embedded database; on the server only when the library asked for it with the
// database's setting ostrel.plain_passwords = 'accept', which only the server's administrator can make. 1 yes, 0 no, -1
// the select failed (shown).
short PlainPasswordsAccepted();
// The refusal of a login whose stored password is plain text where PlainPasswordsAccepted says no.
QString PlainPasswordRefusedMessage(const QString& operatorId);

// Whether a typed password matches the stored value: a hash is verified; a plain value written by
// an older tool is compared without regard to letter case, the typed text taken as it stands.
bool PasswordMatches(const QString& typed, const QString& stored);

// Checks the operator (exists, enabled, password, workstation unless "ROOT") and reads the rights
// and permitted locations into session. Every refusal is shown (ECM500 to ECM503, or the error
// report of a failed select).
LoginCheckResult CheckOperatorLogin(const QString& typedId, const QString& typedPassword, OperatorSessionData& session);

// Whether the session holds the right, judged as the right check judges the current session; shows
// nothing.
bool SessionHoldsRight(const OperatorSessionData& session, const QString& code);

enum class PasswordWrite
{
    Written,
    Gone, // another workstation deleted the operator since the check: nothing written
    Changed, // its password was changed, or the operator disabled, since the check: nothing written
    Failed, // rolled back; the error record holds the failure
};
// Stores a new password hash for the operator in its own transaction, under the lock of the
// operator's row and only while the row still holds the password the check verified (verified, as the
// session holds it) and the operator is not disabled.
PasswordWrite WriteOperatorPassword(const QString& operatorId, const QString& verified, const QString& hash);
// Tells the operator why the password was not written (Gone or Changed).
void ShowPasswordWriteRefusal(const QString& operatorId, PasswordWrite written);

// Replaces a plain stored password by the hash of the typed one, once the login's checks have passed
// with it. False when it could not (another workstation deleted or changed the operator meanwhile, or the
// write failed): the failure is shown and written to the log, the session's stored value stays as it
// was, and the login is refused, so that a plain password never serves a login twice.
bool UpgradePlainPassword(OperatorSessionData& session, const QString& typedPassword);
