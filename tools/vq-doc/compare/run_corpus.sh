#!/usr/bin/env bash
# run_corpus.sh VQ_DOC OUT CORPUS: every vq-doc command over the corpus made by
# make_corpus.py; outputs, exit codes and hashes of the files written go to OUT/res.
set -u
tool=$1; out=$2; c=$3
export VQ_PDFIUM_DIR=${VQ_PDFIUM_DIR:-$HOME/.cache/velmorandique/pdfium-5.15.2}
mkdir -p "$out/res" "$out/files"
run() { # name, args...
  local name=$1; shift
  ( cd "$out/files" && "$tool" "$@" > "$out/res/$name.out" 2> "$out/res/$name.err"; echo $? > "$out/res/$name.rc" )
}
# A PDF's /ID is random and PDFium dates what it creates; everything else of an output must match.
hashfile() { [ -f "$1" ] && perl -0777 -pe 's{/ID\[<[0-9A-Fa-f]*><[0-9A-Fa-f]*>\]}{/ID[]}g; s{(/CreationDate\(D:)([^)]*)}{$1 . ($2 =~ tr/0-9/0/r)}ge' "$1" | sha256sum | cut -d' ' -f1 > "$out/res/$2.sha" || echo absent > "$out/res/$2.sha"; }
for f in bench4.pdf bench2.pdf sample.pdf sample.png sample.jpg scan.pdf photo.heic lettre.docx notes.txt vieux.xls vide.pdf abime.pdf; do
  stem=${f%.*}_${f##*.}
  run "$stem.analyse" analyse "$c/$f"
  run "$stem.analyse_terms" analyse "$c/$f" --terms "$c/terms.txt"
  run "$stem.analyse_terms2" analyse "$c/$f" --terms "$c/terms2.txt"
  oext=${f##*.}
  for mode in masquer pseudonymiser; do
    o="$out/files/$stem.$mode.$oext"; t="$out/files/$stem.$mode.table.json"
    run "$stem.export_$mode" export "$c/$f" $mode "$o" --terms "$c/terms.txt" --table "$t"
    hashfile "$o" "$stem.export_$mode.file"
    [ -f "$t" ] && sed -E 's/"created":[0-9]+/"created":0/' "$t" > "$out/res/$stem.export_$mode.table" 
    run "$stem.exportforce_$mode" export "$c/$f" $mode "$o.force.$oext" --terms "$c/terms2.txt" --force
    hashfile "$o.force.$oext" "$stem.exportforce_$mode.file"
  done
  o="$out/files/$stem.pseudonymiser.$oext"; t="$out/files/$stem.pseudonymiser.table.json"
  if [ -f "$o" ] && [ -f "$t" ]; then
    run "$stem.restore" restore "$o" "$t" "$out/files/$stem.restored.$oext"
    hashfile "$out/files/$stem.restored.$oext" "$stem.restore.file"
  fi
done
# Error paths of the tool itself.
run same_out export "$c/sample.pdf" masquer "$c/sample.pdf"
run missing analyse "$c/nothing.pdf"
run badmode export "$c/sample.pdf" cacher "$out/files/x.pdf"
# Paths of this run's own folder read the same in every run.
find "$out/res" -type f -exec sed -i "s#$out#OUT#g" {} +
