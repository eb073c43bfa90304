#include "transfer/ospol.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "transfer/convergence.h"
#include "transfer/layer_integration.h"
#include "transfer/layering.h"
#include "transfer/os.h"
#include "transfer/ospol_sources.h"
#include "transfer/view_series.h"
#include "util/constants.h"

namespace dov {

namespace {

constexpr double tiny = 1.0e-20;

double flush30(double v) { return std::fabs(v) < 1.0e-30 ? 0.0 : v; }

// One Stokes component carried through the orders of a Fourier term (32-bit),
// in every slot of the call.
struct Component {
  Component(int top, int n_layers)
      : field(-top, top, 0, n_layers),
        source(-top, top, 0, n_layers),
        total(-top, top),
        c(-top, top),
        c1(-top, top),
        c2(-top, top) {}
  DynOffsetArray2<float> field, source;
  DynOffsetArray<float> total;      // T_X
  DynOffsetArray<float> c, c1, c2;  // boundary values: current order, previous, the one before
};

// One Stokes component as one view's own series holds it: its sensor values
// and its totals and Fourier sums in the slots of a call with this view
// alone (the Gauss directions, and the view at +-half_count).
struct ViewComponent {
  explicit ViewComponent(int hc) : total(-hc, hc), fourier(-hc, hc) {}
  DynOffsetArray<float> total, fourier;  // T_X, F_X
  float G = 0, r = 0, r1 = 0, r2 = 0;    // sensor values
};

struct PolView {
  explicit PolView(int hc) : X{ViewComponent(hc), ViewComponent(hc), ViewComponent(hc)} {}
  int slot = 0;
  bool terms_on = true;
  bool orders_on = false;
  ViewComponent X[3];  // I, Q, U
  void stop() { orders_on = terms_on = false; }
};

float round32(double v) { return static_cast<float>(v); }

bool not_geometric(double c, double c1) {
  const double q = c / c1;
  return !(q >= 0.0 && q < 1.0);
}

// The geometric-series measure of one direction of a component: infinite
// where the ratio of the last two orders leaves [0, 1), else the relative
// change of its tail (0 where a value is not above tiny in magnitude).
double direction_measure(const Component& X, int j) {
  const double c = X.c(j), c1 = X.c1(j), c2 = X.c2(j), T = X.total(j);
  if (std::fabs(c1) > tiny && std::fabs(c - c1) > tiny && not_geometric(c, c1)) return HUGE_VAL;
  if (!(std::fabs(c2) > tiny && std::fabs(c1) > tiny && std::fabs(T) > tiny)) return 0.0;
  const double q = c / c1;
  return std::fabs((q - c1 / c2) / ((1.0 - q) * (1.0 - q)) * c / T);
}

// The largest measure over the Gauss directions (direction 0 excluded).
double gauss_measure(const Component& X, int hc) {
  double W = 0.0;
  for (int j = -(hc - 1); j <= hc - 1; ++j) {
    if (j == 0) continue;
    const double m = direction_measure(X, j);
    if (m == HUGE_VAL) return HUGE_VAL;
    if (m > W) W = m;
  }
  return W;
}

// The geometric-series measure of one component for one view: the largest
// relative change of the tail that the ratio of the last two orders implies,
// over the view's sensor value and the boundary values of its call
// (`gauss`, the Gauss directions' part, and its own slots).
//
// Values of either sign enter (where the magnitudes of their denominators
// exceed tiny), and a value whose ratio c / c1 to the previous order lies
// outside [0, 1) makes the measure infinite: a series that changes sign or
// grows is not a convergent geometric series and its tail c / (1 - c / c1)
// would be wrong (the s = 0 term of Q under a high sun changes sign after the
// third order). The orders then go on until the ratios settle.
double series_measure(const Component& X, const ViewComponent& V, int slot, double gauss) {
  double W = 0.0;
  const double r = V.r, r1 = V.r1, r2 = V.r2, G = V.G;
  if (std::fabs(r1) >= tiny && std::fabs(r - r1) >= tiny && not_geometric(r, r1)) return HUGE_VAL;
  if (std::fabs(r2) >= tiny && std::fabs(r1) >= tiny && std::fabs(G) >= tiny) {
    W = std::fabs(r / G * (r / r1 - r1 / r2) / ((1.0 - r / r1) * (1.0 - r / r1)));
  }
  if (gauss == HUGE_VAL) return HUGE_VAL;
  if (gauss > W) W = gauss;
  for (const int j : {-slot, slot}) {
    const double m = direction_measure(X, j);
    if (m == HUGE_VAL) return HUGE_VAL;
    if (m > W) W = m;
  }
  return W;
}

}  // namespace

PolKernels::PolKernels(int hc, int n_quad, int top_slot)
    : top(top_slot < hc ? hc : top_slot),
      P2(-top, top),
      R2(-top, top),
      T2(-top, top),
      bp(0, top, -top, top),
      gr(0, top, -top, top),
      gt(0, top, -top, top),
      arr(0, top, -top, top),
      art(0, top, -top, top),
      att(0, top, -top, top),
      P(-top, top, -1, legendre_top(n_quad)),
      R(-top, top, -1, legendre_top(n_quad)),
      T(-top, top, -1, legendre_top(n_quad)) {}

void kernelpol(int s, int half_count, GridRef dir_grid, const DoviPolar& dovi_polar,
               const NumQuad& num_quad, PolKernels& kp) {
  // The kernels run over every slot of kp, at least the grid's.
  if (kp.top < half_count) throw std::invalid_argument("kernelpol: kernels smaller than the grid");
  const int top_slot = kp.top;
  const int l_last = num_quad.n_quad - 3;
  const int top = legendre_top(num_quad.n_quad);
  auto& P = kp.P;
  auto& R = kp.R;
  auto& T = kp.T;
  // Terms beyond the expansion (and beyond the molecular degree 2) have no
  // functions to build: every kernel is 0.
  const bool build = s <= top;
  if (build) {
    // The recurrence factors of each degree l (the same for every direction):
    // P(l+1) = (2l+1)/a (x P(l) - c/(2l+1) P(l-1)), a = sqrt((l+s+1)(l-s+1)),
    // c = sqrt((l+s)(l-s)), with (l-s+1) the one 32-bit factor; R and T with
    // w, D and q.
    struct Recurrence {
      double p_scale, p_back, w, q, D;
    };
    const int l_first = s > 2 ? s : 2;
    std::vector<Recurrence> rec;
    for (int l = l_first; l <= l_last - 1; ++l) {
      const double two_l1 = 2 * l + 1;
      const double lm = static_cast<float>(l - s + 1);
      const double a = std::sqrt((l + s + 1) * lm);
      const double c = std::sqrt(static_cast<double>((l + s) * (l - s)));
      Recurrence f;
      f.p_scale = two_l1 / a;
      f.p_back = c / two_l1;
      f.w = (l + 1.0) * two_l1 / std::sqrt((l - 1.0) * (l + 3.0) * (l + s + 1.0) * (l - s + 1.0));
      f.q = std::sqrt((l + 2.0) * (l - 2.0) * (l + s) * (l - s)) / (two_l1 * l);
      f.D = 2.0 * s / (l * (l + 1.0));
      rec.push_back(f);
    }
    for (int j = 0; j <= top_slot; ++j) {
      const double x = dir_grid(j);
      const double sin2 = 1.0 - x * x;
      if (s == 0) {
        P(j, 0) = 1.0;
        P(j, 1) = flush30(x);
        P(j, 2) = flush30((3.0 * x * x - 1.0) / 2.0);
        R(j, 0) = 0.0;
        R(j, 1) = 0.0;
        R(j, 2) = flush30(3.0 * sin2 / 2.0 / 2.449489742783178);
        T(j, 0) = 0.0;
        T(j, 1) = 0.0;
        T(j, 2) = 0.0;
      } else if (s == 1) {
        P(j, 0) = 0.0;
        P(j, 1) = flush30(std::sqrt(sin2 / 2.0));
        P(j, 2) = flush30(P(j, 1) * x * std::sqrt(3.0));
        R(j, 1) = 0.0;
        R(j, 2) = flush30(-x * std::sqrt(sin2) / 2.0);
        T(j, 1) = 0.0;
        T(j, 2) = flush30(-std::sqrt(sin2) / 2.0);
      } else {
        double k_norm = 1.0;
        for (int t = 1; t <= s; ++t) k_norm *= 0.5 * std::sqrt(static_cast<double>(s + t) / t);
        const double v = std::sqrt(static_cast<double>(s) / (s + 1)) * k_norm *
                         std::sqrt(static_cast<double>(s - 1) / (s + 2));
        const double K = std::pow(sin2, s / 2.0 - 1.0);
        P(j, s - 1) = 0.0;
        P(j, s) = flush30(k_norm * std::pow(sin2, s / 2.0));
        R(j, s - 1) = 0.0;
        T(j, s - 1) = 0.0;
        R(j, s) = flush30((1.0 + x * x) * v * K);
        T(j, s) = flush30(2.0 * v * x * K);
      }
      for (int l = l_first; l <= l_last - 1; ++l) {
        const Recurrence& f = rec[static_cast<std::size_t>(l - l_first)];
        P(j, l + 1) = flush30(f.p_scale * (x * P(j, l) - f.p_back * P(j, l - 1)));
        R(j, l + 1) = flush30(f.w * (x * R(j, l) - f.D * T(j, l) - f.q * R(j, l - 1)));
        T(j, l + 1) = flush30(f.w * (x * T(j, l) - f.D * R(j, l) - f.q * T(j, l - 1)));
      }
    }
    // Mirrored directions: parity o = (-1)^(l-s); T is odd under x -> -x.
    for (int j = 1; j <= top_slot; ++j) {
      for (int l = s > 2 ? s - 1 : 0; l <= top; ++l) {
        const bool even = (l - s) % 2 == 0;
        P(-j, l) = even ? P(j, l) : -P(j, l);
        R(-j, l) = even ? R(j, l) : -R(j, l);
        T(-j, l) = even ? -T(j, l) : T(j, l);
      }
    }
  }
  for (int j = -top_slot; j <= top_slot; ++j) {
    kp.P2(j) = P(j, 2);
    kp.R2(j) = R(j, 2);
    kp.T2(j) = T(j, 2);
  }
  // The sums for all j of a row k at once, four directions at a time.
  const int n_dir = 2 * top_slot + 1;
  const int stride = static_cast<int>(&P(-top_slot, 1) - &P(-top_slot, 0));
  std::vector<double> sums(static_cast<std::size_t>(6 * n_dir));
  // Rows k of every direction: the columns of the asymmetric kernels at a
  // view direction are read by the source of that direction.
  for (int k = 0; k <= top_slot; ++k) {
    kernel_sums(n_dir, stride, &P(-top_slot, 0), &R(-top_slot, 0), &T(-top_slot, 0), &P(k, 0),
                &R(k, 0), &T(k, 0), &dovi_polar.coef_beta(0), &dovi_polar.coef_gamma(0),
                &dovi_polar.coef_alpha(0), &dovi_polar.coef_zeta(0), s, l_last, sums.data());
    for (int j = -top_slot; j <= top_slot; ++j) {
      const std::size_t i = static_cast<std::size_t>(j + top_slot);
      const std::size_t n = static_cast<std::size_t>(n_dir);
      kp.bp(k, j) = flush30(sums[i]);
      kp.gr(k, j) = flush30(sums[n + i]);
      kp.gt(k, j) = flush30(sums[2 * n + i]);
      kp.arr(k, j) = flush30(sums[3 * n + i]);
      kp.art(k, j) = flush30(sums[4 * n + i]);
      kp.att(k, j) = flush30(sums[5 * n + i]);
    }
  }
}

namespace {

// The core of ospol for `views` (one with full fields, or those of a
// ViewSynthesis). `fields` and `rel_azimuth`: the single view's outputs.
bool ospol_core(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
                float tau_ray_p, float sensor_height, float rel_azimuth, int n_layers,
                const SolverGrid& grid, FieldRef* const* fields, ViewSynthesis* vs,
                const ScatteringRecords& rec) {
  const int hc = grid.half_count;
  const int n_views = vs ? vs->count : 1;
  const int top = hc + n_views - 1;  // the highest slot
  const int n_az = grid.az_count;
  const GridRef& dir_grid = grid.dir_grid;
  const GridRef& cos_weights = grid.cos_weights;
  const GridRef& az_grid = grid.az_grid;
  const float mu_s = -dir_grid(0);

  const Layering layering = build_layers(ospol_layering,
                                         {profile_flag, tau_aer, tau_ray, tau_aer_p, tau_ray_p, ssa,
                                          sensor_height, mu_s, rec.numerics.layer_spacing},
                                         n_layers, rec.aeroprof, rec.dovi_ier, rec.report);
  if (!layering.ok) return false;
  const LayerProfile& bnd = layering.bounds;
  const int nl = layering.n_layers;
  const int plane = layering.plane_level;

  if (fields) {
    for (int k = 1; k <= n_az; ++k) {
      for (int j = -hc; j <= hc; ++j) {
        (*fields[0])(j, k) = 0.0f;
        (*fields[1])(j, k) = 0.0f;
        (*fields[2])(j, k) = 0.0f;
      }
    }
  } else {
    std::fill(vs->i.begin(), vs->i.end(), 0.0f);
    std::fill(vs->q.begin(), vs->q.end(), 0.0f);
    std::fill(vs->u.begin(), vs->u.end(), 0.0f);
  }
  const int n_quad = rec.num_quad.n_quad;
  int s_max = n_quad;
  if (std::fabs(mu_s - 1.0f) < 1.0e-6f) {
    s_max = 0;
  } else if (tau_aer <= 1.0e-4f) {
    s_max = 2;  // molecular terms only
  }

  std::vector<PolView> views(static_cast<std::size_t>(n_views), PolView(hc));
  for (int v = 0; v < n_views; ++v) views[static_cast<std::size_t>(v)].slot = hc + v;
  auto slot_of = [hc](const PolView& v, int j) {
    return j == hc ? v.slot : j == -hc ? -v.slot : j;
  };

  // Work arrays, once per call.
  PolKernels kp(hc, n_quad, top);
  Component I(top, n_layers), Q(top, n_layers), U(top, n_layers);
  Component* const stokes[3] = {&I, &Q, &U};
  // The aerosol and molecular kernels of the term by lane; a boundary k
  // combines them as aer_scat(k) x aerosol kernel + ray_share(k) x molecular
  // kernel (the molecular kernel is 0 above s = 2).
  LaneKernels lanes_aer(hc, top), lanes_mol(hc, top);
  std::vector<double> lane_sums(static_cast<std::size_t>(6 * lanes_aer.width()));
  std::vector<double> w_l(static_cast<std::size_t>(hc)), i_p(w_l), i_m(w_l), q_p(w_l), q_m(w_l),
      u_p(w_l), u_m(w_l);
  for (int l = 1; l <= hc; ++l) w_l[static_cast<std::size_t>(l - 1)] = cos_weights(l);
  DynOffsetArray2<double> m_II(0, top, -top, top), m_QI(0, top, -top, top), m_UI(0, top, -top, top),
      m_QQ(0, top, -top, top), m_QU(0, top, -top, top), m_UU(0, top, -top, top);
  const DynOffsetArray2<double> trans = layer_transmissions(bnd, nl, top, dir_grid);

  // Molecular phase matrix.
  const double dp =
      static_cast<double>(rec.dovi_del.depol) / (2.0 - static_cast<double>(rec.dovi_del.depol));
  const double b = (1.0 - dp) / (1.0 + 2.0 * dp);
  const double h = 0.5 * b;
  const double g_mol = -1.2247449159622192 * b;  // sqrt(3/2)
  const double e = 3.0 * b;
  const int max_order = rec.multorder.max_order;

  // The 18 lane views of the six kernels (see LaneKernel).
  auto fill_lanes = [hc, top](LaneKernels& L, const DynOffsetArray2<double>& II,
                              const DynOffsetArray2<double>& QI, const DynOffsetArray2<double>& UI,
                              const DynOffsetArray2<double>& QQ, const DynOffsetArray2<double>& QU,
                              const DynOffsetArray2<double>& UU) {
    for (int l = 1; l <= hc; ++l) {
      for (int j = 1; j <= top; ++j) {
        L.at(II_rp, l, j) = II(l, j);
        L.at(II_rm, l, j) = II(l, -j);
        L.at(QI_cp, l, j) = QI(j, l);
        L.at(QI_cm, l, j) = QI(j, -l);
        L.at(UI_cp, l, j) = UI(j, l);
        L.at(UI_cm, l, j) = UI(j, -l);
        L.at(QI_rp, l, j) = QI(l, j);
        L.at(QI_rm, l, j) = QI(l, -j);
        L.at(QQ_rp, l, j) = QQ(l, j);
        L.at(QQ_rm, l, j) = QQ(l, -j);
        L.at(QU_rp, l, j) = QU(l, j);
        L.at(QU_rm, l, j) = QU(l, -j);
        L.at(UI_rp, l, j) = UI(l, j);
        L.at(UI_rm, l, j) = UI(l, -j);
        L.at(QU_cp, l, j) = QU(j, l);
        L.at(QU_cm, l, j) = QU(j, -l);
        L.at(UU_rp, l, j) = UU(l, j);
        L.at(UU_rm, l, j) = UU(l, -j);
      }
    }
  };
  auto take_boundary = [&](Component& X) {
    for (int j = -top; j <= top; ++j) {
      X.c(j) = j > 0 ? X.field(j, 0) : j < 0 ? X.field(j, nl) : 0.0f;
    }
  };
  // A budget check of the orders: a divergence ends the call with a single
  // view, and the views `affected` of a synthesis (whose own calls would
  // have thrown it).
  auto checked = [&](auto&& check, auto&& affected) { check_views(check, affected, views, vs); };
  auto ordering = [](const PolView& v) { return v.orders_on; };
  auto any_ordering = [&] { return dov::any_ordering(views); };

  for (int s = 0;; ++s) {
    kernelpol(s, hc, dir_grid, rec.dovi_polar, rec.num_quad, kp);
    const bool molecular = s <= 2;
    const double dlt = s == 0 ? 1.0 : 0.0;
    for (int j = -top; j <= top; ++j) {
      for (int a = 0; a <= top; ++a) {
        if (molecular) {
          m_II(a, j) = h * kp.P2(a) * kp.P2(j) + dlt;
          m_QI(a, j) = g_mol * kp.P2(a) * kp.R2(j);
          m_UI(a, j) = g_mol * kp.P2(a) * kp.T2(j);
          m_QQ(a, j) = e * kp.R2(a) * kp.R2(j);
          m_QU(a, j) = e * kp.T2(a) * kp.R2(j);
          m_UU(a, j) = e * kp.T2(a) * kp.T2(j);
        } else {
          m_II(a, j) = m_QI(a, j) = m_UI(a, j) = m_QQ(a, j) = m_QU(a, j) = m_UU(a, j) = 0.0;
        }
      }
    }
    fill_lanes(lanes_aer, kp.bp, kp.gr, kp.gt, kp.arr, kp.art, kp.att);
    if (molecular) fill_lanes(lanes_mol, m_II, m_QI, m_UI, m_QQ, m_QU, m_UU);
    for (Component* X : stokes) X->total.fill(0.0f);
    for (PolView& v : views) v.orders_on = v.terms_on;
    // The intensity of the azimuth-independent term carries the energy budget
    // of the orders (the polarized couplings add no energy over all directions).
    const bool watched = s == 0;
    OrderSeries series("ospol");

    // First order: the unpolarized direct beam scattered at every boundary.
    for (int k = 0; k <= nl; ++k) {
      const double y = bnd.aer_scat(k);
      const double x = bnd.ray_share(k);
      for (int j = -top; j <= top; ++j) {
        const double A_II = y * kp.bp(0, j) + x * m_II(0, j);
        const double A_QI = y * kp.gr(0, j) + x * m_QI(0, j);
        const double A_UI = y * kp.gt(0, j) + x * m_UI(0, j);
        I.source(j, k) = round32(A_II * bnd.beam(k));
        Q.source(j, k) = round32(A_QI * bnd.beam(k));
        U.source(j, k) = round32(-A_UI * bnd.beam(k));
      }
    }
    if (watched) {
      checked([&] { series.source(1, source_energy(I.source, bnd, nl, hc, cos_weights)); },
              ordering);
    }
    for (int x = 0; x < 3; ++x) {
      Component& X = *stokes[x];
      integrate_layers(X.source, bnd, trans, nl, hc, top, dir_grid, false, X.field);
      take_boundary(X);
      for (int j = -top; j <= top; ++j) {
        X.c1(j) = X.c(j);
        X.c2(j) = X.c(j);
        X.total(j) = X.c(j);
      }
      for (PolView& v : views) {
        ViewComponent& V = v.X[x];
        V.G = X.field(v.slot, plane);
        V.r1 = V.G;
        V.r2 = V.G;
      }
    }

    for (int g = 2; any_ordering(); ++g) {
      // Above s = 2 the combined kernel is y K alone: y K + x 0 differs from
      // it at most in the sign of a zero product, which no sum below can see.
      for (int k = 0; k <= nl; ++k) {
        for (int l = 1; l <= hc; ++l) {
          const std::size_t i = static_cast<std::size_t>(l - 1);
          i_p[i] = I.field(l, k);
          i_m[i] = I.field(-l, k);
          q_p[i] = Q.field(l, k);
          q_m[i] = Q.field(-l, k);
          u_p[i] = U.field(l, k);
          u_m[i] = U.field(-l, k);
        }
        ospol_boundary_sums(lanes_aer, lanes_mol, molecular, bnd.aer_scat(k), bnd.ray_share(k),
                            w_l.data(), i_p.data(), i_m.data(), q_p.data(), q_m.data(), u_p.data(),
                            u_m.data(), lane_sums.data());
        const double* sums = lane_sums.data();
        const int n = lanes_aer.width();
        for (int j = 1; j <= top; ++j) {
          I.source(j, k) = round32(flush30(sums[j - 1]));
          I.source(-j, k) = round32(flush30(sums[n + j - 1]));
          Q.source(j, k) = round32(flush30(sums[2 * n + j - 1]));
          Q.source(-j, k) = round32(flush30(sums[3 * n + j - 1]));
          U.source(j, k) = round32(flush30(-sums[4 * n + j - 1]));
          U.source(-j, k) = round32(flush30(-sums[5 * n + j - 1]));
        }
      }
      if (watched) {
        checked([&] { series.source(g, source_energy(I.source, bnd, nl, hc, cos_weights)); },
                ordering);
        if (!any_ordering()) break;
      }
      for (int x = 0; x < 3; ++x) {
        Component& X = *stokes[x];
        integrate_layers(X.source, bnd, trans, nl, hc, top, dir_grid, true, X.field);
        take_boundary(X);
        for (PolView& v : views) {
          if (v.orders_on) v.X[x].r = X.field(v.slot, plane);
        }
      }

      if (g >= 3) {
        double gauss[3];
        for (int x = 0; x < 3; ++x) gauss[x] = gauss_measure(*stokes[x], hc);
        for (PolView& v : views) {
          if (!v.orders_on) continue;
          double W = 0.0;
          for (int x = 0; x < 3; ++x) {
            const double m = series_measure(*stokes[x], v.X[x], v.slot, gauss[x]);
            if (m > W) W = m;
          }
          if (!(W < rec.numerics.ospol_tail_measure)) continue;
          // The remaining orders summed as a geometric series.
          for (int x = 0; x < 3; ++x) {
            const Component& X = *stokes[x];
            ViewComponent& V = v.X[x];
            for (int j = -hc; j <= hc; ++j) {
              const int i = slot_of(v, j);
              const double c = X.c(i), c1 = X.c1(i);
              V.total(j) = std::fabs(c1) > tiny && std::fabs(c - c1) > tiny
                               ? round32(X.total(i) + c / (1.0 - c / c1))
                               : X.total(i);
            }
            const double r = V.r, r1 = V.r1;
            // A sensor value equal to the previous one has no geometric tail.
            V.G = round32(V.G + (std::fabs(r1) >= tiny && std::fabs(r - r1) >= tiny
                                     ? r / (1.0 - r / r1)
                                     : r));
          }
          v.orders_on = false;
          if (watched) {
            checked(
                [&] { series.sent_out(g, boundary_flux(v.X[0].total, hc, dir_grid, cos_weights)); },
                [&](const PolView& u) { return &u == &v; });
          }
        }
        if (!any_ordering()) break;
      }
      double increment = 0.0;
      for (int x = 0; x < 3; ++x) {
        Component& X = *stokes[x];
        for (int j = -top; j <= top; ++j) {
          X.c2(j) = X.c1(j);
          X.c1(j) = X.c(j);
          X.total(j) = round32(static_cast<double>(X.total(j)) + X.c(j));
        }
        for (PolView& v : views) {
          if (!v.orders_on) continue;
          ViewComponent& V = v.X[x];
          V.r2 = V.r1;
          V.r1 = V.r;
          V.G = round32(static_cast<double>(V.G) + V.r);
        }
        for (int j = -(hc - 1); j <= hc - 1; ++j) {
          if (std::fabs(X.total(j)) >= tiny) {
            const double q = std::fabs(static_cast<double>(X.c(j)) / X.total(j));
            if (q > increment) increment = q;
          }
        }
      }
      if (watched) {
        checked([&] { series.sent_out(g, boundary_flux(I.total, hc, dir_grid, cos_weights)); },
                ordering);
      }
      for (PolView& v : views) {
        if (!v.orders_on) continue;
        double own = increment;
        for (const Component* X : stokes) {
          for (const int j : {-v.slot, v.slot}) {
            if (std::fabs(X->total(j)) >= tiny) {
              const double q = std::fabs(static_cast<double>(X->c(j)) / X->total(j));
              if (q > own) own = q;
            }
          }
        }
        if (own < static_cast<double>(1.0e-8f) || !(g <= max_order)) {
          for (int x = 0; x < 3; ++x) {
            for (int j = -hc; j <= hc; ++j) v.X[x].total(j) = stokes[x]->total(slot_of(v, j));
          }
          v.orders_on = false;
        }
      }
    }

    // Fourier synthesis; angles and their cosines and sines in 32 bits.
    const double w = s == 0 ? 1.0 : 2.0;
    const float fs = static_cast<float>(s);
    bool more = false;
    for (int n = 0; n < n_views; ++n) {
      PolView& v = views[static_cast<std::size_t>(n)];
      if (!v.terms_on) continue;
      ViewComponent& VI = v.X[0];
      ViewComponent& VQ = v.X[1];
      ViewComponent& VU = v.X[2];
      for (int j = -hc; j <= hc; ++j) {
        VI.fourier(j) = round32(VI.fourier(j) + std::fabs(w * VI.total(j)));
        VQ.fourier(j) = round32(VQ.fourier(j) + std::fabs(static_cast<double>(VQ.total(j))));
        VU.fourier(j) = round32(VU.fourier(j) + std::fabs(static_cast<double>(VU.total(j))));
      }
      if (fields) {
        FieldRef& rad_field = *fields[0];
        FieldRef& rad_field_q = *fields[1];
        FieldRef& rad_field_u = *fields[2];
        for (int k = 1; k <= n_az; ++k) {
          const float a_down = fs * az_grid(k);
          const float a_up = fs * (az_grid(k) + pi);
          const double cos_down = std::cos(a_down), sin_down = std::sin(a_down);
          const double cos_up = std::cos(a_up), sin_up = std::sin(a_up);
          for (int j = -(hc - 1); j <= hc - 1; ++j) {
            const double c = j <= 0 ? cos_down : cos_up;
            const double sn = j <= 0 ? sin_down : sin_up;
            rad_field(j, k) = round32(rad_field(j, k) + w * VI.total(j) * c);
            rad_field_q(j, k) = round32(rad_field_q(j, k) + w * VQ.total(j) * c);
            rad_field_u(j, k) = round32(rad_field_u(j, k) + w * VU.total(j) * sn);
          }
        }
        if (s == 0) {
          for (int x = 0; x < 3; ++x) {
            double flux = 0.0;
            for (int j = 1; j <= hc - 1; ++j) {
              flux += static_cast<double>(dir_grid(j)) * cos_weights(j) * v.X[x].total(-j);
            }
            (*fields[x])(0, 1) = round32((*fields[x])(0, 1) + flux);
          }
        }
        const float a_view = fs * (rel_azimuth + pi);
        const double cos_view = std::cos(a_view), sin_view = std::sin(a_view);
        rad_field(hc, 1) = round32(rad_field(hc, 1) + w * VI.total(hc) * cos_view);
        rad_field_q(hc, 1) = round32(rad_field_q(hc, 1) + w * VQ.total(hc) * cos_view);
        rad_field_u(hc, 1) = round32(rad_field_u(hc, 1) + w * VU.total(hc) * sin_view);
        rad_field(-hc, 1) = round32(rad_field(-hc, 1) + w * VI.G * cos_view);
        rad_field_q(-hc, 1) = round32(rad_field_q(-hc, 1) + w * VQ.G * cos_view);
        rad_field_u(-hc, 1) = round32(rad_field_u(-hc, 1) + w * VU.G * sin_view);
      } else {
        for (int a = vs->first_azimuth[static_cast<std::size_t>(n)];
             a < vs->first_azimuth[static_cast<std::size_t>(n) + 1]; ++a) {
          const std::size_t i = static_cast<std::size_t>(a);
          const float a_view = fs * (vs->azimuth[i] + pi);
          const double cos_view = std::cos(a_view), sin_view = std::sin(a_view);
          vs->i[i] = round32(vs->i[i] + w * VI.G * cos_view);
          vs->q[i] = round32(vs->q[i] + w * VQ.G * cos_view);
          vs->u[i] = round32(vs->u[i] + w * VU.G * sin_view);
        }
      }

      double P_test = 0.0;
      for (int j = -hc; j <= hc; ++j) {
        if (std::fabs(VI.fourier(j)) >= tiny) {
          P_test = std::fmax(P_test, std::fabs(w * VI.total(j) / VI.fourier(j)));
        }
        if (std::fabs(VQ.fourier(j)) >= tiny) {
          P_test = std::fmax(P_test, std::fabs(static_cast<double>(VQ.total(j)) / VQ.fourier(j)));
        }
        if (std::fabs(VU.fourier(j)) >= tiny) {
          P_test = std::fmax(P_test, std::fabs(static_cast<double>(VU.total(j)) / VU.fourier(j)));
        }
      }
      v.terms_on = P_test > 5.0e-4 && s + 1 <= s_max;
      more = more || v.terms_on;
    }
    if (!more) break;
  }
  return true;
}

}  // namespace

bool ospol(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
           float tau_ray_p, float sensor_height, float rel_azimuth, int n_layers,
           const SolverGrid& grid, FieldRef rad_field, FieldRef rad_field_q, FieldRef rad_field_u,
           const ScatteringRecords& rec) {
  check_solver_grid(grid, rad_field);
  check_solver_grid(grid, rad_field_q);
  check_solver_grid(grid, rad_field_u);
  FieldRef* const fields[3] = {&rad_field, &rad_field_q, &rad_field_u};
  return ospol_core(profile_flag, tau_aer, tau_ray, ssa, tau_aer_p, tau_ray_p, sensor_height,
                    rel_azimuth, n_layers, grid, fields, nullptr, rec);
}

bool ospol(int profile_flag, float tau_aer, float tau_ray, float ssa, float tau_aer_p,
           float tau_ray_p, float sensor_height, int n_layers, const SolverGrid& grid,
           ViewSynthesis& views, const ScatteringRecords& rec) {
  check_view_grid(grid, views);
  return ospol_core(profile_flag, tau_aer, tau_ray, ssa, tau_aer_p, tau_ray_p, sensor_height, 0.0f,
                    n_layers, grid, nullptr, &views, rec);
}

}  // namespace dov
