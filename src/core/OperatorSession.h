#pragma once

#include "core/ResultShape.h"

#include <QString>

// The operator session: who is logged in at this workstation and what the operator may do. The
// login fills it; the right check, the run-time information and the windows that stamp records
// with the operator read it.

extern QString gOperator; // the operator id, trimmed and upper-case; "ROOT" holds every right
extern QString gOperatorPwd; // the operator's password as stored (a hash)
extern QString gOperatorEmail;
extern QString gOperatorTele;
extern bool gWorkerCode2; // lib_worker.code2 is "1"
extern QString gComputerName; // this workstation's name, read at each login check
extern QString gWorkLocation; // the holding location of this workstation among the operator's
extern ResultShape gRights; // column 0: the operator's right codes (user_auth_lst.modu_code)
extern ResultShape gUserLocations; // column 0: the locations the operator may work for ("A" all)
extern bool gDialogOK; // the last dialog (the login among them) ended with OK

// The superuser, who passes every right check and needs no workstation.
inline const QString kRootOperator = QStringLiteral("ROOT");
