// What the solvers serving several views (ViewSynthesis) share: the budget
// checks of their orders, which end a call with a single view and, in a
// synthesis, mark the views whose own calls would have ended there.
#pragma once

#include <cstddef>
#include <exception>
#include <vector>

#include "transfer/solver_divergence.h"
#include "transfer/solver_grid.h"

namespace dov {

// Runs `check` (an OrderSeries check); on a divergence, rethrows it for a
// single view (vs null, or a synthesis that throws), else gives it to every
// view for which `affected` holds, whose series then stop (View::stop()).
template <class View, class Check, class Affected>
void check_views(Check&& check, Affected&& affected, std::vector<View>& views, ViewSynthesis* vs) {
  try {
    check();
  } catch (const SolverDivergence&) {
    if (!vs || vs->throws) throw;
    const std::exception_ptr e = std::current_exception();
    for (std::size_t v = 0; v < views.size(); ++v) {
      if (!affected(views[v])) continue;
      vs->failure[v] = e;
      views[v].stop();
    }
  }
}

// Whether the orders of the current term go on for any view.
template <class View>
bool any_ordering(const std::vector<View>& views) {
  for (const View& v : views) {
    if (v.orders_on) return true;
  }
  return false;
}

}  // namespace dov
