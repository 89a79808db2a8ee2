#!/usr/bin/env bash
# Pages per second of orifice --pdf on a 20-page report file (--batch --report of 20 rows: the
# three ISO tap types and vena-contracta taps, dry and wet gas), the whole program on one core
# (taskset -c 0): its start, fontconfig's, the reading of the file and the PDF; median of RUNS.
#   bench/pdf.sh               # PAGES=20 RUNS=21 by default
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${PROGRAM:-$root/build/orifice}"
pages="${PAGES:-20}" runs="${RUNS:-21}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
one_core=()
command -v taskset >/dev/null 2>&1 && one_core=(taskset -c 0)

awk -v n="$pages" 'BEGIN {
    print "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP"
    for (i = 1; i <= n; i++)
        printf "FT-%03d,J-1,AIR,%d,%d,%d,800,1.293,%s,20,2,1000,1,0.018,1.4,1,100,1,2500\n",
            100 + i, 1 + i % 2, 1 + i % 4, 1000 + 50 * i, i % 2 ? "60" : ""
}' >"$work/rows.csv"
(cd "$work" && "$program" --batch rows.csv --output /dev/null --report 2>/dev/null)

for _ in $(seq "$runs"); do
    s=$(date +%s.%N)
    (cd "$work" && "${one_core[@]}" "$program" --pdf out.pdf)
    e=$(date +%s.%N)
    awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
done >"$work/times"
sort -n "$work/times" | awk -v n="$pages" -v runs="$runs" -v size="$(stat -c %s "$work/out.pdf")" '
    { t[NR] = $1 }
    END {
        m = t[int((NR + 1) / 2)]
        printf "--pdf, %d pages: %6.0f pages/s (%.3f s, median of %d; %d bytes, %.1f KB a page)\n",
            n, n / m, m, runs, size, size / n / 1024
    }'
