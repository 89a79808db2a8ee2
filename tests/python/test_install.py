"""`pip install ./python` in a fresh virtual environment, with no package index: the build backend
runs the project's CMake and installs the package with its stub, which then gives the worked
example's report digits."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

from support import SOURCE_DIR


class PipInstall(unittest.TestCase):
    def test_pip_installs_the_module_without_an_index(self):
        with tempfile.TemporaryDirectory() as work:
            venv = pathlib.Path(work) / "venv"
            subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
            python = venv / "bin" / "python"
            env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="2", PIP_DISABLE_PIP_VERSION_CHECK="1")
            env.pop("PYTHONPATH", None)  # the package of the build tree stays out of sight
            install = subprocess.run([str(python), "-m", "pip", "install", "--no-index", str(SOURCE_DIR / "python")],
                                     env=env, capture_output=True, text=True)
            self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
            run = subprocess.run([str(python), "-c", """
import orifice, pathlib
r = orifice.size(tap=1, qmax=1000, qav=800, normal_density=1.293, temperature=20, pressure_unit=2,
                 pressure=1000, compressibility=1, viscosity=0.018, kappa=1.4, pipe_material=1,
                 pipe_bore=100, plate_material=1, differential_pressure=2500)
package = pathlib.Path(orifice.__file__).parent
print(r.printed["BORE_20"], r.printed["PL"], (package / "__init__.pyi").is_file(), (package / "py.typed").is_file())
print(package.parent)
"""], env=env, cwd=work, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            digits, where = run.stdout.splitlines()
            # d20 and PL of the README's first session
            self.assertEqual(digits, "54.663 1706.685 True True")
            self.assertTrue(where.startswith(str(venv)), where)


if __name__ == "__main__":
    unittest.main()
