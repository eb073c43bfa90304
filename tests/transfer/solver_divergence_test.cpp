#include "transfer/solver_divergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/transfer/solver_test_support.h"
#include "tests/transfer/water_cloud.h"
#include "transfer/os.h"
#include "transfer/ospol.h"

namespace dov {
namespace {

using test::TestGrid;
using test::TestRecords;

enum class Solver { os, ospol, iso };

const char* name(Solver s) { return s == Solver::os ? "os" : s == Solver::ospol ? "ospol" : "iso"; }

// Light leaving a conservative cloud of depth tau (no molecules) under a
// zenith sun, seen from space, in units of the incident flux: the sun's
// reflected and transmitted light (os, ospol: upward flux at the top, diffuse
// and direct flux at the ground), or the light of a unit radiance at the
// ground that leaves through the top or returns to it (iso).
double light_out(Solver solver, TestRecords& rec, float tau) {
  TestGrid tg;
  tg.set_geometry(1.0f, 1.0f);
  auto out_flux = [&] { return test::plane_albedo(tg, 1.0) + 2.0 * tg.I(0, 1) + std::exp(-tau); };
  switch (solver) {
    case Solver::os:
      EXPECT_TRUE(os(0, tau, 0.0f, 1.0f, tau, 0.0f, 1000.0f, 0.0f, 30, tg.grid(), tg.i_field(),
                     rec.records()));
      return out_flux();
    case Solver::ospol:
      EXPECT_TRUE(ospol(0, tau, 0.0f, 1.0f, tau, 0.0f, 1000.0f, 0.0f, 30, tg.grid(), tg.i_field(),
                        tg.q_field(), tg.u_field(), rec.records()));
      return out_flux();
    case Solver::iso:
      break;
  }
  // iso: by reciprocity the total transmittance at mu = 1 and the spherical
  // albedo, each at most 1.
  const IsoSums x = test::iso_from_space(tg, rec, tau, 0.0f, 1.0f, 1.0f);
  return std::fmax(x(1), 2.0f * x(0));
}

struct CloudCase {
  int n_quad;  // angles of the phase-function table
  float tau;
  bool diverges;
};

TEST(SolverDivergence, ForwardPeakedCloudBeyondTheDirectionGridStopsEverySolver) {
  // The same water droplets tabulated at 83 angles (an expansion the solver
  // directions integrate exactly) and at 123 angles (degrees up to 120). The
  // second scatters more light than it receives: in a thick cloud the orders
  // grow (a depth-5 cloud under a sun 30 degrees from the zenith had a nadir
  // reflectance of 0.38 instead of about 0.23 and a spherical albedo of
  // 1.34), in a thin one they converge but send out more light than the cloud
  // scattered. Both are reported, naming the solver and the order; the
  // 83-angle cloud runs to its end without creating light.
  for (const CloudCase c :
       {CloudCase{83, 5.0f, false}, CloudCase{123, 5.0f, true}, CloudCase{123, 0.5f, true}}) {
    TestRecords rec;
    test::set_water_cloud(rec, c.n_quad);
    for (Solver s : {Solver::os, Solver::ospol, Solver::iso}) {
      const std::string label = std::string(name(s)) + " n_quad " + std::to_string(c.n_quad) +
                                " tau " + std::to_string(c.tau);
      if (!c.diverges) {
        EXPECT_LT(light_out(s, rec, c.tau), 1.001) << label;
        continue;
      }
      try {
        const double out = light_out(s, rec, c.tau);
        ADD_FAILURE() << label << ": no divergence reported, light out " << out;
      } catch (const SolverDivergence& e) {
        EXPECT_EQ(e.solver(), name(s)) << label;
        EXPECT_GE(e.order(), 2) << label;
        EXPECT_GT(e.value(), 1.001) << label;
        EXPECT_EQ(e.wavelength(), 0.0f) << label;
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(std::string(name(s)) + ": ", 0), 0u) << what;
        EXPECT_NE(what.find("order " + std::to_string(e.order())), std::string::npos) << what;
        if (c.tau < 1.0f) {
          EXPECT_EQ(e.kind(), SolverDivergence::Kind::energy_excess) << label;
        }
      }
    }
  }
}

TEST(SolverDivergence, LowSunIsNoAlarm) {
  // With the sun 87 degrees from the zenith the solar beam falls by e^-3
  // across the top layer, and its linear interpolation in depth puts more
  // light into the atmosphere than comes in. The series of orders is sound:
  // its budget counts from the light the first order scattered, not from the
  // incident flux.
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  test::set_henyey_greenstein(rec, 0.7, 0);
  tg.set_geometry(0.05f, 0.5f);
  EXPECT_TRUE(os(0, 2.0f, 0.0f, 1.0f, 2.0f, 0.0f, 1000.0f, 0.0f, 30, tg.grid(), tg.i_field(),
                 rec.records()));
}

}  // namespace
}  // namespace dov
