// The JSON Schema checker of the run properties, on small schemas of the
// keywords docs/result.schema.json uses, and on the result schema itself.
#include "tests/output/schema_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dov/dov.h"

namespace dov::testing {
namespace {

using nlohmann::json;

// Exercises the checker first on a small schema that combines its keywords, then on the real
// result schema. The documents for the small schema go through check(), which returns the list of
// violations: empty for a valid document, exactly one for each faulty one. In this schema status
// drives the condition: "input_error" requires error, any other value forbids it, and error in
// turn requires name. An absent status also satisfies the if, because properties says nothing
// about missing members.
const char* const kSchema = R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "type": "object",
  "additionalProperties": false,
  "required": ["status", "code"],
  "properties": {
    "status": {"enum": ["completed", "input_error"]},
    "code": {"type": "integer", "minimum": 0},
    "name": {"type": "string", "minLength": 2},
    "steps": {"type": "array", "minItems": 1, "maxItems": 2, "items": {"$ref": "#/$defs/Step"}},
    "error": {"type": "object"}
  },
  "dependentRequired": {"error": ["name"]},
  "if": {"properties": {"status": {"const": "input_error"}}},
  "then": {"required": ["error"]},
  "else": {"not": {"required": ["error"]}},
  "$defs": {
    "Step": {
      "oneOf": [
        {"type": "number"},
        {"type": "object", "required": ["wl"], "propertyNames": {"enum": ["wl", "r"]}}
      ]
    }
  }
})";

std::vector<std::string> check(const std::string& doc) {
  return SchemaChecker(json::parse(kSchema)).violations(json::parse(doc));
}

// The first document takes the else branch, and its two steps match one oneOf branch each: 0.5 the
// number, the object the other. The second takes the then branch, with name present because error
// demands it, and has 2.0 accepted as an integer.
TEST(SchemaCheck, AcceptsAValidDocument) {
  EXPECT_EQ(check(R"({"status": "completed", "code": 3, "steps": [0.5, {"wl": 1, "r": 2}]})"),
            std::vector<std::string>{});
  EXPECT_EQ(check(R"({"status": "input_error", "code": 2.0, "error": {}, "name": "ab"})"),
            std::vector<std::string>{});
}

// Each document breaks one rule and keeps the others, so a new case must be valid in all other
// respects. The "else branch" case, for example, carries name; without it dependentRequired would
// add a second violation.
TEST(SchemaCheck, FindsEveryKindOfFault) {
  struct Case {
    const char* what;
    const char* doc;
    const char* words;  // in the one violation
  } cases[] = {
      {"wrong enum", R"({"status": "stopped", "code": 0})", "is not one of"},
      {"missing required member", R"({"status": "completed"})", "\"code\" is missing"},
      {"extra member", R"({"status": "completed", "code": 0, "extra": 1})",
       "\"extra\" is not allowed"},
      {"real for an integer", R"({"status": "completed", "code": 0.5})", "is not of type"},
      {"below the minimum", R"({"status": "completed", "code": -1})", "below the minimum"},
      {"short string", R"({"status": "completed", "code": 0, "name": "a"})", "shorter than"},
      {"empty array", R"({"status": "completed", "code": 0, "steps": []})", "fewer items"},
      {"long array", R"({"status": "completed", "code": 0, "steps": [1, 2, 3]})", "more items"},
      {"item of no branch", R"({"status": "completed", "code": 0, "steps": ["x"]})",
       "matches 0 of oneOf"},
      {"member name", R"({"status": "completed", "code": 0, "steps": [{"wl": 1, "q": 1}]})",
       "matches 0 of oneOf"},
      {"then branch", R"({"status": "input_error", "code": 2})", "\"error\" is missing"},
      {"else branch", R"({"status": "completed", "code": 0, "error": {}, "name": "ab"})",
       "matches the schema under not"},
      {"dependent member", R"({"status": "input_error", "code": 2, "error": {}})",
       "must come with \"error\""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> v = check(c.doc);
    // An ASSERT, because v[0] below needs an element; it ends the whole test, so later cases do
    // not run.
    ASSERT_EQ(v.size(), 1u) << c.what << ": " << ::testing::PrintToString(v);
    EXPECT_NE(v[0].find(c.words), std::string::npos) << c.what << ": " << v[0];
  }
}

TEST(SchemaCheck, RefusesKeywordsItDoesNotKnow) {
  // The value "abc" satisfies the type, which leaves the unknown keyword as the one possible
  // violation.
  const SchemaChecker checker(json::parse(R"({"type": "string", "pattern": "^a"})"));
  const std::vector<std::string> v = checker.violations(json("abc"));
  ASSERT_EQ(v.size(), 1u);
  EXPECT_NE(v[0].find("unsupported keyword pattern"), std::string::npos) << v[0];
}

// The result schema: a real document passes, and broken copies of it fail
// where they are broken.
TEST(SchemaCheck, ResultSchemaJudgesRealDocuments) {
  const std::string deck =
      "0\n40 100 10 250 7 23\n2\n1\n15\n0\n-1000\n-1\n0.55\n0\n0\n0\n0.25\n-1\n";
  // The output is parsed back from its serialised form, so the schema judges the JSON as a reader
  // would receive it.
  const json doc = json::parse(to_json(simulate(deck, Options{.threads = 1})));
  EXPECT_EQ(result_schema().violations(doc), std::vector<std::string>{});

  // Each broken copy starts from the document that has just passed, so a violation can come only
  // from the one change made to it.
  json bad_code = doc;
  bad_code["conditions"]["surface_polarization"]["code"] = 4;
  EXPECT_FALSE(result_schema().violations(bad_code).empty());
  json missing = doc;
  // Erasing a key that is not there does nothing; if the member were renamed, the copy would stay
  // valid and the expectation would fail.
  missing["results"].erase("apparent_reflectance");
  EXPECT_FALSE(result_schema().violations(missing).empty());
  json extra = doc;
  extra["results"]["apparent_reflectance_x"] = 0.1;
  EXPECT_FALSE(result_schema().violations(extra).empty());

  // The schema must also accept the document of this shorter deck. Comparing with an empty vector,
  // not testing empty(), prints the violations on failure.
  const json refused = json::parse(to_json(simulate("0\n40 100 10 250 7 23\n9\n")));
  EXPECT_EQ(result_schema().violations(refused), std::vector<std::string>{});
}

}  // namespace
}  // namespace dov::testing
