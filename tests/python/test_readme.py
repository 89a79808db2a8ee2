"""The example of docs/library.md's "Use from Python" is run as it stands there, and prints what
the page shows: the worked example sized, one refused input, and twenty tags in one call; and the
rating example of docs/rating.md."""
import contextlib
import io
import os
import re
import subprocess
import tempfile
import unittest

from support import DEBIAN_PYTHON, SOURCE_DIR, run_with_numpy


def block_after(readme, marker):
    """The lines of the indented block that follows the line holding marker, without their four
    blanks; the empty lines inside kept, those around it dropped."""
    lines = readme[readme.index(marker):].split("\n")[1:]
    block = []
    for line in lines:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block).strip("\n")


class Readme(unittest.TestCase):
    def test_the_python_example_prints_what_the_readme_shows(self):
        library = (SOURCE_DIR / "docs" / "library.md").read_text(encoding="utf-8")
        code = block_after(library, "<!-- the Python example")
        shown = block_after(library, "<!-- what the Python example prints")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            exec(compile(code, "docs/library.md", "exec"), {})
        self.assertEqual(out.getvalue().rstrip("\n"), shown)
        # The worked example's bore is the one on the report of the README's first session.
        readme = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
        report = block_after(readme, "<!-- PRN of answers.txt")
        self.assertIn("d20 " + re.search(r"d20 +([0-9.]+) +\(mm\)", report).group(1) + " mm", shown)

    def test_the_rating_example_prints_what_the_readme_shows(self):
        rating = (SOURCE_DIR / "docs" / "rating.md").read_text(encoding="utf-8")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            exec(compile(block_after(rating, "<!-- the Python rating example"), "docs/rating.md", "exec"), {})
        self.assertEqual(out.getvalue().rstrip("\n"), block_after(rating, "<!-- what the Python rating example prints"))

    def test_the_example_with_arrays_prints_what_the_page_shows(self):
        rating = (SOURCE_DIR / "docs" / "rating.md").read_text(encoding="utf-8")
        out = run_with_numpy(block_after(rating, "<!-- the Python example with arrays"))
        if out is None:
            self.skipTest("numpy is not installed for this interpreter nor for " + DEBIAN_PYTHON + ": skipped")
        self.assertEqual(out.rstrip("\n"), block_after(rating, "<!-- what the Python example with arrays prints"))

    def test_mypy_takes_the_examples_with_the_stub(self):
        """Debian's mypy, under Debian's interpreter with numpy, checks the Python examples of the
        manual against the package's stub."""
        check = subprocess.run([DEBIAN_PYTHON, "-c", "import mypy, numpy"], capture_output=True) \
            if os.path.exists(DEBIAN_PYTHON) else None
        if check is None or check.returncode != 0:
            self.skipTest("mypy or numpy is not installed for " + DEBIAN_PYTHON +
                          " (Debian: apt-get install mypy python3-numpy): skipped")
        library = (SOURCE_DIR / "docs" / "library.md").read_text(encoding="utf-8")
        rating = (SOURCE_DIR / "docs" / "rating.md").read_text(encoding="utf-8")
        examples = {"library.py": block_after(library, "<!-- the Python example:"),
                    "rating.py": block_after(rating, "<!-- the Python rating example"),
                    "arrays.py": block_after(rating, "<!-- the Python example with arrays")}
        with tempfile.TemporaryDirectory() as work:
            for name, code in examples.items():
                with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                    f.write(code + "\n")
            env = {**os.environ, "MYPYPATH": str(SOURCE_DIR / "python"), "PYTHONDONTWRITEBYTECODE": "1"}
            env.pop("PYTHONPATH", None)  # the stub, not the module built here
            done = subprocess.run([DEBIAN_PYTHON, "-m", "mypy", "--no-incremental", "--cache-dir", os.devnull,
                                   *examples], cwd=work, env=env, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
