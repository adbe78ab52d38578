#!/usr/bin/env bash
# Builds the documentation site into build/docs/html: makes its pictures and
# captured texts with the programs of one build tree, runs Sphinx with
# warnings as errors, then runs every example of the pages (Sphinx's doctest
# builder) and of the package's docstrings, and the commands README.md shows.
#   scripts/docs.sh [BUILD_TREE]
# BUILD_TREE defaults to build/release when its module is built, else
# build/asan (./test.sh runs this as the ctest entry docs.site). The
# pictures are kept in build/docs/generated and made again only when the
# programs or the scripts that make them change. SELTRIX_DOCS_OUT moves the
# output folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-}
if [ -z "$tree" ]; then
  for t in build/release build/asan; do
    [ -d "$root/$t/python/seltrix" ] && { tree=$root/$t; break; }
  done
fi
[ -n "$tree" ] && [ -d "$tree/python/seltrix" ] || {
  echo "docs.sh: no built Python module; run ./run.sh or ./test.sh first, or name a build tree" >&2; exit 2; }
tree=$(cd "$tree" && pwd)
out=${SELTRIX_DOCS_OUT:-$root/build/docs}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The Python processes load the module of that tree; a sanitizer build's
# module needs the sanitizer's runtime preloaded, as its tests run it.
export PYTHONPATH=$tree/python PYTHONDONTWRITEBYTECODE=1
export SELTRIX_FILTER=$tree/tools/seltrix-filter SELTRIX_CHART=$tree/tools/seltrix-chart
export SELTRIX_WORKBENCH=$tree/src/app/seltrix
pyenv=()
if grep -q '^SELTRIX_SANITIZE:BOOL=ON' "$tree/CMakeCache.txt" 2>/dev/null; then
  pyenv=(env "LD_PRELOAD=$(c++ -print-file-name=libasan.so) $(c++ -print-file-name=libstdc++.so)"
         ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:quarantine_size_mb=64)
fi
py=("${pyenv[@]}" /usr/bin/python3)

# A fresh copy of the pages (times kept, so Sphinx rebuilds only what
# changed); the made files live beside it and are linked in.
rm -rf "$out/src"
cp -a "$root/docs" "$out/src"
mkdir -p "$out/generated/static" "$out/scratch"
ln -sfn ../generated "$out/src/_generated"
export SELTRIX_DOCS_SCRATCH=$out/scratch SELTRIX_ROOT=$root

# The part of Debian's MathJax the pages use (TeX in, HTML-CSS fonts out),
# served from the site itself; made once.
mathjax=/usr/share/javascript/mathjax
if [ -f $mathjax/MathJax.js ] && [ ! -f "$out/generated/static/mathjax/MathJax.js" ]; then
  rm -rf "$out/generated/static/mathjax.new"
  for part in MathJax.js config/TeX-AMS_CHTML.js extensions jax/input/TeX jax/output/CommonHTML jax/element/mml \
              fonts/HTML-CSS/TeX/woff; do
    mkdir -p "$(dirname "$out/generated/static/mathjax.new/$part")"
    cp -rL "$mathjax/$part" "$out/generated/static/mathjax.new/$part"
  done
  mv "$out/generated/static/mathjax.new" "$out/generated/static/mathjax"
fi

"${py[@]}" "$root/scripts/docs_assets.py" "$out/generated" "$out/scratch"
"${py[@]}" "$root/scripts/docs_compare.py" "$out/generated" "$out/scratch"
"$root/scripts/docs_shots.sh" "$out/generated/shots" "$out/scratch/astronaut-half.png"

sphinx=("${py[@]}" -m sphinx -q -W --keep-going -d "$out/doctrees" -j 1)
"${sphinx[@]}" -b html "$out/src" "$out/html"
# The sweeps page makes a study store; one left by an earlier build would
# be resumed, or refused when the pictures were made again.
rm -f "$out/scratch"/study.sqlite*
"${sphinx[@]}" -b doctest "$out/src" "$out/doctest"
"${py[@]}" "$root/scripts/docs_docstrings.py" "$out/scratch"
"${py[@]}" "$root/scripts/docs_commands.py" "$root/README.md" "$root/docs" "$out/scratch"
echo "docs: $out/html/index.html"
