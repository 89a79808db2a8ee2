# The largest flow of a rated plate by ISO 5167-2:2003 eqs. (1), (4) and (5), in 50-digit decimals:
# for the rows of ratings.csv named by their line numbers, the largest mass flow, the double
# nearest 0.99995 of it, the lowest dp that passes that flow, and the dp of the largest flow.
# Usage: python3 max_flow.py ratings.csv LINE...
import csv, sys
from decimal import Decimal as Dec, getcontext
getcontext().prec = 50
PI = Dec("3.14159265358979323846264338327950288419716939937511")
rows = list(csv.DictReader(open(sys.argv[1])))
def C(taps, D_mm, b, Re):
    L1, L2 = {"corner": (Dec(0), Dec(0)), "D": (Dec(1), Dec("0.47")), "flange": (Dec("25.4") / D_mm, Dec("25.4") / D_mm)}[taps]
    A = (19000 * b / Re) ** Dec("0.8")
    M2 = 2 * L2 / (1 - b)
    c = (Dec("0.5961") + Dec("0.0261") * b**2 - Dec("0.216") * b**8 + Dec("0.000521") * (Dec(10**6) * b / Re) ** Dec("0.7")
         + (Dec("0.0188") + Dec("0.0063") * A) * b ** Dec("3.5") * (Dec(10**6) / Re) ** Dec("0.3")
         + (Dec("0.043") + Dec("0.080") * (-10 * L1).exp() - Dec("0.123") * (-7 * L1).exp()) * (1 - Dec("0.11") * A) * b**4 / (1 - b**4)
         - Dec("0.031") * (M2 - Dec("0.8") * M2 ** Dec("1.1")) * b ** Dec("1.3"))
    if D_mm < Dec("71.12"): c += Dec("0.011") * (Dec("0.75") - b) * (Dec("2.8") - D_mm / Dec("25.4"))
    return c
for n in map(int, sys.argv[2:]):
    r = rows[n - 2]
    D = Dec(float(r["D_MM"]) / 1000); d = Dec(float(r["D_BORE_MM"]) / 1000)
    rho, mu, kap, p1 = (Dec(float(r[k])) for k in ("RHO1_KG_M3", "MU_PA_S", "KAPPA", "P1_PA"))
    b = d / D; a = Dec("0.351") + Dec("0.256") * b**4 + Dec("0.93") * b**8
    k_eps = PI / 4 * d * d * (2 * rho).sqrt() / (1 - b**4).sqrt()
    eps = lambda dp: 1 - a * (1 - ((p1 - dp) / p1) ** (1 / kap))
    rise = lambda dp: eps(dp) - 2 * dp * a / (kap * p1) * ((p1 - dp) / p1) ** (1 / kap - 1)
    lo, hi = Dec(0), p1
    for _ in range(180):
        m = (lo + hi) / 2
        (lo, hi) = (m, hi) if rise(m) > 0 else (lo, m)
    top = lo
    G = eps(top) * top.sqrt()
    qmax = Dec(1)
    for _ in range(200): qmax = C(r["TAPS"], D * 1000, b, 4 * qmax / (PI * D * mu)) * k_eps * G
    qm = Dec(float(qmax * Dec("0.99995")))
    K = C(r["TAPS"], D * 1000, b, 4 * qm / (PI * D * mu)) * k_eps
    lo, hi = Dec(0), top
    for _ in range(180):
        m = (lo + hi) / 2
        (lo, hi) = (m, hi) if K * eps(m) * m.sqrt() < qm else (lo, m)
    print(n, r["TAPS"], f"qm_max {qmax:.17e} qm {float(qm)!r} dp {lo:.17e} top {top:.17e}")
