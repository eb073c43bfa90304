"""Plots of sweeps and runs (matplotlib; the Agg backend unless one was chosen).

- spectrum(data, quantity): a quantity against wavelength, from a Dataset
  swept over `band` (wavelengths, or band names placed at their equivalent
  wavelength) or from a Result of band code -2 (its step table).
- polar(ds, quantity): a quantity over view zenith (radius) and relative (or
  view) azimuth (angle), from a sweep over both.
- lut(ds, quantity, x=..., hue=...): a quantity against one axis of a sweep,
  one line per value of another.

A quantity is a variable of the Dataset by its full name
("results.apparent_reflectance") or its short one ("apparent_reflectance",
see dov.quantity_name); for a step table, one of its columns. Every function
draws on `ax` (a new figure when None), saves the figure to `path` when given,
and returns the Axes. Axes of the sweep other than those plotted must have one
value (select it first: ds.sel(aot550=0.2)).
"""

from __future__ import annotations

import os
import sys
from typing import TYPE_CHECKING, Any, Optional, Union

import matplotlib

# Agg (files only) unless the user chose a backend: MPLBACKEND, or pyplot
# already in use (a notebook, an interactive session).
if "MPLBACKEND" not in os.environ and "matplotlib.pyplot" not in sys.modules:
    matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

from ._result import Result  # noqa: E402
from ._sweep import quantity_name  # noqa: E402

if TYPE_CHECKING:
    import xarray as xr
    from matplotlib.axes import Axes

    _Path = Union[str, os.PathLike, None]

__all__ = ["spectrum", "polar", "lut"]

_WAVELENGTH = "conditions.band.equivalent_wavelength_um"


def _axes(ax, polar=False):
    if ax is not None:
        return ax
    fig = plt.figure(figsize=(6.4, 4.8))
    return fig.add_subplot(projection="polar" if polar else None)


def _finish(ax, path):
    if path is not None:
        ax.figure.savefig(path, dpi=100, bbox_inches="tight")
    return ax


def _only(da, keep, what):
    """`da` with every dimension but `keep` of length one dropped."""
    extra = [d for d in da.dims if d not in keep]
    longer = [d for d in extra if da.sizes[d] > 1]
    if longer:
        raise ValueError(f"{what} plots {', '.join(keep)}; select one value of "
                         f"{', '.join(longer)} first (e.g. ds.sel({longer[0]}=...))")
    return da.squeeze(extra, drop=True) if extra else da


def _label(name):
    return name.split(".", 1)[1] if name.startswith("results.") else name


def spectrum(data: Union[xr.Dataset, Result], quantity: str = "apparent_reflectance",
             hue: Optional[str] = None, ax: Optional[Axes] = None, path: _Path = None,
             **style: Any) -> Axes:
    """`quantity` against wavelength (um)."""
    ax = _axes(ax)
    if isinstance(data, Result):
        steps = data.steps
        if steps is None:
            raise ValueError("the result has no step table: run the band as a range with "
                             "step_table=True (band code -2), or sweep band over wavelengths")
        if quantity not in steps.columns:
            raise KeyError(f"{quantity!r} is not a column of the step table ({', '.join(steps.columns)})")
        ax.plot(steps.wavelength_um, steps[quantity], **style)
        ax.set_ylabel(quantity)
    else:
        if "band" not in data.dims:
            raise ValueError("a spectrum needs a sweep over band (wavelengths or band names)")
        name = quantity_name(data, quantity)
        keep = ["band"] + ([hue] if hue else [])
        da = _only(data[name], keep, "spectrum")
        if np.issubdtype(data["band"].dtype, np.number):
            x = data["band"]
        else:
            x = _only(data[_WAVELENGTH], keep, "spectrum")
            if hue:
                x = x.isel({hue: 0})
        order = np.argsort(np.asarray(x))
        xs = np.asarray(x)[order]
        if hue:
            for value in da[hue].values:
                ax.plot(xs, np.asarray(da.sel({hue: value}).transpose("band"))[order], marker="o",
                        label=f"{hue}={value}", **style)
            ax.legend()
        else:
            ax.plot(xs, np.asarray(da)[order], marker="o", **style)
        ax.set_ylabel(_label(name))
    ax.set_xlabel("wavelength (um)")
    ax.grid(True, alpha=0.3)
    return _finish(ax, path)


def polar(ds: xr.Dataset, quantity: str = "apparent_reflectance", ax: Optional[Axes] = None,
          path: _Path = None, cmap: str = "viridis", mirror: bool = False) -> Axes:
    """`quantity` over view zenith (radius, degrees) and relative azimuth
    (angle; view_azimuth when the sweep has it instead). The values are drawn
    interpolated linearly in azimuth between the swept ones (every degree).
    mirror=True also draws 360 - azimuth for a sweep over 0 .. 180 degrees of
    a scene symmetric about the sun's plane (no wind or BRDF azimuth)."""
    az = "relative_azimuth" if "relative_azimuth" in ds.dims else "view_azimuth"
    for d in ("view_zenith", az):
        if d not in ds.dims:
            raise ValueError("a polar plot needs a sweep over view_zenith and relative_azimuth "
                             "(or view_azimuth)")
    name = quantity_name(ds, quantity)
    da = _only(ds[name], ["view_zenith", az], "polar").transpose("view_zenith", az)
    phi = np.asarray(ds[az], dtype=float)
    r = np.asarray(ds["view_zenith"], dtype=float)
    values = np.asarray(da, dtype=float)
    order = np.argsort(phi)
    phi, values = phi[order], values[:, order]
    if mirror:
        if phi.min() < 0 or phi.max() > 180:
            raise ValueError("mirror=True needs azimuths within 0 .. 180 degrees")
        back = phi[::-1] < 180
        phi = np.concatenate([phi, 360.0 - phi[::-1][back]])
        values = np.concatenate([values, values[:, ::-1][:, back]], axis=1)
    if len(phi) > 1:
        fine = np.arange(phi[0], phi[-1] + 0.5, 1.0)
        values = np.array([np.interp(fine, phi, row) for row in values])
        phi = fine
    ax = _axes(ax, polar=True)
    shading = "gouraud" if len(phi) > 1 and len(r) > 1 else "nearest"
    ax.grid(False)  # pcolormesh would remove the grid itself
    mesh = ax.pcolormesh(np.radians(phi), r, values, shading=shading, cmap=cmap)
    ax.grid(True, alpha=0.4)
    ax.set_theta_zero_location("N")
    ax.set_theta_direction(-1)
    ax.set_rlabel_position(135)
    ax.figure.colorbar(mesh, ax=ax, pad=0.1, label=_label(name))
    ax.set_title(f"{_label(name)}: view zenith (radius), {az.replace('_', ' ')} (angle)", fontsize=10)
    return _finish(ax, path)


def lut(ds: xr.Dataset, quantity: str = "apparent_reflectance", x: Optional[str] = None,
        hue: Optional[str] = None, ax: Optional[Axes] = None, path: _Path = None,
        **style: Any) -> Axes:
    """`quantity` against the axis `x`, one line per value of the axis `hue`."""
    if x is None or x not in ds.dims:
        raise ValueError(f"x must be an axis of the sweep ({', '.join(map(str, ds.dims))}), found {x!r}")
    if hue is not None and (hue not in ds.dims or hue == x):
        raise ValueError(f"hue must be another axis of the sweep ({', '.join(map(str, ds.dims))}), "
                         f"found {hue!r}")
    name = quantity_name(ds, quantity)
    keep = [x] + ([hue] if hue else [])
    da = _only(ds[name], keep, "lut")
    ax = _axes(ax)
    xs = ds[x].values
    numeric = np.issubdtype(ds[x].dtype, np.number)
    pos = xs if numeric else np.arange(len(xs))
    if hue:
        for value in ds[hue].values:
            ax.plot(pos, np.asarray(da.sel({hue: value}).transpose(x)), marker="o",
                    label=f"{hue}={value}", **style)
        ax.legend(fontsize=8)
    else:
        ax.plot(pos, np.asarray(da.transpose(x)), marker="o", **style)
    if not numeric:
        ax.set_xticks(pos, [str(v) for v in xs], rotation=30)
    ax.set_xlabel(x)
    ax.set_ylabel(_label(name))
    ax.grid(True, alpha=0.3)
    return _finish(ax, path)
