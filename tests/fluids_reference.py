#!/usr/bin/env python3
"""The reference of the steam, water and liquid rows: the bore of ISO 5167-2:2003 by Debian's
python3-fluids (fluids.flow_meter.differential_pressure_meter_solver and
differential_pressure_meter_C_epsilon, meter_type 'ISO 5167 orifice'), with the density, the
viscosity and the isentropic exponent w^2 rho / p of python3-iapws (iapws.IAPWS97 at p and T,
iapws._iapws._Viscosity) for steam and water, and those given for a liquid; eps is 1 for water
and a liquid.

Each line of standard input is a row: kind (steam, water or liquid), taps (corner, D, flange),
the mass flow in kg/s, p1 and dp in Pa, T in K, the pipe bore at T in m, then for a liquid its
density in kg/m3 and its viscosity in Pa s. Each line of standard output: beta, C, eps, rho1,
mu, kappa (0 for water and a liquid), each as repr() writes it."""
import sys

from fluids.flow_meter import differential_pressure_meter_C_epsilon, differential_pressure_meter_solver
from iapws import IAPWS97
from iapws._iapws import _Viscosity

for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    kind, taps = f[0], f[1]
    m, p1, dp, T, D = map(float, f[2:7])
    k, eps = None, 1.0
    if kind == "liquid":
        rho, mu = float(f[7]), float(f[8])
    else:
        state = IAPWS97(P=p1 / 1e6, T=T)
        rho, mu = state.rho, _Viscosity(state.rho, T)
        if kind == "steam":
            k, eps = state.w ** 2 * rho / p1, None
    d = differential_pressure_meter_solver(D, rho, mu, k=k, P1=p1, P2=p1 - dp, m=m,
                                           meter_type="ISO 5167 orifice", taps=taps,
                                           epsilon_specified=eps)
    # C does not depend on k; eps is taken as given where it is.
    C, e = differential_pressure_meter_C_epsilon(D, d, m, p1, p1 - dp, rho, mu, k or 1.4, "ISO 5167 orifice",
                                                 taps=taps)
    e = e if eps is None else eps
    print(repr(d / D), repr(C), repr(e), repr(rho), repr(mu), repr(k or 0.0))
