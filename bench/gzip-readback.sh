#!/usr/bin/env bash
# Whatever the runner writes compressed, it reads back, in memory bounded by the terrain; a
# gzip bomb costs no more than its reader's limits. For each read, every runner given in turn:
# its exit code, its peak resident memory, its time and the end of what it said.
#
#   bench/gzip-readback.sh DIR CLI [CLI...]
#
# DIR receives the fixtures, made here rather than kept (about 3 GB of disk; kept for the next
# run): a 25 % soup and a checkerboard of 32767 x 32767 as plain save files, the compressed
# outputs that the last CLI makes of them (the soup's RLE is about 170 MB, the checkerboard's
# about 4 MB for 1 GB expanded), and 300 KB of gzip that expand to 300 MB of zeros under each
# input ending. Give an older runner first to compare: `bench/gzip-readback.sh /tmp/big old new`.
set -euo pipefail
dir=$1
shift
clis=()
for cli in "$@"; do clis+=("$(realpath "$cli")"); done
writer=${clis[-1]}
mkdir -p "$dir"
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

# One line: label, then what the runner did.
run_one() {
  local label=$1 cli=$2
  shift 2
  local status=0 kb seconds
  /usr/bin/time -o time.txt -f '%M %e' "$cli" "$@" >out.txt 2>err.txt || status=$?
  read -r kb seconds < <(tail -n 1 time.txt)
  printf '%-40s %-14s exit %d  peak %8d kB  %6.2f s  %s\n' "$label" "$(basename "$(dirname "$cli")")/" \
    "$status" "$kb" "$seconds" "$(tail -n 1 err.txt | cut -c 1-110)$(tail -n 1 out.txt)"
}

# The same read by every runner; each output compared with what the original gives.
read_all() {
  local label=$1 input=$2 reference=${3:-}
  for cli in "${clis[@]}"; do
    rm -f back.kox
    run_one "$label" "$cli" run "$input" -o back.kox
    if [ -n "$reference" ] && [ -f back.kox ]; then
      if cmp -s back.kox "$reference"; then echo "    same cells as the original"
      else echo "    NOT the cells of the original"; fi
    fi
  done
}

[ -f soup.kox ] || make_terrain soup soup.kox
[ -f checker.kox ] || make_terrain checker checker.kox
"$writer" run soup.kox -o soup-ref.kox >/dev/null
"$writer" run checker.kox -o checker-ref.kox >/dev/null
run_one "soup: save file -> .rle.gz" "$writer" run soup.kox -o soup.rle.gz
run_one "soup: save file -> .kox.gz" "$writer" run soup.kox -o soup.kox.gz
run_one "checkerboard: save file -> .rle.gz" "$writer" run checker.kox -o checker.rle.gz
for f in soup.rle.gz soup.kox.gz checker.rle.gz; do
  printf '    %s: %d bytes, %d expanded\n' "$f" "$(stat -c %s "$f")" "$(gzip -dc "$f" | wc -c)"
done
read_all "soup: .kox read (no gzip)" soup-ref.kox soup-ref.kox
read_all "soup: .rle.gz read back" soup.rle.gz soup-ref.kox
read_all "soup: .kox.gz read back" soup.kox.gz soup-ref.kox
read_all "checkerboard: .rle.gz read back" checker.rle.gz checker-ref.kox

head -c 300M /dev/zero | gzip -9 >bomb.gz
for ending in kox bmp txt rle; do
  cp bomb.gz "bomb.$ending"
  read_all "300 KB of gzip zeros named .$ending" "bomb.$ending"
done
# A valid header, then far more than it announces.
python3 - <<'EOF'
import gzip
header = bytearray(b'Kotrab\0' + bytes([1, 0, 8, 0, 8]))
check = 0xFF
for b in header:
    check ^= b
header.append(check)
with gzip.open('long.kox', 'wb', 9) as out:
    out.write(bytes(header) + b'\0\xFF' * 8)
    out.write(b'\0' * (300 << 20))
EOF
read_all "8 x 8 save header, 300 MB after it" long.kox
