#pragma once

#include <QString>
#include <QUrl>

// The information-centre web server, which serves the help start page and the feedback pages: its
// address (scheme and host, with a port or a folder when the server needs them) is a setting of the
// settings store, section "Settings", key "InfoCenter".

// The address as set; empty when nothing is set or the setting is no http or https address with a
// host (or carries a query or fragment).
QUrl InfoCentreServer();
// The page at pathAndQuery (a path from the server's root, with its query as given) on that server;
// empty when no server is set.
QUrl InfoCentrePage(const QString& pathAndQuery);
