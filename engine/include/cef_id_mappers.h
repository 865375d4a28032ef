// Looks up the numeric id of a Chrome command by its name.

#ifndef CEF_INCLUDE_CEF_ID_MAPPERS_H_
#define CEF_INCLUDE_CEF_ID_MAPPERS_H_

// The id of the command named |name| ("IDC_BACK", ...), or -1 when the name is
// unknown.
int cef_id_for_command_id_name(const char* name);

#define CEF_DECLARE_COMMAND_ID(name) cef_id_for_command_id_name(#name)

#endif  // CEF_INCLUDE_CEF_ID_MAPPERS_H_
