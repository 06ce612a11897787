#!/bin/sh
# Checks that every relative link of the given Markdown files resolves: to a file or directory,
# and, where the link names a heading (#anchor), to a heading of that file whose anchor is the
# one a Markdown renderer makes (lower case, punctuation dropped, spaces as hyphens, a repeated
# heading numbered -1, -2, ...). Links with a scheme (https:, mailto:) are not checked.
#   scripts/check-links.sh [FILE.md ...]     default: README.md and docs/*.md
# Prints each link that does not resolve and ends with 1 when there is one.
set -eu
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- README.md docs/*.md

# The anchors of a Markdown file's headings, one a line.
anchors() {
  awk '
    /^(```|~~~)/ { fenced = !fenced; next }
    fenced || !/^#+ / { next }
    {
      sub(/^#+ +/, ""); sub(/ +#* *$/, "")
      a = tolower($0)
      gsub(/[^a-z0-9 _-]/, "", a)
      gsub(/ /, "-", a)
      n = seen[a]++
      print (n ? a "-" n : a)
    }' "$1"
}

# Each link's target of a Markdown file, one a line: inline links and images, outside code.
links() {
  awk '
    /^(```|~~~)/ { fenced = !fenced; next }
    fenced { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)
      while (match(line, /\]\([^)]+\)/)) {
        print substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
      }
    }' "$1"
}

bad=0
for file in "$@"; do
  dir=$(dirname "$file")
  for link in $(links "$file"); do
    case "${link%%#*}" in
      *:*) continue ;;
    esac
    path=${link%%#*}
    anchor=
    case "$link" in *#*) anchor=${link#*#} ;; esac
    target=$file
    [ -z "$path" ] || target="$dir/$path"
    if [ ! -e "$target" ]; then
      echo "$file: $link: no file $target"
      bad=1
    elif [ -n "$anchor" ] && ! anchors "$target" | grep -qxF "$anchor"; then
      echo "$file: $link: no heading with the anchor #$anchor in $target"
      bad=1
    fi
  done
done
[ "$bad" -eq 0 ] && echo "links resolve: $*"
exit "$bad"
