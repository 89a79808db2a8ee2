#!/usr/bin/env bash
# Rows per second of the batch form on 100,000 varied rows (every tap type, dry and wet gas, both
# pressure units, all materials, temperatures from -20 to 180 deg C), the results to /dev/null,
# without and with --report and with --iso2003; the same rows at 20 temperatures only (-20, -10,
# ... 170); and the peak memory of 1,000,000 rows.
#   bench/batch.sh             # ROWS=100000 RUNS=5 BIG=1000000 by default
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${PROGRAM:-$root/build/orifice}"
rows="${ROWS:-100000}" runs="${RUNS:-5}" big="${BIG:-1000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

conditions() {  # conditions N [TEMPERATURES]: a header and N rows, the same for the same N
    awk -v n="$1" -v temps="${2:-0}" 'BEGIN {
        srand(7)
        print "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP"
        for (i = 0; i < n; i++) {
            gas = 1 + int(rand() * 2); q = 100 + int(rand() * 5000); unit = 1 + int(rand() * 2)
            printf "FT-%07d,J-%d,AIR,%d,%d,%d,%d,1.293,%s,%d,%d,%s,1,0.018,1.4,%d,%d,%d,%d\n",
                i, i % 97, gas, 1 + int(rand() * 4), q, int(q * (0.5 + rand() * 0.5)) + 1,
                gas == 2 ? int(rand() * 100) : "", temps ? 10 * (i % temps) - 20 : int(rand() * 200) - 20, unit,
                unit == 1 ? sprintf("%.2f", rand() * 10) : int(rand() * 20000),
                1 + int(rand() * 9), 50 + int(rand() * 500), 1 + int(rand() * 9), 200 + int(rand() * 5000)
        }
    }'
}

conditions "$rows" >"$work/rows.csv"
conditions "$rows" 20 >"$work/rows20.csv"
median_seconds() {  # median wall time of RUNS runs of the batch with the options given (FILE=rows.csv)
    for _ in $(seq "$runs"); do
        rm -f "$work/PRN"
        s=$(date +%s.%N)
        (cd "$work" && "$program" --batch "${FILE:-rows.csv}" --output /dev/null "$@" 2>/dev/null) || true
        e=$(date +%s.%N)
        awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
    done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
plain=$(median_seconds)
report=$(median_seconds --report)
iso=$(median_seconds --iso2003)
twenty=$(FILE=rows20.csv median_seconds)
awk -v n="$rows" -v p="$plain" -v r="$report" -v i="$iso" -v t="$twenty" -v runs="$runs" 'BEGIN {
    printf "batch, %d rows:            %8.0f rows/s (%.3f s, median of %d)\n", n, n / p, p, runs
    printf "batch --report, %d rows:   %8.0f rows/s (%.3f s)\n", n, n / r, r
    printf "batch --iso2003, %d rows:  %8.0f rows/s (%.3f s), %.2f times the rows/s of the batch\n", n, n / i, i, p / i
    printf "batch, %d rows at 20 T1:   %8.0f rows/s (%.3f s)\n", n, n / t, t
}'

conditions "$big" >"$work/big.csv"
peak=$(cd "$work" && { /usr/bin/time -f %M "$program" --batch big.csv --output /dev/null 2>&1 >/dev/null || true; } | tail -n 1)
printf 'batch, %d rows: peak resident memory %d KB\n' "$big" "$peak"
