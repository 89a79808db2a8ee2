#!/usr/bin/env bash
# Two builds of the program on the same random batch rows, compared byte for byte: the rows of
# bench/compare.py's conditions, 30 % of them with DP just below the absolute line pressure
# (p2/p1 down to 1e-5, where the 2003 flow rises and falls), run with the options given and
# again with a BORE_INSTALLED column; results, standard error, exit status and PRN must agree.
#   bench/batch_compare.sh OLD NEW [OPTION...]    # e.g. ... --iso2003 --uncertainty --report
#   ROWS=200000 SEED=1
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
old="$(realpath "$1")" new="$(realpath "$2")"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$root/bench/compare.py" "${ROWS:-200000}" "${SEED:-1}" "$work" <<'PY'
import csv, importlib.util, random, sys
found = importlib.util.spec_from_file_location("compare", sys.argv[1])
c = importlib.util.module_from_spec(found)
found.loader.exec_module(c)
n, r, work = int(sys.argv[2]), random.Random(int(sys.argv[3])), sys.argv[4]
head = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP".split(",")
with open(work + "/rows.csv", "w") as a, open(work + "/rated.csv", "w") as b:
    rows, rated = csv.writer(a, lineterminator="\n"), csv.writer(b, lineterminator="\n")
    rows.writerow(head)
    rated.writerow(head + ["BORE_INSTALLED"])
    for i in range(n):
        cells = [x.strip() for x in c.conditions(r)]
        if cells[0] == "1":
            cells.insert(5, "")  # no PHAI for dry gas
        if r.random() < 0.3:  # DP just below the absolute line pressure, in mmH2O
            p_abs = float(cells[8]) * (10000 if cells[7] == "1" else 1) + 10332
            if p_abs > 0:
                cells[15] = c.field(p_abs * (1 - 10 ** r.uniform(-5, -0.5))).strip()
        row = ["T%07d" % i, "S", "G"] + cells
        rows.writerow(row)
        d20 = float(cells[13]) if cells[13].replace(".", "").replace("E", "").replace("-", "").isdigit() else 10
        rated.writerow(row + ["" if r.random() < 0.3 else "%.6g" % (d20 * r.uniform(0.05, 0.95))])
PY
for p in old new; do
    prog=$old
    [ "$p" = new ] && prog=$new
    mkdir "$work/$p"
    cd "$work/$p"
    s=0 && "$prog" --batch ../rows.csv "$@" --output out.csv 2>err || s=$?
    t=0 && "$prog" --batch ../rated.csv "$@" --output rated.csv 2>rated.err || t=$?
    echo "$s $t" >status
    cd - >/dev/null
done
differ=0
for f in out.csv err status rated.csv rated.err PRN; do
    if [ -e "$work/old/$f" ] || [ -e "$work/new/$f" ]; then
        cmp -s "$work/old/$f" "$work/new/$f" || { echo "$f differs"; differ=1; }
    fi
done
echo "$(( $(wc -l <"$work/rows.csv") - 1 )) rows twice, $(wc -c <"$work/old/out.csv") and $(wc -c <"$work/old/rated.csv") bytes of results compared$([ -e "$work/old/PRN" ] && echo ", $(wc -c <"$work/old/PRN") of PRN")"
exit "$differ"
