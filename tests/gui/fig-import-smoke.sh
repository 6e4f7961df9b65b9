#!/usr/bin/env bash
# The ".fig" import self-test with a fixture made here: a small "fig-kiwi"
# design file, handed over as Base64 in ZORLA_SMOKE_FIG_BASE64.
#   fig-import-smoke.sh ZORLA LABELS
set -eu
here=$(dirname "$0")
ZORLA_SMOKE_FIG_BASE64=$(node "$here/make-fig-fixture.mjs")
export ZORLA_SMOKE_FIG_BASE64
exec "$here/smoke-report.sh" "$1" --fig-import-smoke-test nativeFigImport "$2" 13
