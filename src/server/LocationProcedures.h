#pragma once

namespace server {

// The procedures of the holding-location editor:
// - XT_location_lst (18 arguments: location, name, short name, address, telephone, fax, email,
//   contact, campus name, the lending, return and fine lists, campus code, circulation type, three
//   that are accepted and ignored, the operator): inserts a new code, rewrites a stored one. An empty
//   campus name or code (NULL) keeps the stored campus, so a modification never moves a location out
//   of the campus the campus editor gave it; the virtual branch (group_id) is never touched.
// - LT_DEL01_location_lst (location): deletes the location's row.
void RegisterLocationProcedures();

} // namespace server
