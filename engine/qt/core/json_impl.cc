// CefParseJSON and CefWriteJSON over Boost.JSON, with Chromium's rules:
// integers that fit in 32 bits stay integers, trailing commas only when asked
// for, nesting limited to 200, keys written in sorted order, doubles always
// written with a fraction or exponent, '<' and the line/paragraph separators
// escaped.

#include <boost/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "include/cef_parser.h"
#include "qt/core/values_impl.h"

namespace cefqt {
namespace {

// Turns JSON text into a ValueNode tree and a tree back into text. The parsing calls at the end go
// through Parse, which lets Boost build its own value first and then has FromJson copy it into
// nodes. CefWriteJSON runs a JsonWriter that walks the nodes and appends to one string. Failure on
// either side travels up as a null node or false, and the public call turns it into a null or
// empty result. kMaxDepth bounds reader and writer alike, and with them the depth of their
// recursion.
constexpr int kMaxDepth = 200;

// Copies |json| into a new tree of nodes, calling itself for the items of arrays and objects. The
// recursion has no limit of its own and relies on the max_depth that Parse sets.
NodePtr FromJson(const boost::json::value& json) {
  NodePtr node;
  switch (json.kind()) {
    case boost::json::kind::null:
      return ValueNode::Make(VTYPE_NULL);
    case boost::json::kind::bool_:
      node = ValueNode::Make(VTYPE_BOOL);
      node->bool_value = json.get_bool();
      return node;
    case boost::json::kind::int64: {
      const int64_t value = json.get_int64();
      // 2147483647 stays an integer, while 2147483648 becomes a double because int_value could not
      // hold it.
      if (value >= std::numeric_limits<int32_t>::min() &&
          value <= std::numeric_limits<int32_t>::max()) {
        node = ValueNode::Make(VTYPE_INT);
        node->int_value = static_cast<int>(value);
      } else {
        node = ValueNode::Make(VTYPE_DOUBLE);
        node->double_value = static_cast<double>(value);
      }
      return node;
    }
    // Boost uses this kind for integers above the int64 range, so none of them fits in 32 bits.
    // The conversion rounds, since a double holds 53 significant bits.
    case boost::json::kind::uint64:
      node = ValueNode::Make(VTYPE_DOUBLE);
      node->double_value = static_cast<double>(json.get_uint64());
      return node;
    case boost::json::kind::double_:
      node = ValueNode::Make(VTYPE_DOUBLE);
      node->double_value = json.get_double();
      return node;
    case boost::json::kind::string:
      node = ValueNode::Make(VTYPE_STRING);
      node->string_value = std::string(json.get_string());
      return node;
    case boost::json::kind::array:
      node = ValueNode::Make(VTYPE_LIST);
      for (const boost::json::value& item : json.get_array()) {
        NodePtr child = FromJson(item);
        // Marks the child as owned by a container; the root that Parse returns is left without the
        // mark.
        child->in_container = true;
        node->list.push_back(std::move(child));
      }
      return node;
    case boost::json::kind::object:
      node = ValueNode::Make(VTYPE_DICTIONARY);
      for (const auto& item : json.get_object()) {
        NodePtr child = FromJson(item.value());
        child->in_container = true;
        // A repeated key keeps its last value, as Chromium's reader does.
        node->dict[std::string(item.key())] = std::move(child);
      }
      return node;
  }
  return nullptr;
}

// Parses |text|; on failure returns null and describes the error.
NodePtr Parse(std::string_view text,
              cef_json_parser_options_t options,
              std::string* error) {
  boost::json::parse_options parse_options;
  parse_options.max_depth = kMaxDepth;
  parse_options.allow_trailing_commas =
      (options & JSON_PARSER_ALLOW_TRAILING_COMMAS) != 0;
  parse_options.allow_comments = false;
  parse_options.allow_invalid_utf8 = false;

  boost::json::stream_parser parser(boost::json::storage_ptr(), parse_options);
  boost::system::error_code ec;
  // The parser also fails here when something other than white space follows the first complete
  // value.
  const size_t consumed = parser.write(text.data(), text.size(), ec);
  // Text that merely stops early, such as "[1" or an empty string, passes write() and is caught by
  // finish().
  if (!ec)
    parser.finish(ec);
  if (ec) {
    if (error) {
      size_t line = 1;
      size_t column = 1;
      for (size_t i = 0; i < consumed && i < text.size(); ++i) {
        if (text[i] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
      *error = "Line: " + std::to_string(line) +
               ", column: " + std::to_string(column) + ", " + ec.message() +
               ".";
    }
    return nullptr;
  }
  return FromJson(parser.release());
}

// ---- Writing ---------------------------------------------------------------

// Decodes one UTF-8 sequence at |i|; returns U+FFFD for a malformed one.
uint32_t NextCodePoint(const std::string& s, size_t* i) {
  // |*i| must be below s.size(). Each path moves it forward by at least one byte, which is what
  // ends the loop in AppendEscapedString.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = byte(*i);
  int extra = 0;
  uint32_t code = 0;
  // The smallest code point that needs this length; anything below it is an overlong form.
  uint32_t min = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
    min = 0x10000;
  } else {
    // A stray continuation byte or an impossible lead byte: skip just this one and try again at
    // the next.
    ++*i;
    return 0xFFFD;
  }
  size_t k = *i + 1;
  for (int n = 0; n < extra; ++n, ++k) {
    // The sequence is cut short. |*i| is left on the byte that broke it, so that byte is decoded
    // afresh: E2 82 41 gives U+FFFD and then "A".
    if (k >= s.size() || (byte(k) & 0xC0) != 0x80) {
      *i = k;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits. For E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (byte(k) & 0x3F);
  }
  *i = k;
  // Well-formed bytes can still encode no character: C0 80 gives 0, below its minimum 0x80, and
  // surrogates and values past U+10FFFF are excluded too.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0xFFFD;
  return code;
}

// The reverse of NextCodePoint. |code| must be one it returned, as the range is not checked again
// here; U+FFFD comes out as EF BF BD.
void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Writes |text| with its quotes, for string values and dictionary keys alike. Malformed UTF-8
// comes out as U+FFFD, so the output is valid UTF-8 whatever the node holds.
void AppendEscapedString(const std::string& text, std::string* out) {
  out->push_back('"');
  size_t i = 0;
  while (i < text.size()) {
    const uint32_t code = NextCodePoint(text, &i);
    switch (code) {
      case '\b':
        out->append("\\b");
        break;
      case '\f':
        out->append("\\f");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '"':
        out->append("\\\"");
        break;
      // Keeps "</script>" out of JSON that is put into a page.
      case '<':
        out->append("\\u003C");
        break;
      // Line breaks to JavaScript, though valid in JSON strings.
      case 0x2028:
        out->append("\\u2028");
        break;
      case 0x2029:
        out->append("\\u2029");
        break;
      default:
        // The control characters without a short escape, NUL included. The escape takes six
        // characters and a terminator, which fit in the buffer.
        if (code < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof(escape), "\\u%04X", code);
          out->append(escape);
        } else {
          AppendUtf8(code, out);
        }
    }
  }
  out->push_back('"');
}

// The shortest text that reads back as |value|, formatted as JavaScript's
// Number.prototype.toString does.
std::string NumberToString(double value) {
  // Also true for -0.0, which is written without its sign. |value| must be finite, since the steps
  // below expect an exponent.
  if (value == 0)
    return "0";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::scientific);
  std::string sci(buffer, result.ptr);
  // sci is "[-]d[.ddd]e[+-]x".
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  const size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  // With k digits and the decimal point after the n-th, the value is 0.digits times 10 to the n.
  // For 123.45, sci is "1.2345e+02", so the digits are "12345", k is 5 and n is 3.
  const int exponent = std::stoi(sci.substr(e + 1));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point
  std::string text;
  // An integer, padded with zeros: 1500 has digits "15" and n = 4, so two zeros follow.
  if (k <= n && n <= 21) {
    text = digits + std::string(n - k, '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: "12345" with n = 3 gives "123.45".
    text = digits.substr(0, n) + "." + digits.substr(n);
  } else if (-6 < n && n <= 0) {
    // A small fraction: 0.00025 has digits "25" and n = -3, so three zeros go after the point.
    text = "0." + std::string(-n, '0') + digits;
  } else {
    // Too large or too small for plain notation: 1e21 has n = 22 and gives "1e+21", 1e-7 has n =
    // -6 and gives "1e-7".
    text = digits.substr(0, 1);
    if (k > 1)
      text += "." + digits.substr(1);
    text += "e";
    text += (n - 1 >= 0) ? "+" : "-";
    text += std::to_string(std::abs(n - 1));
  }
  return sign + text;
}

// Writes one tree as text. Build guards the depth and BuildValue picks the form by type; the list
// and dictionary writers call Build again for their items. The first false stops the whole walk.
class JsonWriter {
 public:
  explicit JsonWriter(int options)
      : omit_binary_(options & JSON_WRITER_OMIT_BINARY_VALUES),
        omit_double_type_(options & JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION),
        pretty_(options & JSON_WRITER_PRETTY_PRINT) {}

  // On failure |out| keeps what was written up to that point, so the caller must discard it. |out|
  // has to outlive the call, as the other methods append to it through out_.
  bool Write(const ValueNode& node, std::string* out) {
    out_ = out;
    const bool ok = Build(node, 0);
    if (ok && pretty_)
      out_->push_back('\n');
    return ok;
  }

 private:
  void Indent(size_t depth) { out_->append(depth * 3, ' '); }

  // |depth| is the indentation level (lists do not indent their items);
  // nesting_ counts containers, to refuse trees deeper than the reader takes.
  bool Build(const ValueNode& node, size_t depth) {
    // Scalars pass through here too, so a number inside 200 nested lists is level 201 and is
    // accepted; level 202 is refused. The count is taken back on both paths to stay balanced.
    if (++nesting_ > kMaxDepth + 1) {
      --nesting_;
      return false;
    }
    const bool ok = BuildValue(node, depth);
    --nesting_;
    return ok;
  }

  bool BuildValue(const ValueNode& node, size_t depth) {
    switch (node.type) {
      case VTYPE_NULL:
        out_->append("null");
        return true;
      case VTYPE_BOOL:
        out_->append(node.bool_value ? "true" : "false");
        return true;
      case VTYPE_INT:
        out_->append(std::to_string(node.int_value));
        return true;
      case VTYPE_DOUBLE:
        return WriteDouble(node.double_value);
      case VTYPE_STRING:
        AppendEscapedString(node.string_value, out_);
        return true;
      case VTYPE_LIST:
        return WriteList(node, depth);
      case VTYPE_DICTIONARY:
        return WriteDictionary(node, depth);
      default:
        // Binary values have no JSON form; invalid values neither.
        return false;
    }
  }

  bool WriteDouble(double value) {
    // JSON has no NaN or infinity, so one such number makes the whole write fail.
    if (!std::isfinite(value))
      return false;
    // Writes 3.0 as "3". The range test comes before the cast because converting a double outside
    // int64 is undefined. The upper bound is exclusive, as 2^63 itself does not fit.
    if (omit_double_type_ && value == std::floor(value) &&
        value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
      out_->append(std::to_string(static_cast<int64_t>(value)));
      return true;
    }
    std::string real = NumberToString(value);
    // Without this, 3.0 would be written as "3" and read back as an integer. "1e+21" already has
    // an exponent and is left as it is.
    if (real.find_first_of(".eE") == std::string::npos)
      real.append(".0");
    out_->append(real);
    return true;
  }

  bool WriteList(const ValueNode& node, size_t depth) {
    out_->push_back('[');
    if (pretty_)
      out_->push_back(' ');
    bool first = true;
    for (const NodePtr& item : node.list) {
      // Skipped before the comma is written, and |first| changes only after an item was written,
      // so an omitted item leaves no stray comma. A binary value at the root has no container to
      // omit it and fails in BuildValue.
      if (omit_binary_ && item->type == VTYPE_BINARY)
        continue;
      if (!first) {
        out_->push_back(',');
        if (pretty_)
          out_->push_back(' ');
      }
      if (!Build(*item, depth))
        return false;
      first = false;
    }
    if (pretty_)
      out_->push_back(' ');
    out_->push_back(']');
    return true;
  }

  // The pretty form puts each entry on its own line, three spaces deeper than the braces. Omitted
  // entries and commas work as in WriteList.
  bool WriteDictionary(const ValueNode& node, size_t depth) {
    out_->push_back('{');
    if (pretty_)
      out_->push_back('\n');
    bool first = true;
    for (const auto& [key, item] : node.dict) {
      if (omit_binary_ && item->type == VTYPE_BINARY)
        continue;
      if (!first) {
        out_->push_back(',');
        if (pretty_)
          out_->push_back('\n');
      }
      if (pretty_)
        Indent(depth + 1);
      AppendEscapedString(key, out_);
      out_->push_back(':');
      if (pretty_)
        out_->push_back(' ');
      if (!Build(*item, depth + 1))
        return false;
      first = false;
    }
    if (pretty_) {
      out_->push_back('\n');
      Indent(depth);
    }
    out_->push_back('}');
    return true;
  }

  const bool omit_binary_;
  const bool omit_double_type_;
  const bool pretty_;
  std::string* out_ = nullptr;
  int nesting_ = 0;
};

}  // namespace

}  // namespace cefqt

// Returns null on a syntax error. The JSON text "null" is not an error: it gives a value of type
// VTYPE_NULL.
CefRefPtr<CefValue> CefParseJSON(const CefString& json_string,
                                 cef_json_parser_options_t options) {
  cefqt::NodePtr node = cefqt::Parse(json_string.utf8(), options, nullptr);
  return node ? cefqt::MakeValue(node) : nullptr;
}

CefRefPtr<CefValue> CefParseJSON(const void* json,
                                 size_t json_size,
                                 cef_json_parser_options_t options) {
  if (!json || json_size == 0)
    return nullptr;
  cefqt::NodePtr node =
      cefqt::Parse(std::string_view(static_cast<const char*>(json), json_size),
                   options, nullptr);
  return node ? cefqt::MakeValue(node) : nullptr;
}

// Sets |error_msg_out| on both paths, so a message from an earlier call does not survive a
// success.
CefRefPtr<CefValue> CefParseJSONAndReturnError(
    const CefString& json_string,
    cef_json_parser_options_t options,
    CefString& error_msg_out) {
  std::string error;
  cefqt::NodePtr node = cefqt::Parse(json_string.utf8(), options, &error);
  if (!node) {
    error_msg_out = error;
    return nullptr;
  }
  error_msg_out = CefString();
  return cefqt::MakeValue(node);
}

// An empty string stands for every failure: an invalid root, a value without a JSON form or a tree
// nested too deeply. Partial output is dropped with |json|.
CefString CefWriteJSON(CefRefPtr<CefValue> node,
                       cef_json_writer_options_t options) {
  cefqt::NodePtr root = cefqt::NodeOf(node);
  if (!root || !root->valid)
    return CefString();
  std::string json;
  cefqt::JsonWriter writer(options);
  if (!writer.Write(*root, &json))
    return CefString();
  return json;
}
