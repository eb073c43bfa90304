#include "api/run_sequence.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ios>
#include <memory>
#include <stdexcept>
#include <string>

#include "aerosol/aeroso.h"
#include "aerosol/oda550.h"
#include "atmosphere/altitude_cuts.h"
#include "atmosphere/profile_checks.h"
#include "atmosphere/profiles.h"
#include "deck/deck_reader.h"
#include "geometry/derived_geometry.h"
#include "geometry/satellite_geometry.h"
#include "geometry/sun_distance.h"
#include "output/report.h"
#include "output/result_builder.h"
#include "output/scene_names.h"
#include "run/prepare.h"
#include "run/run.h"
#include "run/scene_transfer.h"
#include "scene/correction.h"
#include "scene/ground_coupling.h"
#include "scene/spectral_loop.h"
#include "solution/scattering_solution.h"
#include "solution/solution_cache.h"
#include "solution/solution_inputs.h"
#include "spectra/equivwl.h"
#include "surface/brdf_source.h"
#include "surface/polarization.h"
#include "transfer/atmref.h"
#include "transfer/discom.h"
#include "transfer/interp.h"
#include "transfer/odrayl.h"
#include "transfer/os.h"
#include "transfer/solver_divergence.h"

namespace dov {

namespace {

// The solution's stage on the run: from the cache when there is one, else
// solved; what the solve wrote goes into the run's report and error flag at
// this point of the run, also when it throws.
template <class Solve>
void traced(Run& run, Solve&& solve) {
  SolveTrace trace;
  try {
    solve(trace);
  } catch (...) {
    apply_trace(trace, run);
    throw;
  }
  apply_trace(trace, run);
}

}  // namespace

bool read_and_prepare(Run& run, DeckReader& deck, ScatteringSolution* solution,
                      SolutionCache* cache) {
  RunConfig& c = run.cfg;
  RunDerived& d = run.derived;
  // The deck is read whole; each stage takes its record group where it needs
  // it, and meets that group's warnings and error there.
  const SceneConfig& s = deck.scene();

  // Geometry: the angles, from the deck or from a satellite mode.
  deck.reach(DeckGroup::geometry);
  take_geometry(run, s);
  const WorkBounds& cap = run.bounds;
  if (cap.max_scattering_order > 0 && run.multorder.max_order > cap.max_scattering_order) {
    run.multorder.max_order = cap.max_scattering_order;
  }
  satellite_geometry(run);
  if (run.dovi_ier.error_flag == 1) return false;
  d.sun_distance_factor = 1.0f;
  d.sun_distance_factor = varsol(c.day, c.month);
  const DerivedGeometry g =
      derived_geometry(c.solar_zenith, c.solar_azimuth, c.view_zenith, c.view_azimuth);
  d.rel_azimuth_deg = g.rel_azimuth_deg;
  d.rel_azimuth = g.rel_azimuth;
  d.mu_s = g.mu_s;
  d.mu_v = g.mu_v;
  d.cos_scatter = g.cos_scatter;
  d.scatter_angle = g.scatter_angle;
  c.uh2o = 0.0f;
  c.uo3 = 0.0f;

  // Atmosphere.
  deck.reach(DeckGroup::atmosphere);
  take_atmosphere(run, s);
  load_profile(run);
  d.profile_top_km = profile_top(run.dovi_atm);

  // Aerosols.
  d.pol_mode = 1;
  deck.reach(DeckGroup::aerosol_model);
  take_aerosol_model(run, s);
  run.mie_in.max_radius_steps = cap.max_mie_radius_steps;
  const AerosolMix mix = aeroso(c.aer_model, c.mix_fractions, d.cos_scatter, run.dovi_disc.wl_disc,
                                c.mie_file, d.pol_mode, run.dovi_aer, run.dovi_phase, run.dovi_coef,
                                run.dovi_aerbas, run.mie_in, run.num_quad, run.report, run.threads);
  deck.reach(DeckGroup::aerosol_amount);
  take_aerosol_amount(run, s);
  if (c.aer_profile_flag == 0 && c.visibility_given) {
    c.aod550 = oda550(c.aer_model, c.visibility, run.dovi_atm, run.dovi_del);
  }

  // Target and sensor altitudes.
  deck.reach(DeckGroup::target_altitude);
  take_target_altitude(run, s);
  cut_at_target(run);
  deck.reach(DeckGroup::sensor_altitude);
  take_sensor_altitude(run, s);
  if (c.sensor_code == 2 || c.sensor_code == 8) {
    plane_profile(run);
    if (run.dovi_ier.error_flag == 1) return false;
    c.sensor_height = run.dovi_planesim.altitude_km(34) - run.dovi_atm.altitude_km(1);
    c.sensor_pressure = run.dovi_planesim.pressure_mb(34);
    deck.reach(DeckGroup::plane_aerosol);
    take_plane_aerosol(run, s);
  }

  // Band.
  deck.reach(DeckGroup::band);
  take_band(run, s);
  d.wl_eq = c.band_code == -1 ? c.wl_mono
                              : equivwl(c.first_step, c.last_step, step, run.dovi_ffu, run.report);

  const BandDepths depths = band_depths(run);
  check_total_depth(run, depths);
  // The solved beam gives the path reflectance of a sensor above the ground.
  if (c.sensor_code != 0) check_sun_slant_depth(run, depths);
  int cache_entry = -1;
  if (solution) {
    // The batch's inputs buffer, written over (no fresh 0.3 MB for each scene).
    std::unique_ptr<SolutionInputs> own;
    SolutionInputs* in_buffer = cache ? &cache->inputs_buffer() : nullptr;
    if (!in_buffer) {
      own = std::make_unique<SolutionInputs>();
      in_buffer = own.get();
    }
    take_solution_inputs(run, *in_buffer);
    const SolutionInputs* const in = in_buffer;
    traced(run, [&](SolveTrace& trace) {
      if (cache) {
        cache_entry = cache->functions(*in, run.threads, *solution, trace);
      } else {
        *solution = atmospheric_functions_of_band(*in, run.threads, trace);
      }
    });
    if (cache) {
      cache->equivalent(cache_entry, d.wl_eq, *in, *solution);
    } else {
      equivalent_wavelength_depths(*in, d.wl_eq, *solution);
    }
    check_u_computed(run, *solution);
  }

  // Ground.
  deck.reach(DeckGroup::ground_type);
  take_ground_type(run, s);
  if (c.ground_inhomogeneous <= 0) {
    deck.reach(DeckGroup::brdf_flag);
    take_brdf_flag(run, s);
    if (c.brdf_flag <= 0) {
      deck.reach(DeckGroup::lambertian_ground);
      take_lambertian_ground(run, s);
    } else {
      deck.reach(DeckGroup::brdf_model);
      take_brdf_model(run, s);
      if (solution) {
        const std::unique_ptr<const SolutionInputs> in = solution_inputs(run);
        traced(run, [&](SolveTrace& trace) {
          if (cache) {
            cache->ground_sky(cache_entry, d.wl_eq, *in, *solution, trace);
          } else {
            solve_ground_sky(*in, *solution, trace);
          }
        });
        couple_bidirectional_ground(run, *solution);
      }
    }
  } else {
    deck.reach(DeckGroup::inhomogeneous_ground);
    take_inhomogeneous_ground(run, s);
  }

  deck.reach(DeckGroup::correction);
  take_correction(run, s);
  deck.reach(DeckGroup::surface_polarization);
  take_surface_polarization(run, s);
  deck.finish();
  if (solution && c.brdf_flag >= 1 && c.surf_pol_code == 1) {
    check_bidirectional_polarization(run);
  }
  if (c.surf_pol_code == 2) {
    const SurfacePolarization p =
        polnad(c.solar_zenith, c.view_zenith, d.rel_azimuth_deg, c.veg_fraction);
    c.surf_q = p.surf_q;
    c.surf_u = p.surf_u;
  } else if (c.surf_pol_code == 3) {
    const SurfacePolarization p =
        polglit(c.solar_zenith, c.view_zenith, d.rel_azimuth_deg, c.wind_speed, c.wind_rel_azimuth);
    c.surf_q = p.surf_q;
    c.surf_u = p.surf_u;
    // A near-calm wind narrows the facet slopes: the glint of a sun of no
    // size grows brighter than the sun's disk (1e-12 m/s gave a polarized
    // reflectance of 1.2e6 in the specular direction), then its probability
    // is 0 times infinity (1e-20 m/s); the ocean's own glint is refused alike.
    if (!std::isfinite(c.surf_q) || !std::isfinite(c.surf_u)) {
      refuse_at("14 (wind for the sun glint)",
                "the glint polarization of a wind of %g m/s is not a number: its facet slopes are "
                "too narrow for the model",
                static_cast<double>(c.wind_speed));
    }
    if (surface_rop(c) > max_brdf) {
      refuse_at("14 (wind for the sun glint)",
                "the glint polarization of a wind of %g m/s is a polarized reflectance of %g, "
                "brighter than the sun's disk (at most %g)",
                static_cast<double>(c.wind_speed), static_cast<double>(surface_rop(c)),
                static_cast<double>(max_brdf));
    }
  }

  // The deck is read whole and accepted: only now may a Mie run's results
  // replace the ".mie" file an earlier run left.
  if (c.aer_model >= 8 && c.aer_model <= 11) {
    save_mie_results(c.mie_file, run.dovi_disc.wl_disc, run.dovi_aer, run.dovi_phase, mix,
                     run.num_quad, d.pol_mode);
  }
  return true;
}

namespace {

// The band values of a bidirectional ground that its correction reads.
BrdfCoupling brdf_coupling(const Run& run) {
  const BidirectionalGround& g = run.bidirectional;
  BrdfCoupling b;
  b.rd = g.products.brdf_sun_grid(half_count, 1);
  b.brdf_albedo = g.products.brdf_albedo;
  b.sun_ratio = g.robar;
  b.view_ratio = g.ropbar;
  return b;
}

// The report stream failed (disk full, closed output): the run cannot be
// trusted to have delivered anything.
class ReportWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void check_written(std::ostream& report) {
  if (!report) throw ReportWriteError("the report could not be written");
}

// An input error about a record that the deck reader has read but did not
// check itself (the plane columns, the band limits, the Mie results, a
// ground's albedo) names the deck line of that record, as the reader's own
// errors do: the line of the last record of that id ("4" for a group of
// aerosol records), else the line reached.
std::string with_deck_line(const std::string& message, const DeckReader& reader) {
  const std::string head = "input error in record ";
  if (message.rfind(head, 0) != 0) return message;
  const std::size_t colon = message.find(':', head.size());
  if (colon == std::string::npos) return message;
  if (message.find(" at deck line ", head.size()) < colon) return message;
  const std::size_t id_end = message.find_first_of(" :", head.size());
  long line = reader.line_of(message.substr(head.size(), id_end - head.size()));
  if (line <= 0) line = reader.line_no();
  if (line <= 0) return message;
  return message.substr(0, colon) + " at deck line " + std::to_string(line) + message.substr(colon);
}

void fail_with(RunOutcome& out, Status status, int exit_status, std::string message) {
  out.result.status = status;
  out.result.exit_status = exit_status;
  out.result.message = std::move(message);
}

// The run proper; every way it can end is turned into the outcome.
void run_stages(Run& run, DeckReader& reader, std::ostream& report, RunOutcome& out,
                SolutionCache* cache) {
  Result& res = out.result;
  try {
    // The run's scattering solution, large (phase matrices): off the stack.
    const auto solution = std::make_unique<ScatteringSolution>();
    if (!read_and_prepare(run, reader, solution.get(), cache)) {
      reader.stop();
      res.status = Status::stopped;
      return;
    }
    const SceneNames names = scene_names(run);
    write_conditions(run, names);
    res.conditions = conditions_of(run, names);
    check_written(report);
    StepTable steps;
    BandResults results;
    try {
      results = spectral_loop(run, *solution, steps);
    } catch (...) {
      // A model stopped the run in the loop: the report ends with the steps
      // done and the lines of the step it stopped in.
      write_step_table(run, steps);
      throw;
    }
    write_step_table(run, steps);
    write_results(run, results);
    res.results = results_of(run, results);
    res.steps = steps_of(steps);
    check_written(report);
    if (run.cfg.corr_flag == 1) {
      if (correction_possible(results)) {
        const BrdfCoupling coupling = brdf_coupling(run);
        const Correction corr =
            correct(run.cfg.corr_input, results, run.derived.mu_s, run.derived.mu_v,
                    run.cfg.brdf_flag == 1 ? &coupling : nullptr);
        if (!correction_reported(corr)) {
          // The measurement exceeds the signal of a white ground under this
          // atmosphere, and no BRDF coupling gives it either.
          print_error(run.dovi_ier, run.report,
                      "no atmospheric correction is possible: the measured signal exceeds that "
                      "of a white Lambertian ground under this atmosphere");
        } else {
          if (!corr.brdf_solved && corr.lambertian_solved) {
            print_error(run.dovi_ier, run.report,
                        "the BRDF-coupled atmospheric correction has no solution for this scene: "
                        "the BRDF case gives the Lambertian value");
          }
          write_correction(run.report, corr);
          res.correction = correction_of(corr);
        }
      } else {
        print_error(run.dovi_ier, run.report,
                    "no atmospheric correction is possible: the atmosphere transmits nothing "
                    "in this band");
      }
    }
  } catch (const InputError& e) {
    const std::string message = with_deck_line(e.what(), reader);
    fail_with(out, Status::input_error, exit_input_error, message);
    res.input_error = input_error_detail(message, e.field());
  } catch (const std::ios_base::failure& e) {
    // The deck's stream failed under the reader (a closed descriptor, a
    // folder): an input that cannot be read, not a fault of the program.
    const std::string message = "input error: the deck could not be read: " + e.code().message();
    fail_with(out, Status::input_error, exit_input_error, message);
    res.input_error = input_error_detail(message, "");
  } catch (const ModelStop&) {
    res.status = Status::stopped;
  } catch (const SolverDivergence& e) {
    // A result the solvers cannot give: no report of numbers that break the
    // conservation of energy.
    fail_with(out, Status::solver_divergence, exit_solver_divergence, e.what());
  } catch (const ReportWriteError&) {
    out.write_failed = true;
  } catch (const std::exception& e) {
    // A state the input checks should have made impossible: say so plainly
    // rather than abort.
    fail_with(out, Status::internal_error, exit_internal_error,
              std::string("internal error: ") + e.what());
  }
  if (res.status != Status::completed) {
    // Only finished sections are results.
    res.results.reset();
    res.steps.clear();
    res.correction.reset();
  }
}

}  // namespace

RunOutcome execute_run(std::istream& deck, std::ostream& report, int threads, Precision precision,
                       const WorkBounds& bounds, SolutionCache* cache) {
  RunOutcome out;
  // The run's records are large (phase tables): off the stack, in the
  // batch's kept memory when there is one.
  std::unique_ptr<Run> own;
  Run* run = nullptr;
  struct Release {
    SolutionCache* cache;
    ~Release() {
      if (cache) cache->run_storage().release();
    }
  } release{cache};
  try {
    if (cache) {
      run = &cache->run_storage().make(report);
    } else {
      own = std::make_unique<Run>(report);
      run = own.get();
    }
    run->threads = threads;
    run->precision = precision;
    run->bounds = bounds;
    startup(*run);
    DeckReader reader(deck);
    run_stages(*run, reader, report, out, cache);
    out.warnings = reader.warnings();
  } catch (const std::exception& e) {
    fail_with(out, Status::internal_error, exit_internal_error,
              std::string("internal error: ") + e.what());
  }
  if (run) out.messages = run->report.messages();
  errno = 0;
  report.flush();
  if (!report) {
    out.write_failed = true;
    out.write_errno = errno;
  }
  return out;
}

int run_scene(std::istream& deck, std::ostream& report, std::ostream& errors, int threads,
              Precision precision) {
  const RunOutcome out = execute_run(deck, report, threads, precision);
  if (out.write_failed) {
    errors << "dov: the report could not be written to standard output";
    if (out.write_errno != 0) errors << ": " << std::strerror(out.write_errno);
    errors << '\n';
  }
  for (const std::string& w : out.warnings) errors << "dov: " << w << '\n';
  if (!out.result.message.empty()) errors << "dov: " << out.result.message << '\n';
  if (out.result.exit_status != 0) return out.result.exit_status;
  return out.write_failed ? exit_write_error : 0;
}

}  // namespace dov
