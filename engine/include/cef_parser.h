// URL, MIME type, Base64 and JSON helpers.

#ifndef CEF_INCLUDE_CEF_PARSER_H_
#define CEF_INCLUDE_CEF_PARSER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_values.h"

// Splits |url| into |parts|; false when it is not a valid absolute URL.
bool CefParseURL(const CefString& url, CefURLParts& parts);
// Builds |url| from |parts| (spec, or scheme and host at least).
bool CefCreateURL(const CefURLParts& parts, CefString& url);
// The origin of |origin_url| as shown to users in security prompts.
CefString CefFormatUrlForSecurityDisplay(const CefString& origin_url);

// The MIME type of a file extension (without the dot), or empty.
CefString CefGetMimeType(const CefString& extension);
void CefGetExtensionsForMimeType(const CefString& mime_type,
                                 std::vector<CefString>& extensions);

CefString CefBase64Encode(const void* data, size_t data_size);
// Null when |data| is not valid Base64.
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data);

// Percent-encodes |text| for a URI component; |use_plus| writes spaces as '+'.
CefString CefURIEncode(const CefString& text, bool use_plus);
CefString CefURIDecode(const CefString& text,
                       bool convert_to_utf8,
                       cef_uri_unescape_rule_t unescape_rule);

// Parses JSON text; null when it is malformed or nested deeper than 200.
// An integral number that fits in 32 bits is an int, any other a double.
CefRefPtr<CefValue> CefParseJSON(const CefString& json_string,
                                 cef_json_parser_options_t options);
CefRefPtr<CefValue> CefParseJSON(const void* json,
                                 size_t json_size,
                                 cef_json_parser_options_t options);
CefRefPtr<CefValue> CefParseJSONAndReturnError(
    const CefString& json_string,
    cef_json_parser_options_t options,
    CefString& error_msg_out);

// Writes |node| as JSON with dictionary keys in sorted order; empty on
// failure (binary values without JSON_WRITER_OMIT_BINARY_VALUES, non-finite
// doubles, nesting deeper than 200).
CefString CefWriteJSON(CefRefPtr<CefValue> node,
                       cef_json_writer_options_t options);

#endif  // CEF_INCLUDE_CEF_PARSER_H_
