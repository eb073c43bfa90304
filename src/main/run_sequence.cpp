#include "main/run_sequence.h"

#include <exception>
#include <memory>

#include "main/deck_reader.h"
#include "main/run.h"
#include "main/report.h"
#include "spectra/equivwl.h"

namespace dov {

bool read_and_prepare(Run& run, DeckReader& deck) {
  RunConfig& c = run.cfg;
  RunDerived& d = run.derived;

  // Geometry: the angles, from the deck or from a satellite mode.
  deck.read_geometry(run);
  if (run.dovi_ier.error_flag == 1) return false;

  deck.read_atmosphere(run);

  d.pol_mode = 1;
  deck.read_aerosol_model(run);
  deck.read_aerosol_amount(run);

  deck.read_target_altitude(run);

  deck.read_sensor_altitude(run);
  if (c.sensor_code == 2 || c.sensor_code == 8) {
    if (run.dovi_ier.error_flag == 1) return false;
    deck.read_plane_aerosol(run);
  }

  run.dovi_ffu.filter.fill(1.0f);
  deck.read_band(run);
  d.wl_eq = c.band_code == -1 ? c.wl_mono
                              : equivwl(c.first_step, c.last_step, step, run.dovi_ffu, run.report);

  deck.read_ground_type(run);
  if (c.ground_inhomogeneous <= 0) {
    deck.read_brdf_flag(run);
    if (c.brdf_flag <= 0) {
      deck.read_lambertian_ground(run);
    } else {
      deck.read_brdf_model(run);
    }
  } else {
    deck.read_inhomogeneous_ground(run);
  }

  deck.read_correction(run);
  deck.read_surface_polarization(run);
  return true;
}

int run_scene(std::istream& deck, std::ostream& report, std::ostream& errors) {
  // The run's records are large (phase tables): keep them off the stack.
  auto run = std::make_unique<Run>(report);
  startup(*run);
  DeckReader reader(deck);
  try {
    if (!read_and_prepare(*run, reader)) {
      report.flush();
      return 0;
    }
    write_conditions(*run);
  } catch (const InputError& e) {
    report.flush();
    errors << "dov: " << e.what() << '\n';
    return 2;
  } catch (const ModelStop&) {
    report.flush();
    return 0;
  } catch (const std::exception& e) {
    // A state the input checks should have made impossible: say so plainly
    // rather than abort.
    report.flush();
    errors << "dov: internal error: " << e.what() << '\n';
    return 3;
  }
  report.flush();
  return 0;
}

}  // namespace dov
