/*
 * Builds a setting's control (a choice list, a slider range or a plain kind such as toggle or
 * text), decides which values that control accepts, and turns a value into display text. Reading
 * takes two steps: RawControlSpec::fromJson and RawScalar::fromJson keep the spec's scalars
 * untyped, and resolve later checks them against the setting's value type. resolve throws a
 * ControlError for an unknown simple kind, an empty choice list, an option whose value does not
 * fit the type, or a range whose min is not below its max. A spec with neither a choice nor a
 * slider falls back to defaultFor.
 */
#include "Catalog/SettingControl.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace amberloom {
namespace {
describe::Field idField(const std::string& settingID) { return {"settingID", describe::text(settingID)}; }
}  // namespace

// Integers, reals and strings all get a text control; dictionaries and arrays get unsupported.
SettingControl SettingControl::defaultFor(SettingValueType type) {
  switch (type) {
    case SettingValueType::boolean: return toggle();
    case SettingValueType::integer:
    case SettingValueType::real:
    case SettingValueType::string: return text();
    case SettingValueType::dictionary:
    case SettingValueType::array: return unsupported();
  }
  // Reached only for a type value outside the listed cases.
  return unsupported();
}

const char* SettingControl::kindName(Kind kind) {
  // Indexed by the kind's integer value, so these names must keep the enumerators' order.
  static const char* names[] = {"choice", "slider", "toggle", "text", "color", "folder", "unsupported"};
  return names[static_cast<int>(kind)];
}

// Compares only the fields the kind uses: options for a choice, the range for a slider; two other
// controls are equal once their kinds match.
bool SettingControl::operator==(const SettingControl& other) const {
  if (kind_ != other.kind_) return false;
  if (kind_ == Kind::choice) return options_ == other.options_;
  if (kind_ == Kind::slider) return range_ == other.range_;
  return true;
}

bool SettingControl::accepts(const PreferenceValue& value) const {
  switch (kind_) {
    case Kind::choice:
      // A choice accepts only a value equal to one of its options.
      return std::any_of(options_.begin(), options_.end(), [&](const ControlOption& o) { return o.value == value; });
    case Kind::slider: {
      double number;
      // Integers are widened to double and checked against inclusive bounds: a 0…10 slider accepts
      // 10 and rejects 10.5. Strings and booleans are rejected, and the step is not checked.
      if (value.kind() == PreferenceValue::Kind::integer)
        number = static_cast<double>(value.asInt());
      else if (value.kind() == PreferenceValue::Kind::real)
        number = value.asDouble();
      else
        return false;
      return range_.min <= number && number <= range_.max;  // false for NaN
    }
    // Toggle, text, colour, folder and unsupported controls accept any value.
    default: return true;
  }
}

namespace {

// Whole numbers read as integers ("3", never "3.0"). A double outside the 64-bit range, infinite
// or NaN has no integer form; it is never converted to one.
std::string describeDouble(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // 2^63, the first magnitude outside the signed 64-bit range; anything below it converts exactly.
  constexpr double twoTo63 = 9223372036854775808.0;
  if (std::trunc(value) == value) {
    if (std::fabs(value) < twoTo63) return std::to_string(static_cast<std::int64_t>(value));
    char buffer[32];
    // 1e20 is integral but too large for an int64, so to_chars writes "1e+20".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;  // shortest exact form
    return std::string(buffer, end);
  }
  char buffer[32];
  // A fraction keeps six significant digits: 0.1234567 reads "0.123457".
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

}  // namespace

// An absent value reads "not set". In a choice the matching option's label wins; otherwise the
// value's own kind decides: true reads "on", integer 3 reads "3", real 2.0 reads "2".
std::string SettingControl::describe(const std::optional<PreferenceValue>& value) const {
  if (!value) return "not set";
  if (kind_ == Kind::choice)
    for (const auto& option : options_)
      if (option.value == *value) return option.label;
  switch (value->kind()) {
    case PreferenceValue::Kind::boolean: return value->asBool() ? "on" : "off";
    case PreferenceValue::Kind::integer: return std::to_string(value->asInt());
    case PreferenceValue::Kind::real: return describeDouble(value->asDouble());
    case PreferenceValue::Kind::string: return value->asString();
    // Any other value kind shows an ellipsis.
    default: return "\u2026";
  }
}

// Each factory builds its text with describe::enumCase from the case name and the setting id. Only
// unknownControl fills the second string; the others leave it empty.
ControlError ControlError::emptyChoiceList(std::string settingID) {
  const auto text = describe::enumCase("emptyChoiceList", {idField(settingID)});
  return ControlError(Case::emptyChoiceList, std::move(settingID), "", text);
}
ControlError ControlError::choiceTypeMismatch(std::string settingID) {
  const auto text = describe::enumCase("choiceTypeMismatch", {idField(settingID)});
  return ControlError(Case::choiceTypeMismatch, std::move(settingID), "", text);
}
ControlError ControlError::invertedRange(std::string settingID) {
  const auto text = describe::enumCase("invertedRange", {idField(settingID)});
  return ControlError(Case::invertedRange, std::move(settingID), "", text);
}
ControlError ControlError::unknownControl(std::string settingID, std::string kind) {
  // Carries the rejected kind name as its own field, next to the id.
  const auto text = describe::enumCase("unknownControl", {idField(settingID), {"kind", describe::text(kind)}});
  return ControlError(Case::unknownControl, std::move(settingID), std::move(kind), text);
}

RawScalar RawScalar::fromJson(const Json& json, const CodingPath& path) {
  if (json.is_boolean()) return RawScalar(json.get<bool>());
  if (json.is_number()) {
    if (const auto whole = exactInt(json)) return RawScalar(*whole);
    return RawScalar(decodeDouble(json, path));
  }
  return RawScalar(decodeString(json, path));
}

// Converts only from the matching alternative, with one widening: a real setting takes an integer
// option (3 becomes 3.0), while an integer setting refuses a double. Any mismatch, and every
// dictionary or array type, gives none.
std::optional<PreferenceValue> RawScalar::preferenceValue(SettingValueType type) const {
  switch (type) {
    case SettingValueType::boolean:
      if (const auto* v = std::get_if<bool>(&value_)) return PreferenceValue::boolean(*v);
      break;
    case SettingValueType::integer:
      if (const auto* v = std::get_if<std::int64_t>(&value_)) return PreferenceValue::integer(*v);
      break;
    case SettingValueType::real:
      if (const auto* v = std::get_if<double>(&value_)) return PreferenceValue::real(*v);
      if (const auto* v = std::get_if<std::int64_t>(&value_)) return PreferenceValue::real(static_cast<double>(*v));
      break;
    case SettingValueType::string:
      if (const auto* v = std::get_if<std::string>(&value_)) return PreferenceValue::string(*v);
      break;
    case SettingValueType::dictionary:
    case SettingValueType::array: break;
  }
  return std::nullopt;
}

RawControlSpec RawControlSpec::fromJson(const Json& json, const CodingPath& path) {
  RawControlSpec spec;
  // A bare string names a simple kind; it is not checked until resolve.
  if (json.is_string()) {
    spec.simple = json.get<std::string>();
    return spec;
  }
  requireObject(json, path);
  // Absent or null members are skipped, so an object may carry a choice, a slider, both or
  // neither.
  if (const Json* choice = optionalMember(json, "choice")) {
    const auto choicePath = appending(path, "choice");
    requireArray(*choice, choicePath);
    std::vector<RawOption> options;
    for (std::size_t i = 0; i < choice->size(); ++i) {
      const auto optionPath = appending(choicePath, i);
      const Json& option = (*choice)[i];
      // Each option needs both a value and a label; an error's path names the option, such as
      // choice / Index 2 / value.
      options.push_back({RawScalar::fromJson(member(option, "value", optionPath), appending(optionPath, "value")),
                         requiredString(option, "label", optionPath)});
    }
    spec.choice = std::move(options);
  }
  if (const Json* slider = optionalMember(json, "slider")) {
    const auto sliderPath = appending(path, "slider");
    RawRange range;
    range.min = decodeDouble(member(*slider, "min", sliderPath), appending(sliderPath, "min"));
    range.max = decodeDouble(member(*slider, "max", sliderPath), appending(sliderPath, "max"));
    if (const Json* step = optionalMember(*slider, "step")) range.step = decodeDouble(*step, appending(sliderPath, "step"));
    spec.slider = range;
  }
  return spec;
}

SettingControl RawControlSpec::resolve(const std::string& settingID, SettingValueType type) const {
  // Precedence is simple, then choice, then slider: a spec carrying both a choice and a slider
  // becomes a choice.
  if (simple) {
    if (*simple == "toggle") return SettingControl::toggle();
    if (*simple == "text") return SettingControl::text();
    if (*simple == "color") return SettingControl::color();
    if (*simple == "folder") return SettingControl::folder();
    throw ControlError::unknownControl(settingID, *simple);
  }
  if (choice) {
    if (choice->empty()) throw ControlError::emptyChoiceList(settingID);
    std::vector<ControlOption> options;
    options.reserve(choice->size());
    for (const auto& option : *choice) {
      auto value = option.value.preferenceValue(type);
      if (!value) throw ControlError::choiceTypeMismatch(settingID);
      options.push_back({std::move(*value), option.label});
    }
    return SettingControl::choice(std::move(options));
  }
  if (slider) {
    // The negated test also rejects min == max and NaN bounds.
    if (!(slider->min < slider->max)) throw ControlError::invertedRange(settingID);
    // A missing step becomes 1.0.
    return SettingControl::slider({slider->min, slider->max, slider->step.value_or(1.0)});
  }
  return SettingControl::defaultFor(type);
}

}  // namespace amberloom
