"""Runs every Python example of this folder against the local stand-in of the
cloud service, then stops the stand-in. Exits non-zero when an example fails."""
import glob
import os
import subprocess
import sys

from tavrin_standin.harness import StandIn

HERE = os.path.dirname(os.path.abspath(__file__))
API_KEY = "standin-example-key"


def examples():
    own = os.path.abspath(__file__)
    return [path for path in sorted(glob.glob(os.path.join(HERE, "*.py"))) if os.path.abspath(path) != own]


def main():
    failed = []
    with StandIn() as standin:
        print("Running the examples against the LOCAL STAND-IN of the cloud service at %s," % standin.base_url)
        print("not against a real cloud or quantum chip. The results below are the stand-in's")
        print("scripted task results (tools/tavrin_standin/task_model.py: a Bell distribution,")
        print("\"00\" and \"11\" at one half each; counts split the shots evenly).")
        sys.stdout.flush()
        for path in examples():
            print("\n=== %s ===" % os.path.basename(path), flush=True)
            if subprocess.run([sys.executable, path, standin.base_url, API_KEY]).returncode != 0:
                failed.append(os.path.basename(path))
    print("\nThe stand-in is stopped.")
    if failed:
        print("Failed: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
