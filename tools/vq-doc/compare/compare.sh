#!/usr/bin/env bash
# compare.sh OLD_VQ_DOC NEW_VQ_DOC: runs two builds of vq-doc over the same
# generated corpus and prints "identical" or the differences of their outputs
# (stdout, stderr, exit codes, the hashes of every file written, tables with
# their date cleared). Used to show that a change of structure changes no byte.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d /tmp/vq-compare.XXXXXX)
python3 "$here/make_corpus.py" "$work/corpus"
bash "$here/run_corpus.sh" "$1" "$work/old" "$work/corpus" > /dev/null 2>&1
bash "$here/run_corpus.sh" "$2" "$work/new" "$work/corpus" > /dev/null 2>&1
# Each run's own folder is named OUT in its results; the corpus is shared.
find "$work/old/res" "$work/new/res" -type f -exec sed -i "s#$work/corpus#CORPUS#g" {} +
if diff -r "$work/old/res" "$work/new/res" > "$work/diff.txt"; then
  echo identical
  rm -rf "$work"
else
  echo "differences (whole list in $work/diff.txt):"
  head -c 4000 "$work/diff.txt"
  exit 1
fi
