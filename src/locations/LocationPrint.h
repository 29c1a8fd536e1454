#pragma once

#include "core/ResultShape.h"

#include <QString>
#include <QStringList>

class DataGrid;

// The printed list of every holding location: code, names, address data and the lending, return and
// fine lists as location names; campus, circulation type and virtual branch are left out.

// The eleven column captions.
QStringList LocationPrintCaptions();
// The rows to print, in the order of the codes: location, location_name, short_loca_name,
// location_address, location_tele, location_fax, location_email, contact, lend_location,
// ret_location, fine_location.
QString LocationPrintSql();
// Reads those rows (the status also into gResult). 0, or -1 with the error record filled.
short LoadLocationPrintRows(ResultShape& rows);
// A stored list of codes as the names gLocations gives them, joined by ","; a code no location has is
// printed as itself, and an empty list gives an empty text.
QString LocationListForPrint(const QString& codes);
// Shapes the print grid (eleven columns of width 8, the row headers 4) and fills it with the rows,
// the three lists as names; no cell keeps an earlier value.
void FillLocationPrintGrid(DataGrid& grid, const ResultShape& rows);
