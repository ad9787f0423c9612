#!/usr/bin/env bash
# The README demo: a synthetic 2D FID as raw binary words, converted with
# halcinet, processed in both dimensions by a vorlund pipeline, stored with
# trunovix, its header shown with wexmoran, and its strongest points listed
# next to where the signals were put.
#
# Usage: tools/demo/demo.sh [binDir [workDir]]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/bin}" && pwd)
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/vorlund-demo.XXXXXX")}
mkdir -p "$work"
export PATH="$bin:$PATH"
cd "$work"

echo "== Synthetic FID: 256 x 64 complex points, big-endian 32-bit integers, in $work"
python3 "$here/makefid.py" fid.bin signals.txt

# Both axes stay complex: TP exchanges X and Y of the hypercomplex planes,
# and trunovix -y puts the processed planes back in X order as it stores them.
echo "== Converting with halcinet, processing with vorlund, storing with trunovix"
halcinet -in fid.bin -i2r -ri \
    -ndim 2 -xN 512 -yN 128 -xT 256 -yT 64 -xMODE Complex -yMODE Complex -aq2D States \
    -xSW 8000 -ySW 2000 -xOBS 600 -yOBS 60.8 -xCAR 4.7 -yCAR 118 -xLAB HN -yLAB N15 \
  | vorlund -fn SP -off 0.5 -end 0.98 -pow 2 -c 0.5 \
  | vorlund -fn ZF -auto \
  | vorlund -fn FT \
  | vorlund -fn PS -p0 0 -p1 0 \
  | vorlund -fn TP \
  | vorlund -fn SP -off 0.5 -end 0.98 -pow 1 -c 0.5 \
  | vorlund -fn ZF -auto \
  | vorlund -fn FT \
  | vorlund -fn PS -p0 0 -p1 0 \
  | trunovix -y -out spec.ft2

echo "== Header of the stored spectrum (wexmoran)"
wexmoran spec.ft2

echo "== Strongest points"
python3 "$here/peaks.py" spec.ft2 signals.txt
