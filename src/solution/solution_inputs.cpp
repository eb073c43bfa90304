#include "solution/solution_inputs.h"

#include <cstring>
#include <type_traits>

#include "run/run.h"
#include "transfer/discom.h"

namespace dov {

namespace {

// The records compared and hashed as their bytes: made of 4-byte members
// only (floats and ints), they hold no padding.
template <class T>
constexpr bool plain_record = std::is_trivially_copyable_v<T> && alignof(T) == 4 &&
                              sizeof(T) % 4 == 0;

template <class T>
bool same_bytes(const T& a, const T& b) {
  static_assert(plain_record<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool same_bytes(const DynOffsetArray<float>& a, const DynOffsetArray<float>& b) {
  if (a.lo() != b.lo() || a.hi() != b.hi()) return false;
  if (a.hi() < a.lo()) return true;
  return std::memcmp(&a(a.lo()), &b(b.lo()),
                     sizeof(float) * static_cast<std::size_t>(a.hi() - a.lo() + 1)) == 0;
}

bool same_numerics(const Numerics& a, const Numerics& b) {
  const double ta = a.solver.ospol_tail_measure;
  const double tb = b.solver.ospol_tail_measure;
  return a.directions == b.directions && a.n_layers == b.n_layers &&
         a.disc_half_count == b.disc_half_count && std::memcmp(&ta, &tb, sizeof ta) == 0 &&
         a.solver.molecular_transmittances_by_iso == b.solver.molecular_transmittances_by_iso &&
         a.solver.layer_spacing == b.solver.layer_spacing;
}

// FNV-1a over 64-bit words (the records are multiples of 4 bytes: a last
// half word is taken alone).
class Hasher {
 public:
  void bytes(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, c + i, 8);
      word(w);
    }
    for (; i < n; ++i) word(c[i]);
  }
  template <class T>
  void record(const T& r) {
    static_assert(plain_record<T>);
    bytes(&r, sizeof(T));
  }
  void record(const DynOffsetArray<float>& a) {
    word(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.lo())));
    word(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.hi())));
    if (a.hi() >= a.lo())
      bytes(&a(a.lo()), sizeof(float) * static_cast<std::size_t>(a.hi() - a.lo() + 1));
  }
  std::uint64_t value() const { return h_; }

 private:
  void word(std::uint64_t w) {
    h_ ^= w;
    h_ *= 0x100000001b3ULL;
    h_ ^= h_ >> 29;
  }
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

}  // namespace

// A member added to SolutionInputs must be compared and hashed below: the
// struct is the members listed there and at most its tail padding (the
// 8-byte members come first, so there is none between them).
constexpr std::size_t listed_size =
    sizeof(SolutionScalars) + sizeof(Numerics) + 2 * sizeof(DynOffsetArray<float>) +
    2 * sizeof(WavelengthSet) + sizeof(DoviAtm) + sizeof(DoviAer) + sizeof(DoviPhase) +
    sizeof(DoviDel) + sizeof(MultOrder) + sizeof(NumQuad) + sizeof(DoviDisc) + sizeof(DoviPolar) +
    sizeof(AeroProf) + 2 * sizeof(DirGrid) + sizeof(AzGrid);
static_assert(sizeof(SolutionInputs) >= listed_size &&
                  sizeof(SolutionInputs) - listed_size < alignof(SolutionInputs),
              "a member of SolutionInputs is not compared");

bool operator==(const SolutionInputs& a, const SolutionInputs& b) {
  // Every member of SolutionInputs, in its order.
  return same_bytes(a.scalars, b.scalars) && same_numerics(a.numerics, b.numerics) &&
         same_bytes(a.disc_dir_grid, b.disc_dir_grid) &&
         same_bytes(a.disc_cos_weights, b.disc_cos_weights) && same_bytes(a.needed, b.needed) &&
         same_bytes(a.solved, b.solved) && same_bytes(a.atm, b.atm) && same_bytes(a.aer, b.aer) &&
         same_bytes(a.phase, b.phase) && same_bytes(a.del, b.del) &&
         same_bytes(a.multorder, b.multorder) && same_bytes(a.num_quad, b.num_quad) &&
         same_bytes(a.disc, b.disc) && same_bytes(a.polar, b.polar) &&
         same_bytes(a.profile, b.profile) && same_bytes(a.dir_grid, b.dir_grid) &&
         same_bytes(a.cos_weights, b.cos_weights) && same_bytes(a.az_grid, b.az_grid);
}

std::uint64_t hash_of(const SolutionInputs& in) {
  Hasher h;
  h.record(in.scalars);
  h.record(in.needed);
  h.record(in.solved);
  h.record(in.atm);
  h.record(in.aer);
  // Not the phase tables (240 kB, 90 % of the inputs): inputs that differ in
  // them alone differ in the aerosol's optics too, and equality compares them.
  h.record(in.del);
  h.record(in.multorder);
  h.record(in.num_quad);
  h.record(in.disc);
  h.record(in.polar);
  h.record(in.profile);
  h.record(in.dir_grid);
  h.record(in.cos_weights);
  h.record(in.az_grid);
  h.record(in.disc_dir_grid);
  h.record(in.disc_cos_weights);
  return h.value();
}

void take_solution_inputs(const Run& run, SolutionInputs& in) {
  const RunConfig& c = run.cfg;
  const RunDerived& d = run.derived;
  SolutionScalars& s = in.scalars;
  s.sensor_code = c.sensor_code;
  s.aer_model = c.aer_model;
  s.aer_profile_flag = c.aer_profile_flag;
  s.pol_mode = d.pol_mode;
  s.mu_s = d.mu_s;
  s.mu_v = d.mu_v;
  s.rel_azimuth = d.rel_azimuth;
  s.aod550 = c.aod550;
  s.aod550_plane = c.aod550_plane;
  s.sensor_height = c.sensor_height;
  s.ray_fraction = c.ray_fraction;
  const OffsetArray<float, 1, 20>& wl = run.dovi_disc.wl_disc;
  const WlFlags needed = discrete_wavelengths_needed(wl, run.dovi_ffu.wl_inf, run.dovi_ffu.wl_sup);
  // Under the cap, discom sees the band as its equivalent wavelength alone.
  const WlFlags solved = run.bounds.equivalent_wavelength_only
                             ? discrete_wavelengths_needed(wl, d.wl_eq, d.wl_eq)
                             : needed;
  for (int l = first_wl_uv; l <= n_wl_disc; ++l) {
    in.needed(l) = needed(l) ? 1 : 0;
    in.solved(l) = solved(l) ? 1 : 0;
  }
  s.entry_error_flag = run.dovi_ier.error_flag;
  in.numerics = run.numerics;
  in.atm = run.dovi_atm;
  in.atm.h2o_density.fill(0.0f);
  in.atm.o3_density.fill(0.0f);
  in.aer = run.dovi_aer;
  in.phase = run.dovi_phase;
  in.del = run.dovi_del;
  in.multorder = run.multorder;
  in.num_quad = run.num_quad;
  in.disc = run.dovi_disc;
  in.polar = run.dovi_polar;
  in.profile = run.aeroprof;
  in.dir_grid = run.dir_grid;
  in.cos_weights = run.cos_weights;
  in.az_grid = run.az_grid;
  in.disc_dir_grid = run.disc_dir_grid;
  in.disc_cos_weights = run.disc_cos_weights;
}

std::unique_ptr<SolutionInputs> solution_inputs(const Run& run) {
  auto in = std::make_unique<SolutionInputs>();
  take_solution_inputs(run, *in);
  return in;
}

void apply_trace(const SolveTrace& trace, Run& run) {
  run.report.append(trace.report);
  run.dovi_ier.error_flag = trace.ier.error_flag;
}

}  // namespace dov
