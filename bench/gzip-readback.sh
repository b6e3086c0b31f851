#!/usr/bin/env bash
# Whatever the runner writes compressed, it reads back, in memory bounded by the terrain; a
# gzip bomb costs no more than its reader's limits. Prints, for each run, its exit code, its
# peak resident memory and its time.
#
#   bench/gzip-readback.sh CLI [DIR]
#
# CLI is a jeudelavie-cli; DIR (default: a fresh temporary folder, removed at the end) receives
# the fixtures, made here rather than kept: a 25 % soup and a checkerboard of 32767 x 32767 as
# plain save files, the compressed outputs the runner makes of them (the soup's RLE is about
# 210 MB, the checkerboard's about 1 MB for 1 GB expanded), and 300 KB of gzip that expand to
# 300 MB of zeros under each input ending. About 3 GB of disk and a few minutes.
set -euo pipefail
cli=$(realpath "$1")
if [ -n "${2:-}" ]; then
  dir=$2
  mkdir -p "$dir"
else
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
cd "$dir"

# A plain (version 1) save file of 32767 x 32767: one record of bits and a check byte a row.
make_terrain() {
  python3 - "$1" "$2" <<'EOF'
import random, sys
kind, path = sys.argv[1], sys.argv[2]
side = 32767
row_bytes = (side + 7) // 8
pad = 8 * row_bytes - side            # bits past the last cell, kept dead

def xor_of(data):
    n, bits = int.from_bytes(data, 'big'), 8 * len(data)
    while bits > 8:                   # folds halves together: the exclusive or of the bytes
        bits //= 2
        n = (n >> bits) ^ (n & ((1 << bits) - 1))
    return n

def record(cells):
    data = (cells & ~((1 << pad) - 1)).to_bytes(row_bytes, 'big')
    return data + bytes([0xFF ^ xor_of(data)])

header = bytearray(b'Kotrab\0' + bytes([1, side >> 8, side & 0xFF, side >> 8, side & 0xFF]))
check = 0xFF
for b in header:
    check ^= b
header.append(check)
random.seed(2026)
even = int.from_bytes(b'\xAA' * row_bytes, 'big')
with open(path, 'wb') as out:
    out.write(header)
    for y in range(side):
        if kind == 'soup':
            bits = random.getrandbits(8 * row_bytes) & random.getrandbits(8 * row_bytes)
        else:
            bits = even if y % 2 == 0 else even >> 1
        out.write(record(bits))
EOF
}

run() {
  local label=$1
  shift
  local status=0
  /usr/bin/time -o time.txt -f '%M %e' "$cli" "$@" >out.txt 2>err.txt || status=$?
  read -r kb seconds < <(tail -n 1 time.txt)
  printf '%-44s exit %d  peak %7d kB  %6.2f s  %s\n' "$label" "$status" "$kb" "$seconds" \
    "$(tail -c 160 err.txt | tr '\n' ' ')$(tail -n 1 out.txt)"
}

[ -f soup.kox ] || make_terrain soup soup.kox
[ -f checker.kox ] || make_terrain checker checker.kox
run "soup: save file -> .rle.gz" run soup.kox -o soup.rle.gz
run "soup: save file -> .kox.gz" run soup.kox -o soup.kox.gz
run "checkerboard: save file -> .rle.gz" run checker.kox -o checker.rle.gz
ls -l soup.rle.gz soup.kox.gz checker.rle.gz | awk '{ printf "  %s: %d bytes\n", $9, $5 }'
# Read back into the compressed save file the original gives, which must come out the same.
same() {
  if cmp -s back.kox "$1"; then echo "  same cells as $2"; else echo "  NOT the cells of $2"; fi
  rm -f back.kox
}
"$cli" run soup.kox -o soup-ref.kox >/dev/null
"$cli" run checker.kox -o checker-ref.kox >/dev/null
run "soup: .rle.gz read back" run soup.rle.gz -o back.kox
same soup-ref.kox soup.kox
run "soup: .kox.gz read back" run soup.kox.gz -o back.kox
same soup-ref.kox soup.kox
run "checkerboard: .rle.gz read back" run checker.rle.gz -o back.kox
same checker-ref.kox checker.kox

head -c 300M /dev/zero | gzip -9 >bomb.gz
for ending in kox bmp txt rle; do
  cp bomb.gz "bomb.$ending"
  run "300 KB of gzip zeros named .$ending" run "bomb.$ending" -o out.kox
done
# A valid header followed by more than it announces.
python3 - <<'EOF'
import gzip
side = 8
header = bytearray(b'Kotrab\0' + bytes([1, 0, side, 0, side]))
check = 0xFF
for b in header:
    check ^= b
header.append(check)
body = (b'\0' + b'\xFF') * side
with gzip.open('long.kox', 'wb', 9) as out:
    out.write(bytes(header) + body)
    out.write(b'\0' * (300 << 20))
EOF
run "8 x 8 save header, 300 MB after it" run long.kox -o out.kox
