// A JSON Schema (2020-12) checker for the keywords docs/result.schema.json
// uses: type, enum, const, required, properties, additionalProperties
// (false or a schema), propertyNames, items, minItems, maxItems,
// maxProperties, minLength, minimum, dependentRequired, $ref to "#/$defs/...",
// allOf, anyOf, oneOf, not and if / then / else. Annotations (title,
// description, $schema, $defs) are skipped; any other keyword is reported as
// unsupported, so that a schema growing a keyword cannot pass unchecked.
#pragma once

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dov::testing {

// Checks a JSON value against a schema by walking both trees together and collecting a line of
// text for each violation. violations() starts check() at the root; check() handles the keywords
// that apply to any value and recurses into array items, check_object() does the same for members,
// and both append to the same vector, so one pass can report several violations. valid() runs
// check() into a throwaway vector where only a yes or no is wanted. The checker keeps its own copy
// of the schema, since resolve() hands out references into it.
class SchemaChecker {
 public:
  explicit SchemaChecker(nlohmann::json schema) : root_(std::move(schema)) {}

  // The violations of `doc`, each with the JSON pointer of the value.
  std::vector<std::string> violations(const nlohmann::json& doc) const {
    std::vector<std::string> out;
    check(root_, doc, "", out, 0);
    return out;
  }

 private:
  // A float with no fraction counts as an integer, as JSON Schema has it: 2.0 passes and 0.5 does
  // not. The isfinite test is needed because floor(infinity) equals infinity.
  static bool is_integer(const nlohmann::json& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d == std::floor(d);
  }

  // A type name outside these seven matches nothing, so a misspelt one in the schema shows up as a
  // type violation.
  static bool has_type(const nlohmann::json& v, const std::string& t) {
    if (t == "object") return v.is_object();
    if (t == "array") return v.is_array();
    if (t == "string") return v.is_string();
    if (t == "boolean") return v.is_boolean();
    if (t == "null") return v.is_null();
    if (t == "number") return v.is_number();
    if (t == "integer") return is_integer(v);
    return false;
  }

  // JSON equality where numbers compare by value (1 and 1.0 are equal).
  static bool equal(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
  }

  // Returns a reference, either into root_ or to the static empty schema, so nothing dangles in
  // the caller. The empty schema accepts every value; a bad reference therefore yields its own
  // message and no further ones.
  const nlohmann::json& resolve(const std::string& ref, const std::string& at,
                                std::vector<std::string>& out) const {
    static const nlohmann::json empty = nlohmann::json::object();
    const std::string head = "#/$defs/";
    if (ref.rfind(head, 0) != 0) {
      out.push_back(at + ": unsupported $ref " + ref);
      return empty;
    }
    const std::string name = ref.substr(head.size());
    // Both contains() calls must come before the lookup below: operator[] on a const json does not
    // insert, and a missing key there is undefined behaviour.
    if (!root_.contains("$defs") || !root_["$defs"].contains(name)) {
      out.push_back(at + ": $ref to a missing definition " + ref);
      return empty;
    }
    return root_["$defs"][name];
  }

  // For the keywords that ask only whether a subschema matches. Its messages are dropped, so a
  // branch that fails under anyOf, oneOf, not or if leaves nothing in the caller's list.
  bool valid(const nlohmann::json& schema, const nlohmann::json& v, const std::string& at,
             int depth) const {
    std::vector<std::string> tmp;
    check(schema, v, at, tmp, depth);
    return tmp.empty();
  }

  void check(const nlohmann::json& s, const nlohmann::json& v, const std::string& at,
             std::vector<std::string>& out, int depth) const {
    // The root's pointer is empty and is shown as "/". Children are built from at, not from where,
    // which gives "/steps/0" instead of "//steps/0".
    const std::string where = at.empty() ? "/" : at;
    // Ends a $ref that leads back to itself: each recursive call adds 1 to depth, so such a loop
    // is reported at depth 65 instead of exhausting the stack.
    if (depth > 64) {
      out.push_back(where + ": schema nesting beyond 64 levels");
      return;
    }
    // In JSON Schema true accepts every value and false none; this must precede the object test,
    // which would reject both.
    if (s.is_boolean()) {
      if (!s.get<bool>()) out.push_back(where + ": no value is allowed here");
      return;
    }
    if (!s.is_object()) {
      out.push_back(where + ": the schema is neither an object nor a boolean");
      return;
    }
    static const std::set<std::string> known = {
        "$schema",       "$id",       "$defs",      "title",
        "description",   "$comment",  "type",       "enum",
        "const",         "required",  "properties", "additionalProperties",
        "propertyNames", "items",     "minItems",   "maxItems",
        "maxProperties", "minLength", "minimum",    "dependentRequired",
        "$ref",          "allOf",     "anyOf",      "oneOf",
        "not",           "if",        "then",       "else"};
    for (auto it = s.begin(); it != s.end(); ++it) {
      if (!known.count(it.key())) out.push_back(where + ": unsupported keyword " + it.key());
    }

    // Keywords beside $ref still apply, so this adds the target's violations and goes on with the
    // same value.
    if (s.contains("$ref")) check(resolve(s["$ref"], where, out), v, at, out, depth + 1);
    if (s.contains("type")) {
      const nlohmann::json& t = s["type"];
      bool ok = false;
      if (t.is_string()) {
        ok = has_type(v, t);
      } else {
        // A list of types is satisfied by any one of them.
        for (const auto& x : t) ok = ok || has_type(v, x);
      }
      if (!ok) {
        out.push_back(where + ": " + v.dump() + " is not of type " + t.dump());
        // A value of the wrong type gets this one message, without follow-ups from the keywords
        // below.
        return;
      }
    }
    if (s.contains("enum")) {
      bool ok = false;
      for (const auto& x : s["enum"]) ok = ok || equal(x, v);
      if (!ok) out.push_back(where + ": " + v.dump() + " is not one of " + s["enum"].dump());
    }
    if (s.contains("const") && !equal(s["const"], v)) {
      out.push_back(where + ": " + v.dump() + " is not " + s["const"].dump());
    }
    // A keyword meant for one type ignores the others, so {"minimum": 0} alone accepts a string.
    // The same holds for the length, item and member limits below.
    if (s.contains("minimum") && v.is_number() && v.get<double>() < s["minimum"].get<double>()) {
      out.push_back(where + ": " + v.dump() + " is below the minimum " + s["minimum"].dump());
    }
    if (s.contains("minLength") && v.is_string()) {
      // Code points, not bytes.
      std::size_t n = 0;
      // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "é" is C3 A9, where
      // C3 counts and A9 does not, giving length 1.
      for (unsigned char ch : v.get<std::string>()) n += (ch & 0xC0) != 0x80;
      if (n < s["minLength"].get<std::size_t>()) {
        out.push_back(where + ": the string is shorter than " + s["minLength"].dump());
      }
    }
    if (v.is_object()) check_object(s, v, at, out, depth);
    if (v.is_array()) {
      if (s.contains("minItems") && v.size() < s["minItems"].get<std::size_t>()) {
        out.push_back(where + ": fewer items than " + s["minItems"].dump());
      }
      if (s.contains("maxItems") && v.size() > s["maxItems"].get<std::size_t>()) {
        out.push_back(where + ": more items than " + s["maxItems"].dump());
      }
      if (s.contains("items")) {
        for (std::size_t i = 0; i < v.size(); ++i) {
          check(s["items"], v[i], at + "/" + std::to_string(i), out, depth + 1);
        }
      }
    }
    if (s.contains("allOf")) {
      // Every branch must hold, so their violations go straight into out and keep their detail.
      for (const auto& sub : s["allOf"]) check(sub, v, at, out, depth + 1);
    }
    if (s.contains("anyOf")) {
      bool ok = false;
      for (const auto& sub : s["anyOf"]) ok = ok || valid(sub, v, at, depth + 1);
      if (!ok) out.push_back(where + ": matches none of anyOf");
    }
    if (s.contains("oneOf")) {
      int n = 0;
      // Unlike anyOf, this cannot stop at the first match: a second one makes n 2, which is a
      // violation too.
      for (const auto& sub : s["oneOf"]) n += valid(sub, v, at, depth + 1) ? 1 : 0;
      if (n != 1) out.push_back(where + ": matches " + std::to_string(n) + " of oneOf, not 1");
    }
    if (s.contains("not") && valid(s["not"], v, at, depth + 1)) {
      out.push_back(where + ": matches the schema under not");
    }
    if (s.contains("if")) {
      // The condition only selects a branch and never adds a violation itself. With no matching
      // then or else, the value passes.
      if (valid(s["if"], v, at, depth + 1)) {
        if (s.contains("then")) check(s["then"], v, at, out, depth + 1);
      } else if (s.contains("else")) {
        check(s["else"], v, at, out, depth + 1);
      }
    }
  }

  void check_object(const nlohmann::json& s, const nlohmann::json& v, const std::string& at,
                    std::vector<std::string>& out, int depth) const {
    const std::string where = at.empty() ? "/" : at;
    if (s.contains("required")) {
      for (const auto& name : s["required"]) {
        if (!v.contains(name.get<std::string>())) {
          out.push_back(where + ": the required member " + name.dump() + " is missing");
        }
      }
    }
    if (s.contains("maxProperties") && v.size() > s["maxProperties"].get<std::size_t>()) {
      out.push_back(where + ": more members than " + s["maxProperties"].dump());
    }
    if (s.contains("dependentRequired")) {
      for (auto it = s["dependentRequired"].begin(); it != s["dependentRequired"].end(); ++it) {
        // The rule binds only when the key is present: {"error": ["name"]} asks nothing of an
        // object without error.
        if (!v.contains(it.key())) continue;
        for (const auto& name : it.value()) {
          if (!v.contains(name.get<std::string>())) {
            out.push_back(where + ": " + name.dump() + " must come with \"" + it.key() + "\"");
          }
        }
      }
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string member = at + "/" + it.key();
      const bool declared = s.contains("properties") && s["properties"].contains(it.key());
      // additionalProperties governs only members that properties does not list.
      if (declared) {
        check(s["properties"][it.key()], it.value(), member, out, depth + 1);
      } else if (s.contains("additionalProperties")) {
        const nlohmann::json& extra = s["additionalProperties"];
        // A plain false is caught here so that the message names the member; check() would say
        // only that no value is allowed. A true goes on to check(), which accepts it at once.
        if (extra.is_boolean() && !extra.get<bool>()) {
          out.push_back(where + ": the member \"" + it.key() + "\" is not allowed");
        } else {
          check(extra, it.value(), member, out, depth + 1);
        }
      }
      if (s.contains("propertyNames")) {
        // The key is wrapped as a JSON string, so ordinary keywords such as enum or minLength can
        // judge it.
        check(s["propertyNames"], nlohmann::json(it.key()), member, out, depth + 1);
      }
    }
  }

  nlohmann::json root_;
};

// The checker of docs/result.schema.json, read once.
inline const SchemaChecker& result_schema() {
  // Initialised on the first call and shared by later ones. If the file cannot be opened the text
  // stays empty and parse() throws, so a missing schema cannot pass for one that accepts
  // everything.
  static const SchemaChecker checker = [] {
    std::ifstream in(std::string(DOV_SOURCE_DIR) + "/docs/result.schema.json");
    std::stringstream text;
    text << in.rdbuf();
    return SchemaChecker(nlohmann::json::parse(text.str()));
  }();
  return checker;
}

}  // namespace dov::testing
