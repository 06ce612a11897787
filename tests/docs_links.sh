#!/bin/sh
# docs_links.sh CHECKER
# The guides' relative links all resolve (README.md and docs/), and the checker tells a link
# that does not: a missing file, a missing heading, a heading written the way a renderer does
# not make its anchor.
set -eu
checker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$checker"

mkdir "$work/docs"
cat > "$work/README.md" <<'MD'
# Title
See [the guide](docs/guide.md), [its faults](docs/guide.md#a-pcs-command-5-s), [again](docs/guide.md#notes-1),
[here](#title) and [a site](https://example.org/x#y); `[code](nowhere.md)` is no link.
MD
cat > "$work/docs/guide.md" <<'MD'
# Guide
## A PC's command: 5 s
## Notes
## Notes
```
# not a heading
```
Back to [the README](../README.md#title).
MD
"$checker" "$work/README.md" "$work/docs/guide.md"

for bad in 'docs/missing.md' 'docs/guide.md#not-a-heading' 'docs/guide.md#not-a-heading-1' \
           'docs/guide.md#notes-2' 'docs/guide.md#a-pcs-command:-5-s' '#nowhere'; do
  echo "[a link]($bad)" > "$work/bad.md"
  if "$checker" "$work/bad.md" > "$work/out"; then
    echo "FAILED: the checker passed [a link]($bad)"
    exit 1
  fi
  grep -q "$bad" "$work/out" || { echo "FAILED: no line names $bad:"; cat "$work/out"; exit 1; }
done
echo "a missing file or heading fails the check"
