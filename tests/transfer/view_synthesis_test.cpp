// One solver call for several view directions gives each view and relative
// azimuth exactly what a call with that view alone gives: the orders and the
// Fourier terms stop, for each view, where its own call stops them.
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <vector>

#include "tests/transfer/solver_test_support.h"
#include "transfer/iso.h"
#include "transfer/os.h"
#include "transfer/ospol.h"
#include "transfer/solver_divergence.h"

namespace dov {
namespace {

using test::TestGrid;
using test::TestRecords;

enum class Solver { os, ospol, iso };

// One atmosphere and sun, run both by the shared call and by the single calls. Cosines are given
// positive; the sign the solver needs is applied when the direction grid is filled.
struct Case {
  const char* name;
  Solver solver;
  float tau_aer, tau_ray, ssa;
  float sensor_height;  // 1000 above the atmosphere, else a plane
  float mu_s;
  double hg;      // Henyey-Greenstein asymmetry of the aerosol
  int max_order;  // 0: the default
};

const Case cases[] = {
    {"os aerosol and molecules", Solver::os, 0.3f, 0.1f, 0.9f, 1000.0f, 0.55f, 0.7, 0},
    {"os thick aerosol", Solver::os, 3.0f, 0.2f, 0.99f, 1000.0f, 0.3f, 0.6, 0},
    {"os plane sensor", Solver::os, 0.4f, 0.15f, 0.95f, 3.0f, 0.8f, 0.7, 0},
    {"os sun at the zenith", Solver::os, 0.2f, 0.1f, 0.9f, 1000.0f, 1.0f, 0.7, 0},
    {"os capped orders", Solver::os, 1.0f, 0.1f, 1.0f, 1000.0f, 0.6f, 0.7, 3},
    {"ospol molecules", Solver::ospol, 0.0f, 0.25f, 1.0f, 1000.0f, 0.6f, 0.0, 0},
    {"ospol aerosol and molecules", Solver::ospol, 0.5f, 0.1f, 0.9f, 1000.0f, 0.45f, 0.7, 0},
    {"ospol plane sensor", Solver::ospol, 0.3f, 0.2f, 0.95f, 2.0f, 0.7f, 0.6, 0},
    {"ospol capped orders", Solver::ospol, 2.0f, 0.1f, 1.0f, 1000.0f, 0.5f, 0.7, 4},
    {"iso aerosol and molecules", Solver::iso, 0.5f, 0.1f, 0.9f, 1000.0f, 0.6f, 0.7, 0},
    {"iso plane sensor", Solver::iso, 0.3f, 0.2f, 0.95f, 4.0f, 0.6f, 0.6, 0},
    {"os diverging column", Solver::os, 80.0f, 0.1f, 1.0f, 1000.0f, 0.5f, 0.7, 0},
};

// Views, with a repeated one, nadir and a grazing one; azimuths by view.
const std::vector<float> view_cosines = {0.9f, 0.3f, 1.0f, 0.9f, 0.62f, 0.12f};
const std::vector<float> azimuths = {0.0f, 0.7f, 3.1415927f, 2.2f, 5.9f};

// Compares representations rather than values: 0 and -0 count as different, and a NaN equals a NaN
// with the same bits, so even a rounding difference in the last digit is caught.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Result of a one-view call. q and u stay 0 for os and iso, and all three stay 0 when the solver
// diverged, so threw has to be looked at first.
struct Single {
  float i = 0, q = 0, u = 0;
  bool threw = false;
};

// Reference value for one view and azimuth. Grid and records are built anew on each call, so
// nothing left by an earlier solver run can influence it. Only SolverDivergence is turned into a
// result; another exception would end the test.
Single single_call(const Case& c, float mu_v, float azimuth) {
  TestGrid tg;
  TestRecords rec;
  rec.num_quad.n_quad = 43;
  if (c.max_order > 0) rec.multorder.max_order = c.max_order;
  // Needs n_quad to be set already, because the phase function is tabulated and expanded at that
  // many angles.
  test::set_henyey_greenstein(rec, c.hg);
  Single out;
  try {
    if (c.solver == Solver::iso) {
      // iso takes the direction in slot 0 with a positive sign, whereas set_geometry stores -mu_s
      // there for os and ospol. The azimuth is not used on this path.
      tg.dir_grid(0) = c.mu_s;
      tg.dir_grid(-tg.half_count) = -mu_v;
      tg.dir_grid(tg.half_count) = mu_v;
      IsoSums x;
      x.fill(0.0f);
      EXPECT_TRUE(iso(0, c.tau_aer, c.tau_ray, c.ssa, c.tau_aer, c.tau_ray, c.sensor_height, 30,
                      tg.half_count, tg.dir_grid, tg.cos_weights, x, rec.records()));
      out.i = x(-1);
      return out;
    }
    tg.set_geometry(c.mu_s, mu_v);
    if (c.solver == Solver::os) {
      EXPECT_TRUE(os(0, c.tau_aer, c.tau_ray, c.ssa, c.tau_aer, c.tau_ray, c.sensor_height, azimuth,
                     30, tg.grid(), tg.i_field(), rec.records()));
    } else {
      EXPECT_TRUE(ospol(0, c.tau_aer, c.tau_ray, c.ssa, c.tau_aer, c.tau_ray, c.sensor_height,
                        azimuth, 30, tg.grid(), tg.i_field(), tg.q_field(), tg.u_field(),
                        rec.records()));
    }
  } catch (const SolverDivergence&) {
    out.threw = true;
    return out;
  }
  const int hc = tg.half_count;
  // The view is read at direction -hc, the slot where set_geometry put -mu_v.
  out.i = tg.I(-hc, 1);
  out.q = tg.Q(-hc, 1);
  out.u = tg.U(-hc, 1);
  return out;
}

TEST(ViewSynthesis, EveryViewAndAzimuthIsItsOwnCall) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid tg;
    TestRecords rec;
    rec.num_quad.n_quad = 43;
    if (c.max_order > 0) rec.multorder.max_order = c.max_order;
    test::set_henyey_greenstein(rec, c.hg);
    const int hc = tg.half_count;
    const int n = static_cast<int>(view_cosines.size());
    // The views take the slots from hc outwards: with hc = 25 and 6 views, top is 30, and view v
    // sits at 25 + v and -(25 + v).
    const int top = hc + n - 1;
    DynOffsetArray<float> dir(-top, top);
    // Copies the Gauss directions -24 to 24. Slot 0 is copied too, then overwritten with the solar
    // direction.
    for (int j = -(hc - 1); j <= hc - 1; ++j) dir(j) = tg.dir_grid(j);
    dir(0) = c.solver == Solver::iso ? c.mu_s : -c.mu_s;
    ViewSynthesis views;
    views.count = n;
    for (int v = 0; v < n; ++v) {
      dir(hc + v) = view_cosines[static_cast<std::size_t>(v)];
      dir(-(hc + v)) = -view_cosines[static_cast<std::size_t>(v)];
      // Offset of this view's first entry in the flat azimuth list.
      views.first_azimuth.push_back(static_cast<int>(views.azimuth.size()));
      // Views take different sets of azimuths (the first all of them).
      for (std::size_t a = 0; a < azimuths.size(); ++a) {
        // With 5 azimuths the views get 5, 2, 3, 2, 3 and 2 entries, so the offsets are 0, 5, 7,
        // 10, 12, 15 and the total is 17. View 3 repeats the cosine of view 0 at azimuths 0.7 and
        // 2.2, so two slots must yield the same bits.
        if (v == 0 || (a + static_cast<std::size_t>(v)) % 2 == 0) {
          views.azimuth.push_back(azimuths[a]);
        }
      }
    }
    // Closing offset, so that the range of view v ends at first_azimuth[v + 1] for the last view
    // as well.
    views.first_azimuth.push_back(static_cast<int>(views.azimuth.size()));
    // Comes after the lists are complete, as the outputs are read below with one entry per
    // azimuth.
    views.resize_outputs();
    // Only the directions are widened; the weights keep the range -hc to hc.
    const SolverGrid grid{hc, tg.az_count, dir, tg.cos_weights, tg.az_grid};
    bool ok = false;
    switch (c.solver) {
      case Solver::os:
        ok = os(0, c.tau_aer, c.tau_ray, c.ssa, c.tau_aer, c.tau_ray, c.sensor_height, 30, grid,
                views, rec.records());
        break;
      case Solver::ospol:
        ok = ospol(0, c.tau_aer, c.tau_ray, c.ssa, c.tau_aer, c.tau_ray, c.sensor_height, 30, grid,
                   views, rec.records());
        break;
      case Solver::iso:
        ok = iso(0, c.tau_aer, c.tau_ray, c.ssa, c.tau_aer, c.tau_ray, c.sensor_height, 30, hc, dir,
                 tg.cos_weights, views, rec.records());
        break;
    }
    // Expected for the diverging column too: there the shared call reports through views.failure
    // for each view instead of throwing.
    ASSERT_TRUE(ok);
    int failures = 0;
    for (int v = 0; v < n; ++v) {
      const float mu_v = view_cosines[static_cast<std::size_t>(v)];
      for (int a = views.first_azimuth[static_cast<std::size_t>(v)];
           a < views.first_azimuth[static_cast<std::size_t>(v) + 1]; ++a) {
        const std::size_t k = static_cast<std::size_t>(a);
        const Single one = single_call(c, mu_v, views.azimuth[k]);
        SCOPED_TRACE(::testing::Message() << "mu_v " << mu_v << " azimuth " << views.azimuth[k]);
        // A view must fail exactly when its own call throws. Values of a failed view are not
        // compared.
        ASSERT_EQ(one.threw, views.failure[static_cast<std::size_t>(v)] != nullptr);
        if (one.threw) {
          ++failures;
          continue;
        }
        EXPECT_TRUE(same_bits(one.i, views.i[k])) << one.i << " " << views.i[k];
        if (c.solver == Solver::ospol) {
          EXPECT_TRUE(same_bits(one.q, views.q[k])) << one.q << " " << views.q[k];
          EXPECT_TRUE(same_bits(one.u, views.u[k])) << one.u << " " << views.u[k];
        }
      }
    }
    // The diverging columns diverge for their views.
    if (c.tau_aer > 50.0f) EXPECT_GT(failures, 0);
  }
}

}  // namespace
}  // namespace dov
