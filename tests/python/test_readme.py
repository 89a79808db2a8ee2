"""The example of docs/library.md's "Use from Python" is run as it stands there, and prints what
the page shows: the worked example sized, one refused input, and twenty tags in one call; and the
rating example of docs/rating.md."""
import contextlib
import io
import re
import unittest

from support import SOURCE_DIR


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


if __name__ == "__main__":
    unittest.main()
