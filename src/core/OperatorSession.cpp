/*
 * Defines the process-wide session state; both flags start false, the strings null.
 */
#include "core/OperatorSession.h"

QString gOperator;
QString gOperatorPwd;
QString gOperatorEmail;
QString gOperatorTele;
bool gWorkerCode2 = false;
QString gComputerName;
QString gWorkLocation;
ResultShape gRights;
ResultShape gUserLocations;
bool gDialogOK = false;
