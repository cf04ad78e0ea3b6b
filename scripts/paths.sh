# Sourced by the other scripts: `root` is the repository, `build` the build
# directory ($TAVRIN_BUILD_DIR, default ./build). A relative directory is taken
# from the repository, so the scripts behave the same from any directory.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The path $1, taken from the repository when it is relative.
from_root() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$root/$1" ;;
  esac
}

build=$(from_root "${TAVRIN_BUILD_DIR:-build}")
