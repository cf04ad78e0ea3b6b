"""The commands the README gives a new user, run as written: scripts/python.sh in
its forms, the interpreter with the documented path list, the Bell example and
the main job's run of every example against the local stand-in."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

from tavrin_standin.harness import StandIn

REPOSITORY = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PYTHON_SH = os.path.join(REPOSITORY, "scripts", "python.sh")
# The build that this test run loads its modules from: <build>/python/tavrin_service*.so.
BUILD = os.path.dirname(os.path.dirname(importlib.util.find_spec("tavrin_service").origin))
# The README's forms name no build: they use <repository>/build. Another build
# of the tests (a sanitizer build, a build elsewhere) is named to the scripts.
DEFAULT_BUILD = {} if BUILD == os.path.join(REPOSITORY, "build") else {"TAVRIN_BUILD_DIR": BUILD}
# Generous: the examples wait on the stand-in with the module's designed pauses.
COMMAND_TIMEOUT_S = 240

CHECK_SCRIPT = """
import sys
import tavrin_service, zorvex3, tavrin_standin
print("arguments", sys.argv[1:])
print("version", sys.version_info[:2])
print("modules", tavrin_service.__file__, zorvex3.__file__)
"""


def run(command, cwd, environment=None, stdin=None):
    env = dict(os.environ)
    # The commands must find the modules by themselves, not through this test's path.
    env.pop("PYTHONPATH", None)
    env.pop("TAVRIN_BUILD_DIR", None)
    env.update(environment or {})
    return subprocess.run(command, cwd=cwd, env=env, input=stdin, capture_output=True, text=True,
                          timeout=COMMAND_TIMEOUT_S)


class PythonScriptTest(unittest.TestCase):
    """`bash scripts/python.sh` from a directory other than the repository."""

    def setUp(self):
        elsewhere = tempfile.TemporaryDirectory()
        self.addCleanup(elsewhere.cleanup)
        self.elsewhere = elsewhere.name
        self.script = os.path.join(self.elsewhere, "my_script.py")
        with open(self.script, "w") as f:
            f.write(CHECK_SCRIPT)
        self.build_from_repository = os.path.relpath(BUILD, REPOSITORY)

    def assert_ran_the_check(self, done, arguments):
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("arguments %r" % (arguments,), done.stdout)
        self.assertIn("version (3, 13)", done.stdout)
        self.assertIn("modules %s" % os.path.join(BUILD, "python"), done.stdout)

    def test_a_script_with_arguments(self):
        done = run(["bash", PYTHON_SH, "my_script.py", "one", "two words"], self.elsewhere, DEFAULT_BUILD)
        self.assert_ran_the_check(done, ["one", "two words"])

    def test_the_interactive_interpreter_reads_its_input(self):
        done = run(["bash", PYTHON_SH], self.elsewhere, DEFAULT_BUILD, stdin=CHECK_SCRIPT)
        self.assert_ran_the_check(done, [])

    def test_a_relative_build_directory_is_taken_from_the_repository(self):
        done = run(["bash", PYTHON_SH, self.script], self.elsewhere, {"TAVRIN_BUILD_DIR": self.build_from_repository})
        self.assert_ran_the_check(done, [])

        done = run(["bash", PYTHON_SH, self.script], self.elsewhere, {"TAVRIN_BUILD_DIR": "no-such-build"})
        self.assertEqual(done.returncode, 1)
        self.assertIn("No build in %s" % os.path.join(REPOSITORY, "no-such-build"), done.stderr)

    def test_the_interpreter_with_the_documented_path_list(self):
        with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
            python = next(line.split("=", 1)[1].strip() for line in cache
                          if line.startswith("Python_EXECUTABLE:FILEPATH="))
        path = "%s:%s" % (os.path.join(BUILD, "python"), os.path.join(REPOSITORY, "tools"))
        done = run([python, self.script], self.elsewhere, {"PYTHONPATH": path})
        self.assert_ran_the_check(done, [])


class ExampleCommandsTest(unittest.TestCase):
    """The examples as the README and the main job run them, from the repository."""

    def test_the_bell_example_against_the_stand_in(self):
        with StandIn() as standin:
            done = run(["bash", "scripts/python.sh", "examples/bell_on_cloud.py", standin.base_url, "readme-key"],
                       REPOSITORY, DEFAULT_BUILD)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("run (probabilities): {'00': 0.5, '11': 0.5}", done.stdout)

    def test_the_main_job_runs_every_example_and_stops_the_stand_in(self):
        done = run(["bash", "scripts/python.sh", "examples/run_on_standin.py"], REPOSITORY, DEFAULT_BUILD)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("=== bell_on_cloud.py ===", done.stdout)
        self.assertIn("The stand-in is stopped.", done.stdout)
        self.assertNotIn("Failed:", done.stdout)


if __name__ == "__main__":
    unittest.main()
