#!/usr/bin/env bash
# Builds the Debian source package and its binary packages from the commit checked out. The
# upstream tarball is that commit without debian/, as git archive writes it; the package is
# built in a copy of the commit, so that nothing of the working tree gets into it.
#   tools/source-package.sh OUTDIR [dpkg-buildpackage options, -us -uc when none]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: tools/source-package.sh OUTDIR [dpkg-buildpackage options]" >&2
  exit 2
fi
out=$1
shift
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(-us -uc)

top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
upstream=${version%-*}
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
  echo "source-package: the working tree has changes that are not committed; they are left out" >&2
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "${out:?}/mirtal-$upstream"
git -C "$top" archive --format=tar --prefix="mirtal-$upstream/" HEAD -- . ':(exclude)debian' |
  xz -6 >"$out/mirtal_$upstream.orig.tar.xz"
git -C "$top" archive --format=tar --prefix="mirtal-$upstream/" HEAD | tar -x -C "$out"
cd "$out/mirtal-$upstream"
dpkg-buildpackage "${options[@]}"
