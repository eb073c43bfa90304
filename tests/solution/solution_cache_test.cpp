// A batch's solutions held in a bounded cache: a scene whose solution was
// left out solves it again, to the same result as its own run.
#include "solution/solution_cache.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "api/run_sequence.h"
#include "tests/api/deck_test_support.h"

namespace dov::testing {
namespace {

// The JSON document and report of the deck run with `cache`.
std::string run_with(const std::string& deck, SolutionCache* cache) {
  std::istringstream in(deck);
  std::ostringstream report;
  const RunOutcome out = execute_run(in, report, 1, Precision::standard, {}, cache);
  EXPECT_EQ(out.result.status, Status::completed) << out.result.message;
  return to_json(out.result, -1, false) + report.str();
}

TEST(SolutionCache, ALeftOutSolutionIsSolvedAgainToTheSameResult) {
  const std::string a = Deck{}.str();
  Deck other;
  other.geometry = "0\n40 0 20 90 6 21\n";
  const std::string b = other.str();
  Deck a_ground;
  a_ground.ground = "0\n0\n0\n0.3\n";
  SolutionCache one(1);
  const std::string first = run_with(a, &one);
  EXPECT_EQ(run_with(b, &one), run_with(b, nullptr));
  // a's solution was left out for b's: solved again.
  EXPECT_EQ(run_with(a, &one), first);
  EXPECT_EQ(one.stats().functions_solved, 3);
  // And kept: another ground takes it.
  EXPECT_EQ(run_with(a_ground.str(), &one), run_with(a_ground.str(), nullptr));
  EXPECT_EQ(one.stats().functions_solved, 3);
  EXPECT_EQ(one.stats().functions_reused, 1);
}

}  // namespace
}  // namespace dov::testing
