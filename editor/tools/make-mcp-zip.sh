#!/usr/bin/env bash
# Rebuilds editor/tessaron-mcp.zip from editor/tools/mcp-helper/. The archive
# is reproducible: fixed file times, no extra attributes, sorted names.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source="$here/mcp-helper"
out="$here/../tessaron-mcp.zip"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/tessaron-mcp"
cp "$source"/README.md "$source"/read-live-context.mjs "$work/tessaron-mcp/"
chmod 0644 "$work/tessaron-mcp/"*
find "$work/tessaron-mcp" -exec touch -h -d '2024-01-01 00:00:00 UTC' {} +
rm -f "$out"
(cd "$work" && TZ=UTC zip -q -X -D -9 "$out" tessaron-mcp/README.md tessaron-mcp/read-live-context.mjs)
echo "wrote $out"
