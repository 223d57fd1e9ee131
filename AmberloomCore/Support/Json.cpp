/*
 * Writes JSON text in one fixed form, and reads nlohmann trees through typed checks that throw
 * DecodingError with a coding path. write walks a tree recursively. writeString and writeDouble
 * format the leaves and are shared with JsonTextWriter, which emits the same compact text call by
 * call and keeps only whether a comma is due. appendJsonString and jsonStringLength share
 * writeString's escape rules through writtenLength. parseJson scans the text for excessive nesting
 * before nlohmann parses it. The readers check a value's type first; mismatch reports null as
 * valueNotFound and any other wrong type as typeMismatch.
 */
#include "Support/Json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "Platform/TextEncoding.hpp"

namespace amberloom {
namespace {

// The bytes one byte of a text takes once written: itself, a two-byte escape, or "\u00XX".
std::size_t writtenLength(unsigned char c) {
  // Printable bytes other than quote, backslash and slash take one byte, and so does every byte
  // from 0x80 up, so UTF-8 sequences are copied whole.
  if (c >= 0x20 && c != '"' && c != '\\' && c != '/') return 1;
  // The three escaped printables and \n \r \t \b \f take two bytes; every other control byte takes
  // six.
  return c >= 0x20 || c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f' ? 2 : 6;
}

void writeString(std::string& out, std::string_view text) {
  // Most texts written (keys, ids, domains, build numbers) are plain ASCII that needs no escape:
  // they are copied at once, without the check for well-formed UTF-8 that no such text can fail.
  static constexpr auto plain = [] {
    // True only for bytes 0x20 to 0x7F that need no escape.
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\' && c != '/';
    return table;
  }();
  // For pure ASCII that needs no escape, the text is copied in one block after a single resize
  // that adds room for both quotes.
  if (std::all_of(text.begin(), text.end(), [](char c) { return plain[static_cast<unsigned char>(c)]; })) {
    const std::size_t at = out.size();
    out.resize(at + text.size() + 2);
    char* const written = out.data() + at;
    written[0] = '"';
    std::copy(text.begin(), text.end(), written + 1);
    written[text.size() + 1] = '"';
    return;
  }
  // The check runs before anything is appended, so a throw leaves `out` unchanged.
  if (!platform::isValidUtf8(text)) throw JsonWriteError("text that is not well-formed UTF-8 cannot be written as JSON");
  static const char hex[] = "0123456789abcdef";
  out.push_back('"');
  const char* run = text.data();  // the start of the bytes copied as they are
  const char* const end = text.data() + text.size();
  // Bytes needing no escape collect in a run that is appended in one call when an escaped byte or
  // the end is reached: a"b gives a, then \", then b.
  for (const char* at = run; at < end; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (writtenLength(c) == 1) continue;
    out.append(run, at);
    run = at + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
  }
  out.append(run, end);
  out.push_back('"');
}

void writeDouble(std::string& out, double v) {
  // NaN and infinity are refused rather than written.
  if (!std::isfinite(v)) throw JsonWriteError("Invalid number value (" + std::to_string(v) + ") in JSON write");
  char buffer[64];
  char* end;
  // -0.0 keeps its sign, which a plain 0 would lose.
  if (v == 0 && std::signbit(v)) return out.append("-0.0"), void();
  // An integral value below 2^53 is written as an integer (3.0 becomes "3"); anything else takes
  // to_chars' shortest round-trip form.
  if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
    end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(v)).ptr;
  else
    end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  out.append(buffer, end);
}

void newline(std::string& out, JsonStyle style, int depth) {
  if (style == JsonStyle::pretty) {
    out.push_back('\n');
    // Two spaces per level; compact style adds nothing.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
  }
}

void write(std::string& out, const Json& value, JsonStyle style, int depth) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Json::value_t::number_float: writeDouble(out, value.get<double>()); break;
    case Json::value_t::string: writeString(out, value.get_ref<const std::string&>()); break;
    case Json::value_t::object: {
      // An empty container stays on one line even in pretty style.
      if (value.empty()) {
        out += "{}";
        break;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.items()) {  // std::map order: sorted keys
        if (!first) out.push_back(',');
        first = false;
        newline(out, style, depth + 1);
        writeString(out, key);
        // Pretty style puts a space on each side of the colon.
        out += style == JsonStyle::pretty ? " : " : ":";
        write(out, member, style, depth + 1);
      }
      // The closing bracket goes back to the parent's indentation.
      newline(out, style, depth);
      out.push_back('}');
      break;
    }
    case Json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        break;
      }
      out.push_back('[');
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i) out.push_back(',');
        newline(out, style, depth + 1);
        write(out, value[i], style, depth + 1);
      }
      newline(out, style, depth);
      out.push_back(']');
      break;
    }
    // Any other value type, such as binary, cannot be written.
    default: throw JsonWriteError("value cannot be written as JSON");
  }
}

std::string typeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::object: return "a dictionary";
    case Json::value_t::array: return "an array";
    default: return "something else";
  }
}

// A null where a value was expected reports valueNotFound; a 5 where a String was expected reads
// "Expected to decode String but found a number instead."
[[noreturn]] void mismatch(const Json& value, const CodingPath& path, const std::string& expected) {
  if (value.is_null())
    throw DecodingError(DecodingError::Kind::valueNotFound, path, "Expected " + expected + " value but found null instead.");
  throw DecodingError(DecodingError::Kind::typeMismatch, path,
                      "Expected to decode " + expected + " but found " + typeName(value) + " instead.");
}

// Whether arrays and objects in the JSON text are nested more than `limit` deep; brackets inside
// strings do not count. Malformed text is left to the parser.
bool nestedDeeperThan(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skipping the escaped byte keeps \" from ending the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) { writeString(out, text); }

// Sums writtenLength over the bytes plus the two quotes, matching writeString for well-formed
// text: a text of a, newline, b takes 2 + 1 + 2 + 1 = 6 bytes.
std::size_t jsonStringLength(std::string_view text) {
  std::size_t length = 2;
  for (const char c : text) length += writtenLength(static_cast<unsigned char>(c));
  return length;
}

// afterValue_ is set after each complete value. Opening a container or writing a key clears it, so
// neither the first member nor the value after a key gets a comma: beginObject, key("a"),
// integer(1), key("b") writes {"a":1,"b":.
void JsonTextWriter::separate() {
  if (afterValue_) out_.push_back(',');
}

JsonTextWriter& JsonTextWriter::beginObject() {
  separate();
  out_.push_back('{');
  afterValue_ = false;
  return *this;
}

JsonTextWriter& JsonTextWriter::endObject() {
  // A closing bracket never takes a comma, so it does not call separate.
  out_.push_back('}');
  afterValue_ = true;
  return *this;
}

JsonTextWriter& JsonTextWriter::beginArray() {
  separate();
  out_.push_back('[');
  afterValue_ = false;
  return *this;
}

JsonTextWriter& JsonTextWriter::endArray() {
  out_.push_back(']');
  afterValue_ = true;
  return *this;
}

JsonTextWriter& JsonTextWriter::key(std::string_view name) {
  separate();
  writeString(out_, name);
  out_.push_back(':');
  afterValue_ = false;
  return *this;
}

JsonTextWriter& JsonTextWriter::string(std::string_view text) {
  separate();
  writeString(out_, text);
  afterValue_ = true;
  return *this;
}

JsonTextWriter& JsonTextWriter::integer(std::int64_t value) {
  separate();
  char buffer[24];
  // 24 bytes hold the longest int64, INT64_MIN at 20 characters.
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  afterValue_ = true;
  return *this;
}

JsonTextWriter& JsonTextWriter::number(double value) {
  separate();
  writeDouble(out_, value);
  afterValue_ = true;
  return *this;
}

JsonTextWriter& JsonTextWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
  afterValue_ = true;
  return *this;
}

JsonTextWriter& JsonTextWriter::written(std::string_view json) {
  separate();
  // The text is appended as given, without any check.
  out_.append(json);
  afterValue_ = true;
  return *this;
}

std::string writeJson(const Json& value, JsonStyle style) {
  std::string out;
  write(out, value, style, 0);
  return out;
}

// The description is also the runtime_error message.
DecodingError::DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription)
    : std::runtime_error(debugDescription), kind_(kind), codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)) {}

Json parseJson(std::string_view text) {
  // The depth check runs first, so nlohmann's parser never sees nesting past the limit. The
  // error's empty path means the root.
  if (nestedDeeperThan(text, kMaxJsonDepth))
    throw DecodingError(DecodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& error) {
    // The parser's own detail is dropped; every malformed text gets the same message.
    throw DecodingError(DecodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
  }
}

CodingPath appending(const CodingPath& path, std::string key) {
  // Copies the path, so the caller's path is left unchanged.
  CodingPath next = path;
  next.push_back(std::move(key));
  return next;
}

std::string indexKey(std::size_t index) { return "Index " + std::to_string(index); }

CodingPath appending(const CodingPath& path, std::size_t index) { return appending(path, indexKey(index)); }

const Json& requireObject(const Json& value, const CodingPath& path) {
  if (!value.is_object()) mismatch(value, path, "Dictionary<String, Any>");
  return value;
}

const Json& requireArray(const Json& value, const CodingPath& path) {
  if (!value.is_array()) mismatch(value, path, "Array<Any>");
  return value;
}

const Json& member(const Json& object, const std::string& key, const CodingPath& path) {
  // A non-object reports typeMismatch, and a missing key reports keyNotFound, both at the object's
  // own path, without the key appended.
  requireObject(object, path);
  const auto found = object.find(key);
  if (found == object.end())
    throw DecodingError(DecodingError::Kind::keyNotFound, path, "No value associated with key \"" + key + "\".");
  return *found;
}

// Never throws: a non-object, a missing key and a null member all give nullptr.
const Json* optionalMember(const Json& object, const std::string& key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

std::string decodeString(const Json& value, const CodingPath& path) {
  if (!value.is_string()) mismatch(value, path, "String");
  return value.get<std::string>();
}

bool decodeBool(const Json& value, const CodingPath& path) {
  if (!value.is_boolean()) mismatch(value, path, "Bool");
  return value.get<bool>();
}

std::optional<std::int64_t> exactInt(const Json& value) {
  // nlohmann counts unsigned numbers as integers too, so they are checked first: a number above
  // the signed range must fail, never wrap to a negative one.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    // 2^63 and above give none.
    if (v <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(v);
  } else if (value.is_number_integer()) {
    return value.get<std::int64_t>();
  } else if (value.is_number_float()) {
    // The platform decoder takes a number written with a fraction when it is a whole number.
    const double v = value.get<double>();
    // 9.2e18 lies below 2^63 (about 9.223e18), so the cast stays in range: 3.0 gives 3, while 3.5
    // gives none.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.2e18) return static_cast<std::int64_t>(v);
  }
  return std::nullopt;
}

std::int64_t decodeInt(const Json& value, const CodingPath& path) {
  if (const auto v = exactInt(value)) return *v;
  // A number that is no whole Int64, such as 2.5 or 1e30, reports dataCorrupted with its own text;
  // a non-number reports a type error.
  if (value.is_number())
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        "Parsed JSON number <" + value.dump() + "> does not fit in Int64.");
  mismatch(value, path, "Int64");
}

double decodeDouble(const Json& value, const CodingPath& path) {
  if (!value.is_number()) mismatch(value, path, "Double");
  // Integer JSON numbers are accepted and converted to double.
  return value.get<double>();
}

std::vector<std::string> decodeStringArray(const Json& value, const CodingPath& path) {
  requireArray(value, path);
  std::vector<std::string> result;
  result.reserve(value.size());
  // Each element's error path ends in "Index i".
  for (std::size_t i = 0; i < value.size(); ++i) result.push_back(decodeString(value[i], appending(path, i)));
  return result;
}

std::string requiredString(const Json& object, const std::string& key, const CodingPath& path) {
  return decodeString(member(object, key, path), appending(path, key));
}

std::optional<std::string> optionalString(const Json& object, const std::string& key, const CodingPath& path) {
  if (const Json* v = optionalMember(object, key)) return decodeString(*v, appending(path, key));
  return std::nullopt;
}

bool optionalBool(const Json& object, const std::string& key, const CodingPath& path) {
  // An absent or null flag reads false; a present value that is not a boolean still throws.
  if (const Json* v = optionalMember(object, key)) return decodeBool(*v, appending(path, key));
  return false;
}

}  // namespace amberloom
