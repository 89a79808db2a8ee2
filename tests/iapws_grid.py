#!/usr/bin/env python3
"""The reference of the water and steam grid: states of IAPWS-IF97 regions 1 and 2 away from
their boundaries, with the density, the speed of sound and the viscosity that python3-iapws
gives (iapws.iapws97._Region1 and _Region2 for IF97, iapws._iapws._Viscosity for IAPWS R12-08).

One state a line: region, p in MPa, T in K, rho in kg/m3, w in m/s, mu in Pa s, each as repr()
writes it (the shortest decimal that reads back to the same double)."""
from iapws._iapws import _Viscosity
from iapws.iapws97 import _P23_T, _PSat_T, _Region1, _Region2

PRESSURES = [0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 3, 5, 7, 10, 15, 20, 25,
             30, 40, 50, 60, 70, 80, 90, 100]  # MPa


def region(p, T):
    """1 or 2 for a state at least 1 % away from the saturation line and from B23, else None."""
    if T <= 623.15:
        ps = _PSat_T(T)
        return 1 if p > 1.01 * ps else 2 if p < 0.99 * ps else None
    if T <= 863.15:
        return 2 if p < 0.99 * _P23_T(T) else None
    return 2


for T in [273.16] + [275.0 + 40 * k for k in range(20)] + [1073.15]:
    for p in PRESSURES:
        r = region(p, T)
        if r is None:
            continue
        state = (_Region1 if r == 1 else _Region2)(T, p)
        rho = 1 / state["v"]
        print(r, repr(p), repr(T), repr(rho), repr(state["w"]), repr(_Viscosity(rho, T)))
