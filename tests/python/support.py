"""What the Python tests share: the program's batch form run on a list of rows, and the reading of
a row's cells as the keywords of orifice.size."""
import csv
import io
import os
import pathlib
import subprocess
import tempfile

BINARY = os.environ["ORIFICE_BINARY"]
SOURCE_DIR = pathlib.Path(os.environ["ORIFICE_SOURCE_DIR"])

CONDITIONS = ["TAGNO", "SEIBAN", "FLUID", "IGAS", "ITAP", "QMAX", "QAV", "GAMMAN", "PHAI", "T1",
              "IPUNIT", "P1", "K", "IITA", "KAPPA", "IMATP", "D20", "IMATO", "DP"]
RESULTS = ["GAMMA1", "GAMMAD", "PD", "EPS", "EAB2", "AB2", "BETA", "BETA2", "C", "ALPHA", "PIPE_T",
           "BORE_T", "BORE_20", "XU", "XD", "PL", "REDMX", "REDAV", "QCAL", "E1", "E2"]
ISO2003 = ["BETA_2003", "BORE_T_2003", "BORE_20_2003", "C_2003", "EPS_2003", "DELTA_BORE_20_MM",
           "DELTA_BORE_20_PCT"]

# The keyword of orifice.size for each column, and how its cell is read when it is a plain
# number or text.
KEYWORDS = {"TAGNO": ("tag_no", str), "SEIBAN": ("seiban", str), "FLUID": ("fluid", str),
            "IGAS": ("gas", int), "ITAP": ("tap", int), "QMAX": ("qmax", float),
            "QAV": ("qav", float), "GAMMAN": ("normal_density", float),
            "PHAI": ("humidity", float), "T1": ("temperature", float),
            "IPUNIT": ("pressure_unit", int), "P1": ("pressure", float),
            "K": ("compressibility", float), "IITA": ("viscosity", float),
            "KAPPA": ("kappa", float), "IMATP": ("pipe_material", int), "D20": ("pipe_bore", float),
            "IMATO": ("plate_material", int), "DP": ("differential_pressure", float)}


def keywords_of(row):
    """The keywords of orifice.size that mean what the row's cells mean; an empty PHAI cell is
    humidity None (left out)."""
    out = {}
    for column, (keyword, read) in KEYWORDS.items():
        cell = row[column]
        out[keyword] = None if column == "PHAI" and cell == "" else read(cell)
    return out


def run_batch(rows, *options, report=False):
    """Runs `orifice --batch` on the rows (dicts of the condition columns) in a directory of its
    own; returns the output rows as dicts, and the bytes of PRN with report=True."""
    text = io.StringIO()
    writer = csv.DictWriter(text, fieldnames=CONDITIONS, lineterminator="\n")
    writer.writeheader()
    writer.writerows(rows)
    with tempfile.TemporaryDirectory() as work:
        path = pathlib.Path(work)
        (path / "rows.csv").write_text(text.getvalue(), encoding="utf-8")
        args = [BINARY, "--batch", "rows.csv", "--output", "out.csv", *options]
        if report:
            args.append("--report")
        run = subprocess.run(args, cwd=work, capture_output=True)
        if run.returncode not in (0, 1):
            raise RuntimeError(f"orifice --batch ended with {run.returncode}: {run.stderr!r}")
        with open(path / "out.csv", encoding="utf-8", newline="") as out:
            results = list(csv.DictReader(out))
        prn = (path / "PRN").read_bytes() if report and (path / "PRN").exists() else None
    return results, prn


# Debian's interpreter, which has python3-numpy and mypy where they are installed; the module
# built here imports there too when its ABI is the same.
DEBIAN_PYTHON = "/usr/bin/python3"


def has_modules(python, *modules):
    """Whether the interpreter imports the modules and the orifice module built here."""
    check = "import " + ", ".join(("orifice",) + modules)
    env = {**os.environ, "PYTHONDONTWRITEBYTECODE": "1"}
    return os.path.exists(python) and subprocess.run([python, "-c", check], env=env, capture_output=True).returncode == 0


def run_with_numpy(code):
    """Runs the code with numpy: in this interpreter when it has numpy, else under Debian's; its
    standard output, or None when no interpreter here has numpy."""
    import sys
    for python in (sys.executable, DEBIAN_PYTHON):
        if has_modules(python, "numpy"):
            env = {**os.environ, "PYTHONDONTWRITEBYTECODE": "1"}
            done = subprocess.run([python, "-c", code], env=env, capture_output=True, text=True)
            if done.returncode != 0:
                raise AssertionError(f"{python} ended with {done.returncode}:\n{done.stderr}")
            return done.stdout
    return None
