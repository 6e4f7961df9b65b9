#!/usr/bin/env bash
# The package exports the application saves open in the programs people
# read them with: the PowerPoint deck in LibreOffice Impress (converted to
# PDF headless, one page per slide, the slides' words in it), the brand
# assets ZIP in unzip (integrity, a manifest and one PNG per frame, each at
# its frame's size for ImageMagick). Runs inside scripts/gui-run.
#   package-readers.sh DRIVER
set -u
driver=$1
folder=$(mktemp -d "${TMPDIR:-/tmp}/zorla-packages.XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$driver" "$folder" packages || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=1; }

# Impress gets a profile of its own and a bounded time.
if timeout -k 10 150 soffice "-env:UserInstallation=file://$folder/office-profile" --headless --norestore \
    --convert-to pdf --outdir "$folder" "$folder/Deck.pptx" >"$folder/soffice.log" 2>&1 && [ -s "$folder/Deck.pdf" ]; then
  info=$(pdfinfo "$folder/Deck.pdf" 2>&1)
  printf '%s\n' "$info" | grep -E '^(Pages|Page size):'
  printf '%s\n' "$info" | grep -q '^Pages: *3$' || fail "the deck's PDF does not have one page per slide (3)"
  words=$(pdftotext "$folder/Deck.pdf" - 2>&1)
  for w in "First slide" "Second slide" "Third slide"; do
    printf '%s\n' "$words" | grep -q "$w" || fail "the deck's PDF lacks \"$w\""
  done
else
  fail "Impress cannot convert Deck.pptx: $(cat "$folder/soffice.log")"
fi

zip="$folder/Brand-assets.zip"
if out=$(unzip -tq "$zip" 2>&1); then
  listed=$(unzip -Z1 "$zip" | tr '\n' ' ')
  echo "Brand-assets.zip: $listed"
  [ "$listed" = "manifest.json Banner.png Square.png " ] || fail "the assets ZIP holds $listed"
  unzip -q "$zip" -d "$folder/assets"
  sizes=$(identify -format '%wx%h ' "$folder/assets/Banner.png" "$folder/assets/Square.png" 2>&1)
  echo "asset sizes: $sizes"
  [ "$sizes" = "600x314 400x400 " ] || fail "the assets are $sizes, expected 600x314 400x400"
  grep -q '"file": "Square.png"' "$folder/assets/manifest.json" || fail "the manifest does not name Square.png"
else
  fail "unzip refuses Brand-assets.zip: $out"
fi
[ "$failures" -eq 0 ] && echo "PASS: outside programs read the deck and the assets"
exit "$failures"
