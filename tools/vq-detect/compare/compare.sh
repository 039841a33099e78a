#!/usr/bin/env bash
# compare.sh OLD_VQ_DETECT NEW_VQ_DETECT: runs two builds of vq-detect over the
# same generated corpus, every text under every term list that concerns it,
# and prints "identical" or the differences of their outputs (stdout, stderr,
# exit codes). Used to show that a change made for speed changes no byte.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d /tmp/vq-detect-compare.XXXXXX)
python3 "$here/make_corpus.py" "$work/corpus"
run() { # tool, results folder
  mkdir -p "$2"
  local text terms name
  for text in "$work"/corpus/*.txt; do
    case $(basename "$text") in terms_*) continue ;; esac
    for terms in "$work"/corpus/terms_*.txt; do
      # Each profile by name runs over the texts that hold fields only.
      case $(basename "$terms") in terms_profil_*)
        case $(basename "$text") in fields.txt | sample.txt | legal_nfd.txt) ;; *) continue ;; esac ;;
      esac
      name="$(basename "$text" .txt).$(basename "$terms" .txt)"
      "$1" "$text" "$terms" > "$2/$name.out" 2> "$2/$name.err"
      echo $? > "$2/$name.rc"
    done
  done
  "$1" "$work/corpus/absent.txt" > "$2/absent.out" 2> "$2/absent.err"; echo $? > "$2/absent.rc"
}
run "$1" "$work/old"
run "$2" "$work/new"
if diff -r "$work/old" "$work/new" > "$work/diff.txt"; then
  echo "identical ($(ls "$work/old" | grep -c '\.out$') runs)"
  rm -rf "$work"
else
  echo "differences (whole list in $work/diff.txt):"
  head -c 4000 "$work/diff.txt"
  exit 1
fi
