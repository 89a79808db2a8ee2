#!/usr/bin/env python3
"""The "Use from C++" project of docs/library.md against an installed library.

Installs the component dev of a build into a fresh prefix, writes its CMakeLists.txt and
bores.cpp into a fresh folder, configures it with find_package(orifice CONFIG) pointed at the
prefix, builds and runs it, and compares its output with the page's block of it.
Arguments: the build directory, the source directory, the C++ compiler.
"""
import pathlib, subprocess, sys, tempfile

build, source, compiler = sys.argv[1:4]
page = (pathlib.Path(source) / "docs" / "library.md").read_text(encoding="utf-8").splitlines()


def block(marker):
    """The indented block after the line holding marker, without its four blanks."""
    start = next(i for i, line in enumerate(page) if marker in line) + 1
    lines = []
    for line in page[start:]:
        if line and not line.startswith("    "):
            break
        lines.append(line[4:])
    return "\n".join(lines).strip("\n") + "\n"


def run(*args, cwd=None):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} failed:\n{done.stdout}{done.stderr}")
    return done.stdout


with tempfile.TemporaryDirectory() as work:
    work = pathlib.Path(work)
    run("cmake", "--install", build, "--component", "dev", "--prefix", str(work / "prefix"))
    project = work / "project"
    project.mkdir()
    (project / "CMakeLists.txt").write_text(block("<!-- CMakeLists.txt of the project"), encoding="utf-8")
    (project / "bores.cpp").write_text(block("<!-- bores.cpp"), encoding="utf-8")
    # The page's commands in the project's folder, the prefix for ~/.local, with the compiler of
    # this build.
    commands = block("<!-- the commands of the project").splitlines()
    if len(commands) != 3 or not commands[0].startswith("cmake -S . -B build"):
        sys.exit(f"docs/library.md's commands of the project are not those run here: {commands}")
    configure = commands[0].replace("~/.local", str(work / "prefix")).split()
    run(*configure, f"-DCMAKE_CXX_COMPILER={compiler}", cwd=project)
    run(*commands[1].split(), cwd=project)
    output = run(str(project / commands[2]), cwd=project)
    expected = block("<!-- the output of bores")
    if output != expected:
        sys.exit(f"the output differs from docs/library.md's:\n{output}--- docs/library.md:\n{expected}")
print("the project of docs/library.md builds against the installed library and prints what the page shows")
