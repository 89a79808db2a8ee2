#!/usr/bin/env bash
# Peak resident memory of orifice --pdf (the helper orifice-pdf, which the program becomes) on
# report files of PAGES pages each, made by --batch --report (the three ISO tap types and
# vena-contracta taps, dry and wet gas, each tag its own); /usr/bin/time's %M (Debian: time).
#   bench/pdf_memory.sh                      # PAGES="2000 20000" by default
#   PROGRAM=/path/to/other/orifice bench/pdf_memory.sh   # another build, side by side
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${PROGRAM:-$root/build/orifice}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for pages in ${PAGES:-2000 20000}; do
    awk -v n="$pages" 'BEGIN {
        print "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP"
        for (i = 1; i <= n; i++)
            printf "FT-%05d,J-1,AIR,%d,%d,%d,800,1.293,%s,20,2,1000,1,0.018,1.4,1,100,1,2500\n",
                i, 1 + i % 2, 1 + i % 4, 1000 + 50 * i, i % 2 ? "60" : ""
    }' >"$work/rows.csv"
    rm -f "$work/PRN"
    (cd "$work" && "$program" --batch rows.csv --output /dev/null --report 2>/dev/null)
    peak=$(cd "$work" && /usr/bin/time -f %M "$program" --pdf out.pdf 2>&1 | tail -n 1)
    printf -- '--pdf, %6d pages (%d bytes of PRN): peak resident memory %d KB\n' \
        "$pages" "$(stat -c %s "$work/PRN")" "$peak"
done
