// Symbol export macros of the engine API (the engine is linked statically).

#ifndef CEF_INCLUDE_INTERNAL_CEF_EXPORT_H_
#define CEF_INCLUDE_INTERNAL_CEF_EXPORT_H_

#define CEF_EXPORT
#define CEF_CALLBACK

#endif  // CEF_INCLUDE_INTERNAL_CEF_EXPORT_H_
