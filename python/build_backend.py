"""Build backend of the orifice package (PEP 517), standard library only.

The wheel's extension module is compiled by the project's own CMake, configured for the running
interpreter, so that it carries the project's compiler flags: the printed digits depend on them
(x87 extended precision, no contraction into fused multiply-adds). The project's sources are the
folder above this one, so the package is built from a checkout of the whole project, as
`pip install ./python` does. Nothing is downloaded.
"""
import base64
import glob
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
PACKAGE = HERE / "orifice"


def _version():
    """The program's version, from the project's CMakeLists.txt, its one place."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(orifice VERSION ([0-9.]+)", text).group(1)


def _tag():
    """The wheel tag of the running interpreter: a CPython extension for this platform."""
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    implementation = "cp" if sys.implementation.name == "cpython" else sys.implementation.name[:2]
    abi = f"{implementation}{version}{getattr(sys, 'abiflags', '')}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{implementation}{version}-{abi}-{platform}"


def _metadata(version):
    return ("Metadata-Version: 2.1\n"
            "Name: orifice\n"
            f"Version: {version}\n"
            "Summary: Orifice-plate bore sizing (ISO 5167-1:1991) with the digits of the printed report\n"
            "Requires-Python: >=3.9\n")


def _compile(build_dir):
    """Configures and builds the module target in build_dir; returns the extension's path."""
    if not (ROOT / "CMakeLists.txt").is_file():
        raise RuntimeError(f"the orifice package is built from the project's sources, which are "
                           f"not in {ROOT}: install it from a checkout (pip install ./python)")
    configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir), f"-DPython3_EXECUTABLE={sys.executable}"]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    run = subprocess.run(configure, capture_output=True, text=True)
    sys.stderr.write(run.stdout + run.stderr)
    if run.returncode != 0:
        raise RuntimeError("cmake could not configure the project")
    for line in run.stdout.splitlines():
        if "Python module is off" in line:
            raise RuntimeError(line.lstrip("- "))
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "_orifice"], check=True,
                   stdout=sys.stderr)
    found = glob.glob(str(build_dir / "python" / "orifice" / "_orifice*.so"))
    if len(found) != 1:
        raise RuntimeError(f"the build left no single extension module in {build_dir}/python/orifice")
    return pathlib.Path(found[0])


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    tag = _tag()
    with tempfile.TemporaryDirectory(prefix="orifice-wheel-") as build_dir:
        extension = _compile(pathlib.Path(build_dir))
        files = {f"orifice/{p.name}": p.read_bytes()
                 for p in sorted(PACKAGE.iterdir()) if p.suffix in (".py", ".pyi", ".typed")}
        files[f"orifice/{extension.name}"] = extension.read_bytes()
    info = f"orifice-{version}.dist-info"
    files[f"{info}/METADATA"] = _metadata(version).encode()
    files[f"{info}/WHEEL"] = ("Wheel-Version: 1.0\nGenerator: orifice build_backend\n"
                              f"Root-Is-Purelib: false\nTag: {tag}\n").encode()
    record = [_record_line(name, data) for name, data in files.items()] + [f"{info}/RECORD,,"]
    files[f"{info}/RECORD"] = ("\n".join(record) + "\n").encode()

    wheel_name = f"orifice-{version}-{tag}.whl"
    with zipfile.ZipFile(os.path.join(wheel_directory, wheel_name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in files.items():
            wheel.writestr(name, data)
    return wheel_name
