#pragma once

#include <QString>

// The delete question (QCM003) with what it deletes named under it ("01 本科生"), so that the operator
// sees which row goes before answering; true on OK. A blank name asks the question alone.
bool AskToDelete(const QString& rowName);
