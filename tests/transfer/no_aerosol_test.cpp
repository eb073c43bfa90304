// Aerosol model 0 puts no aerosol in the atmosphere, whatever 550 nm depth the
// deck gives: the mixed atmosphere is the molecular one at every discrete
// wavelength, and the run's results do not depend on that depth.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "atmosphere/profiles.h"
#include "tests/aerosol/aerosol_test_support.h"
#include "tests/api/deck_test_support.h"
#include "tests/transfer/solver_test_support.h"
#include "transfer/discom.h"

namespace dov {
namespace {

struct NoAerosolCase {
  const char* name;
  int sensor_code;
  float sensor_height, aod550, aod550_plane;
  bool user_profile;  // two layers of model 0, 0.2 below 1 km and 0.1 up to 3 km
};

TEST(NoAerosol, MixedAtmosphereIsTheMolecularOneWhateverTheDepth) {
  for (const NoAerosolCase& c : {
           NoAerosolCase{"satellite, depth 0.3", 4, 1000.0f, 0.3f, 0.3f, false},
           NoAerosolCase{"plane at 3 km, depth 1.0", 2, 3.0f, 1.0f, 0.6f, false},
           NoAerosolCase{"satellite, user profile", 4, 1000.0f, 0.3f, 0.3f, true},
       }) {
    SCOPED_TRACE(c.name);
    test::TestGrid tg{9, 17};  // a coarse grid keeps the solver calls short
    test::AerosolRecords aerosol;
    aerosol.run(0, test::fractions(0.0f, 0.0f, 0.0f, 0.0f), -0.3f);
    DoviAtm atm;
    us62(atm);
    DoviDel del;
    MultOrder order;
    DoviFfu ffu;
    ffu.wl_inf = ffu.wl_sup = 0.443f;  // the wavelength where aer_ext holds a 1
    auto polar = std::make_unique<DoviPolar>();
    AeroProf prof;
    if (c.user_profile) {
      prof.n_aer_layers = 2;
      prof.aer_alt(0) = 3.0f;
      prof.aer_alt(1) = 1.0f;
      prof.aer_alt(2) = 0.0f;
      prof.aer_od55(1) = 0.1f;
      prof.aer_od55(2) = 0.2f;
    }
    DoviIer ier;
    std::ostringstream out;
    Report report{out};
    DoviDisc d;
    d.wl_disc = test::discrete_wavelengths();
    const SolverGridSlots grid{tg.half_count, tg.az_count, tg.dir_grid, tg.cos_weights, tg.az_grid};
    const DiscomRecords rec{
        ffu,    atm,  *aerosol.aer, *aerosol.phase, del, order, aerosol.num_quad,
        *polar, prof, ier,          report};
    const DiscomInputs in{c.sensor_code,
                          0,
                          c.user_profile ? 1 : 0,
                          0.6f,
                          0.85f,
                          c.aod550,
                          c.aod550_plane,
                          c.sensor_height,
                          1.0f,
                          0.7f,
                          1};
    const WlFlags computed = discom(in, 20, grid, rec, d);
    ASSERT_EQ(ier.error_flag, 0);

    for (int l = 3; l <= 5; ++l) {
      ASSERT_TRUE(computed(l)) << l;
      for (auto field :
           {&DoviDisc::rho_atm, &DoviDisc::rho_atm_q, &DoviDisc::rho_atm_u, &DoviDisc::tdir_down,
            &DoviDisc::tdif_down, &DoviDisc::tdir_up, &DoviDisc::tdif_up, &DoviDisc::sph_alb}) {
        EXPECT_EQ((d.*field)(2, l), (d.*field)(1, l)) << l;
      }
      EXPECT_EQ(d.rho_atm(3, l), 0.0f) << l;
      // The aerosol-alone atmosphere is empty: full direct transmission,
      // nothing diffuse, no spherical albedo.
      EXPECT_EQ(d.tdir_down(3, l), 1.0f) << l;
      EXPECT_EQ(d.tdif_down(3, l), 0.0f) << l;
      EXPECT_EQ(d.tdir_up(3, l), 1.0f) << l;
      EXPECT_EQ(d.tdif_up(3, l), 0.0f) << l;
      EXPECT_EQ(d.sph_alb(3, l), 0.0f) << l;
    }
  }
}

TEST(NoAerosol, ReportDoesNotDependOnTheDeckDepth) {
  // A monochromatic run at 0.443 um; a depth of 1.0 at 550 nm against no
  // aerosol amount at all.
  testing::Deck deck{.aerosol = "0\n", .amount = "0\n1.0\n", .band = "-1\n0.443\n"};
  const testing::SceneResult with_depth = testing::run_deck(deck.str());
  deck.amount = "-1\n";
  const testing::SceneResult without = testing::run_deck(deck.str());
  ASSERT_EQ(with_depth.status, 0);
  ASSERT_EQ(without.status, 0);
  EXPECT_EQ(with_depth.report, without.report);
}

}  // namespace
}  // namespace dov
